// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/recovery.h"

#include "edit/synedit.h"
#include "platform/fileidentity.h"
#include "platform/filename.h"
#include "platform/files.h"
#include "platform/safefile.h"
#include "platform/seams.h"
#include "platform/secret.h"
#include "store/datamodule.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace qn
{

namespace
{

// Copies of the first form held the memo's text in its encoding, which loses what a code page
// 932 memo cannot hold yet; those of the second hold the editor's text as it stands (UTF-8).
const QByteArray kMagicMemoBytes = "Quellnote2 recovery 1\n";
const QByteArray kMagic = "Quellnote2 recovery 2\n";
// The third form is tied to the user: a tag made with the user's secret key follows the
// header (so a copy cut short is still known as ours) and another ends the copy. A checksum
// anyone can compute would let a planted copy pass for ours.
const QByteArray kMagicSigned = "Quellnote2 recovery 3\n";
const QString kSuffix = QStringLiteral(".qnrecover");

QByteArray checksum(QByteArrayView data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

// Reads "<length>\n<bytes>\n" at pos; nothing when it does not fit.
std::optional<QByteArray> readField(const QByteArray& data, qsizetype& pos)
{
    const qsizetype nl = data.indexOf('\n', pos);
    if (nl < 0 || nl - pos > 18) return std::nullopt;
    bool ok = false;
    const qint64 len = data.mid(pos, nl - pos).toLongLong(&ok);
    if (!ok || len < 0 || nl + 1 + len + 1 > data.size() || data[nl + 1 + len] != '\n')
        return std::nullopt;
    pos = nl + 1 + len + 1;
    return data.mid(nl + 1, len);
}

qint64 mtimeNsOf(const FileIdentity& id)
{
    return id.mtimeSec * 1000000000LL + id.mtimeNsec;
}

// Hex of the user's tag over data; empty without a key.
QByteArray tagOf(const SecretBox& box, QByteArrayView data)
{
    const auto tag = box.authenticate(data);
    return tag ? tag->toHex() : QByteArray();
}

bool tagHolds(const SecretBox* box, QByteArrayView data, const QByteArray& hex)
{
    return box && box->verify(data, QByteArray::fromHex(hex));
}

RecoveryCopy decodeSigned(RecoveryCopy copy, const QByteArray& data, const SecretBox* box)
{
    copy.damaged = true;
    qsizetype pos = kMagicSigned.size();
    const qsizetype tagEnd = data.indexOf('\n', pos);
    if (tagEnd < 0) return copy;
    const QByteArray headTag = data.mid(pos, tagEnd - pos);
    const qsizetype headStart = tagEnd + 1;
    pos = headStart;
    const auto path = readField(data, pos);
    const qsizetype lenEnd = path ? data.indexOf('\n', pos) : -1;
    if (lenEnd < 0 || lenEnd - pos > 18) return copy;
    bool ok = false;
    const qint64 len = data.mid(pos, lenEnd - pos).toLongLong(&ok);
    if (!ok || len < 0) return copy;
    const QByteArray head = kMagicSigned + data.mid(headStart, lenEnd + 1 - headStart);
    if (!tagHolds(box, head, headTag)) return copy;
    copy.authentic = true;
    copy.editorText = true;
    copy.memoPath = fileNameFromBytes(*path);
    const qsizetype textStart = lenEnd + 1;
    if (textStart + len + 1 > data.size() || data[textStart + len] != '\n') {
        copy.text = data.mid(textStart); // cut short: what was written of the text
        return copy;
    }
    copy.text = data.mid(textStart, len);
    const qsizetype end = textStart + len + 1;
    copy.damaged = !tagHolds(box, QByteArrayView(data).first(end), data.mid(end).trimmed());
    return copy;
}

// A copy as it is written: what comes before the text, the text itself, what follows it. A
// big memo's text is written from where it is, not copied into a buffer of the whole file.
struct CopyPieces {
    QByteArray head;
    QByteArrayView text;
    QByteArray tail;
};

CopyPieces encodePieces(const QString& memoPath, QByteArrayView text, const SecretBox* box)
{
    const QByteArray path = fileNameBytes(memoPath);
    CopyPieces out;
    out.text = text;
    const QByteArray head = QByteArray::number(path.size()) + '\n' + path + '\n' +
                            QByteArray::number(text.size()) + '\n';
    const QByteArrayView newline("\n", 1);
    if (box) {
        const QByteArray headTag = tagOf(*box, kMagicSigned + head);
        if (!headTag.isEmpty()) {
            out.head = kMagicSigned + headTag + '\n' + head;
            const QByteArrayView covered[] = {out.head, text, newline};
            const auto tag = box->authenticate(covered);
            out.tail = '\n' + (tag ? tag->toHex() : QByteArray()) + '\n';
            return out;
        }
    }
    out.head = kMagic + head;
    QCryptographicHash sum(QCryptographicHash::Sha256);
    sum.addData(out.head);
    sum.addData(text);
    sum.addData(newline);
    out.tail = '\n' + sum.result().toHex() + '\n';
    return out;
}

// Opens a copy only when it is a regular file of ours, never through a link.
std::optional<QByteArray> readOwnFile(const QString& path)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st = {};
    std::optional<QByteArray> out;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
        QFile f;
        if (f.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) out = f.readAll();
    }
    ::close(fd);
    return out;
}

bool dirTrusted(const QString& dir, QString* why)
{
    struct stat st = {};
    const QByteArray path = QFile::encodeName(dir);
    QString reason;
    if (::lstat(path.constData(), &st) != 0)
        reason = QStringLiteral("フォルダがありません");
    else if (S_ISLNK(st.st_mode))
        reason = QStringLiteral("シンボリックリンクです");
    else if (!S_ISDIR(st.st_mode))
        reason = QStringLiteral("フォルダではありません");
    else if (st.st_uid != ::geteuid())
        reason = QStringLiteral("他のユーザーのフォルダです");
    else if (st.st_mode & 022)
        reason = QStringLiteral("他のユーザーが書き込めます");
    if (why) *why = reason;
    return reason.isEmpty();
}

// Creates the folder (mode 0700) when it is missing, then checks that it is ours alone.
bool prepareRecoveryDir(const QString& dir, QString* why)
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(dir).constData(), &st) != 0 &&
        (errno != ENOENT || !fs::makePrivateDirectory(dir))) {
        if (why) *why = QStringLiteral("cannot create %1").arg(dir);
        return false;
    }
    return dirTrusted(dir, why);
}

