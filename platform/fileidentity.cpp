// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fileidentity.h"

#include "platform/filename.h"

#include <cerrno>
#include <sys/stat.h>

namespace qn
{

namespace
{

FileIdentity fromStat(const struct stat& st)
{
    FileIdentity id;
    id.kind = S_ISREG(st.st_mode) ? FileIdentity::Regular : FileIdentity::Other;
    id.dev = quint64(st.st_dev);
    id.ino = quint64(st.st_ino);
    id.size = qint64(st.st_size);
    id.mtimeSec = qint64(st.st_mtim.tv_sec);
    id.mtimeNsec = qint64(st.st_mtim.tv_nsec);
    return id;
}

} // namespace

FileIdentity identityOfPath(const QString& path)
{
    struct stat st = {};
    // The name's real bytes, and what a link leads to: a memo may be a link, and its file is
    // the one it points at.
    const QByteArray native = fileNameBytes(path);
    if (::stat(native.constData(), &st) == 0) return fromStat(st);
    if (errno == ENOENT && ::lstat(native.constData(), &st) == 0) return fromStat(st);
    FileIdentity id;
    id.kind =
        errno == ENOENT || errno == ENOTDIR ? FileIdentity::Missing : FileIdentity::Unreadable;
    return id;
}

FileIdentity identityOfFd(int fd)
{
    struct stat st = {};
    if (fd >= 0 && ::fstat(fd, &st) == 0) return fromStat(st);
    return FileIdentity{FileIdentity::Unreadable};
}

} // namespace qn
