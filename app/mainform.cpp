// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/mainform.h"

#include "app/aboutbox.h"
#include "app/actiontable.h"
#include "app/listview.h"
#include "app/memofilter.h"
#include "app/menus.h"
#include "app/tools.h"
#include "datetime/insertdatetime.h"
#include "datetime/statusbar.h"
#include "edit/synedit.h"
#include "platform/fileidentity.h"
#include "platform/filename.h"
#include "platform/seams.h"
#include "settings/settingsio.h"
#include "store/changebar.h"
#include "store/datamodule.h"
#include "store/filelistmodel.h"
#include "store/folderfollow.h"
#include "store/memocommands.h"
#include "store/recovery.h"
#include "store/scan.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <set>

namespace qn
{

// The single main window. RunProgram sets it right after creating the form, and the destructor
// clears it.
TMainForm* MainForm = nullptr;

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    resize(671, 562);
    // Controls come first, then actions, then menus. buildMenus looks actions up by name, so every
    // action must exist before it runs.
    buildControls();
    buildActions();
    buildMenus();
    setMessageBoxOwner(this);
    // Whenever a box or dialog of the window closes, the user goes on typing in the memo; in
    // the print preview the editor is hidden and the preview keeps the keys.
    setMainFocusReturn([self = QPointer<TMainForm>(this)] {
        // The QPointer becomes null once the form is destroyed, so a late callback does nothing. A
        // hidden or disabled form is also left alone.
        if (!self || !self->isVisible() || !self->isEnabled()) return;
        if (self->SynEdit1()->isVisible())
            self->SynEdit1Focus();
        else
            self->activateWindow();
    });
    // The update handlers run whenever the program falls idle, as the action list does it.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            &TMainForm::idleUpdate);
}

TMainForm::~TMainForm()
{
    // Cleared only if the global still points at this form, so a newer form's pointer is kept.
    if (MainForm == this) MainForm = nullptr;
}

void TMainForm::buildControls()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_splitter = new QSplitter(Qt::Vertical, central);
    m_splitter->setObjectName(QStringLiteral("Splitter2"));
    m_splitter->setHandleWidth(3);
    // Dragging the handle cannot collapse either pane to zero height.
    m_splitter->setChildrenCollapsible(false);
    layout->addWidget(m_splitter);

    m_listPane = new QWidget(m_splitter);
    m_listPane->setObjectName(QStringLiteral("Panel2"));
    auto* listLayout = new QVBoxLayout(m_listPane);
    listLayout->setContentsMargins(0, 0, 0, 0);
    m_listView = new TListView(m_listPane);
    m_listView->setObjectName(QStringLiteral("ListView1"));
    // The model's parent is the view, so the model is deleted together with the list.
    m_listModel = new TFileListModel(m_listView);
    m_listView->setModel(m_listModel);
    m_listView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_listView->setSelectionMode(QAbstractItemView::SingleSelection);
    // A slow second click on the selected row edits its caption; F2 comes through actRename.
    m_listView->setEditTriggers(QAbstractItemView::SelectedClicked);
    m_listView->verticalHeader()->hide();
    m_listView->setWordWrap(false);
    m_listView->setTabKeyNavigation(false);
    m_listView->horizontalHeader()->setSectionsClickable(true);
    m_listView->horizontalHeader()->setHighlightSections(false);
    m_listView->horizontalHeader()->setSortIndicatorShown(true);
    m_listView->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_listView->setColumnWidth(0, 200);
    m_listView->setColumnWidth(1, 200);
    m_listView->setColumnWidth(2, 100);
    m_listView->setContextMenuPolicy(Qt::CustomContextMenu);
    // The form watches the list for two events: resizes, which it records as FileListHeight, and
    // the Delete key. Both are handled in eventFilter.
    m_listView->installEventFilter(this);
    listLayout->addWidget(m_listView);
    connect(m_listView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                // m_quietSelection is set around every selection change the program makes itself.
                // Only a change made by the user or by selectRow therefore switches the memo.
                if (!m_quietSelection && current.isValid()) SwitchMemo(current.row());
            });
    connect(m_listView->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TMainForm::ListView1ColumnClick);
    connect(m_listView, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        if (m_listMenu) m_listMenu->popup(m_listView->viewport()->mapToGlobal(p));
    });

    m_editorPane = new QWidget(m_splitter);
    m_editorPane->setObjectName(QStringLiteral("Panel1"));
    auto* editLayout = new QVBoxLayout(m_editorPane);
    editLayout->setContentsMargins(0, 0, 0, 0);
    editLayout->setSpacing(0);
    m_header = new QLabel(m_editorPane);
    m_header->setObjectName(QStringLiteral("Label1"));
    m_header->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_header->setAutoFillBackground(true);
    m_header->setContextMenuPolicy(Qt::CustomContextMenu);
    m_header->setTextFormat(Qt::PlainText);
    editLayout->addWidget(m_header);
    m_changeBar = new TChangeBar(m_editorPane);
    editLayout->addWidget(m_changeBar);
    m_synEdit = new TSynEdit(m_editorPane);
    m_synEdit->setContextMenuPolicy(Qt::CustomContextMenu);
    editLayout->addWidget(m_synEdit, 1);
    // Each text change refreshes the header, so its "(更新)" mark follows the editor's modified
    // state.
    connect(m_synEdit, &QsciScintilla::textChanged, this, &TMainForm::UpdateHeader);
    for (QWidget* w : {static_cast<QWidget*>(m_synEdit), static_cast<QWidget*>(m_header)}) {
        connect(w, &QWidget::customContextMenuRequested, this, [this, w](const QPoint& p) {
            if (m_editorMenu) m_editorMenu->popup(w->mapToGlobal(p));
        });
    }

    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    // Initial heights are 150 pixels for the list and 400 for the editor. With stretch factors 0
    // and 1, only the editor grows when the window is resized.
    m_splitter->setSizes({150, 400});
    setCentralWidget(central);

    m_statusBar = statusBar();
    m_statusBar->setObjectName(QStringLiteral("StatusBar1"));
    m_status = new TStatusBarController(*m_statusBar);
}