// One copy to write: everything taken from the window's thread when it was made.
struct CopyJob {
    QString memo;
    QString file;    // recoveryCopyPath(memo)
    QString dir;     // recoveryDir()
    QString keyPath; // SecretBox::defaultKeyPath()
    QByteArray text;
    // The text's buffer goes back to spareText() when written: made for this job alone.
    bool reuseText = false;
    // Called on the writing thread with the outcome, before the job counts as done.
    std::function<void(bool ok)> report;
    std::shared_ptr<struct CopyOutcome> outcome;
};

struct CopyOutcome {
    std::optional<bool> written; // set when written or dropped
    QString why;
};

// One spare buffer for the text of the next copy made while typing: a big memo's copy then
// fills memory already mapped, not fresh pages that each fault in. One at most, and none once
// the memo's copy is removed (saved, edits dropped, closed).
class SpareText
{
public:
    QByteArray take()
    {
        std::lock_guard lock(m_mu);
        return std::exchange(m_spare, QByteArray());
    }
    void giveBack(QByteArray&& text)
    {
        if (!text.isDetached()) return; // still someone else's too
        std::lock_guard lock(m_mu);
        if (m_spare.capacity() < text.capacity()) m_spare = std::move(text);
    }
    void clear()
    {
        QByteArray gone;
        std::lock_guard lock(m_mu);
        gone.swap(m_spare);
    }

private:
    std::mutex m_mu;
    QByteArray m_spare;
};

SpareText& spareText()
{
    static SpareText spare;
    return spare;
}

std::function<void()>& writeHook()
{
    static std::function<void()> hook;
    return hook;
}

// Writes the copies on a thread of its own: authenticating the whole text and waiting for
// fsync takes longer than a keystroke with a big memo. A copy waits for the writer in a queue
// holding at most one per memo, a newer copy replacing the waiting one; one thread writes them
// in turn, so the copies of a memo reach the disk in the order they were made.
class CopyWriter
{
public:
    static CopyWriter& instance()
    {
        static CopyWriter writer;
        return writer;
    }

    ~CopyWriter()
    {
        {
            std::lock_guard lock(m_mu);
            m_stop = true;
        }
        m_work.notify_all();
        if (m_thread.joinable()) m_thread.join();
    }

    void submit(CopyJob job)
    {
        {
            std::lock_guard lock(m_mu);
            dropWaiting(job.memo);
            m_queue.push_back(std::move(job));
            if (!m_thread.joinable()) m_thread = std::thread([this] { run(); });
        }
        m_work.notify_one();
    }

