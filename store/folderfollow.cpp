// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/folderfollow.h"

#include "edit/synedit.h"
#include "platform/fileidentity.h"
#include "platform/memofile.h"
#include "platform/seams.h"
#include "store/changebar.h"
#include "store/datamodule.h"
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
// How long a name that appeared is remembered as a place a vanished memo may have gone to.
constexpr qint64 kArrivalsKeptMs = 10000;

const QString kTopicChanged = QStringLiteral("changed");
const QString kTopicMissing = QStringLiteral("missing");
const QString kTopicFolder = QStringLiteral("folder");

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
    m_recheck.setSingleShot(true);
    connect(&m_recheck, &QTimer::timeout, this, &TFolderFollow::checkCurrent);
    m_clock.start();
    m_comeBack.setInterval(1000);
    connect(&m_comeBack, &QTimer::timeout, this, [this] {
        if (m_dm.S.CurDir != m_goneDir) {
            m_comeBack.stop();
            follow();
        } else if (QFileInfo(m_goneDir).isDir()) {
            m_comeBack.stop();
            if (m_host.bar) m_host.bar->dismiss(kTopicFolder);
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
    const QString current = memoNameOf(m_dm.S.CurFile);
    FolderPass pass = syncFolderLists(m_dm.Memos, m_dm.S.CurDir, names, rescan,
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
    for (const RowTexts& r : pass.added)
        m_arrivals.push_back({r.name, m_clock.elapsed()});
    if (const int at = m_model.findCaption(current, Qt::CaseSensitive); at >= 0) m_currentRow = at;
    if (!pass.empty()) {
        m_host.setQuietSelection(true);
        const bool changed =
            m_model.applyChanges(pass.removed, pass.added, pass.listed, m_host.sortColumn());
        m_host.setQuietSelection(false);
        // The open memo's file came (back) under its name: its row is the selected one.
        if (std::any_of(pass.added.begin(), pass.added.end(),
                        [&](const RowTexts& r) { return r.name == current; }))
            m_host.selectQuietly(current);
        if (changed) Q_EMIT passDone();
    }
    // A vanished memo may turn up under a new name in any later pass.
    const bool awaited = !pass.added.empty() && (m_dm.Memo.gone || m_missingFor.isValid());
    if (pass.touchedCurrent || rescan || awaited) checkCurrent();
}

void TFolderFollow::checkCurrent()
{
    if (m_dm.opening()) {
        // A memo is being opened under its progress dialog: the current memo is known once
        // that is over.
        QTimer::singleShot(kRecheckMs, this, &TFolderFollow::checkCurrent);
        return;
    }
    if (!m_dm.Memo.file.isOpen() && !m_dm.Memo.gone && !m_dm.Memo.identity.exists())
        return; // nothing loaded yet
    if (!m_dm.CurFileChangedOnDisk()) {
        m_missingFor.invalidate();
        if (std::exchange(m_dm.Memo.gone, false)) { // moved away and back again
            m_dm.Memo.divert = false;
            if (m_host.bar) m_host.bar->dismiss(kTopicMissing);
            m_host.updateHeader();
        }
        return;
    }
    const FileIdentity now = identityOfPath(m_dm.S.CurFile);
    if (now.kind != FileIdentity::Regular) {
        // Also after the memo was taken for deleted: a sync tool may deliver the new name late.
        if (followRename()) return;
        if (m_dm.Memo.gone || m_dm.Memo.divert) return; // told already
        // A sync tool may bring the renamed file a moment after the old one went.
        if (now.kind == FileIdentity::Missing) {
            if (!m_missingFor.isValid()) m_missingFor.start();
            const qint64 waited = m_missingFor.elapsed();
            if (waited < kRenameWaitMs) {
                m_recheck.start(int(kRenameWaitMs - waited) + 10);
                return;
            }
        }
        m_missingFor.invalidate();
        memoGone();
        return;
    }
    m_missingFor.invalidate();
    if (m_dm.Memo.divert) return; // the edits go beside it; nothing more to ask
    if (now.size == qint64(m_dm.Memo.bytes().size()) && adopt(m_dm.S.CurFile, false)) {
        // Written again with what it held (a sync tool, another copy of this program closing
        // without an edit): nothing to read, nothing to ask, and a question about a moment
        // in between (a file emptied and filled again) is over.
        if (m_host.bar) m_host.bar->dismiss(kTopicChanged);
        return;
    }
    if (!m_editor.memoModified()) {
        reload();
        return;
    }
    askAboutChange();
}

void TFolderFollow::memoChanged()
{
    m_missingFor.invalidate();
    m_recheck.stop();
    if (!m_host.bar) return;
    m_host.bar->dismiss(kTopicChanged);
    m_host.bar->dismiss(kTopicMissing);
}

void TFolderFollow::dropStaleQuestion()
{
    if (!m_host.bar || m_askedAbout == m_dm.S.CurFile) return;
    m_host.bar->dismiss(kTopicChanged);
    m_host.bar->dismiss(kTopicMissing);
}

void TFolderFollow::askAboutChange()
{
    if (!m_host.bar || m_host.bar->topic() == kTopicChanged) return;
    const QString asked = m_askedAbout = m_dm.S.CurFile;
    const auto stillAsked = [this, asked] {
        return m_dm.S.CurFile == asked && m_dm.CurFileChangedOnDisk() && !m_dm.Memo.divert;
    };
    std::vector<TChangeBar::Choice> choices;
    choices.push_back(
        {QStringLiteral("読み込み直す"), QKeySequence(Qt::ALT | Qt::Key_R), [this, stillAsked] {
             if (!stillAsked()) return;
             if (identityOfPath(m_dm.S.CurFile).kind != FileIdentity::Regular) {
                 checkCurrent();
                 return;
             }
             // What was typed stays in the recovery copy until the next save,
             // and one undo away in the editor.
             if (m_host.keepRecoveryCopy) m_host.keepRecoveryCopy();
             reload();
         }});
    choices.push_back(
        {QStringLiteral("編集を残す"), QKeySequence(Qt::ALT | Qt::Key_K), [this, stillAsked] {
             if (!stillAsked()) return;
             m_dm.Memo.divert = true;
             m_host.showStatus(QStringLiteral("編集内容は次の保存で新しいメモに保存されます"));
         }});
    m_host.bar->ask(kTopicChanged,
                    QStringLiteral("このメモは別のプログラムによって変更されました。"
                                   "読み込み直しても、ここでの編集は「元に戻す」で戻せます。"
                                   "編集を残すと、次の保存で新しいメモに保存します。"),
                    std::move(choices));
}

void TFolderFollow::askAboutMissing()
{
    if (!m_host.bar) return;
    const QString asked = m_askedAbout = m_dm.S.CurFile;
    std::vector<TChangeBar::Choice> choices;
    choices.push_back(
        {QStringLiteral("元の名前で保存"), QKeySequence(Qt::ALT | Qt::Key_S), [this, asked] {
             if (m_dm.S.CurFile != asked || !m_dm.Memo.gone) return;
             if (identityOfPath(asked).exists()) {
                 // Something else has the name by now: the edits go beside it.
                 m_host.showStatus(
                     QStringLiteral("同じ名前のファイルがあるため、新しいメモに保存します"));
                 return;
             }
             m_dm.Memo.divert = false;
             if (!m_dm.SaveEditorMemo(m_editor)) {
                 m_dm.Memo.divert = m_dm.Memo.gone;
                 return;
             }
             m_host.updateHeader();
             m_host.showStatus(QStringLiteral("メモを元の名前で保存しました"));
         }});
    choices.push_back({QStringLiteral("編集を残す"), QKeySequence(Qt::ALT | Qt::Key_K), [this] {
                           m_host.showStatus(
                               QStringLiteral("編集内容は次の保存で新しいメモに保存されます"));
                       }});
    m_host.bar->ask(kTopicMissing,
                    QStringLiteral("このメモのファイルは別のプログラムによって削除されました。"
                                   "編集内容は次の保存で新しいメモに保存します。"),
                    std::move(choices));
}

bool TFolderFollow::followRename()
{
    if (!m_dm.Memo.identity.exists()) return false;
    const QString current = memoNameOf(m_dm.S.CurFile);
    const qint64 now = m_clock.elapsed();
    while (!m_arrivals.empty() && now - m_arrivals.front().at > kArrivalsKeptMs)
        m_arrivals.pop_front();
    const QString prefix = m_dm.S.CurDir + u'/';
    for (auto it = m_arrivals.rbegin(); it != m_arrivals.rend(); ++it) {
        if (it->name == current || m_dm.Memos.indexOfName(it->name) < 0) continue;
        const QString path = prefix + it->name;
        const FileIdentity id = identityOfPath(path);
        if (id.kind != FileIdentity::Regular) continue;
        if (id.dev == m_dm.Memo.identity.dev && id.ino == m_dm.Memo.identity.ino) {
            if (adopt(path, true)) return true;
            continue;
        }
        // A sync tool renames by making the new file and removing the old one: the same bytes
        // under the new name. An empty memo tells nothing by its bytes.
        if (m_dm.Memo.identity.size > 0 && id.size == m_dm.Memo.identity.size &&
            id.size == qint64(m_dm.Memo.bytes().size()) && adopt(path, false))
            return true;
    }
    return false;
}

bool TFolderFollow::adopt(const QString& path, bool sameFile)
{
    if (sameFile) {
        const FileIdentity open = identityOfFd(m_dm.Memo.file.handle());
        const FileIdentity there = identityOfPath(path);
        if (!m_dm.Memo.file.isOpen() || open.dev != there.dev || open.ino != there.ino)
            return false;
        m_dm.Memo.file.renamedTo(path);
    } else {
        // The file open so far keeps others out; it goes first when it is this very one.
        MemoFile next;
        const auto bytes = next.open(path) ? next.readAll() : std::nullopt;
        if (!bytes && m_dm.Memo.file.isOpen() && m_dm.Memo.file.path() == path) {
            m_dm.Memo.file.close();
            if (next.open(path)) {
                const auto again = next.readAll();
                if (again && *again == m_dm.Memo.bytes()) {
                    m_dm.Memo.file = std::move(next);
                    m_dm.Memo.identity = identityOfFd(m_dm.Memo.file.handle());
                    return true;
                }
            }
            next.close();
            m_dm.Memo.file.open(path);
            return false;
        }
        if (!bytes || *bytes != m_dm.Memo.bytes()) return false;
        m_dm.Memo.file = std::move(next);
    }
    const QString from = m_dm.S.CurFile;
    // The file there holds what this memo's file held (or is that very file, which is looked
    // at again below): edits kept for a memo taken for deleted may go into it.
    if (!sameFile || m_dm.Memo.gone) m_dm.Memo.divert = false;
    m_dm.S.CurFile = path;
    m_dm.Memo.gone = false;
    m_missingFor.invalidate();
    m_recheck.stop();
    if (!sameFile) m_dm.Memo.identity = identityOfFd(m_dm.Memo.file.handle());
    if (from == path) return true;
    if (m_host.bar) m_host.bar->dismiss(kTopicMissing);
    m_host.selectQuietly(memoNameOf(path));
    m_host.updateHeader();
    m_host.showStatus(QStringLiteral("別のプログラムによる名前の変更に合わせて開き直しました: ") +
                      memoNameOf(path));
    Q_EMIT followed(from, path);
    // Renamed in place, it may have been changed as well.
    if (sameFile) checkCurrent();
    return true;
}

void TFolderFollow::memoGone()
{
    if (m_editor.memoModified()) {
        orphan();
        askAboutMissing();
        return;
    }
    // Nothing here that is not in the file that went: the memo goes from here too, and the
    // next one of the list opens. Nothing is written back.
    const QString name = memoNameOf(m_dm.S.CurFile);
    m_dm.Memo.gone = true;
    if (m_host.bar) m_host.bar->dismiss(kTopicChanged);
    m_host.openRow(m_currentRow);
    m_host.showStatus(QStringLiteral("メモ「") + name +
                      QStringLiteral("」は別のプログラムによって削除されました"));
}

void TFolderFollow::reload()
{
    const TSynEdit::CaretPlace caret = m_editor.caretPlace();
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
        m_dm.Memo.divert = true;
        m_host.showStatus(QStringLiteral("変更されたメモの読み込みを中止しました。"
                                         "編集内容は次の保存で新しいメモに保存されます"));
        return;
    }
    m_editor.setCaretPlace(caret);
    if (m_host.bar) m_host.bar->dismiss(kTopicChanged);
    Q_EMIT reloaded(m_dm.S.CurFile);
    m_host.updateHeader();
    m_host.showStatus(QStringLiteral("別のプログラムによる変更を読み込みました"));
}

void TFolderFollow::orphan()
{
    if (m_dm.Memo.gone) return;
    m_dm.Memo.gone = true;
    // Never silently under the old name: the name was given up elsewhere.
    m_dm.Memo.divert = true;
    m_editor.markModified();
    m_host.updateHeader();
    m_host.showStatus(
        QStringLiteral("メモのファイルが見つかりません。次の保存で新しいメモに保存します"));
    Q_EMIT orphaned();
}

void TFolderFollow::folderGone()
{
    m_goneDir = m_dm.S.CurDir;
    QStringList names = m_dm.Memos.names();
    m_dm.Memos.clear();
    m_host.setQuietSelection(true);
    m_model.applyChanges(names, {}, {}, m_host.sortColumn());
    m_host.setQuietSelection(false);
    if (m_dm.MemoIndex) m_dm.MemoIndex->sync(m_dm.Memos.paths());
    Q_EMIT passDone();
    m_comeBack.start();
    if (m_dm.Memo.file.isOpen() || m_dm.Memo.identity.exists()) {
        m_dm.Memo.gone = true;
        m_editor.markModified();
        m_host.updateHeader();
        Q_EMIT orphaned();
    }
    // Told in the bar: a box opening while the user types would take the keys.
    const QString text = QStringLiteral("ユーザディレクトリが見つかりません。削除されたか、"
                                        "取り外された可能性があります。"
                                        "編集中のテキストはエディタに残っています。\n") +
                         m_goneDir;
    if (m_host.bar)
        m_host.bar->ask(kTopicFolder, text,
                        {{QStringLiteral("閉じる"), QKeySequence(Qt::ALT | Qt::Key_K), [] {}}});
    else
        MessageBox(text, kCaptionError);
}

} // namespace qn
