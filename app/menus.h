// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The menus of the menu bar. A command can have its item show every key it answers to: a
// second key that is the only one some users can press is of no use unseen.

#include <QMenu>

class QStyleOptionMenuItem;

namespace qn
{

// Property of a QAction: true makes its menu item show all its keys, not only the first.
inline constexpr char kShowAllKeys[] = "showAllKeys";

class TMenu : public QMenu
{
    Q_OBJECT
public:
    explicit TMenu(const QString& title, QWidget* parent = nullptr);

    // The text the item of action shows: the caption, then a tab and the keys.
    QString itemText(const QAction& action) const;

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
};

} // namespace qn