    // Waits until the job that outcome belongs to is written or dropped.
    void waitFor(const std::shared_ptr<CopyOutcome>& outcome)
    {
        std::unique_lock lock(m_mu);
        m_done.wait(lock, [&] { return outcome->written.has_value(); });
    }

    // Waits until nothing is left to write.
    void flush()
    {
        std::unique_lock lock(m_mu);
        m_done.wait(lock, [&] { return m_queue.empty() && m_writing.isEmpty(); });
    }

    // The memo's waiting copy is dropped and one being written finished before the file goes,
    // so no write that was under way brings it back.
    void remove(const QString& memo, const QString& file)
    {
        std::unique_lock lock(m_mu);
        dropWaiting(memo);
        m_done.wait(lock, [&] { return m_writing != memo; });
        QFile::remove(file);
        spareText().clear();
    }

private:
    CopyWriter() = default;

    void dropWaiting(const QString& memo) // with the lock held
    {
        for (auto it = m_queue.begin(); it != m_queue.end();) {
            if (it->memo != memo) {
                ++it;
                continue;
            }
            if (it->outcome) it->outcome->written = false;
            if (it->reuseText) spareText().giveBack(std::move(it->text));
            it = m_queue.erase(it);
        }
        m_done.notify_all();
    }

    void run()
    {
        for (;;) {
            CopyJob job;
            {
                std::unique_lock lock(m_mu);
                m_work.wait(lock, [&] { return m_stop || !m_queue.empty(); });
                if (m_queue.empty()) return; // stopping, with nothing left to write
                job = std::move(m_queue.front());
                m_queue.pop_front();
                m_writing = job.memo;
            }
            if (const auto& hook = writeHook()) hook();
            QString why;
            const bool ok = write(job, why);
            if (job.report) job.report(ok);
            // Before the job counts as done, so a removal that waited for it drops the spare.
            if (job.reuseText) spareText().giveBack(std::move(job.text));
            {
                std::lock_guard lock(m_mu);
                m_writing.clear();
                if (job.outcome) {
                    job.outcome->why = why;
                    job.outcome->written = ok;
                }
            }
            m_done.notify_all();
        }
    }

    bool write(const CopyJob& job, QString& why)
    {
        if (!prepareRecoveryDir(job.dir, &why)) return false;
        // The key is read once and held, not read from its file for every copy.
        if (!m_box || m_box->keyFilePath() != job.keyPath)
            m_box = std::make_unique<SecretBox>(job.keyPath);
        const CopyPieces copy = encodePieces(job.memo, job.text, m_box.get());
        const QByteArrayView pieces[] = {copy.head, copy.text, copy.tail};
        return writeFileSafely(job.file, pieces, 0600, &why);
    }

    std::mutex m_mu;
    std::condition_variable m_work; // a job or the end
    std::condition_variable m_done; // a job written or dropped
    std::deque<CopyJob> m_queue;
    QString m_writing; // the memo whose copy is being written
    bool m_stop = false;
    std::unique_ptr<SecretBox> m_box; // the writing thread's alone
    std::thread m_thread;
};

CopyJob jobFor(const QString& memoPath, QByteArray text)
{
    CopyJob job;
    job.memo = memoPath;
    job.file = recoveryCopyPath(memoPath);
    job.dir = recoveryDir();
    job.keyPath = SecretBox::defaultKeyPath();
    job.text = std::move(text);
    return job;
}

} // namespace

bool recoveryDirTrusted(QString* why)
{
    return dirTrusted(recoveryDir(), why);
}

QString recoveryDir()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // The XDG base directory rules ignore relative paths.
    if (base.isEmpty() || !base.startsWith(QLatin1Char('/')))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/Quellnote2/recovery");
}

QString recoveryCopyPath(const QString& memoPath)
{
    const QByteArray id =
        QCryptographicHash::hash(fileNameBytes(memoPath), QCryptographicHash::Sha256)
            .toHex()
            .left(32);
    return recoveryDir() + QLatin1Char('/') + QString::fromLatin1(id) + kSuffix;
}

QByteArray encodeRecoveryCopy(const QString& memoPath, const QByteArray& text, const SecretBox* box)
{
    const CopyPieces copy = encodePieces(memoPath, text, box);
    QByteArray out;
    out.reserve(copy.head.size() + copy.text.size() + copy.tail.size());
    out.append(copy.head).append(copy.text).append(copy.tail);
    return out;
}