void TMainForm::buildActions()
{
    for (const ActionDef& def : actionTable()) {
        // Captions and categories are read as UTF-8 and names as Latin-1. This matches the table's
        // Japanese texts and ASCII names.
        auto* a = new QAction(QString::fromUtf8(def.caption), this);
        a->setObjectName(QString::fromLatin1(def.name));
        a->setProperty("category", QString::fromUtf8(def.category));
        QList<QKeySequence> keys;
        if (!def.key.isEmpty()) keys << def.key;
        if (!def.key2.isEmpty()) keys << def.key2;
        // Only non-empty sequences go in. An action with neither key gets an empty list, which
        // removes any shortcut.
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        // Undo and redo wait for their update handlers; everything else starts enabled.
        a->setEnabled(qstrcmp(def.name, "actUndo") != 0 && qstrcmp(def.name, "actRedo") != 0);
        addAction(a);
        // action() later finds the action here by name. A repeated name would replace the earlier
        // entry in the hash.
        m_actions.insert(QByteArray(def.name), a);
    }
    QAction* status = action("actAppStatus");
    setWindowTitle(status->text());
    // actAppStatus drives the window. A change to its text renames the window, and disabling it
    // disables the whole main window, menus included.
    connect(status, &QAction::changed, this, [this, status] {
        setWindowTitle(status->text());
        setEnabled(status->isEnabled());
    });
    connect(action("actClose"), &QAction::triggered, this, &TMainForm::actCloseExecute);
    m_aboutBox = new TAboutBox(this);
    // The about box is created once and reused; Execute refreshes its version and date texts on
    // each showing.
    connect(action("actVersion"), &QAction::triggered, m_aboutBox, &TAboutBox::Execute);
    connect(action("actNextEdit"), &QAction::triggered, this, &TMainForm::actNextEditExecute);
    connect(action("actPrevEdit"), &QAction::triggered, this, &TMainForm::actPrevEditExecute);
}

