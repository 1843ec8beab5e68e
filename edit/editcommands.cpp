// SPDX-License-Identifier: GPL-3.0-or-later
#include "edit/editcommands.h"

#include "core/appdata.h"
#include "core/mainhost.h"
#include "core/settings.h"
#include "edit/clipwatch.h"
#include "edit/completion.h"
#include "edit/drops.h"
#include "edit/synedit.h"
#include "platform/home.h"
#include "platform/seams.h"

#include <QAction>
#include <QMainWindow>
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

namespace qn
{
namespace
{

void setEnabledIfChanged(QAction& a, bool on)
{
    // Only a real change: the idle handlers run often and every change repaints the menus.
    if (a.isEnabled() != on) a.setEnabled(on);
}

// The editor's own bindings of the keys that belong to actions would take those keys before
// the window's shortcuts see them, and copy would then keep its selection.
void releaseActionKeys(TSynEdit& editor, const MainHost& host)
{
    // The actions whose shortcuts the editor's own command set must give up; a name the host has
    // no action for is skipped below.
    const char* names[] = {"actUndo",  "actRedo",      "actCut",    "actCopy",
                           "actPaste", "actSelectAll", "actCompPro"};
    QsciCommandSet* commands = editor.standardCommands();
    for (const char* name : names) {
        const QAction* a = host.action(name);
        if (!a) continue;
        for (const QKeySequence& seq : a->shortcuts()) {
            if (seq.isEmpty()) continue;
            // Only the first key combination of each sequence is compared, as the combined key
            // code the command set binds.
            const int key = seq[0].toCombined();
            if (QsciCommand* cmd = commands->boundTo(key)) {
                // A command may hold the key as its primary or its alternate key; only the
                // matching one is cleared to 0, so the command keeps its other key.
                if (cmd->key() == key) cmd->setKey(0);
                if (cmd->alternateKey() == key) cmd->setAlternateKey(0);
            }
        }
    }
}

} // namespace

void actCopyExecute(TSynEdit& editor)
{
    // Start and length are read before copying: a selection of 5 bytes from offset 10 leaves the
    // caret at 15, whichever end the caret stood at.
    const int length = editor.selLength();
    const int start = editor.selStart();
    if (length <= 0) return;
    editor.copy();
    editor.setSelection(start + length, 0);
}

void actUndoExecute(TSynEdit& editor, QAction& undo, QAction& redo)
{
    editor.undo();
    // Undo here only disables itself and enables redo; the opposite changes are left to
    // editingToolsUpdate on the next idle pass.
    if (!editor.isUndoAvailable()) setEnabledIfChanged(undo, false);
    if (editor.isRedoAvailable()) setEnabledIfChanged(redo, true);
}

void actRedoExecute(TSynEdit& editor, QAction& undo, QAction& redo)
{
    editor.redo();
    if (!editor.isRedoAvailable()) setEnabledIfChanged(redo, false);
    if (editor.isUndoAvailable()) setEnabledIfChanged(undo, true);
}

void actUndoUpdate(const TSynEdit& editor, QAction& undo)
{
    setEnabledIfChanged(undo, editor.isUndoAvailable());
}

void actRedoUpdate(const TSynEdit& editor, QAction& redo)
{
    setEnabledIfChanged(redo, editor.isRedoAvailable());
}

bool wrapsAtWindowWidth(const TSynEdit& editor)
{
    // Judged from the horizontal scroll bar's policy alone, not from Settings::WordWrap.
    return editor.horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff;
}

void actTurnBackExecute(TSynEdit& editor, QAction& turnBack, Settings& s)
{
    // Flipped from the stored setting rather than from the editor, and stored back last, so the
    // setting and the check mark agree after every call.
    const bool wrap = !s.WordWrap;
    editor.setWordWrap(wrap);
    // Made checkable here too, so the check mark shows even if installEditingTools has not
    // prepared the action.
    turnBack.setCheckable(true);
    turnBack.setChecked(wrap);
    s.WordWrap = wrap;
}

bool installEditingTools(MainHost& host, TAppData& dm)
{
    TSynEdit& ed = host.editor();
    QMainWindow& window = host.mainWindow();
    // The TClipWatch created below with the window as parent marks a window already set up, so a
    // second call connects nothing twice.
    if (window.findChild<TClipWatch*>(QString(), Qt::FindDirectChildrenOnly))
        return true; // already connected to this window

    // Done before connecting, so the window's shortcuts and not the editor receive these keys.
    releaseActionKeys(ed, host);
    QAction& undo = *host.action("actUndo");
    QAction& redo = *host.action("actRedo");
    // With the window as context object, each connection ends when the window is destroyed.
    QObject::connect(&undo, &QAction::triggered, &window,
                     [&ed, &undo, &redo] { actUndoExecute(ed, undo, redo); });
    QObject::connect(&redo, &QAction::triggered, &window,
                     [&ed, &undo, &redo] { actRedoExecute(ed, undo, redo); });
    QObject::connect(host.action("actCut"), &QAction::triggered, &window, [&ed] { ed.cut(); });
    QObject::connect(host.action("actCopy"), &QAction::triggered, &window,
                     [&ed] { actCopyExecute(ed); });
    QObject::connect(host.action("actPaste"), &QAction::triggered, &window, [&ed] { ed.paste(); });
    QObject::connect(host.action("actSelectAll"), &QAction::triggered, &window,
                     [&ed] { ed.selectAll(true); });
    QAction& turnBack = *host.action("actTurnBack");
    turnBack.setCheckable(true);
    QObject::connect(&turnBack, &QAction::triggered, &window,
                     [&ed, &turnBack, &dm] { actTurnBackExecute(ed, turnBack, dm.S); });

    // The window parents and deletes these tools.
    new TClipWatch(ed, *host.action("actWatchClipBrd"), *host.action("actWatchAddClipBrd"), dm,
                   &window);
    new TDropHandler(host, dm, &window);
    auto* completion = new TCompletionProposal(ed, &window);
    QObject::connect(host.action("actCompPro"), &QAction::triggered, completion,
                     &TCompletionProposal::Activate);

    QString error;
    // Loaded after every connection, so a failure here leaves all tools working and only the
    // completion list unset.
    const std::optional<QByteArrayList> entries = LoadCompletionList(Home().configDir, &error);
    if (!entries) {
        MessageBox(error, kCaptionError);
        return false;
    }
    completion->setItems(*entries);
    return true;
}

// Only undo and redo have idle handlers here; both follow the editor's histories on each pass.
void editingToolsUpdate(MainHost& host)
{
    actUndoUpdate(host.editor(), *host.action("actUndo"));
    actRedoUpdate(host.editor(), *host.action("actRedo"));
}

} // namespace qn
