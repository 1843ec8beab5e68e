// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The web search commands: F7 with the engine of SelSearch, and one action per engine in a
// submenu of the editor's popup menu.

#include <QList>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QObject;

namespace qn
{

class TAppData;
class MainHost;
class TPzConv;
class TSynEdit;

inline const QString kEngineActionCategory = QStringLiteral("検索エンジンを指定してWeb検索");

// Opens the URL of one row of the engine table for the editor's selection. Without a
// selection it warns; a row outside the table opens nothing and says nothing, and a failure to
// open is not reported either.
void WebSearch(TSynEdit& editor, int row, const TPzConv& conv);
// The same with the program's state: index -1 stands for the engine of SelSearch, and the
// converter's kana mode follows KanaConvType.
void WebSearch(TSynEdit& editor, TAppData& dm, int index);

// The engine actions actWebSearch1 to actWebSearch41 (there is no actWebSearch8) in number
// order, children of parent. Triggering one calls run with its row of the table.
// actWebSearch17 has no row and runs nothing; its menu item is hidden.
QList<QAction*> createEngineActions(QObject* parent, const std::function<void(int row)>& run);
// Appends the submenu of the engine actions to menu.
QMenu* addEngineSubmenu(QMenu& menu, const QList<QAction*>& engineActions);

// Connects actWebSearch (F7) and adds the engine actions to the window and their submenu to
// the end of its editor popup menu.
void installWebSearch(MainHost& host, TAppData& dm);

} // namespace qn
