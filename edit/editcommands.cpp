#include "edit/editcommands.h"

#include "app/mainform.h"
#include "core/datamodule.h"
#include "edit/clipwatch.h"
#include "edit/completion.h"
#include "edit/drops.h"
#include "edit/synedit.h"
#include "platform/home.h"
#include "platform/seams.h"
#include "settings/settings.h"

#include <QAction>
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
void releaseActionKeys(TSynEdit& editor, TMainForm& form)
{
    const char* names[] = {"actUndo",  "actRedo",      "actCut",    "actCopy",
                           "actPaste", "actSelectAll", "actCompPro"};
    QsciCommandSet* commands = editor.standardCommands();
    for (const char* name : names) {
        const QAction* a = form.action(name);
        if (!a) continue;
        for (const QKeySequence& seq : a->shortcuts()) {
            if (seq.isEmpty()) continue;
            const int key = seq[0].toCombined();
            if (QsciCommand* cmd = commands->boundTo(key)) {
                if (cmd->key() == key) cmd->setKey(0);
                if (cmd->alternateKey() == key) cmd->setAlternateKey(0);
            }
        }
    }
}

} // namespace

void actCopyExecute(TSynEdit& editor)
{
    const int length = editor.selLength();
    const int start = editor.selStart();
    if (length <= 0) return;
    editor.copy();
    editor.setSelection(start + length, 0);
}

void actUndoExecute(TSynEdit& editor, QAction& undo, QAction& redo)
{
    editor.undo();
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
    return editor.horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff;
}

void actTurnBackExecute(TSynEdit& editor, QAction& turnBack, Settings& s)
{
    // The same pairs of wrap mode and scroll bars as applying the settings uses.
    const bool wrap = !wrapsAtWindowWidth(editor);
    editor.setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    editor.setWrapMode(wrap ? QsciScintilla::WrapCharacter : QsciScintilla::WrapNone);
    turnBack.setCheckable(true);
    turnBack.setChecked(wrap);
    s.WordWrap = wrap;
}

bool installEditingTools(TMainForm& form, TDataModule1& dm)
{
    TSynEdit& ed = *form.SynEdit1;
    if (form.findChild<TClipWatch*>(QString(), Qt::FindDirectChildrenOnly))
        return true; // already connected to this window

    releaseActionKeys(ed, form);
    QAction& undo = *form.action("actUndo");
    QAction& redo = *form.action("actRedo");
    QObject::connect(&undo, &QAction::triggered, &form,
                     [&ed, &undo, &redo] { actUndoExecute(ed, undo, redo); });
    QObject::connect(&redo, &QAction::triggered, &form,
                     [&ed, &undo, &redo] { actRedoExecute(ed, undo, redo); });
    QObject::connect(form.action("actCut"), &QAction::triggered, &form, [&ed] { ed.cut(); });
    QObject::connect(form.action("actCopy"), &QAction::triggered, &form,
                     [&ed] { actCopyExecute(ed); });
    QObject::connect(form.action("actPaste"), &QAction::triggered, &form, [&ed] { ed.paste(); });
    QObject::connect(form.action("actSelectAll"), &QAction::triggered, &form,
                     [&ed] { ed.selectAll(true); });
    QAction& turnBack = *form.action("actTurnBack");
    turnBack.setCheckable(true);
    QObject::connect(&turnBack, &QAction::triggered, &form,
                     [&ed, &turnBack, &dm] { actTurnBackExecute(ed, turnBack, dm.S); });

    new TClipWatch(form, dm, &form);
    new TDropHandler(form, dm, &form);
    auto* completion = new TCompletionProposal(ed, &form);
    QObject::connect(form.action("actCompPro"), &QAction::triggered, completion,
                     &TCompletionProposal::Activate);

    QString error;
    const std::optional<QByteArrayList> entries = LoadCompletionList(Home().configDir, &error);
    if (!entries) {
        MessageBox(error, kCaptionError);
        return false;
    }
    completion->setItems(*entries);
    return true;
}

void editingToolsUpdate(TMainForm& form)
{
    actUndoUpdate(*form.SynEdit1, *form.action("actUndo"));
    actRedoUpdate(*form.SynEdit1, *form.action("actRedo"));
}

} // namespace qn