RecoveryCopy decodeRecoveryCopy(const QString& file, const QByteArray& data, const SecretBox* box)
{
    RecoveryCopy copy;
    copy.file = file;
    if (data.startsWith(kMagicSigned)) return decodeSigned(std::move(copy), data, box);
    qsizetype pos = 0;
    copy.editorText = data.startsWith(kMagic);
    if (!copy.editorText && !data.startsWith(kMagicMemoBytes)) {
        // Nothing can be trusted; what is there may still be the text.
        copy.damaged = true;
        copy.text = data;
        return copy;
    }
    pos = kMagic.size();
    const auto path = readField(data, pos);
    if (!path) {
        copy.damaged = true;
        copy.text = data.mid(pos);
        return copy;
    }
    copy.memoPath = fileNameFromBytes(*path);
    const qsizetype textStart = pos;
    const auto text = readField(data, pos);
    if (!text) {
        // Cut short: keep what was written of the text, without the length line.
        copy.damaged = true;
        const qsizetype nl = data.indexOf('\n', textStart);
        copy.text = nl < 0 ? QByteArray() : data.mid(nl + 1);
        return copy;
    }
    copy.text = *text;
    const QByteArray sum = data.mid(pos).trimmed();
    copy.damaged = sum != checksum(QByteArrayView(data).first(pos));
    return copy;
}

bool writeRecoveryCopy(const QString& memoPath, const QByteArray& text, QString* error)
{
    // Through the writing thread, so it comes after any copy of the memo still on its way.
    CopyJob job = jobFor(memoPath, text);
    const auto outcome = std::make_shared<CopyOutcome>();
    job.outcome = outcome;
    CopyWriter& writer = CopyWriter::instance();
    writer.submit(std::move(job));
    writer.waitFor(outcome);
    if (error) *error = outcome->why;
    return outcome->written.value_or(false);
}

void removeRecoveryCopy(const QString& memoPath)
{
    if (!memoPath.isEmpty()) CopyWriter::instance().remove(memoPath, recoveryCopyPath(memoPath));
}

void setRecoveryWriteHook(std::function<void()> hook)
{
    CopyWriter::instance().flush();
    writeHook() = std::move(hook);
}

std::vector<RecoveryCopy> pendingRecoveryCopies()
{
    std::vector<RecoveryCopy> out;
    // A folder others may have filled is not read at all.
    if (!recoveryDirTrusted()) return out;
    const QDir dir(recoveryDir());
    const QStringList files = dir.entryList({QLatin1Char('*') + kSuffix},
                                            QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    const SecretBox box(SecretBox::defaultKeyPath());
    for (const QString& name : files) {
        const QString path = dir.filePath(name);
        const auto bytes = readOwnFile(path);
        if (!bytes) continue;
        RecoveryCopy copy = decodeRecoveryCopy(path, *bytes, &box);
        // Ours: tagged with our key, or of an earlier form and whole.
        if (!copy.authentic && copy.damaged) continue;
        copy.mtimeNs = mtimeNsOf(identityOfPath(path));
        if (!copy.damaged) {
            const FileIdentity memo = identityOfPath(copy.memoPath);
            // A memo saved after the copy was written holds everything the copy does.
            if (memo.kind == FileIdentity::Regular && mtimeNsOf(memo) >= copy.mtimeNs) continue;
        }
        out.push_back(std::move(copy));
    }
    std::stable_sort(out.begin(), out.end(), [](const RecoveryCopy& a, const RecoveryCopy& b) {
        return a.mtimeNs > b.mtimeNs;
    });
    return out;
}

bool keepDeclinedCopy(const RecoveryCopy& copy)
{
    QString target = copy.file;
    target.chop(kSuffix.size());
    target += QLatin1Char('-') + QString::number(copy.mtimeNs) + QStringLiteral(".kept");
    return fs::renameNoReplace(copy.file, target);
}

TRecovery::TRecovery(TDataModule1& dm, TSynEdit& editor, RecoveryHost host, QObject* parent)
    : QObject(parent), m_dm(dm), m_editor(editor), m_host(std::move(host))
{
    m_timer.setSingleShot(true);
    // Started by the first keystroke after a write, not restarted by later ones, so a copy is
    // never more than this old while the user keeps typing.
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &TRecovery::writeSoon);
    connect(&m_editor, &QsciScintilla::textChanged, this, [this] {
        if (!m_timer.isActive()) m_timer.start();
    });
}

TRecovery::~TRecovery()
{
    // Reports of copies still on their way come to this object: they arrive before it goes.
    CopyWriter::instance().flush();
    spareText().clear();
}

