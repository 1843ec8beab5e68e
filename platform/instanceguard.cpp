// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/instanceguard.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace qn
{

namespace
{

bool usableRuntimeDir(const QString& dir)
{
    if (dir.isEmpty() || !QDir::isAbsolutePath(dir)) return false;
    const QByteArray native = QFile::encodeName(dir);
    struct stat st = {};
    return ::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(native.constData(), W_OK | X_OK) == 0;
}

bool plainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

} // namespace

InstanceGuard::InstanceGuard(QString folder) : m_folder(std::move(folder)) {}

InstanceGuard::~InstanceGuard()
{
    release();
}

void InstanceGuard::release()
{
    // The file stays: removing it would let a later start lock a new inode while an older
    // holder still sits on the old one.
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

QString InstanceGuard::lockFilePath(const QString& name, const QString& folder)
{
    if (!folder.isEmpty()) return folder + QLatin1Char('/') + name + QLatin1String(".lock");
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (usableRuntimeDir(runtime))
        return runtime + QLatin1Char('/') + name + QLatin1String(".lock");
    return QDir::tempPath() + QLatin1Char('/') + name + QLatin1Char('-') +
           QString::number(::geteuid()) + QLatin1String(".lock");
}

InstanceGuard::Result InstanceGuard::acquire(const QString& name)
{
    release();
    if (!plainName(name)) return Result::Failed;
    const QByteArray native = QFile::encodeName(lockFilePath(name, m_folder));

    // Read-only is enough for flock. O_NOFOLLOW and the owner check keep another user of a
    // shared temp folder from handing us a file of theirs. O_CLOEXEC keeps programs we start
    // from inheriting the lock and holding it after we are gone.
    const int fd =
        ::open(native.constData(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (fd < 0) return Result::Failed;
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return Result::Failed;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int err = errno;
        ::close(fd);
        return err == EWOULDBLOCK ? Result::Busy : Result::Failed;
    }
    m_fd = fd;
    return Result::Acquired;
}

} // namespace qn
