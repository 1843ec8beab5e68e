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
    const qsizetype endTagEnd = data.indexOf('\n', end);
    if (endTagEnd < 0) {
        copy.damaged = !tagHolds(box, QByteArrayView(data).first(end), data.mid(end).trimmed());
        return copy;
    }
    const QByteArray endTag = data.mid(end, endTagEnd - end);
    if (!tagHolds(box, QByteArrayView(data).first(end), endTag)) return copy;
    copy.damaged = !applyEdits(copy.text, data, endTagEnd + 1, endTag, *box);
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

// A copy made while typing is the edit since the copy before it, appended to the file, as long
// as the file holds that copy: writing and authenticating a big memo whole every second of
// typing was most of what a key cost. The whole text is written again when the edits would
// make restoring slow: many of them, or more bytes than a part of the text.
constexpr int kMaxEdits = 200;
constexpr qsizetype kMinEditBytes = qsizetype(256) << 10;

// One copy to write: everything taken from the window's thread when it was made.
struct CopyJob {
    QString memo;
    QString file;    // recoveryCopyPath(memo)
    QString dir;     // recoveryDir()
    QString keyPath; // SecretBox::defaultKeyPath()
    QByteArray text; // the whole text; for an edit, the edit as appended without its tag
    bool edit = false;
    // Called on the writing thread with the outcome, before the job counts as done; retry: an
    // edit could not be appended, and the next copy of the memo will be whole.
    std::function<void(bool ok, bool retry)> report;
    std::shared_ptr<struct CopyOutcome> outcome;
};

struct CopyOutcome {
    std::optional<bool> written; // set when written or dropped
    QString why;
};

// Where the texts differ: the bytes of was from pos to pos + removed become inserted.
struct TextEdit {
    qsizetype pos = 0;
    qsizetype removed = 0;
    QByteArrayView inserted;
};

