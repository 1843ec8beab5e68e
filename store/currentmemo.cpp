// SPDX-License-Identifier: GPL-3.0-or-later
// The data module's operations on the current memo: opening, saving and creating it.
#include "store/datamodule.h"

#include "edit/busycursor.h"
#include "edit/progress.h"
#include "edit/synedit.h"
#include "platform/filename.h"
#include "platform/files.h"
#include "platform/seams.h"
#include "store/memohost.h"
#include "store/memoindex.h"
#include "store/recovery.h"

#include <QApplication>
#include <QMainWindow>
#include <QScopeGuard>

#include <future>
#include <unistd.h>
#include <utility>

namespace qn
{

void TDataModule1::MakeCurDirIfMissing()
{
    if (fs::isDirectory(S.CurDir)) return;
    MessageBox(QStringLiteral("以下のパスにユーザディレクトリを作成します\n") +
                   displayFileName(S.CurDir),
               kCaptionInfo);
    fs::makeDirectory(S.CurDir);
}

bool TDataModule1::LoadCurFile(bool tell)
{
    MakeCurDirIfMissing();
    // The memo open so far stays open until the next one is: a memo that cannot be opened
    // leaves the program on the one that could.
    if (Memo.open(S.CurFile)) return true;
    if (tell) MessageBox(openFailedText(S.CurFile), kCaptionError);
    return false;
}

namespace
{

// Code page 932 has no code for some characters the editor can hold. Asked before such a memo
// is saved: write it as UTF-8 (Enter), write the characters as '?', or write nothing.
MsgResult askAboutCharsOutsideCp932(const QString& chars)
{
    MessageBoxRequest r;
    r.caption = kCaptionConfirm;
    r.text = QStringLiteral("このメモにはShift_JISで保存できない文字があります。\n") +
             listedChars(chars) +
             QStringLiteral(
                 "\n\n「UTF-8で保存」: メモをUTF-8で保存します。\n"
                 "「置き換えて保存」: これらの文字を「?」に置き換えてShift_JISで保存します。");
    r.buttons = MsgButtons::YesNoCancel;
    r.defaultButton = MsgResult::Yes;
    r.buttonTexts = {QStringLiteral("UTF-8で保存"), QStringLiteral("置き換えて保存"),
                     QStringLiteral("キャンセル")};
    return MessageBox(r);
}

} // namespace

bool TDataModule1::SaveEditorMemo(TSynEdit& editor)
{
    if (editor.memoEncoding() == MemoEncoding::Cp932) {
        const QString chars = editor.charsOutsideCp932(10);
        if (!chars.isEmpty()) {
            switch (askAboutCharsOutsideCp932(chars)) {
            case MsgResult::Yes:
                editor.setMemoEncoding(MemoEncoding::Utf8);
                break;
            case MsgResult::No:
                editor.replaceCharsOutsideCp932();
                break;
            default:
                return false;
            }
        }
    }
    const QByteArray bytes = editor.memoFileBytes();
    if (!SaveCurFile(bytes, editor.memoEncoding())) return false;
    editor.markSaved(bytes);
    return true;
}

bool TDataModule1::maybeSave(TSynEdit& editor)
{
    return !editor.memoModified() || SaveEditorMemo(editor);
}

namespace
{

// Opening a memo of this size can take two seconds here: 60 MB took 2.5 s and 30 MB 1.1 s with
// the machine at rest, more with other work running.
qsizetype g_openProgressBytes = qsizetype(32) << 20;
// The part of opening that reading the file takes; checking, converting and building the
// editor's document take the rest.
constexpr double kReadShare = 0.15;

} // namespace

qsizetype TDataModule1::setOpenProgressBytes(qsizetype bytes)
{
    return std::exchange(g_openProgressBytes, bytes);
}

qsizetype TDataModule1::openProgressBytes()
{
    return g_openProgressBytes;
}

OpenResult TDataModule1::OpenMemo(TSynEdit& editor, const QString& path, const OpenOptions& options)
{
    // Events run while a progress dialog is up; nothing opens another memo meanwhile.
    if (m_opening) return OpenResult::Cancelled;
    m_opening = true;
    const auto done = qScopeGuard([this] { m_opening = false; });
    const auto fail = [&] {
        if (options.tell) MessageBox(openFailedText(path), kCaptionError);
        return OpenResult::Failed;
    };
    MemoFile next;
    // The memo open so far, closed for a moment when its own lock keeps its file (or a link to
    // it) from being opened again; it is opened again should the new one not be taken.
    QString held;
    // A reload of a memo rewritten in place reads the file held open (and locked).
    bool same = false;
    if (options.reload) {
        const FileIdentity onDisk = identityOfPath(path);
        const FileIdentity open = identityOfFd(Memo.file.handle());
        same = Memo.file.isOpen() && Memo.file.path() == path && onDisk.dev == open.dev &&
               onDisk.ino == open.ino;
        if (!same && !next.open(path)) return fail();
    } else {
        MakeCurDirIfMissing();
        if (!Memo.openNext(next, path, &held)) return fail();
    }
    const auto giveBack = [&] {
        next.close();
        Memo.giveBack(held);
    };
    const MemoFile& source = same ? Memo.file : next;
    std::optional<QByteArray> bytes;
    std::unique_ptr<TSynEdit::MemoDocument> document;
    const qint64 size = source.size();
    if (size >= g_openProgressBytes) {
        bool filled = false;
        QWidget* owner = QApplication::activeModalWidget();
        if (!owner && m_host) owner = &m_host->mainWindow();
        // Room for the text the editor will hold, judged from the file's beginning.
        QByteArray head(qsizetype(64) << 10, Qt::Uninitialized);
        const ssize_t got = ::pread(source.handle(), head.data(), size_t(head.size()), 0);
        head.resize(std::max<qsizetype>(got, 0));
        const qsizetype room = TSynEdit::editorBytesFor(head, size);
        // The editor makes the document on the main thread while the file is read.
        std::promise<void> begun;
        std::future<void> documentMade = begun.get_future();
        const bool finished = RunInBackgroundWithProgress(
            QStringLiteral("メモを開く"),
            displayFileName(path) + QStringLiteral(" を開いています..."),
            [&] {
                const auto made = qScopeGuard([&] { begun.set_value(); });
                document = editor.beginMemoDocument(room);
            },
            [&](const ProgressReport& report) {
                bytes = source.readAll([&](double f) { return report(kReadShare * f); });
                documentMade.wait();
                filled = bytes && document && document->fill(*bytes, options.as, [&](double f) {
                    return report(kReadShare + (1 - kReadShare) * f);
                });
            },
            owner);
        if (!finished) {
            giveBack();
            return OpenResult::Cancelled;
        }
        if (!filled) {
            giveBack();
            return fail();
        }
    } else {
        bytes = source.readAll();
        if (!bytes) {
            giveBack();
            return fail();
        }
    }
    if (same)
        Memo.reread(*bytes);
    else
        Memo.take(std::move(next), *bytes);
    S.CurFile = path;
    const BusyCursor busy(bytes->size());
    // Read again, the other program's text goes in as one step that undo takes back, so what
    // was typed here is not lost with it; its recovery copy stays until the memo is saved.
    if (document)
        editor.takeMemoDocument(std::move(document));
    else if (!options.reload || options.as || !editor.reloadMemoFile(*bytes))
        editor.loadMemoFile(*bytes, options.as);
    return OpenResult::Opened;
}

namespace
{

// "name(n).ext" beside path, the first n that names nothing yet.
QString freeSiblingName(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0) dot = name.size();
    const QString stem = path.left(slash + 1) + name.left(dot);
    const QString ext = name.mid(dot);
    for (int n = 1; n < 1000000; ++n) {
        const QString candidate =
            stem + QLatin1Char('(') + QString::number(n) + QLatin1Char(')') + ext;
        if (!identityOfPath(candidate).exists()) return candidate;
    }
    return {};
}

} // namespace

