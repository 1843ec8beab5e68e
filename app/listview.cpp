// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/listview.h"

#include <QAbstractItemDelegate>
#include <QHelpEvent>
#include <QLineEdit>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QToolTip>

namespace qn
{

TListView::TListView(QWidget* parent) : QTableView(parent)
{
    // Every cell edit goes through TNameDelegate. The delegate's parent is the view, so it is
    // deleted with the view.
    setItemDelegate(new TNameDelegate(this));
}

QWidget* TNameDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        // The view selects the whole text once the editor is filled; this comes after.
        QTimer::singleShot(0, line, [line] {
            const qsizetype dot = line->text().lastIndexOf(QLatin1Char('.'));
            if (dot > 0) line->setSelection(0, int(dot));
        });
    }
    return editor;
}

QModelIndex TListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    if ((action == MoveHome || action == MoveEnd) && model()) {
        // The first or last row that is shown (a filter may hide rows).
        const int count = model()->rowCount();
        const int step = action == MoveHome ? 1 : -1;
        // Home walks down from row 0 and End walks up from the last row. Each stops at the first
        // row the filter has not hidden.
        for (int row = action == MoveHome ? 0 : count - 1; row >= 0 && row < count; row += step) {
            if (isRowHidden(row)) continue;
            // The cursor keeps its current column, or uses column 0 when nothing is current, so
            // Home and End change only the row.
            const int column = currentIndex().isValid() ? currentIndex().column() : 0;
            return model()->index(row, column);
        }
        // Every row is hidden, or there are none, so the cursor stays where it is.
        return currentIndex();
    }
    return QTableView::moveCursor(action, modifiers);
}

bool TListView::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip) return QTableView::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    if (index.isValid()) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const QRect cell = visualRect(index);
        option.rect = cell;
        const QSize needed = itemDelegateForIndex(index)->sizeHint(option, index);
        // The tooltip appears only when the delegate wants more width than the cell has. Otherwise
        // any tooltip is hidden, and the event counts as handled either way.
        if (needed.width() > cell.width()) {
            QToolTip::showText(help->globalPos(), index.data(Qt::DisplayRole).toString(),
                               viewport(), cell);
            return true;
        }
    }
    QToolTip::hideText();
    event->ignore();
    return true;
}

} // namespace qn
