// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The file list's view: a table whose rows are the memos. Home and End go to the first and the
// last row, as in every list (a plain table moves between columns instead), and a text that its
// column cuts off shows whole in a tooltip.

#include <QStyledItemDelegate>
#include <QTableView>

namespace qn
{

class TListView : public QTableView
{
    Q_OBJECT
public:
    explicit TListView(QWidget* parent = nullptr);

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    bool viewportEvent(QEvent* event) override;
};

// Edits a memo's name as file managers do: the name without its extension is selected, so
// typing a new name keeps ".txt".
class TNameDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
};

} // namespace qn