bool TDataModule1::SaveDiverted(const QByteArray& bytes)
{
    const QString changed = S.CurFile;
    const QString target = freeSiblingName(changed);
    const bool wasGone = Memo.gone;
    if (!Memo.saveAsNew(target, bytes)) {
        MessageBox(saveFailedText(target.isEmpty() ? changed : target), kCaptionError);
        return false;
    }
    S.CurFile = target;
    removeRecoveryCopy(changed);
    if (Memos.indexOfPath(target) < 0) Memos.append(target);
    MessageBox((wasGone ? QStringLiteral("次のメモは別のプログラムによって削除されていたため、"
                                         "編集内容を新しいメモに保存しました。\n")
                        : QStringLiteral("次のメモは別のプログラムによって変更されていたため、"
                                         "上書きせず、編集内容を新しいメモに保存しました。\n")) +
                   displayFileName(changed) + QStringLiteral("\n\n新しいメモ:\n") +
                   displayFileName(target),
               kCaptionInfo);
    return true;
}

bool TDataModule1::SaveCurFile(const QByteArray& bytes, MemoEncoding encoding)
{
    // A change the watcher did not report (a network file system, a sleeping machine) is
    // caught here: what another program wrote is never written over unseen.
    if (!Memo.divert && CurFileChangedOnDisk() && identityOfPath(S.CurFile).exists())
        Memo.divert = true;
    if (Memo.divert) return SaveDiverted(bytes);
    if (Memo.save(S.CurFile, bytes)) {
        if (MemoIndex) MemoIndex->updateMemo(S.CurFile, bytes, foldKindOf(encoding));
        removeRecoveryCopy(S.CurFile);
        return true;
    }
    MessageBox(saveFailedText(S.CurFile), kCaptionError);
    return false;
}

bool TDataModule1::CreateNewMemo()
{
    const QString stem = S.CurDir + QStringLiteral("/memo");
    const QString ext = QStringLiteral(".txt");
    QString candidate = stem + ext;
    // A folder cannot hold this many memos; past it the name is given up.
    constexpr int kMaxCounter = 1000000;
    int n = 0;
    while (fs::exists(candidate)) {
        if (++n > kMaxCounter) return false;
        candidate = stem + QLatin1Char('(') + QString::number(n) + QLatin1Char(')') + ext;
    }
    MakeCurDirIfMissing();
    const QString previous = S.CurFile;
    S.CurFile = candidate;
    if (!Memo.create(candidate) || !LoadCurFile()) {
        S.CurFile = previous;
        return false;
    }
    Memos.append(S.CurFile);
    return true;
}

} // namespace qn