TextEdit editBetween(QByteArrayView was, QByteArrayView now)
{
    const qsizetype common = std::min(was.size(), now.size());
    qsizetype head = 0;
    // Block by block first: memcmp runs far faster than a loop over bytes.
    constexpr qsizetype kBlock = 4096;
    while (head + kBlock <= common &&
           std::memcmp(was.data() + head, now.data() + head, kBlock) == 0)
        head += kBlock;
    while (head < common && was[head] == now[head])
        ++head;
    qsizetype tail = 0;
    const qsizetype tailMax = common - head;
    while (tail + kBlock <= tailMax &&
           std::memcmp(was.data() + was.size() - tail - kBlock,
                       now.data() + now.size() - tail - kBlock, kBlock) == 0)
        tail += kBlock;
    while (tail < tailMax && was[was.size() - tail - 1] == now[now.size() - tail - 1])
        ++tail;
    return {head, was.size() - head - tail, now.sliced(head, now.size() - head - tail)};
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

// Writes the copies on a thread of its own: authenticating a whole text and waiting for fsync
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

    // Submits the copy of text: the edit since the memo's last copy when one can be appended,
    // else the whole text. The text is read before this returns.
    void submit(CopyJob job, QByteArrayView text, bool whole)
    {
        {
            std::lock_guard lock(m_mu);
            // One memo is open at a time: what is kept of others goes.
            for (auto it = m_made.begin(); it != m_made.end();)
                it = it->first == job.memo ? std::next(it) : m_made.erase(it);
            auto made = m_made.find(job.memo);
            if (!whole && made != m_made.end()) {
                Made& m = made->second;
                const TextEdit e = editBetween(m.text, text);
                if (e.removed == 0 && e.inserted.isEmpty()) {
                    // The copy on its way, or written, holds this text already.
                    job.text.clear();
                    job.edit = true;
                } else if (m.edits < kMaxEdits && m.editBytes + e.inserted.size() <=
                                                      std::max(kMinEditBytes, text.size() / 4)) {
                    job.text = editHead(e.pos, e.removed, e.inserted.size());
                    job.text.append(e.inserted).append('\n');
                    job.edit = true;
                    m.text.replace(e.pos, e.removed, e.inserted);
                    m.editBytes += job.text.size();
                    ++m.edits;
                }
            }
            if (!job.edit) {
                dropWaiting(job.memo);
                Made& m = m_made[job.memo];
                // The buffer is used again when no copy on its way still holds it; one much
                // bigger than the text is let go instead, not kept for a memo that got smaller.
                if (!m.text.isDetached() || m.text.capacity() > 3 * text.size())
                    m.text = QByteArray();
                m.text.resize(text.size());
                if (!text.isEmpty()) std::memcpy(m.text.data(), text.data(), size_t(text.size()));
                m.edits = 0;
                m.editBytes = 0;
                job.text = m.text;
            }
            if (job.edit && job.text.isEmpty()) {
                if (job.outcome) job.outcome->written = true;
                return;
            }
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
        QByteArray text; // let go of after the lock
        std::unique_lock lock(m_mu);
        dropWaiting(memo);
        m_done.wait(lock, [&] { return m_writing != memo; });
        QFile::remove(file);
        forget(memo, text);
    }

private:
    CopyWriter() = default;

    // What a memo's copy holds once the copies on their way are written.
    struct Made {
        QByteArray text;
        int edits = 0;           // appended since the copy was last written whole
        qsizetype editBytes = 0; // the same in bytes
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

    // With the lock held; the text's buffer moves to gone, to be freed without the lock.
    void forget(const QString& memo, QByteArray& gone)
    {
        if (auto it = m_made.find(memo); it != m_made.end()) {
            gone.swap(it->second.text);
            m_made.erase(it);
        }
        m_written.erase(memo);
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
            const bool ok = job.edit ? append(job, written, why) : write(job, written, why);
            QByteArray gone;
            {
                std::lock_guard lock(m_mu);
                if (ok && written) {
                    m_written[job.memo] = *written;
                } else {
                    // Nothing more can be appended to this copy; what waits for it goes, and
                    // the memo's next copy is whole.
                    for (auto it = m_queue.begin(); it != m_queue.end();)
                        it = it->memo == job.memo && it->edit ? m_queue.erase(it) : std::next(it);
                    forget(job.memo, gone);
                }
            }
            if (job.report) job.report(ok, !ok && job.edit);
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

    bool write(const CopyJob& job, std::optional<Written>& written, QString& why)
    {
        written.reset();
        if (!prepareRecoveryDir(job.dir, &why)) return false;
        const CopyPieces copy = encodePieces(job.memo, job.text, box(job.keyPath));
        const QByteArrayView pieces[] = {copy.head, copy.text, copy.tail};
        if (!writeFileSafely(job.file, pieces, 0600, &why)) return false;
        // Only a copy tagged with the user's key takes edits.
        if (copy.head.startsWith(kMagicSigned))
            written = Written{copy.head.size() + copy.text.size() + copy.tail.size(),
                              copy.tail.mid(1, copy.tail.size() - 2)};
        return true;
    }

    bool append(const CopyJob& job, std::optional<Written>& written, QString& why)
    {
        if (!written) return false;
        const auto tag = editTag(*box(job.keyPath), written->tag, job.text);
        if (!tag) return false;
        // Appended only to the file this thread wrote, as long as it is: never through a link,
        // never to a file that was removed, replaced or changed meanwhile.
        const int fd = ::open(QFile::encodeName(job.file).constData(),
                              O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            why = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        struct stat st = {};
        const QByteArray tail = tag->toHex() + '\n';
        const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                        st.st_size == written->size && writeAll(fd, job.text) &&
                        writeAll(fd, tail) && ::fdatasync(fd) == 0;
        ::close(fd);
        if (!ok) return false;
        written->size += job.text.size() + tail.size();
        written->tag = tag->toHex();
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
    CopyJob job = jobFor(memoPath);
    const auto outcome = std::make_shared<CopyOutcome>();
    job.outcome = outcome;
    CopyWriter& writer = CopyWriter::instance();
    writer.submit(std::move(job), text, true);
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
    // The edit since the last copy (or the text) is taken here; authenticating and writing it
    // is the writing thread's.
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
    CopyWriter::instance().submit(std::move(job), m_editor.editorBytes(0, m_editor.length()),
                                  false);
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
