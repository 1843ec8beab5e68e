// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/websearch.h"

#include "core/appdata.h"
#include "core/mainhost.h"
#include "core/pzconv.h"
#include "edit/synedit.h"
#include "platform/seams.h"
#include "platform/shell.h"
#include "web/searchengines.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>

namespace qn
{
namespace
{

// The action of number n runs this row of the engine table; -1 for the one without a row.
int rowOfEngineAction(int n)
{
    // Numbers 1 to 7 map to rows 0 to 6; number 8 is skipped by the caller, so 9 to 16 shift by
    // two to rows 7 to 14.
    if (n <= 7) return n - 1;
    if (n <= 16) return n - 2;
    // Number 17 has no row; 18 to 41 shift by three to rows 15 to 38, and 38 is the last row of
    // the 39-row table.
    if (n == 17) return -1;
    return n - 3;
}

} // namespace

void WebSearch(TSynEdit& editor, int row, const TPzConv& conv)
{
    // The selection is checked before the row, so a bad row with no selection still gives the
    // warning.
    if (editor.selLength() < 1) {
        MessageBox(QStringLiteral("文字が選択されていません"), kCaptionWarning);
        return;
    }
    // A row outside the table returns silently.
    if (row < 0 || row >= kSearchEngineCount) return;
    const QByteArray url =
        searchUrlForText(searchEngineTable()[size_t(row)], editor.selectedText(), conv);
    ShellOpenUrl(url); // only a missing browser is reported, by the opener
}

void WebSearch(TSynEdit& editor, TAppData& dm, int index)
{
    // -1 takes the stored setting; any other value passes through unchecked and is filtered by the
    // row check in the overload.
    if (index == -1) index = dm.S.SelSearch;
    WebSearch(editor, index, dm.PzConv1);
}

QList<QAction*> createEngineActions(QObject* parent, const std::function<void(int row)>& run)
{
    QList<QAction*> actions;
    const auto& table = searchEngineTable();
    // The 41 numbers minus the skipped 8 give 40 actions: 39 with rows and one hidden.
    for (int n = 1; n <= 41; ++n) {
        if (n == 8) continue;
        const int row = rowOfEngineAction(n);
        const QString caption = row < 0 ? QStringLiteral("ITmedia IT用語辞典")
                                        : QString::fromUtf8(table[size_t(row)].label);
        auto* a = new QAction(caption, parent);
        // Object names carry the action number n, gap included, so "actWebSearch9" runs row 7.
        a->setObjectName(QStringLiteral("actWebSearch%1").arg(n));
        a->setProperty("category", kEngineActionCategory);
        if (row < 0)
            a->setVisible(false);
        else
            QObject::connect(a, &QAction::triggered, a, [run, row] { run(row); });
        actions << a;
    }
    return actions;
}

QMenu* addEngineSubmenu(QMenu& menu, const QList<QAction*>& engineActions)
{
    QMenu* sub = menu.addMenu(kEngineActionCategory);
    sub->addActions(engineActions);
    return sub;
}

void installWebSearch(MainHost& host, TAppData& dm)
{
    TAppData* module = &dm;
    TSynEdit* editor = &host.editor();
    // F7 is connected only when the host has that action; its context is the data module, so the
    // connection ends when the module is destroyed.
    if (QAction* f7 = host.action("actWebSearch"))
        QObject::connect(f7, &QAction::triggered, module,
                         [editor, module] { WebSearch(*editor, *module, -1); });
    // The actions belong to the window, which may outlive the data module; the editor is the
    // window's.
    const QPointer<TAppData> guarded(module);
    QMainWindow& window = host.mainWindow();
    // The QPointer turns triggers that arrive after the data module is gone into no-ops.
    const QList<QAction*> engines = createEngineActions(&window, [editor, guarded](int row) {
        if (guarded) WebSearch(*editor, *guarded, row);
    });
    // The actions are added to the window whether or not there is an editor menu; the submenu is
    // added only when the host has one.
    window.addActions(engines);
    if (QMenu* menu = host.editorMenu()) addEngineSubmenu(*menu, engines);
}

} // namespace qn