// Tears down every helper tied to the previous data module and clears the idle handlers added for
// it. It then builds new helpers for dm, or stops there when dm is null. Calling it again with
// another module therefore leaves no helper pointing at the old one.
void TMainForm::setDataModule(TDataModule1* dm)
{
    m_dm = dm;
    delete m_memoFilter;
    m_memoFilter = nullptr;
    delete m_memo;
    m_memo = nullptr;
    delete m_follow;
    m_follow = nullptr;
    delete m_recovery;
    m_recovery = nullptr;
    m_idleHandlers.clear();
    if (!dm) return;
    // TMemoCommands comes first. The on() connections below use it as their context object, so
    // deleting it on the next call also drops those connections.
    m_memo = new TMemoCommands(*this, *dm, this);
    // The folder follower reaches the form only through these callbacks, never through its private
    // members.
    FolderFollowHost host;
    host.sortColumn = [this] { return SortColumn; };
    host.setQuietSelection = [this](bool quiet) { m_quietSelection = quiet; };
    host.updateHeader = [this] { UpdateHeader(); };
    host.showStatus = [this](const QString& text) { m_status->showNotice(text); };
    host.bar = m_changeBar;
    host.selectQuietly = [this](const QString& name) {
        // A name missing from the list gives row -1, which clears the selection without switching
        // memo.
        setSelectedRowQuietly(m_listModel->findCaption(name, Qt::CaseSensitive));
    };
    host.openRow = [this](int row) { openRowAfterGone(row); };
    host.keepRecoveryCopy = [this] {
        if (m_recovery) m_recovery->keepUntilSaved();
    };
    m_follow = new TFolderFollow(*dm, *m_listModel, *m_synEdit, std::move(host), this);
    connect(this, &TMainForm::memoSwitched, m_follow, &TFolderFollow::memoChanged);
    RecoveryHost rhost;
    rhost.openMemo = [this](const QString& path) {
        const int row = m_listModel->findCaption(memoNameOf(path), Qt::CaseSensitive);
        if (row < 0) return false;
        selectRow(row);
        // Selecting the row switches memo through currentRowChanged. Success means the switch
        // really made this path current and did not end the program; a refused save or a failed
        // open returns false.
        return m_dm->S.CurFile == path && !m_dm->terminated();
    };
    rhost.newMemo = [this] {
        if (!m_dm->CreateNewMemo()) {
            MessageBox(QStringLiteral("新規ファイルの作成に失敗しました"), kCaptionError);
            return false;
        }
        // After a new memo is created, the list is read again so its row exists before it is
        // selected.
        FillFileList();
        SelectCurFileRow();
        return !m_dm->terminated();
    };
    rhost.tell = [this](const QString& text) {
        // An outside change's question in the bar comes first; then the status bar tells.
        if (!m_changeBar->topic().isEmpty()) {
            // Line breaks become spaces because the status bar shows a single line. The bar's
            // current question is left in place.
            m_status->showNotice(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
            return;
        }
        // Asked under the topic "recovery" with one button, labelled 閉じる and also reached by
        // Alt+W, whose handler does nothing more.
        m_changeBar->ask(QStringLiteral("recovery"), text,
                         {{QStringLiteral("閉じる"), QKeySequence(Qt::ALT | Qt::Key_W), [] {}}});
    };
    m_recovery = new TRecovery(*dm, *m_synEdit, std::move(rhost), this);
    // When the follower reports the memo as orphaned, the recovery copy of its edits is written at
    // once.
    connect(m_follow, &TFolderFollow::orphaned, m_recovery, &TRecovery::writeNow);
    // The copy of unsaved edits goes with the memo to its new name.
    connect(m_follow, &TFolderFollow::followed, m_recovery, [this](const QString& from) {
        removeRecoveryCopy(from);
        m_recovery->writeNow();
    });
    const auto on = [this](const char* name, auto handler) {
        // m_memo is the context object, so every connection made through on() ends when
        // setDataModule deletes it.
        connect(action(name), &QAction::triggered, m_memo, handler);
    };
    on("actNewMemo", [this] { m_memo->actNewMemoExecute(); });
    on("actRename", [this] { m_memo->actRenameExecute(); });
    on("actRenameFirstLine", [this] { m_memo->RenameFromFirstLine(); });
    on("actDelFile", [this] { m_memo->actDelFileExecute(); });
    on("actAddFile", [this] { m_memo->actAddFileExecute(); });
    on("actChangeUsrDir", [this] { m_memo->actChangeUsrDirExecute(); });
    on("actReopenCp932", [this] { m_memo->reopenAs(MemoEncoding::Cp932); });
    on("actReopenUtf8", [this] { m_memo->reopenAs(MemoEncoding::Utf8); });
    on("actConvertEncoding", [this] { m_memo->actConvertEncodingExecute(); });
    on("actDate", [this] { InsertCurrentDate(*m_synEdit, m_dm->S); });
    on("actTime", [this] { InsertCurrentTime(*m_synEdit, m_dm->S); });
    connect(m_listModel, &TFileListModel::captionEdited, m_memo, &TMemoCommands::ListView1Edited);
    // The filter's parent is the data module, so the filter is also deleted if the module goes
    // first.
    m_memoFilter = new TMemoFilter(*this, *dm, dm);
    on("actFilterMemos", [this] { m_memoFilter->actFilterMemosExecute(); });
    on("actNextMatch", [this] { m_memoFilter->actNextMatchExecute(); });
    on("actPrevMatch", [this] { m_memoFilter->actPrevMatchExecute(); });
    installTools(*this, *dm);
}

void TMainForm::addIdleHandler(std::function<void()> handler)
{
    m_idleHandlers.push_back(std::move(handler));
}

QAction* TMainForm::action(const char* name) const
{
    // Returns null for an unknown name. Every name used in this file comes from the action table.
    return m_actions.value(QByteArray(name));
}

void TMainForm::buildMenus()
{
    // A "-" entry adds a separator, and any other entry is an action name.
    const auto fill = [this](QMenu* menu, std::initializer_list<const char*> names) {
        for (const char* n : names) {
            if (qstrcmp(n, "-") == 0)
                menu->addSeparator();
            else
                menu->addAction(action(n));
        }
    };
    QMenuBar* bar = menuBar();
    const auto addMenu = [](QWidget* parent, const QString& title) -> QMenu* {
        auto* menu = new TMenu(title, parent);
        // The new menu goes onto the menu bar or into a parent menu, depending on what parent is.
        if (auto* menuBar = qobject_cast<QMenuBar*>(parent))
            menuBar->addMenu(menu);
        else
            static_cast<QMenu*>(parent)->addMenu(menu);
        return menu;
    };
    // kShowAllKeys marks this action so its menu entry shows both shortcuts, not just the first.
    action("actCompPro")->setProperty(kShowAllKeys, true);
    // The menu shows both keys; this says why the second one is there.
    action("actCompPro")
        ->setStatusTip(QStringLiteral("入力メソッド（fcitx5 など）が Ctrl+Space を切り替えに使う"
                                      "ときは Alt+/ を使って下さい"));
    QMenu* file = addMenu(bar, QStringLiteral("ファイル(&F)"));
    fill(file,
         {"actNewMemo", "actRename", "actRenameFirstLine", "actChangeUsrDir", "actDelFile", "-"});
    fill(addMenu(file, QStringLiteral("文字コードを指定して開き直す(&E)")),
         {"actReopenCp932", "actReopenUtf8"});
    fill(file, {"actConvertEncoding", "-", "actPrint", "actPrintPreview", "actPrintSetting", "-",
                "actClose"});
    fill(addMenu(bar, QStringLiteral("編集(&E)")),
         {"actUndo", "actRedo", "-", "actFind", "actReplace", "-", "actCut", "actCopy", "actPaste",
          "actSelectAll", "-", "actDate", "actTime"});
    fill(addMenu(bar, QStringLiteral("表示(&V)")),
         {"actPrevEdit", "actNextEdit", "-", "actFilterMemos"});
    fill(addMenu(bar, QStringLiteral("変換(&C)")),
         {"actToKatakana", "actToHiragana", "actToZenkaku", "actToHankaku", "actToUpper",
          "actToLower"});
    QMenu* tools = addMenu(bar, QStringLiteral("ツール(&T)"));
    fill(tools, {"actSendMail", "actAddrList", "-", "actWebSearch", "actWebSearchSet", "-",
                 "actCompPro", "-", "actOpenPath", "-"});
    fill(addMenu(tools, QStringLiteral("クリップボードの監視(&C)")),
         {"actWatchClipBrd", "actWatchAddClipBrd"});
    fill(addMenu(bar, QStringLiteral("設定(&O)")), {"actTurnBack", "actSetting"});
    fill(addMenu(bar, QStringLiteral("ヘルプ(&H)")), {"actVersion", "actHelp"});

    m_editorMenu = new QMenu(this);
    m_editorMenu->setObjectName(QStringLiteral("PopupMenu1"));
    fill(m_editorMenu, {"actUndo", "actRedo", "-", "actFind", "actReplace", "-", "actCut",
                        "actCopy", "actPaste", "actSelectAll", "-", "actDate", "actTime", "-"});
    fill(m_editorMenu->addMenu(QStringLiteral("変換(&C)")),
         {"actToUpper", "actToLower", "actToZenkaku", "actToHankaku", "actToHiragana",
          "actToKatakana"});
    fill(m_editorMenu, {"-", "actSendMail", "actAddrList", "-", "actWebSearch", "actWebSearchSet"});

    m_listMenu = new QMenu(this);
    m_listMenu->setObjectName(QStringLiteral("PopupMenu2"));
    fill(m_listMenu, {"actPrevEdit", "actNextEdit", "-", "actNewMemo", "actRename",
                      "actChangeUsrDir", "actDelFile"});
}

// ---- file list ----

void TMainForm::FillFileList()
{
    // The empty scan means every row is read from its file.
    FillFileList({});
}

// Builds one row per entry of Memos, in the same order, so row and memo lists stay parallel. A
// scanned row is reused only when both its position and its name match; otherwise rowTextsFor
// reads the file.
void TMainForm::FillFileList(std::vector<RowTexts>&& scanned)
{
    std::vector<RowTexts> rows;
    rows.reserve(size_t(m_dm->Memos.size()));
    for (qsizetype i = 0; i < m_dm->Memos.size(); ++i) {
        const QString& path = m_dm->Memos[i].path;
        QString name = m_dm->Memos[i].name;
        // Example: scanned[3] is reused only if Memos[3] has the same name. After an insertion
        // shifts the names, rowTextsFor reads those files again.
        if (size_t(i) < scanned.size() && scanned[size_t(i)].name == name)
            rows.push_back(std::move(scanned[size_t(i)]));
        else if (auto r = rowTextsFor(path))
            rows.push_back(std::move(*r));
        else // vanished since the scan: keep its name so the list and the lists stay parallel
            rows.push_back(RowTexts{std::move(name), {}, {}, {}});
    }
    // The model's reset and sort must not switch the memo, so selection signals are muted around
    // them.
    m_quietSelection = true;
    m_listModel->setRows(std::move(rows));
    m_listModel->sortRows(SortColumn);
    m_quietSelection = false;
    showSortIndicator();
    // The rows were just read: what the watched folder named before this is in them.
    std::set<QByteArray> seen;
    // The changes are taken into a set that is then dropped. The next RefreshRowTexts therefore
    // sees only changes made after this read.
    if (m_follow && m_follow->watcher().folder() == m_dm->S.CurDir)
        m_follow->watcher().takeChangedSinceLastTake(seen);
    // m_rowsJustRead stays true until the event loop runs the zero-delay timer, so a
    // RefreshRowTexts in the same pass does not read the files again. Only one timer is started,
    // even if the list is filled twice in that pass.
    if (!m_rowsJustRead) {
        m_rowsJustRead = true;
        QTimer::singleShot(0, this, [this] { m_rowsJustRead = false; });
    }
}

void TMainForm::showSortIndicator()
{
    // SortColumn holds the column number plus one, and its sign gives the order. For example, 2
    // sorts column 1 ascending and -1 sorts column 0 descending.
    m_listView->horizontalHeader()->setSortIndicator(
        std::abs(SortColumn) - 1, SortColumn > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TMainForm::SelectCurFileRow()
{
    const QString& cur = m_dm->S.CurFile;
    const QString name = memoNameOf(cur);
    const int row = m_listModel->findCaption(name, Qt::CaseSensitive);
    if (row < 0) return;
    selectRow(row);
}

void TMainForm::RefreshRowTexts()
{
    // The rows were read in this same event-loop pass, so they are already current.
    if (m_rowsJustRead) return;
    // While the folder is watched, only the files it named since the last refresh can have
    // changed (our own saves included): a switch in a big folder then reads a few files, not
    // every one.
    std::set<QByteArray> changed;
    if (m_follow && m_follow->watcher().isWatching() &&
        m_follow->watcher().folder() == m_dm->S.CurDir &&
        m_follow->watcher().takeChangedSinceLastTake(changed)) {
        QStringList names, paths;
        const QString prefix = m_dm->S.CurDir + QLatin1Char('/');
        for (const QByteArray& bytes : changed) {
            names << fileNameFromBytes(bytes);
            // The path joins the current folder and the file name. For example, "/m" and "a.txt"
            // give "/m/a.txt".
            paths << prefix + names.last();
        }
        m_listModel->refreshNamedRows(names, paths);
        return;
    }
    // Full refresh: every row is compared with the memo list and re-read as needed.
    m_listModel->refreshTexts(m_dm->Memos.names(), m_dm->Memos.paths());
}

int TMainForm::selectedRow() const
{
    const QModelIndex cur = m_listView->selectionModel()->currentIndex();
    // A current index that is not selected, as after the selection was cleared, counts as no
    // selection and returns -1.
    if (!cur.isValid() || !m_listView->selectionModel()->isRowSelected(cur.row(), {})) return -1;
    return cur.row();
}

void TMainForm::selectRow(int row)
{
    // Out-of-range rows, including -1, are ignored.
    if (row < 0 || row >= m_listModel->rowCount()) return;
    const QModelIndex idx = m_listModel->index(row, 0);
    // This call is not quiet: it fires currentRowChanged and so switches the memo.
    m_listView->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect |
                                                           QItemSelectionModel::Rows);
    m_listView->scrollTo(idx);
}

void TMainForm::setSelectedRowQuietly(int row)
{
    m_quietSelection = true;
    if (row < 0) {
        m_listView->selectionModel()->clear();
    } else {
        const QModelIndex idx = m_listModel->index(row, 0);
        m_listView->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect |
                                                               QItemSelectionModel::Rows);
        m_listView->scrollTo(idx);
    }
    m_quietSelection = false;
}

void TMainForm::sortKeepingSelection()
{
    const int sel = selectedRow();
    // The selected memo is remembered by name, because the sort moves the rows.
    const QString name = sel >= 0 ? m_listModel->row(sel).name : QString();
    m_quietSelection = true;
    m_listModel->sortRows(SortColumn);
    m_quietSelection = false;
    showSortIndicator();
    // The row is found again by name after the sort. A name that has vanished gives -1 and clears
    // the selection.
    if (sel >= 0) setSelectedRowQuietly(m_listModel->findCaption(name, Qt::CaseSensitive));
}

void TMainForm::ListView1ColumnClick(int position)
{
    SortColumn = nextSortColumn(SortColumn, position);
    sortKeepingSelection();
}

void TMainForm::removeRowQuietly(int row)
{
    m_quietSelection = true;
    // The selection is cleared both before and after the removal, so no row stays selected or
    // current once the row is gone.
    m_listView->selectionModel()->clear();
    m_listModel->removeRowAt(row);
    m_listView->selectionModel()->clear();
    m_quietSelection = false;
}

bool TMainForm::isEditingCaption() const
{
    // An open editor in the list means a caption is being edited.
    return m_listView->indexWidget(m_listView->currentIndex()) != nullptr ||
           m_listView->findChild<QLineEdit*>() != nullptr;
}

void TMainForm::clearRows()
{
    m_quietSelection = true;
    m_listModel->setRows({});
    m_quietSelection = false;
}

int TMainForm::listColumnWidth(int column) const
{
    return m_listView->columnWidth(column);
}

void TMainForm::editCaption(int row)
{
    m_listView->setFocus();
    // The list takes focus first so the caption editor opens in it and keyboard input goes there.
    m_listView->edit(m_listModel->index(row, 0));
}

bool TMainForm::listHasFocus() const
{
    // Keys meant for the list apply only when it has focus and no caption is being edited.
    return QApplication::focusWidget() == m_listView && !isEditingCaption();
}

WindowParts TMainForm::windowParts()
{
    return WindowParts{m_listPane,   m_listView, m_listModel, m_splitter,
                       m_editorPane, m_header,   m_statusBar};
}

void TMainForm::offerRecovery()
{
    // Recovery is offered only once a data module exists and start-up has not ended the program.
    if (m_recovery && m_dm && !m_dm->terminated()) m_recovery->offerAtStartUp();
}

void TMainForm::showStartMemo(std::optional<int> caretOffset)
{
    // Given an offset, the caret moves there and is pulled back inside the text. Without one, it
    // stays where the open left it.
    if (caretOffset) {
        m_synEdit->setCaretOffset(*caretOffset);
        ClampCaret();
    }
    raise();
    m_synEdit->setFocus();
}

void TMainForm::followFolder()
{
    if (m_follow && m_dm && !m_dm->terminated()) m_follow->follow();
}

void TMainForm::actNextEditExecute()
{
    // Rows the memo filter hides are passed over.
    const int count = m_listModel->rowCount();
    int row = selectedRow();
    // The loop runs at most count steps, so it ends even when every row is hidden, and then
    // selects the last row tried. With no rows, row stays -1 and selectRow ignores it.
    for (int k = 0; k < count; ++k) {
        row = nextRow(row, count);
        if (!m_listView->isRowHidden(row)) break;
    }
    selectRow(row);
}

void TMainForm::actPrevEditExecute()
{
    const int count = m_listModel->rowCount();
    int row = selectedRow();
    for (int k = 0; k < count; ++k) {
        row = prevRow(row, count);
        if (!m_listView->isRowHidden(row)) break;
    }
    selectRow(row);
}

// ---- current memo ----

void TMainForm::SwitchMemo(int row)
{
    if (!m_dm || row < 0 || row >= m_listModel->rowCount()) return;
    const QString previous = m_dm->S.CurFile;
    // The memo is chosen by its name: a box the save raises runs the event loop, and the folder
    // watch may add or remove rows above it meanwhile.
    const QString chosen = m_listModel->row(row).name;
    // Leaving a memo may save it, and its row must then show the new time and size.
    if (m_dm->Memo.file.isOpen()) m_rowsJustRead = false;
    // Recorded before maybeSave. Only a save can let the event loop run and shift the rows, so
    // only then is the chosen row looked up again.
    const bool saving = m_synEdit->memoModified();
    if (!m_dm->maybeSave(*m_synEdit)) {
        // The text typed since the last save stays in the editor; the memo being left stays
        // current and its row selected again.
        const QString name = memoNameOf(previous);
        setSelectedRowQuietly(m_listModel->findCaption(name, Qt::CaseSensitive));
        return;
    }
    if (saving) {
        row = m_listModel->findCaption(chosen, Qt::CaseSensitive);
        if (row < 0) {
            // The chosen memo went while the box was open: stay on the one just saved.
            stayOnAWorkingMemo(QString(), false);
            return;
        }
        setSelectedRowQuietly(row);
    }
    // The caret of the memo being left is stored under its path before OpenMemo changes CurFile.
    StoreCaretPos();
    const qsizetype i = m_dm->Memos.indexOfName(chosen);
    if (i < 0) return;
    // An open that fails or is cancelled falls back to a memo that works; the flag tells which
    // case happened.
    switch (m_dm->OpenMemo(*m_synEdit, m_dm->Memos[i].path)) {
    case OpenResult::Opened:
        showLoadedMemo();
        break;
    case OpenResult::Failed:
        stayOnAWorkingMemo(chosen, false);
        break;
    case OpenResult::Cancelled:
        stayOnAWorkingMemo(chosen, true);
        break;
    }
}

void TMainForm::showLoadedMemo()
{
    UpdateHeader();
    // The caret is restored after the header is updated, and the rows are refreshed before
    // memoSwitched tells the folder follower.
    RestoreCaretPos();
    RefreshRowTexts();
    Q_EMIT memoSwitched();
}

void TMainForm::openRowAfterGone(int row)
{
    // The file that went is let go first: should no other memo open, the program must not
    // stay on it.
    m_dm->Memo.file.close();
    const int count = m_listModel->rowCount();
    if (count == 0) {
        // The last memo went: an empty one takes its place, as at a start in an empty folder.
        stayOnAWorkingMemo(QString(), false);
        return;
    }
    // The row is kept in range. For example, the old row 5 in a list that now has 5 rows becomes
    // row 4, the new last one.
    row = std::clamp(row, 0, count - 1);
    // The row may be selected already (the list moved its selection when the memo's row
    // went): without a selection the click below is a full switch.
    setSelectedRowQuietly(-1);
    selectRow(row);
}

void TMainForm::stayOnAWorkingMemo(const QString& notOpened, bool cancelled)
{
    // One memo that cannot be opened must not end the program or leave it without a memo.
    if (m_dm->Memo.file.isOpen()) {
        // The memo being left is still open: it stays current. Its edits were saved above.
        m_dm->S.CurFile = m_dm->Memo.file.path();
        const QString name = memoNameOf(m_dm->S.CurFile);
        setSelectedRowQuietly(m_listModel->findCaption(name, Qt::CaseSensitive));
        m_synEdit->clearModified();
        UpdateHeader();
        return;
    }
    // No memo is open (at start-up, or after the memo was deleted): the first that opens, in
    // the list's order. A big memo among them asks again, and may be cancelled too.
    for (int r = 0; r < m_listModel->rowCount(); ++r) {
        const QString name = m_listModel->row(r).name;
        const qsizetype i = m_dm->Memos.indexOfName(name);
        // Skips the memo that just failed to open, and any name no longer in Memos.
        if (name == notOpened || i < 0) continue;
        OpenOptions quietly;
        quietly.tell = false;
        const OpenResult result = m_dm->OpenMemo(*m_synEdit, m_dm->Memos[i].path, quietly);
        if (result == OpenResult::Opened) {
            setSelectedRowQuietly(m_listModel->findCaption(name, Qt::CaseSensitive));
            showLoadedMemo();
            return;
        }
        // A cancelled open, whether this one or the one that led here, makes the box below appear.
        cancelled = cancelled || result == OpenResult::Cancelled;
    }
    // m_recovering is set while the new memo is being made, so a call that reaches this point
    // meanwhile makes no second memo.
    if (m_recovering || !m_memo) return;
    // A memo is made only after saying so when the user stopped the opening.
    if (cancelled)
        MessageBox(QStringLiteral("メモを開くのを中止しました。新しいメモを作成します。"),
                   kCaptionInfo);
    m_recovering = true;
    m_memo->createAndShowNewMemo();
    m_recovering = false;
}

void TMainForm::ClampCaret()
{
    m_synEdit->clampCaret();
}

void TMainForm::StoreCaretPos()
{
    // CaretMemory is a flat list of pairs: a path, then its offset as text. For example:
    // "/m/a.txt", "120", "/m/b.txt", "5". The loop steps by two and ignores an odd last entry.
    QStringList& mem = m_dm->CaretMemory;
    int found = -1;
    for (int k = 0; k + 1 < mem.size(); k += 2)
        if (mem[k] == m_dm->S.CurFile) {
            found = k;
            break;
        }
    // The caret is clamped first, so the stored offset always lies inside the text.
    ClampCaret();
    const QString offset = QString::number(m_synEdit->caretOffset());
    // A known path has its offset replaced, and a new one is appended as a pair.
    if (found >= 0)
        mem[found + 1] = offset;
    else
        mem << m_dm->S.CurFile << offset;
}

void TMainForm::RestoreCaretPos()
{
    const QStringList& mem = m_dm->CaretMemory;
    for (int k = 0; k + 1 < mem.size(); k += 2)
        if (mem[k] == m_dm->S.CurFile) {
            // An offset that is not a number reads as 0, the start of the memo.
            m_synEdit->setCaretOffset(mem[k + 1].toInt());
            return;
        }
    // A memo with no stored offset opens at its top.
    m_synEdit->setCaretOffset(0);
}

void TMainForm::UpdateHeader()
{
    if (!m_dm) return;
    QString mark = m_synEdit->memoModified() ? QStringLiteral("(更新)") : QString();
    if (m_dm->Memo.gone) mark += QStringLiteral("(ファイルが見つかりません)");
    const QString encoding =
        m_synEdit->memoEncoding() == MemoEncoding::Utf8 ? QStringLiteral(" [UTF-8]") : QString();
    m_header->setText(QLatin1Char(' ') + displayFileName(m_dm->S.CurFile) + encoding + mark +
                      QLatin1Char('\n'));
    // The conversion names the encoding it leads to.
    action("actConvertEncoding")
        ->setText(m_synEdit->memoEncoding() == MemoEncoding::Utf8
                      ? QStringLiteral("文字コードをShift_JISに変換(&K)")
                      : QStringLiteral("文字コードをUTF-8に変換(&K)"));
    QFont f = m_header->font();
    // A font set in pixels reports a point size of -1 and is left alone. A point font below 10 is
    // raised to 10.
    if (f.pointSizeF() > 0 && f.pointSizeF() < 10) {
        f.setPointSize(10);
        m_header->setFont(f);
    }
    // Two text lines' worth: the path and the trailing line break, plus 6 pixels.
    const int pixelHeight = QFontInfo(m_header->font()).pixelSize();
    // This equals 6 plus twice the pixel height. For a 13-pixel font, 6 - 2 × -13 = 32.
    m_header->setFixedHeight(std::abs(6 - 2 * -pixelHeight));
}

// ---- idle, closing ----

void TMainForm::idleUpdate()
{
    // While the window is hidden or disabled, for example behind a modal box, nothing is updated.
    if (!isVisible() || !isEnabled()) return;
    actAppStatusUpdate();
    actViewStatusBarUpdate();
    if (m_memo) {
        QAction* del = action("actDelFile");
        const bool on = m_memo->actDelFileUpdate();
        // The enabled state is written only when it differs, as with paste below.
        if (del->isEnabled() != on) del->setEnabled(on);
    }
    for (const auto& handler : m_idleHandlers)
        handler();
    followFolder();
    // A pending outside-change question that no longer applies is removed from the bar.
    if (m_follow) m_follow->dropStaleQuestion();
}

void TMainForm::actAppStatusUpdate()
{
    QAction* paste = action("actPaste");
    const bool editorFocused = QApplication::focusWidget() == m_synEdit;
    // Paste is enabled only while the editor has focus.
    if (paste->isEnabled() != editorFocused) paste->setEnabled(editorFocused);
    if (m_dm) {
        // The position is copied into the settings at every idle moment, so the last position is
        // the one that gets saved.
        m_dm->S.MainFormPosX = x();
        m_dm->S.MainFormPosY = y();
    }
}

void TMainForm::actViewStatusBarUpdate()
{
    if (m_dm)
        m_status->refresh(*m_synEdit, m_dm->StatusFormat, m_dm->S, m_dm->Memos.size(),
                          m_memoFilter ? m_memoFilter->shownCount() : -1);
}

void TMainForm::actCloseExecute()
{
    close();
}

void TMainForm::SynEdit1Focus()
{
    activateWindow();
    m_synEdit->setFocus();
}

bool TMainForm::closingSequence()
{
    Settings& s = m_dm->S;
    s.WindowWidth = width();
    s.WindowHeight = height();
    ClampCaret();
    s.EditorSelStart = m_synEdit->caretOffset();
    s.FileListHeight = m_listView->height();
    // Settings are saved before the memo, so they are written even when the memo save fails and
    // the user keeps the window open.
    SaveSettings(*m_dm);
    if (!m_dm->Memo.file.isOpen() && !m_synEdit->memoModified())
        return true; // no memo open and nothing typed: nothing of the editor to keep
    if (!m_synEdit->memoModified() && m_dm->CurFileChangedOnDisk())
        return true; // another program changed, renamed or removed it and nothing here is lost
    if (m_dm->SaveEditorMemo(*m_synEdit)) return true;
    // Yes closes without saving. No keeps the window, and the next close runs the whole sequence
    // again.
    return MessageBox(QStringLiteral("メモを保存できませんでした。\n保存せずに終了しますか？"),
                      kCaptionConfirm, MsgButtons::YesNo) == MsgResult::Yes;
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // Once the sequence has passed, or when there is no module or the program is ending, the close
    // is accepted without running it again.
    if (!m_dm || m_dm->terminated() || m_closeAllowed) {
        event->accept();
        return;
    }
    if (!closingSequence()) {
        event->ignore();
        return;
    }
    m_closeAllowed = true;
    event->accept();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_listView && event->type() == QEvent::Resize && m_dm)
        m_dm->S.FileListHeight = m_listView->height();
    if (watched == m_listView && event->type() == QEvent::KeyPress && m_memo &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete && !isEditingCaption()) {
        m_memo->actDelFileExecute();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace qn
