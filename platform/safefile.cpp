// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/safefile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qn
{

bool writeFileSafely(const QString& path, const QByteArray& bytes, unsigned mode, QString* error)
{
    // Wraps the whole buffer as a single piece, so both overloads share one write path.
    const QByteArrayView whole(bytes);
    return writeFileSafely(path, std::span(&whole, 1), mode, error);
}

bool writeFileSafely(const QString& path, std::span<const QByteArrayView> pieces, unsigned mode,
                     QString* error)
{
    const QFileInfo info(path);
    const QByteArray native = QFile::encodeName(path);
    const QByteArray dir = QFile::encodeName(info.path());
    // The temporary name starts with a dot and sits in the target's own folder, so the later
    // rename stays within one file system; mkostemp replaces the six X characters with a unique
    // suffix.
    QByteArray tmp = dir + "/." + QFile::encodeName(info.fileName()) + ".XXXXXX";
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC); // mode 0600 from the start
    // errno is saved first because close and unlink may change it; unlink is false only where no
    // temporary file exists yet.
    const auto fail = [&](const char* what, bool unlink) {
        const int err = errno;
        if (fd >= 0) ::close(fd);
        if (unlink) ::unlink(tmp.constData());
        if (error)
            *error = QStringLiteral("%1: %2: %3")
                         .arg(path, QString::fromLatin1(what), qt_error_string(err));
        return false;
    };
    if (fd < 0) return fail("create", false);
    // mkostemp creates the file with mode 0600; fchmod then sets the requested mode.
    if (::fchmod(fd, mode_t(mode)) != 0) return fail("mode", true);
    for (const QByteArrayView piece : pieces) {
        const char* p = piece.data();
        qsizetype left = piece.size();
        while (left > 0) {
            // Each call writes at most 1 GiB; a short write advances p and loops for the rest, and
            // EINTR simply retries.
            const ssize_t n = ::write(fd, p, size_t(std::min<qsizetype>(left, 1 << 30)));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // A write of zero bytes sets no errno, so ENOSPC is set to give the message a
                // cause.
                if (n == 0) errno = ENOSPC;
                return fail("write", true);
            }
            p += n;
            left -= n;
        }
    }
    // Syncing before the rename means the new name never points at data that is not yet on disk.
    if (::fsync(fd) != 0) return fail("sync", true);
    if (::rename(tmp.constData(), native.constData()) != 0) return fail("rename", true);
    ::close(fd);
    // Syncing the folder makes the rename itself durable; its failure is ignored because the new
    // contents are already in place.
    const int dfd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        (void)::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

} // namespace qn
