#include "platform/memofile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace qn
{

namespace
{

bool fail(QString* error, const QString& text)
{
    if (error) *error = text;
    return false;
}

QString sysText(int err)
{
    return qt_error_string(err);
}

// Open-file-description locks belong to the open file, not to the process, so closing some
// other descriptor of the same file does not drop them (as it would a POSIX record lock), and
// two opens of the file conflict even inside one process.
bool lockWhole(int fd)
{
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    fl.l_pid = 0;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(std::min<qsizetype>(left, 1 << 30)));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) { // a file system that accepts nothing more without saying why
            errno = ENOSPC;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// 0 when nothing is at `path`, -1 with errno on error, else the type bits of what is there.
int typeAt(const QByteArray& path)
{
    struct stat st = {};
    if (::lstat(path.constData(), &st) == 0) return st.st_mode & S_IFMT;
    return errno == ENOENT ? 0 : -1;
}

} // namespace

MemoFile::~MemoFile()
{
    close();
}

MemoFile::MemoFile(MemoFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_path(std::move(other.m_path))
{
    other.m_path.clear();
}

MemoFile& MemoFile::operator=(MemoFile&& other) noexcept
{
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
        other.m_path.clear();
    }
    return *this;
}

void MemoFile::close()
{
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

bool MemoFile::open(const QString& path, QString* error)
{
    close();
    if (path.isEmpty()) return fail(error, QStringLiteral("No file name given"));
    const QByteArray native = QFile::encodeName(path);

    // O_NONBLOCK keeps a fifo or device from stalling the open; it is cleared again below.
    // Symbolic links are refused here because a save could only replace the link itself.
    const int fd =
        ::open(native.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        if (err == ELOOP) return fail(error, QStringLiteral("%1 is a symbolic link").arg(path));
        return fail(error, QStringLiteral("Cannot open %1: %2").arg(path, sysText(err)));
    }
    auto reject = [&](const QString& text) {
        ::close(fd);
        return fail(error, text);
    };

    struct stat st = {};
    if (::fstat(fd, &st) != 0)
        return reject(QStringLiteral("Cannot open %1: %2").arg(path, sysText(errno)));
    if (!S_ISREG(st.st_mode)) return reject(QStringLiteral("%1 is not a regular file").arg(path));
    // Root may open any file for writing; a file without a single write bit still counts as
    // read-only, as it does for everybody else.
    if ((st.st_mode & 0222) == 0) return reject(QStringLiteral("%1 is read-only").arg(path));

    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return reject(QStringLiteral("Cannot open %1: %2").arg(path, sysText(errno)));

    if (!lockWhole(fd)) {
        const int err = errno;
        if (err == EAGAIN || err == EACCES)
            return reject(QStringLiteral("%1 is in use by another program").arg(path));
        return reject(QStringLiteral("Cannot lock %1: %2").arg(path, sysText(err)));
    }

    m_fd = fd;
    m_path = path;
    return true;
}

std::optional<QByteArray> MemoFile::readAll() const
{
    if (m_fd < 0) return std::nullopt;
    struct stat st = {};
    if (::fstat(m_fd, &st) != 0) return std::nullopt;

    // One byte more than the size so that the end of file shows up without a second buffer.
    QByteArray data;
    data.resize(static_cast<qsizetype>(st.st_size) + 1);
    qsizetype len = 0;
    for (;;) {
        if (len == data.size()) data.resize(data.size() * 2);
        const ssize_t n = ::pread(m_fd, data.data() + len, static_cast<size_t>(data.size() - len),
                                  static_cast<off_t>(len));
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        len += n;
    }
    data.truncate(len);
    return data;
}

bool MemoFile::save(const QByteArray& bytes, QString* error)
{
    if (m_fd < 0) return fail(error, QStringLiteral("No memo is open"));

    const QByteArray native = QFile::encodeName(m_path);
    const auto notRegular = [&] {
        return fail(error, QStringLiteral("%1 is no longer a regular file").arg(m_path));
    };
    const int before = typeAt(native);
    if (before < 0)
        return fail(error, QStringLiteral("Cannot write %1: %2").arg(m_path, sysText(errno)));
    if (before != 0 && before != S_IFREG) return notRegular();

    struct stat own = {};
    if (::fstat(m_fd, &own) != 0)
        return fail(error, QStringLiteral("Cannot write %1: %2").arg(m_path, sysText(errno)));

    const QFileInfo info(m_path);
    const QByteArray dir = QFile::encodeName(info.path());
    const QByteArray base = QFile::encodeName(info.fileName());
    // Hidden, and with an extension no memo has, so a folder scan never lists it.
    QByteArray tmpName = dir + "/." + base + ".XXXXXX";
    if (base.size() + 8 > NAME_MAX) tmpName = dir + "/.qnsave.XXXXXX";

    const int tfd = ::mkostemp(tmpName.data(), O_CLOEXEC); // O_CREAT | O_EXCL, mode 0600
    if (tfd < 0) {
        return fail(
            error,
            QStringLiteral("Cannot create a file in %1: %2").arg(info.path(), sysText(errno)));
    }
    const auto discard = [&](const QString& what) {
        const int err = errno;
        ::close(tfd);
        ::unlink(tmpName.constData());
        return fail(error,
                    QStringLiteral("Cannot write %1: %2: %3").arg(m_path, what, sysText(err)));
    };

    // Owner first: changing it clears set-id bits that the mode below puts back. Either may be
    // refused (not root, a file system without owners); the contents matter more, so neither
    // result stops the save.
    if (own.st_uid != ::geteuid() || own.st_gid != ::getegid())
        (void)!::fchown(tfd, own.st_uid, own.st_gid);
    (void)::fchmod(tfd, own.st_mode & 07777);

    // Locking before the rename leaves no moment in which the new memo is open but unlocked.
    if (!lockWhole(tfd)) return discard(QStringLiteral("lock"));
    if (!writeAll(tfd, bytes)) return discard(QStringLiteral("write"));
    if (::fsync(tfd) != 0) return discard(QStringLiteral("sync"));

    const int now = typeAt(native);
    if (now < 0) return discard(QStringLiteral("check"));
    if (now != 0 && now != S_IFREG) {
        ::close(tfd);
        ::unlink(tmpName.constData());
        return notRegular();
    }
    if (::rename(tmpName.constData(), native.constData()) != 0)
        return discard(QStringLiteral("rename"));

    // The old inode with its lock goes; the new one, already locked, is the memo from now on.
    ::close(m_fd);
    m_fd = tfd;

    // Makes the rename itself durable. A folder we may not read cannot be synced, and one that
    // cannot be synced at all says EINVAL; the data is on disk either way, so neither is an error.
    const int dfd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return true;
    const bool synced = ::fsync(dfd) == 0 || errno == EINVAL;
    const int err = errno;
    ::close(dfd);
    if (!synced) {
        return fail(
            error,
            QStringLiteral("Saved %1, but cannot sync its folder: %2").arg(m_path, sysText(err)));
    }
    return true;
}

bool MemoFile::createEmpty(const QString& path)
{
    if (path.isEmpty()) return false;
    const QByteArray native = QFile::encodeName(path);
    // No O_TRUNC: an existing memo keeps its bytes. O_NOFOLLOW: a dangling link must not make
    // a file appear somewhere else.
    const int fd =
        ::open(native.constData(),
               O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0) return false;
    struct stat st = {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return regular;
}

} // namespace qn