bool TRecovery::copyWanted()
{
    m_timer.stop();
    const QString memo = m_dm.S.CurFile;
    if (memo.isEmpty() || m_dm.terminated()) return false;
    if (!m_editor.memoModified()) {
        // A save removes a kept copy itself.
        if (m_kept == memo && QFileInfo::exists(recoveryCopyPath(memo))) return false;
        m_kept.clear();
        removeRecoveryCopy(memo);
        return false;
    }
    if (m_kept != memo || !QFileInfo::exists(recoveryCopyPath(memo))) m_kept.clear();
    return true;
}

void TRecovery::writeSoon()
{
    if (!copyWanted()) return;
    // The text is copied here; authenticating and writing it is the writing thread's.
    const QString memo = m_dm.S.CurFile;
    QByteArray text = spareText().take();
    m_editor.copyEditorText(text);
    CopyJob job = jobFor(memo, std::move(text));
    job.reuseText = true;
    // The outcome comes back to this thread; this object outlives the report (its destructor
    // waits for the writer), and a report not yet delivered goes with it.
    job.report = [this, file = job.file](bool ok) {
        QMetaObject::invokeMethod(
            this,
            [this, file, ok] {
                if (ok)
                    Q_EMIT written(file);
                else
                    showFailure(true);
            },
            Qt::QueuedConnection);
    };
    CopyWriter::instance().submit(std::move(job));
}

void TRecovery::writeNow()
{
    if (!copyWanted()) return;
    const QString memo = m_dm.S.CurFile;
    QString why;
    if (writeRecoveryCopy(memo, m_editor.editorText(), &why)) {
        Q_EMIT written(recoveryCopyPath(memo));
        return;
    }
    showFailure(true);
}

void TRecovery::showFailure(bool whileTyping)
{
    if (std::exchange(m_failureShown, true)) return;
    QString why;
    const bool exists = QFileInfo::exists(recoveryDir()) || QFileInfo(recoveryDir()).isSymLink();
    QString text = QStringLiteral("復元用のコピーを書き込めません。編集はこのまま続けられますが、"
                                  "異常終了した場合、保存していない編集内容は失われます。\n") +
                   recoveryDir();
    if (exists && !recoveryDirTrusted(&why))
        text += QStringLiteral("\n（%1。このフォルダは使いません）").arg(why);
    if (whileTyping && m_host.tell)
        m_host.tell(text);
    else
        MessageBox(text, kCaptionError);
}

void TRecovery::keepUntilSaved()
{
    writeNow();
    m_kept = m_dm.S.CurFile;
}

void TRecovery::offerAtStartUp()
{
    // A folder others could have filled or read is refused once, here, with its reason.
    if (QFileInfo(recoveryDir()).isSymLink() || QFileInfo::exists(recoveryDir())) {
        if (!recoveryDirTrusted()) {
            showFailure(false);
            return;
        }
    }
    for (const RecoveryCopy& copy : pendingRecoveryCopies()) {
        const bool listed = !copy.damaged && m_dm.Memos.indexOfPath(copy.memoPath) >= 0;
        QString text;
        if (listed) {
            text = QStringLiteral(
                       "次のメモには、保存されなかった編集内容の復元用コピーがあります。\n") +
                   copy.memoPath + QStringLiteral("\n\n復元しますか？");
        } else {
            text = QStringLiteral("保存されなかった編集内容の復元用コピーがありますが、");
            text += copy.damaged ? QStringLiteral("コピーが壊れています。")
                                 : QStringLiteral("元のメモ（") + copy.memoPath +
                                       QStringLiteral("）がありません。");
            text += QStringLiteral("\n\n読み取れた内容を新しいメモとして復元しますか？");
        }
        text += QStringLiteral("\n\n「いいえ」を選ぶと、コピーは次のフォルダに残ります。\n") +
                recoveryDir();
        if (MessageBox(text, kCaptionConfirm, MsgButtons::YesNo, MsgResult::Yes) !=
            MsgResult::Yes) {
            keepDeclinedCopy(copy);
            continue;
        }
        const bool opened = listed ? m_host.openMemo(copy.memoPath) : m_host.newMemo();
        if (!opened) return; // the copy stays and is offered again
        // One undoable edit over the memo's text: the restored text is unsaved, and undo
        // gives back what the file holds.
        m_editor.setSelection(0, m_editor.memoLength());
        if (copy.editorText)
            m_editor.replaceSelectedEditorText(copy.text);
        else
            m_editor.replaceSelectedMemoText(copy.text);
        m_editor.setCaretOffset(0);
        if (copy.file != recoveryCopyPath(m_dm.S.CurFile)) QFile::remove(copy.file);
        writeNow();
        return; // one memo is open at a time; any other copy waits for the next start
    }
}

} // namespace qn
