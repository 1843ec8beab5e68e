#include "store/folderfollow.h"

#include "core/datamodule.h"
#include "edit/synedit.h"
#include "platform/fileidentity.h"
#include "platform/seams.h"
#include "store/filelistmodel.h"
#include "store/foldersync.h"
#include "store/memoindex.h"

#include <QFileInfo>
#include <algorithm>
#include <utility>

namespace qn
{

namespace
{

// How soon the current memo is looked at again when it could not be at once.
constexpr int kRecheckMs = 200;

QString nameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

} // namespace

TFolderFollow::TFolderFollow(TDataModule1& dm, TFileListModel& model, TSynEdit& editor,
                             FolderFollowHost host, QObject* parent)
    : QObject(parent), m_dm(dm), m_model(model), m_editor(editor), m_host(std::move(host)),
      m_watch(this)
{
    connect(
        &m_watch, &DirWatch::changed, this,
        [this](const std::set<QByteArray>& names, bool rescan) { applyChanges(names, rescan); });
    connect(&m_watch, &DirWatch::folderGone, this, &TFolderFollow::folderGone);
    m_comeBack.setInterval(1000);
    connect(&m_comeBack, &QTimer::timeout, this, [this] {
        if (m_dm.S.CurDir != m_goneDir) {
            m_comeBack.stop();
            follow();
        } else if (QFileInfo(m_goneDir).isDir()) {
            m_comeBack.stop();
            follow();
            applyChanges({}, true);
        }
    });
}

void TFolderFollow::follow()
{
    const QString dir = m_dm.S.CurDir;
    if (m_watch.isWatching() && m_watch.folder() == dir) return;
    if (m_comeBack.isActive() && dir == m_goneDir) return;
    m_watch.watch(dir);
}

void TFolderFollow::applyChanges(const std::set<QByteArray>& names, bool rescan)
{
    // The folder's own deletion is only reported once nothing holds it any more, and the open
    // memo's file does: look for it on every pass.
    if (!QFileInfo(m_dm.S.CurDir).isDir()) {
        if (!m_comeBack.isActive()) {
            m_watch.stop();
            folderGone();
        }
        return;
    }
    const QString current = nameOf(m_dm.S.CurFile);
    FolderPass pass = syncFolderLists(m_dm.FilePaths, m_dm.FileNames, m_dm.S.CurDir, names, rescan,
                                      m_dm.S.PermitFileExt, quint32(m_dm.S.NoPermitAttr), current);
    if (pass.touchedCurrent && !m_dm.CurFileChangedOnDisk() &&
        m_model.findCaption(current, Qt::CaseSensitive) >= 0) {
        // Our own save: its row is refreshed at the next switch, as after any save.
        std::erase_if(pass.listed, [&](const RowTexts& r) { return r.name == current; });
    }
    if (m_dm.MemoIndex) {
        // The filter's copy of the memos' texts follows the disk too.
        const QString prefix = m_dm.S.CurDir + u'/';
        for (const QString& name : std::as_const(pass.removed))
            m_dm.MemoIndex->removeMemo(prefix + name);
        for (const auto* rows : {&pass.added, &pass.listed})
            for (const RowTexts& r : *rows)
                m_dm.MemoIndex->memoChanged(prefix + r.name);
    }
    if (!pass.empty()) {
        m_host.setQuietSelection(true);
        const bool changed =
            m_model.applyChanges(pass.removed, pass.added, pass.listed, m_host.sortColumn());
        m_host.setQuietSelection(false);
        if (changed) Q_EMIT passDone();
    }
    if (pass.touchedCurrent || rescan) checkCurrent();
}

void TFolderFollow::checkCurrent()
{
    if (m_asking) {
        m_askAgain = true;
        return;
    }
    if (m_dm.opening()) {
        // A memo is being opened under its progress dialog: the current memo is known once
        // that is over.
        QTimer::singleShot(kRecheckMs, this, &TFolderFollow::checkCurrent);
        return;
    }
    if (!m_dm.MemoStream.isOpen() && !m_dm.CurFileGone && !m_dm.CurIdentity.exists())
        return; // nothing loaded yet
    if (!m_dm.CurFileChangedOnDisk()) {
        if (std::exchange(m_dm.CurFileGone, false)) // moved away and back again
            m_host.updateHeader();
        return;
    }
    if (m_dm.DivertSave) return;
    const FileIdentity now = identityOfPath(m_dm.S.CurFile);
    if (now.kind != FileIdentity::Regular) {
        // Deleted, renamed away, or replaced by something that is no memo.
        orphan();
        return;
    }
    if (!m_editor.memoModified()) {
        reload();
        return;
    }
    m_asking = true;
    const MsgResult answer = MessageBox(
        QStringLiteral("次のメモが別のプログラムによって変更されました。\n") + m_dm.S.CurFile +
            QStringLiteral("\n\n変更後の内容を読み込みますか？\n"
                           "「はい」: 読み込みます。このプログラムでの編集内容は失われます。\n"
                           "「いいえ」: 編集内容を残します。次の保存で、変更されたメモには"
                           "上書きせず、新しいメモ「名前(n).拡張子」に保存します。"),
        kCaptionConfirm, MsgButtons::YesNo, MsgResult::No);
    m_asking = false;
    if (answer == MsgResult::Yes) {
        reload();
    } else {
        m_dm.DivertSave = true;
        m_host.showStatus(QStringLiteral("編集内容は次の保存で新しいメモに保存されます"));
    }
    if (std::exchange(m_askAgain, false)) checkCurrent();
}

void TFolderFollow::reload()
{
    const int caret = m_editor.caretOffset();
    OpenOptions again;
    again.tell = false;
    again.reload = true;
    switch (m_dm.OpenMemo(m_editor, m_dm.S.CurFile, again)) {
    case OpenResult::Opened:
        break;
    case OpenResult::Failed:
        m_host.showStatus(QStringLiteral("変更されたメモを読み込めません: ") + m_dm.S.CurFile);
        return;
    case OpenResult::Cancelled:
        // The text shown stays; a save must not put it over the other program's change.
        m_dm.DivertSave = true;
        m_host.showStatus(QStringLiteral("変更されたメモの読み込みを中止しました。"
                                         "編集内容は次の保存で新しいメモに保存されます"));
        return;
    }
    m_editor.setCaretOffset(std::min(caret, m_editor.memoLength()));
    m_editor.clampCaret();
    Q_EMIT reloaded(m_dm.S.CurFile);
    m_host.updateHeader();
    m_host.showStatus(QStringLiteral("別のプログラムによる変更を読み込みました"));
}

void TFolderFollow::orphan()
{
    if (m_dm.CurFileGone) return;
    m_dm.CurFileGone = true;
    m_editor.markModified();
    m_host.updateHeader();
    m_host.showStatus(QStringLiteral("メモのファイルが見つかりません。次の保存で書き戻します"));
    Q_EMIT orphaned();
}

void TFolderFollow::folderGone()
{
    m_goneDir = m_dm.S.CurDir;
    QStringList names = m_dm.FileNames;
    m_dm.FilePaths.clear();
    m_dm.FileNames.clear();
    m_host.setQuietSelection(true);
    m_model.applyChanges(names, {}, {}, m_host.sortColumn());
    m_host.setQuietSelection(false);
    if (m_dm.MemoIndex) m_dm.MemoIndex->sync(m_dm.FilePaths);
    Q_EMIT passDone();
    m_comeBack.start();
    if (m_dm.MemoStream.isOpen() || m_dm.CurIdentity.exists()) {
        m_dm.CurFileGone = true;
        m_editor.markModified();
        m_host.updateHeader();
        Q_EMIT orphaned();
    }
    MessageBox(QStringLiteral("ユーザディレクトリが見つかりません。削除されたか、"
                              "取り外された可能性があります。\n"
                              "編集中のテキストはエディタに残っています。\n") +
                   m_goneDir,
               kCaptionError);
}

} // namespace qn
