// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/memofile.h"

#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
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

// Programs that lock files use one of two kinds of lock, and on Linux the two do not see each
// other: fcntl locks (open-file-description and record locks, which do conflict) and flock.
// The memo holds both. Both belong to the open file, not to the process, so closing some
// other descriptor of the same file drops neither (as it would a record lock), and two opens
// of the file conflict even inside one process.
bool lockWhole(int fd)
{
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    fl.l_pid = 0;
    if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    const int err = errno;
    fl.l_type = F_UNLCK;
    (void)::fcntl(fd, F_OFD_SETLK, &fl);
    errno = err;
    return false;
}

// 0 when nothing is at `path`, -1 with errno on error, else the type bits of what is there.
int typeAt(const QByteArray& path)
{
    struct stat st = {};
    if (::lstat(path.constData(), &st) == 0) return st.st_mode & S_IFMT;
    return errno == ENOENT ? 0 : -1;
}

// The file a chain of symbolic links ends at, which need not exist; nothing for a loop or an
// unreadable link.
std::optional<QByteArray> linkTarget(QByteArray path)
{
    for (int hops = 0; hops < 40; ++hops) {
        if (typeAt(path) != S_IFLNK) return path;
        QByteArray to(PATH_MAX, Qt::Uninitialized);
        const ssize_t n = ::readlink(path.constData(), to.data(), size_t(to.size()));
        if (n <= 0 || n >= to.size()) return std::nullopt;
        to.truncate(n);
        path = to.startsWith('/') ? to : path.left(path.lastIndexOf('/') + 1) + to;
    }
    errno = ELOOP;
    return std::nullopt;
}

} // namespace

MemoFile::~MemoFile()
{
    close();
}

MemoFile::MemoFile(MemoFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_path(std::move(other.m_path)),
      m_viaLink(other.m_viaLink)
{
    other.m_path.clear();
}

MemoFile& MemoFile::operator=(MemoFile&& other) noexcept
{
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
        m_viaLink = other.m_viaLink;
        other.m_path.clear();
    }
    return *this;
}

void MemoFile::close()
{
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_path.clear();
    m_viaLink = false;
}

void MemoFile::renamedTo(const QString& path)
{
    if (m_fd < 0) return;
    const std::optional<QByteArray> native = fs::nativePath(path);
    m_path = path;
    m_viaLink = native && typeAt(*native) == S_IFLNK;
}

bool MemoFile::open(const QString& path, QString* error)
{
    close();
    const std::optional<QByteArray> native = fs::nativePath(path);
    if (!native) return fail(error, QStringLiteral("No valid file name given"));

    // O_NONBLOCK keeps a fifo or device from stalling the open; it is cleared again below.
    // A symbolic link is followed: the memo is the file it leads to, and saves go there.
    const bool viaLink = typeAt(*native) == S_IFLNK;
    const int fd = ::open(native->constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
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
    m_viaLink = viaLink;
    return true;
}

std::optional<QByteArray> MemoFile::readAll() const
{
    return readAll([](double) { return true; });
}

std::optional<QByteArray> MemoFile::readAll(const std::function<bool(double)>& report) const
{
    if (m_fd < 0) return std::nullopt;
    struct stat st = {};
    if (::fstat(m_fd, &st) != 0) return std::nullopt;

    // Pieces big enough to cost nothing in calls, small enough to tell how far it is often.
    constexpr qsizetype kPiece = qsizetype(4) << 20;
    const double expected = double(std::max<off_t>(st.st_size, 1));
    // One byte more than the size so that the end of file shows up without a second buffer.
    QByteArray data;
    data.resize(static_cast<qsizetype>(st.st_size) + 1);
    qsizetype len = 0;
    for (;;) {
        if (len == data.size()) data.resize(data.size() * 2);
        const qsizetype want = std::min(kPiece, data.size() - len);
        const ssize_t n =
            ::pread(m_fd, data.data() + len, static_cast<size_t>(want), static_cast<off_t>(len));
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        len += n;
        if (!report(std::min(1.0, double(len) / expected))) return std::nullopt;
    }
    data.truncate(len);
    return data;
}

qint64 MemoFile::size() const
{
    struct stat st = {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) return -1;
    return st.st_size;
}

bool MemoFile::save(const QByteArray& bytes, QString* error)
{
    if (m_fd < 0) return fail(error, QStringLiteral("No memo is open"));

    const std::optional<QByteArray> path = fs::nativePath(m_path);
    if (!path) return fail(error, QStringLiteral("No valid file name given"));
    const auto notRegular = [&] {
        return fail(error, QStringLiteral("%1 is no longer a regular file").arg(m_path));
    };
    // A memo opened through a link is written where the link leads, and the link stays. A memo
    // that was a plain file is never written through a link that has since taken its place.
    QByteArray native = *path;
    if (m_viaLink) {
        if (typeAt(native) != S_IFLNK) return notRegular();
        const std::optional<QByteArray> target = linkTarget(native);
        if (!target)
            return fail(error, QStringLiteral("Cannot follow %1: %2").arg(m_path, sysText(errno)));
        native = *target;
    }
    const int before = typeAt(native);
    if (before < 0)
        return fail(error, QStringLiteral("Cannot write %1: %2").arg(m_path, sysText(errno)));
    if (before != 0 && before != S_IFREG) return notRegular();

    struct stat own = {};
    if (::fstat(m_fd, &own) != 0)
        return fail(error, QStringLiteral("Cannot write %1: %2").arg(m_path, sysText(errno)));

    const qsizetype slash = native.lastIndexOf('/');
    const QByteArray dir = slash < 0    ? QByteArray(".")
                           : slash == 0 ? QByteArray("/")
                                        : native.left(slash);
    // Hidden, and with an extension no memo has, so a folder scan never lists it; start-up
    // removes the ones an interrupted save left behind.
    const QByteArray tmpTemplate = fs::saveFileTemplate(slash < 0 ? "./" + native : native);
    QByteArray tmpName;
    int tfd = -1;
    // Locked before anything is written: the lock tells the start-up of another copy of the
    // program that this file is not a leftover. One removed as a leftover in the moment
    // before the lock was taken has no name any more; another is made then.
    for (int attempt = 0; attempt < 5 && tfd < 0; ++attempt) {
        tmpName = tmpTemplate;
        tfd = ::mkostemp(tmpName.data(), O_CLOEXEC); // O_CREAT | O_EXCL, mode 0600
        if (tfd < 0) {
            return fail(
                error,
                QStringLiteral("Cannot create a file beside %1: %2").arg(m_path, sysText(errno)));
        }
        struct stat made = {};
        if (!lockWhole(tfd) || ::fstat(tfd, &made) != 0 || made.st_nlink == 0) {
            const int err = errno;
            ::close(tfd);
            tfd = -1;
            // A start-up holding it removes it itself; removing it here as well does no harm.
            ::unlink(tmpName.constData());
            errno = err;
        }
    }
    if (tfd < 0) {
        return fail(error, QStringLiteral("Cannot write %1: lock: %2").arg(m_path, sysText(errno)));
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

    // Locked before the rename too, so there is no moment in which the new memo is open but
    // unlocked.
    if (!fs::writeAll(tfd, bytes)) return discard(QStringLiteral("write"));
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
    const std::optional<QByteArray> native = fs::nativePath(path);
    if (!native) return false;
    // No O_TRUNC: an existing memo keeps its bytes. O_NOFOLLOW: a dangling link must not make
    // a file appear somewhere else.
    const int fd =
        ::open(native->constData(),
               O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0) return false;
    struct stat st = {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return regular;
}

} // namespace qn
