// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/menus.h"

#include <QAction>
#include <QStyleOptionMenuItem>

namespace qn
{

// Only forwards to QMenu; the item text is changed by initStyleOption.
TMenu::TMenu(const QString& title, QWidget* parent) : QMenu(title, parent) {}

// Builds the style option as the menu builds it for painting, so the result has every key when the
// action asks for it.
QString TMenu::itemText(const QAction& action) const
{
    QStyleOptionMenuItem option;
    initStyleOption(&option, &action);
    return option.text;
}

void TMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const
{
    QMenu::initStyleOption(option, action);
    // Actions without the kShowAllKeys property, or with fewer than two shortcuts, keep the text
    // QMenu gives them.
    if (!action || !action->property(kShowAllKeys).toBool() || action->shortcuts().size() < 2)
        return;
    QStringList keys;
    for (const QKeySequence& k : action->shortcuts())
        keys << k.toString(QKeySequence::NativeText);
    // With the keys Ctrl+F and F3 the text becomes the caption, a tab, then "Ctrl+F, F3".
    option->text = action->text() + QLatin1Char('\t') + keys.join(QStringLiteral(", "));
    // The shortcut column was sized for the first key alone.
    option->reservedShortcutWidth =
        std::max(option->reservedShortcutWidth,
                 option->fontMetrics.horizontalAdvance(keys.join(QStringLiteral(", "))));
}

} // namespace qn
