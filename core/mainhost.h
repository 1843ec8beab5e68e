// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the subsystems see of the main window. They are handed this, or only the editor, the
// settings record or the actions they use, never the window class itself: the window can
// change its layout without any subsystem following, and a subsystem can be read alone.

#include <functional>

class QAction;
class QLabel;
class QMainWindow;
class QMenu;
class QSplitter;
class QStatusBar;
class QTableView;
class QWidget;

namespace qn
{

class TFileListModel;
class TSynEdit;

// The panes of the window that the settings restyle and the print preview covers.
struct WindowParts {
    QWidget* listPane = nullptr; // the file list and what frames it
    QTableView* list = nullptr;
    TFileListModel* listModel = nullptr;
    QSplitter* splitter = nullptr; // between the list and the editor pane
    QWidget* editorPane = nullptr; // the header label and the editor
    QLabel* header = nullptr;
    QStatusBar* statusBar = nullptr;
};

class MainHost
{
public:
    // The window as a widget: owner of dialogs and menus, target of drops, the thing the
    // settings size, place and make transparent.
    virtual QMainWindow& mainWindow() = 0;
    virtual TSynEdit& editor() = 0;
    // The command of the action table with this name, or nullptr.
    virtual QAction* action(const char* name) const = 0;
    // Runs the handler whenever the program falls idle, as long as the data module lives.
    virtual void addIdleHandler(std::function<void()> handler) = 0;
    virtual WindowParts windowParts() = 0;
    // The editor's context menu, for commands that add submenus to it.
    virtual QMenu* editorMenu() = 0;
    // Shows the current memo's name and state above the editor.
    virtual void UpdateHeader() = 0;
    // Keeps the caret inside the text (it may stand past a line's end).
    virtual void ClampCaret() = 0;
    virtual int listColumnWidth(int column) const = 0;
    // Gives the keys back to the editor, as after a dialog.
    virtual void SynEdit1Focus() = 0;

    virtual ~MainHost() = default;
};

} // namespace qn
