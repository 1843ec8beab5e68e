// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What tells one version of a file from another: the device and inode it lives on, its size
// and its modification time to the nanosecond. A rewrite in place changes the size or the
// time; a save by rename changes the inode.

#include <QString>
#include <QtGlobal>

namespace qn
{

struct FileIdentity {
    enum Kind { Missing, Regular, Other, Unreadable };
    Kind kind = Missing;
    quint64 dev = 0;
    quint64 ino = 0;
    qint64 size = 0;
    qint64 mtimeSec = 0;
    qint64 mtimeNsec = 0;

    bool exists() const { return kind != Missing; }
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The file at path; a symbolic link is followed, and one that leads nowhere is "Other".
FileIdentity identityOfPath(const QString& path);
// The file behind an open descriptor.
FileIdentity identityOfFd(int fd);

} // namespace qn
