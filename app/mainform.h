// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window: the file list on top, the header label and the editor below, status bars
// at the bottom, and every command as an action of one table. Handlers stay short and call
// the data module's operations.

#include "store/memohost.h"

#include <QHash>
#include <QMainWindow>
#include <functional>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QStatusBar;
class QTableView;

namespace qn
{

class TDataModule1;
class TFileListModel;
struct RowTexts;
class TSynEdit;
class TMemoCommands;
class TAboutBox;
class TStatusBarController;
class TMemoFilter;
class TFolderFollow;
class TRecovery;
class TChangeBar;

class TMainForm : public QMainWindow, public MemoHost
{
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // The controls, under the names users of the design know them by.
    QWidget* Panel2() const { return m_listPane; }
    QTableView* ListView1() const { return m_listView; }
    TFileListModel* ListModel() const { return m_listModel; }
    QSplitter* Splitter2() const { return m_splitter; }
    QWidget* Panel1() const { return m_editorPane; }
    QLabel* Label1() const { return m_header; }
    // The bar above the editor that tells of changes other programs made to the open memo.
    TChangeBar* ChangeBar() const { return m_changeBar; }
    TSynEdit* SynEdit1() const { return m_synEdit; }
    QStatusBar* StatusBar1() const { return m_statusBar; }

    int SortColumn = 1;
    int LastCaretRow = 0;
    int LastCaretLine = 0;

    QAction* action(const char* name) const override;
    QMenu* PopupMenu1() const { return m_editorMenu; }
    QMenu* PopupMenu2() const { return m_listMenu; }
    TAboutBox* AboutBox() const { return m_aboutBox; }
    // The filter box above the list; made with the data module, whose memos it searches.
    TMemoFilter* MemoFilter() const { return m_memoFilter; }

    // Ties the window to its data module and connects the commands that need both.
    void setDataModule(TDataModule1* dm) override;
    TDataModule1* dataModule() const override { return m_dm; }

    // What the subsystems see of the window.
    QMainWindow& mainWindow() override { return *this; }
    TSynEdit& editor() override { return *m_synEdit; }
    WindowParts windowParts() override;
    QMenu* editorMenu() override { return m_editorMenu; }

    // File list.
    void FillFileList() override;
    // With the rows the folder scan read along with the paths (ScanUserDirRows); a row that
    // does not belong to the path at its place is read again.
    void FillFileList(std::vector<RowTexts>&& scanned) override;
    void SelectCurFileRow() override;
    void RefreshRowTexts();
    int selectedRow() const override;
    void selectRow(int row) override; // a full memo switch, as a click on the row
    void ListView1ColumnClick(int position);
    void removeRowQuietly(int row) override;
    bool isEditingCaption() const;
    void clearRows() override;
    void setSortColumn(int column) override { SortColumn = column; }
    void editCaption(int row) override;
    bool listHasFocus() const override;
    int listColumnWidth(int column) const override;
    // Starts following CurDir on disk when it is not followed yet.
    void followFolder() override;
    TFolderFollow* folderFollow() const { return m_follow; }
    TRecovery* recovery() const { return m_recovery; }
    // At start-up: offers a recovery copy that a crash left behind.
    void offerRecovery() override;
    void showStartMemo(std::optional<int> caretOffset) override;

    // Current memo.
    void SwitchMemo(int row);
    void StoreCaretPos() override;
    void RestoreCaretPos();
    void ClampCaret() override;
    void UpdateHeader() override;

    // Runs the idle update handlers once; the event loop calls it whenever it falls idle.
    void idleUpdate();
    // Adds an update handler of a command group to the idle run; they are dropped with the
    // data module they belong to.
    void addIdleHandler(std::function<void()> handler) override;

    // The editor takes the focus when the window is first shown.
    void SynEdit1Focus() override;

    void actCloseExecute();
    void actNextEditExecute();
    void actPrevEditExecute();
    void actAppStatusUpdate();
    void actViewStatusBarUpdate();

Q_SIGNALS:
    // A memo was put into the editor by a selection in the list.
    void memoSwitched();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildActions();
    void buildMenus();
    void sortKeepingSelection();
    // The arrow of the sorted column, pointing the way SortColumn sorts.
    void showSortIndicator();
    void setSelectedRowQuietly(int row);
    // Puts the memo just loaded into the editor, as the end of a switch.
    void showLoadedMemo();
    // After the memo named notOpened could not be opened, or its opening was cancelled: the
    // memo open before stays, or the first other memo that opens, or a new one.
    void stayOnAWorkingMemo(const QString& notOpened, bool cancelled);
    // After the open memo was deleted elsewhere: the memo at that row, or a new one.
    void openRowAfterGone(int row);
    bool closingSequence();

    QWidget* m_listPane = nullptr;
    QTableView* m_listView = nullptr;
    TFileListModel* m_listModel = nullptr;
    QSplitter* m_splitter = nullptr;
    QWidget* m_editorPane = nullptr;
    QLabel* m_header = nullptr;
    TChangeBar* m_changeBar = nullptr;
    TSynEdit* m_synEdit = nullptr;
    QStatusBar* m_statusBar = nullptr;
    QMenu* m_editorMenu = nullptr;
    QMenu* m_listMenu = nullptr;
    TAboutBox* m_aboutBox = nullptr;
    TMemoFilter* m_memoFilter = nullptr;

    TDataModule1* m_dm = nullptr;
    TMemoCommands* m_memo = nullptr;
    TStatusBarController* m_status = nullptr;
    TFolderFollow* m_follow = nullptr;
    TRecovery* m_recovery = nullptr;
    QHash<QByteArray, QAction*> m_actions;
    std::vector<std::function<void()>> m_idleHandlers;
    bool m_quietSelection = false;
    // The rows were read from disk in this turn of the event loop and nothing was saved since:
    // the first memo opened at start-up need not read every file's time and size again.
    bool m_rowsJustRead = false;
    bool m_closeAllowed = false;
    bool m_recovering = false;
};

extern TMainForm* MainForm;

} // namespace qn
