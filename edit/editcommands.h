// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The plain editing commands (undo, redo, cut, copy, paste, select all), the wrap switch, and
// the one call that connects every editing tool of this folder to the main window.

class QAction;

namespace qn
{

class TAppData;
class MainHost;
class TSynEdit;
struct Settings;

// Copies the selection and leaves the caret at the selection's end with nothing selected,
// whichever way the selection was made. Without a selection nothing happens.
void actCopyExecute(TSynEdit& editor);

// Undo and redo, each followed by the enabling of both actions as the histories now stand.
void actUndoExecute(TSynEdit& editor, QAction& undo, QAction& redo);
void actRedoExecute(TSynEdit& editor, QAction& undo, QAction& redo);

// Enables undo and redo as the editor's histories allow.
void actUndoUpdate(const TSynEdit& editor, QAction& undo);
void actRedoUpdate(const TSynEdit& editor, QAction& redo);

// True while the editor shows a vertical scroll bar only, the state that goes with wrapping.
bool wrapsAtWindowWidth(const TSynEdit& editor);
// Switches between wrapping at the window's width and no wrapping, the other way from
// WordWrap; the check mark of turnBack and WordWrap follow.
void actTurnBackExecute(TSynEdit& editor, QAction& turnBack, Settings& s);

// Connects the editing commands, the clipboard watch, the drop handling and the completion
// popup to the window (once per window), then loads the completion list. Returns false when
// Complist.dat could neither be read nor written; the failure has then been shown in a box and
// everything else is connected.
bool installEditingTools(MainHost& host, TAppData& dm);

// The update handlers of the editing tools; to be run whenever the program falls idle.
void editingToolsUpdate(MainHost& host);

} // namespace qn
