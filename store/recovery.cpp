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
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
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
// The fourth holds, in place of the text, the bytes of the memo's file it was read from: the
// first copy of a big memo then needs no copy of its text.
const QByteArray kMagicMemoBase = "Quellnote2 recovery 4\n";
// The fifth is the fourth with the tag after the bytes made once, under a nonce in its head:
// a big memo's first copy then takes a fraction of the time to tag. The fourth is still read.
const QByteArray kMagicMemoBaseOnce = "Quellnote2 recovery 5\n";
const QString kSuffix = QStringLiteral(".qnrecover");

QByteArray checksum(QByteArrayView data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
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

// An edit appended to a copy: "+<position> <bytes removed> <bytes inserted>\n", the inserted
// bytes and "\n", then a line with the tag over the tag line before it, "\n" and the edit.
// Each tag depends on every one before it, so edits are taken only whole and in their order.
QByteArray editHead(qsizetype pos, qsizetype removed, qsizetype inserted)
{
    return '+' + QByteArray::number(pos) + ' ' + QByteArray::number(removed) + ' ' +
           QByteArray::number(inserted) + '\n';
}

std::optional<QByteArray> editTag(const SecretBox& box, QByteArrayView before, QByteArrayView edit)
{
    const QByteArrayView covered[] = {before, QByteArrayView("\n", 1), edit};
    return box.authenticate(covered, false);
}

// Applies the edits from pos on to text; false when one is not ours or does not fit the text.
// An edit cut short (the machine stopped while it was written) ends the copy without harm.
bool applyEdits(QByteArray& text, const QByteArray& data, qsizetype pos, QByteArray tag,
                const SecretBox& box)
{
    while (pos < data.size()) {
        const qsizetype nl = data.indexOf('\n', pos);
        if (nl < 0) return true;
        const QList<QByteArray> numbers = data.mid(pos, nl - pos).split(' ');
        qint64 n[3] = {-1, -1, -1};
        if (data[pos] != '+' || numbers.size() != 3) return false;
        for (int i = 0; i < 3; ++i) {
            bool ok = false;
            n[i] = (i == 0 ? numbers[i].mid(1) : numbers[i]).toLongLong(&ok);
            if (!ok || n[i] < 0 || n[i] > data.size() + text.size()) return false;
        }
        const qsizetype bytesEnd = nl + 1 + n[2];
        const qsizetype tagEnd =
            bytesEnd + 1 <= data.size() ? data.indexOf('\n', bytesEnd + 1) : -1;
        if (tagEnd < 0) return true;
        if (data[bytesEnd] != '\n') return false;
        const QByteArray next = data.mid(bytesEnd + 1, tagEnd - bytesEnd - 1);
        const QByteArray covered = tag + '\n' + data.mid(pos, bytesEnd + 1 - pos);
        if (!box.verify(covered, QByteArray::fromHex(next))) return false;
        if (n[0] > text.size() || n[1] > text.size() - n[0]) return false;
        text.replace(n[0], n[1], QByteArrayView(data).sliced(nl + 1, n[2]));
        tag = next;
        pos = tagEnd + 1;
    }
    return true;
}

// Reads a line of at most `most` bytes at pos, without its "\n"; nothing when there is none.
std::optional<QByteArray> readShortLine(const QByteArray& data, qsizetype& pos, qsizetype most = 18)
{
    const qsizetype nl = data.indexOf('\n', pos);
    if (nl < 0 || nl - pos > most) return std::nullopt;
    QByteArray line = data.mid(pos, nl - pos);
    pos = nl + 1;
    return line;
}

std::optional<qint64> readNumberLine(const QByteArray& data, qsizetype& pos)
{
    const auto line = readShortLine(data, pos);
    bool ok = false;
    const qint64 n = line ? line->toLongLong(&ok) : -1;
    if (!ok || n < 0) return std::nullopt;
    return n;
}

// Reads "<length>\n<bytes>\n" at pos; nothing when it does not fit, pos then unmoved.
std::optional<QByteArray> readField(const QByteArray& data, qsizetype& pos)
{
    qsizetype at = pos;
    const auto len = readNumberLine(data, at);
    if (!len || at + *len + 1 > data.size() || data[at + *len] != '\n') return std::nullopt;
    pos = at + *len + 1;
    return data.mid(at, *len);
}

const QByteArray kCp932Name = "cp932";
const QByteArray kUtf8Name = "utf8";

std::optional<MemoEncoding> encodingNamed(const QByteArray& name)
{
    if (name == kCp932Name) return MemoEncoding::Cp932;
    if (name == kUtf8Name) return MemoEncoding::Utf8;
    return std::nullopt;
}

// Both tagged forms: the third holds the editor's text, the fourth the bytes of the memo's file
// the text was read from, in their encoding, with the length of the text they read as; edits
// may follow either.
RecoveryCopy decodeSigned(RecoveryCopy copy, const QByteArray& data, const SecretBox* box,
                          const QByteArray& magic)
{
    copy.damaged = true;
    qsizetype pos = magic.size();
    const qsizetype tagEnd = data.indexOf('\n', pos);
    if (tagEnd < 0) return copy;
    const QByteArray headTag = data.mid(pos, tagEnd - pos);
    const qsizetype headStart = tagEnd + 1;
    pos = headStart;
    const auto path = readField(data, pos);
    if (!path) return copy;
    std::optional<MemoEncoding> encoding;
    qint64 textLength = -1;
    QByteArray nonce;
    if (magic != kMagicSigned) {
        const auto name = readShortLine(data, pos);
        encoding = name ? encodingNamed(*name) : std::nullopt;
        const auto length = readNumberLine(data, pos);
        if (!encoding || !length) return copy;
        textLength = *length;
        if (magic == kMagicMemoBaseOnce) {
            const auto hex = readShortLine(data, pos, 2 * SecretBox::kOnceNonceSize);
            if (!hex) return copy;
            nonce = QByteArray::fromHex(*hex);
            if (nonce.size() != SecretBox::kOnceNonceSize) return copy;
        }
    }
    const auto len = readNumberLine(data, pos);
    if (!len) return copy;
    const QByteArray head = magic + data.mid(headStart, pos - headStart);
    if (!tagHolds(box, head, headTag)) return copy;
    copy.authentic = true;
    copy.editorText = true;
    copy.memoPath = fileNameFromBytes(*path);
    const auto readAs = [&encoding](const QByteArray& base) {
        return encoding ? TSynEdit::editorTextOfFile(base, *encoding) : base;
    };
    const qsizetype textStart = pos;
    if (textStart + *len + 1 > data.size() || data[textStart + *len] != '\n') {
        copy.text = readAs(data.mid(textStart)); // cut short: what was written of it
        return copy;
    }
    copy.text = readAs(data.mid(textStart, *len));
    const qsizetype end = textStart + *len + 1;
    const auto bodyTagHolds = [&](const QByteArray& hex) {
        const QByteArrayView body = QByteArrayView(data).first(end);
        return nonce.isEmpty() ? tagHolds(box, body, hex)
                               : box && box->verifyOnce(body, nonce, QByteArray::fromHex(hex));
    };
    const qsizetype endTagEnd = data.indexOf('\n', end);
    if (endTagEnd < 0) {
        copy.damaged =
            !bodyTagHolds(data.mid(end).trimmed()) || (encoding && copy.text.size() != textLength);
        return copy;
    }
    const QByteArray endTag = data.mid(end, endTagEnd - end);
    if (!bodyTagHolds(endTag)) return copy;
    // Edits are made to the text as the program read it; should these bytes read as another
    // text now, they cannot be applied.
    if (encoding && copy.text.size() != textLength) return copy;
    copy.damaged = !applyEdits(copy.text, data, endTagEnd + 1, endTag, *box);
    return copy;
}

// A copy as it is written: what comes before the text (or the memo's bytes), the text itself,
// what follows it. A big memo's text is written from where it is, not copied into a buffer of
// the whole file.
struct CopyPieces {
    QByteArray head;
    QByteArrayView text;
    QByteArray tail;
    bool tagged = false;
};

// base: the editor's text, or with an encoding the memo file's bytes that read as a text of
// textLength bytes. Untagged (no key), only the text can be written: nothing for memo bytes.
std::optional<CopyPieces> encodePieces(const QString& memoPath, QByteArrayView base,
                                       const SecretBox* box,
                                       std::optional<MemoEncoding> encoding = std::nullopt,
                                       qsizetype textLength = 0)
{
    const QByteArray path = fileNameBytes(memoPath);
    CopyPieces out;
    out.text = base;
    QByteArray head = QByteArray::number(path.size()) + '\n' + path + '\n';
    // Memo bytes are tagged once under a nonce of their own (the text, with authenticate(), as
    // the earlier forms were).
    const QByteArray nonce = encoding && box ? SecretBox::newNonce() : QByteArray();
    if (encoding)
        head += (*encoding == MemoEncoding::Utf8 ? kUtf8Name : kCp932Name) + '\n' +
                QByteArray::number(textLength) + '\n' + nonce.toHex() + '\n';
    head += QByteArray::number(base.size()) + '\n';
    const QByteArrayView newline("\n", 1);
    const QByteArray& magic = encoding ? kMagicMemoBaseOnce : kMagicSigned;
    if (box) {
        const QByteArray headTag = tagOf(*box, magic + head);
        if (!headTag.isEmpty()) {
            out.head = magic + headTag + '\n' + head;
            const QByteArrayView covered[] = {out.head, base, newline};
            const auto tag =
                encoding ? box->authenticateOnce(covered, nonce) : box->authenticate(covered);
            out.tail = '\n' + (tag ? tag->toHex() : QByteArray()) + '\n';
            out.tagged = true;
            return out;
        }
    }
    if (encoding) return std::nullopt;
    out.head = kMagic + head;
    QCryptographicHash sum(QCryptographicHash::Sha256);
    sum.addData(out.head);
    sum.addData(base);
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

// Past these the next copy takes the editor's text as its base again: restoring applies every
// edit in turn, and an edit in the middle of a big text moves all that follows it.
constexpr size_t kMaxEdits = 500;
constexpr qsizetype kMinEditBytes = qsizetype(256) << 10;

quint64 nextGeneration()
{
    static std::atomic<quint64> next{1};
    return next++;
}

// One copy to write: everything taken from the window's thread when it was made.
struct CopyJob {
    QString memo;
    QString file;    // recoveryCopyPath(memo)
    QString dir;     // recoveryDir()
    QString keyPath; // SecretBox::defaultKeyPath()
    bool append = false;
    // A whole copy: the base as the journal holds it.
    QByteArray base;
    std::optional<MemoEncoding> encoding;
    qsizetype baseLength = 0;
    // The edits: after the base, or appended to the file.
    std::vector<RecoveryJournal::Edit> edits;
    // Called on the writing thread with the outcome, before the job counts as done; retry: the
    // edits could not be appended, and the next copy of the memo will be whole.
    std::function<void(bool ok, bool retry)> report;
    std::shared_ptr<struct CopyOutcome> outcome;
};

struct CopyOutcome {
    std::optional<bool> written; // set when written or dropped
    QString why;
};

QByteArray editRecord(const RecoveryJournal::Edit& e)
{
    QByteArray out = editHead(e.pos, e.removed, e.inserted.size());
    out.append(e.inserted).append('\n');
    return out;
}

// Writes all of data at the end of fd; false when any of it could not be.
bool writeAll(int fd, QByteArrayView data)
{
    for (qsizetype done = 0; done < data.size();) {
        const ssize_t n = ::write(fd, data.data() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

std::function<void()>& writeHook()
{
    static std::function<void()> hook;
    return hook;
}

// Writes the copies on a thread of its own: authenticating a whole base and waiting for fsync
// takes longer than a keystroke with a big memo. Copies wait for the writer in a queue and are
// written in turn, so the copies of a memo reach the disk in the order they were made; a whole
// copy replaces any of its memo still waiting.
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

    // Submits the copy of what the journal holds: the edits not yet written when the memo's
    // file holds the rest of them, else the base and every edit.
    void submit(CopyJob job, const RecoveryJournal& journal)
    {
        {
            std::lock_guard lock(m_mu);
            // One memo is open at a time: what is known of others' copies goes.
            for (auto it = m_made.begin(); it != m_made.end();)
                it = it->first == job.memo ? std::next(it) : m_made.erase(it);
            auto made = m_made.find(job.memo);
            size_t from = 0;
            if (made != m_made.end() && made->second.generation == journal.generation &&
                made->second.edits <= journal.edits.size()) {
                from = made->second.edits;
                if (from == journal.edits.size()) {
                    // The copy on its way, or written, holds all of it already.
                    if (job.outcome) job.outcome->written = true;
                    return;
                }
                job.append = true;
            } else {
                dropWaiting(job.memo);
                job.base = journal.base;
                job.encoding = journal.encoding;
                job.baseLength = journal.baseLength;
            }
            for (size_t i = from; i < journal.edits.size(); ++i)
                job.edits.push_back(journal.edits[i]);
            m_made[job.memo] = {journal.generation, journal.edits.size()};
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

    // The memo's waiting copies are dropped and one being written finished before the file
    // goes, so no write that was under way brings it back.
    void remove(const QString& memo, const QString& file)
    {
        std::unique_lock lock(m_mu);
        dropWaiting(memo);
        m_done.wait(lock, [&] { return m_writing != memo; });
        QFile::remove(file);
        m_made.erase(memo);
        m_written.erase(memo);
    }

private:
    CopyWriter() = default;

    // What the memo's copy holds once the copies on their way are written.
    struct Made {
        quint64 generation = 0;
        size_t edits = 0;
    };
    // The file as written by this thread: its size, and the tag its last line holds.
    struct Written {
        qint64 size = 0;
        QByteArray tag;
    };

    void dropWaiting(const QString& memo) // with the lock held
    {
        for (auto it = m_queue.begin(); it != m_queue.end();) {
            if (it->memo != memo) {
                ++it;
                continue;
            }
            if (it->outcome) it->outcome->written = false;
            it = m_queue.erase(it);
        }
        m_done.notify_all();
    }

    void run()
    {
        for (;;) {
            CopyJob job;
            std::optional<Written> written;
            {
                std::unique_lock lock(m_mu);
                m_work.wait(lock, [&] { return m_stop || !m_queue.empty(); });
                if (m_queue.empty()) return; // stopping, with nothing left to write
                job = std::move(m_queue.front());
                m_queue.pop_front();
                m_writing = job.memo;
                if (auto it = m_written.find(job.memo); it != m_written.end()) written = it->second;
            }
            if (const auto& hook = writeHook()) hook();
            QString why;
            const bool ok = job.append ? append(job, written, why) : write(job, written, why);
            {
                std::lock_guard lock(m_mu);
                if (ok && written) {
                    m_written[job.memo] = *written;
                } else {
                    // Nothing can be appended to this copy: edits waiting for it go, and the
                    // memo's next copy is whole.
                    for (auto it = m_queue.begin(); it != m_queue.end();)
                        it = it->memo == job.memo && it->append ? m_queue.erase(it) : std::next(it);
                    m_made.erase(job.memo);
                    m_written.erase(job.memo);
                }
            }
            if (job.report) job.report(ok, !ok && job.append);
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

    SecretBox* box(const QString& keyPath)
    {
        // The key is read once and held, not read from its file for every copy.
        if (!m_box || m_box->keyFilePath() != keyPath) m_box = std::make_unique<SecretBox>(keyPath);
        return m_box.get();
    }

    // The job's edits as appended, each with its tag over the tag before it; lastTag goes
    // from the copy's last tag to the last edit's. Empty when a tag could not be made.
    QByteArray taggedEdits(const CopyJob& job, QByteArray& lastTag)
    {
        QByteArray out;
        for (const RecoveryJournal::Edit& e : job.edits) {
            const QByteArray record = editRecord(e);
            const auto tag = editTag(*box(job.keyPath), lastTag, record);
            if (!tag) return {};
            lastTag = tag->toHex();
            out.append(record).append(lastTag).append('\n');
        }
        return out;
    }

    bool write(const CopyJob& job, std::optional<Written>& written, QString& why)
    {
        written.reset();
        if (!prepareRecoveryDir(job.dir, &why)) return false;
        SecretBox* key = box(job.keyPath);
        std::optional<CopyPieces> copy =
            encodePieces(job.memo, job.base, key, job.encoding, job.baseLength);
        QByteArray text; // without a key: the text itself, edits and all
        if (!copy || !copy->tagged) {
            text = job.encoding ? TSynEdit::editorTextOfFile(job.base, *job.encoding) : job.base;
            // Untagged edits cannot be told from planted ones: they go into the text.
            for (const RecoveryJournal::Edit& e : job.edits) {
                if (e.pos > text.size() || e.removed > text.size() - e.pos) return false;
                text.replace(e.pos, e.removed, e.inserted);
            }
            copy = encodePieces(job.memo, text, nullptr);
        }
        QByteArray lastTag = copy->tail.mid(1, copy->tail.size() - 2);
        const QByteArray edits = copy->tagged ? taggedEdits(job, lastTag) : QByteArray();
        if (copy->tagged && !job.edits.empty() && edits.isEmpty()) return false;
        const QByteArrayView pieces[] = {copy->head, copy->text, copy->tail, edits};
        const qint64 size =
            copy->head.size() + copy->text.size() + copy->tail.size() + edits.size();
        if (!writeFileSafely(job.file, pieces, 0600, &why)) return false;
        // Only a copy tagged with the user's key takes edits.
        if (copy->tagged) written = Written{size, lastTag};
        return true;
    }

    bool append(const CopyJob& job, std::optional<Written>& written, QString& why)
    {
        if (!written) return false;
        QByteArray lastTag = written->tag;
        const QByteArray data = taggedEdits(job, lastTag);
        if (data.isEmpty()) return false;
        // Appended only to the file this thread wrote, as long as it is: never through a link,
        // never to a file that was removed, replaced or changed meanwhile.
        const int fd = ::open(QFile::encodeName(job.file).constData(),
                              O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            why = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        struct stat st = {};
        const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                        st.st_size == written->size && writeAll(fd, data) && ::fdatasync(fd) == 0;
        ::close(fd);
        if (!ok) return false;
        written->size += data.size();
        written->tag = lastTag;
        return true;
    }

    std::mutex m_mu;
    std::condition_variable m_work; // a job or the end
    std::condition_variable m_done; // a job written or dropped
    std::deque<CopyJob> m_queue;
    std::map<QString, Made> m_made;       // the window's side of each copy
    std::map<QString, Written> m_written; // the writing thread's side
    QString m_writing;                    // the memo whose copy is being written
    bool m_stop = false;
    std::unique_ptr<SecretBox> m_box; // the writing thread's alone
    std::thread m_thread;
};

CopyJob jobFor(const QString& memoPath)
{
    CopyJob job;
    job.memo = memoPath;
    job.file = recoveryCopyPath(memoPath);
    job.dir = recoveryDir();
    job.keyPath = SecretBox::defaultKeyPath();
    return job;
}

// Writes the journal's copy and waits for it.
bool writeJournal(const QString& memoPath, const RecoveryJournal& journal, QString* error)
{
    // Through the writing thread, so it comes after any copy of the memo still on its way.
    CopyJob job = jobFor(memoPath);
    const auto outcome = std::make_shared<CopyOutcome>();
    job.outcome = outcome;
    CopyWriter& writer = CopyWriter::instance();
    writer.submit(std::move(job), journal);
    writer.waitFor(outcome);
    if (error) *error = outcome->why;
    return outcome->written.value_or(false);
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
    const CopyPieces copy = *encodePieces(memoPath, text, box);
    QByteArray out;
    out.reserve(copy.head.size() + copy.text.size() + copy.tail.size());
    out.append(copy.head).append(copy.text).append(copy.tail);
    return out;
}

RecoveryCopy decodeRecoveryCopy(const QString& file, const QByteArray& data, const SecretBox* box)
{
    RecoveryCopy copy;
    copy.file = file;
    for (const QByteArray& magic : {kMagicSigned, kMagicMemoBase, kMagicMemoBaseOnce})
        if (data.startsWith(magic)) return decodeSigned(std::move(copy), data, box, magic);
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
    RecoveryJournal journal;
    journal.rebase(text, std::nullopt, text.size());
    return writeJournal(memoPath, journal, error);
}

void RecoveryJournal::rebase(QByteArray newBase, std::optional<MemoEncoding> newEncoding,
                             qsizetype textLength)
{
    generation = nextGeneration();
    usable = true;
    base = std::move(newBase);
    encoding = newEncoding;
    baseLength = length = textLength;
    edits.clear();
    editBytes = 0;
    sealed = 0;
}

void RecoveryJournal::drop()
{
    generation = nextGeneration();
    usable = false;
    base = QByteArray();
    edits.clear();
    editBytes = 0;
    sealed = 0;
}

void RecoveryJournal::add(qsizetype pos, qsizetype removed, QByteArrayView inserted)
{
    if (!usable) return;
    if (pos < 0 || removed < 0 || pos > length || removed > length - pos) {
        drop(); // not the text it thought it was: the next copy takes the editor's text
        return;
    }
    length += inserted.size() - removed;
    // A record's own line counts too. Checked before copying what may be a big paste.
    editBytes += inserted.size() + 32;
    if (editBytes > std::max(kMinEditBytes, baseLength / 4)) {
        drop();
        return;
    }
    // Typing goes into the last edit not yet written: a letter typed after it, or one taken back.
    if (edits.size() > sealed) {
        Edit& last = edits.back();
        const qsizetype lastEnd = last.pos + last.inserted.size();
        if (last.removed == 0 && removed == 0 && pos == lastEnd) {
            last.inserted.append(inserted);
            return;
        }
        if (last.removed == 0 && inserted.isEmpty() && pos + removed == lastEnd &&
            pos >= last.pos) {
            last.inserted.chop(removed);
            return;
        }
    }
    if (edits.size() >= kMaxEdits) {
        drop();
        return;
    }
    edits.push_back({pos, removed, inserted.toByteArray()});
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
    connect(&m_editor, &TSynEdit::textReset, this, [this] {
        const TSynEdit::MemoBase& base = m_editor.memoBase();
        if (base.bytes.isNull())
            m_journal.drop();
        else
            m_journal.rebase(base.bytes, base.encoding, m_editor.length());
    });
    connect(&m_editor, &TSynEdit::textEdited, this,
            [this](int pos, int removed, QByteArrayView inserted) {
                m_journal.add(pos, removed, inserted);
            });
}

void TRecovery::baseOnTextWhenNeeded()
{
    if (!m_journal.usable || m_journal.length != m_editor.length())
        m_journal.rebase(m_editor.editorText(), std::nullopt, m_editor.length());
}

TRecovery::~TRecovery()
{
    // Reports of copies still on their way come to this object: they arrive before it goes.
    CopyWriter::instance().flush();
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
    // What goes into the copy is taken here; authenticating and writing it is the writing
    // thread's.
    baseOnTextWhenNeeded();
    CopyJob job = jobFor(m_dm.S.CurFile);
    // The outcome comes back to this thread; this object outlives the report (its destructor
    // waits for the writer), and a report not yet delivered goes with it.
    job.report = [this, file = job.file](bool ok, bool retry) {
        QMetaObject::invokeMethod(
            this,
            [this, file, ok, retry] {
                if (ok)
                    Q_EMIT written(file);
                else if (retry)
                    m_timer.start(); // the copy is written whole next time
                else
                    showFailure(true);
            },
            Qt::QueuedConnection);
    };
    CopyWriter::instance().submit(std::move(job), m_journal);
    m_journal.sealed = m_journal.edits.size();
}

void TRecovery::writeNow()
{
    if (!copyWanted()) return;
    const QString memo = m_dm.S.CurFile;
    baseOnTextWhenNeeded();
    QString why;
    const bool ok = writeJournal(memo, m_journal, &why);
    m_journal.sealed = m_journal.edits.size();
    if (ok) {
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
