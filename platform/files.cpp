// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/files.h"

#include "platform/filename.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qn::fs
{

namespace
{

constexpr char kSaveMarker[] = ".qnsave-";
constexpr int kSaveMarkerLen = sizeof kSaveMarker - 1;
constexpr int kRandomLen = 6; // the XXXXXX of mkostemp

bool isRandomChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

} // namespace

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

std::optional<QByteArray> nativePath(const QString& path)
{
    QByteArray bytes = fileNameBytes(path);
    if (bytes.isEmpty() || bytes.contains('\0')) return std::nullopt;
    return bytes;
}

bool exists(const QString& path)
{
    const auto p = nativePath(path);
    struct stat st;
    return p && ::lstat(p->constData(), &st) == 0;
}

bool isDirectory(const QString& path)
{
    const auto p = nativePath(path);
    struct stat st;
    return p && ::stat(p->constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool makeDirectory(const QString& path)
{
    const auto p = nativePath(path);
    return p && ::mkdir(p->constData(), 0777) == 0;
}

bool makePrivateDirectory(const QString& path)
{
    const auto p = nativePath(path);
    if (!p || !QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    // The mode is set again after mkdir, which the umask may have loosened or tightened.
    if (::mkdir(p->constData(), 0700) == 0) return ::chmod(p->constData(), 0700) == 0;
    return errno == EEXIST;
}

bool removeFile(const QString& path)
{
    const auto p = nativePath(path);
    return p && ::unlink(p->constData()) == 0;
}

bool renameNoReplace(const QString& from, const QString& to)
{
    const auto a = nativePath(from);
    const auto b = nativePath(to);
    if (!a || !b) return false;
    if (::renameat2(AT_FDCWD, a->constData(), AT_FDCWD, b->constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the no-replace flag. The target may only "exist" as the file
    // itself, on a file system that folds letter case.
    struct stat sa, sb;
    if (::lstat(b->constData(), &sb) == 0) {
        if (::lstat(a->constData(), &sa) != 0 || sa.st_dev != sb.st_dev || sa.st_ino != sb.st_ino)
            return false;
    }
    return ::rename(a->constData(), b->constData()) == 0;
}

std::optional<QByteArray> readFile(const QString& path, qint64 maxBytes, QString* why)
{
    auto fail = [why](int error) -> std::optional<QByteArray> {
        if (why) *why = QString::fromLocal8Bit(std::strerror(error));
        return std::nullopt;
    };
    const auto p = nativePath(path);
    if (!p) return fail(EINVAL);
    const int fd = ::open(p->constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return fail(errno);
    struct stat st;
    int error = 0;
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (S_ISDIR(st.st_mode))
        error = EISDIR;
    else if (!S_ISREG(st.st_mode))
        error = EINVAL;
    else if (maxBytes >= 0 && st.st_size > maxBytes)
        error = EFBIG;
    if (error != 0) {
        ::close(fd);
        return fail(error);
    }
    QByteArray data;
    data.resize(static_cast<qsizetype>(st.st_size) + 1);
    qsizetype len = 0;
    for (;;) {
        if (len == data.size()) data.resize(data.size() * 2);
        const ssize_t n = ::read(fd, data.data() + len, static_cast<size_t>(data.size() - len));
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            ::close(fd);
            return fail(error);
        }
        if (n == 0) break;
        len += n;
    }
    ::close(fd);
    data.truncate(len);
    return data;
}

bool createFile(const QString& path, const QByteArray& bytes)
{
    const auto p = nativePath(path);
    if (!p) return false;
    QByteArray tmp;
    int fd = -1;
    // Held locked while written, as a save's file is: another start-up then leaves it alone
    // (one it took before the lock has no name any more, and another is made).
    for (int attempt = 0; attempt < 5 && fd < 0; ++attempt) {
        tmp = saveFileTemplate(*p);
        fd = ::mkostemp(tmp.data(), O_CLOEXEC);
        if (fd < 0) return false;
        struct stat made = {};
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &made) != 0 || made.st_nlink == 0) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0) return false;
    // mkostemp makes the file 0600; a new memo gets the mode any new file would.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    (void)::fchmod(fd, 0666 & ~mask);
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok) {
        if (::renameat2(AT_FDCWD, tmp.constData(), AT_FDCWD, p->constData(), RENAME_NOREPLACE) == 0)
            return true;
        // Without the no-replace flag, a hard link refuses an existing target just as well.
        if ((errno == EINVAL || errno == ENOSYS) && ::link(tmp.constData(), p->constData()) == 0) {
            ::unlink(tmp.constData());
            return true;
        }
    }
    ::unlink(tmp.constData());
    return false;
}

bool replaceFile(const QString& path, const QByteArray& bytes, QString* why)
{
    QSaveFile file(path);
    // Unbuffered, so that a full disk shows in write() and not only at commit().
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
        file.write(bytes) == bytes.size() && file.error() == QFileDevice::NoError && file.commit())
        return true;
    if (why) *why = file.errorString();
    file.cancelWriting();
    return false;
}

QByteArray saveFileTemplate(const QByteArray& target)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray dir = target.left(slash + 1);
    const QByteArray base = target.mid(slash + 1);
    if (1 + base.size() + kSaveMarkerLen + kRandomLen > NAME_MAX)
        return dir + QByteArray(kSaveMarker) + "XXXXXX";
    return dir + '.' + base + kSaveMarker + "XXXXXX";
}

bool isSaveFileName(const QByteArray& name)
{
    const qsizetype tail = kSaveMarkerLen + kRandomLen;
    if (name.size() < tail || !name.startsWith('.')) return false;
    for (qsizetype i = name.size() - kRandomLen; i < name.size(); ++i)
        if (!isRandomChar(name[i])) return false;
    const qsizetype marker = name.size() - tail;
    if (QByteArrayView(name).sliced(marker, kSaveMarkerLen) != QByteArrayView(kSaveMarker))
        return false;
    // Either the marker alone (a memo name too long to repeat) or "." + the memo's name before it.
    return marker == 0 || marker >= 2;
}

int removeStaleSaveFiles(const QString& folder)
{
    const auto p = nativePath(folder);
    if (!p) return 0;
    DIR* dir = ::opendir(p->constData());
    if (!dir) return 0;
    const int dfd = ::dirfd(dir);
    const uid_t me = ::geteuid();
    int removed = 0;
    while (const dirent* e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (!isSaveFileName(name)) continue;
        const int fd =
            ::openat(dfd, e->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) continue; // a link, or gone
        struct stat st;
        // A save under way holds its file locked from its first moment, whatever its time
        // says (clocks differ between machines sharing a folder); one nobody holds is left
        // from a save cut short. It is removed while locked here, so no save can take it up.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == me &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlinkat(dfd, e->d_name, 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

} // namespace qn::fs
