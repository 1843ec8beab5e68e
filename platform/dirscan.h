// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The directory scan: which entries of the user directory are memo files, judged by the same
// attribute bits the settings speak of (NoPermitAttr), and the time and size of one file.

#include <QString>
#include <QStringList>

#include <ctime>
#include <optional>
#include <vector>

namespace qn
{

// Windows-style attribute bits, the vocabulary of the NoPermitAttr setting.
enum FileAttribute : quint32 {
    kAttrReadOnly = 0x01,  // the user may not write the file
    kAttrHidden = 0x02,    // the name starts with "."
    kAttrSystem = 0x04,    // not a regular file (symlinks are followed first)
    kAttrVolumeId = 0x08,  // never set on Linux
    kAttrDirectory = 0x10, // directories; the scan never lists them
    kAttrArchive = 0x20,   // a regular file
};
// What fileAttributes gives for a path that names nothing at all.
inline constexpr quint32 kInvalidFileAttributes = 0xFFFFFFFFu;

// The attribute bits of one directory entry. A dangling symlink counts as a system entry.
quint32 fileAttributes(const QString& path);

// Appends folder + "/" + name for every file directly in the folder whose attributes share no
// bit with noPermitAttr and whose extension (from the last dot, dot included) is one of
// permitFileExt, letter case ignored. Entries come in the order the file system lists them.
// Paths are path strings (platform/filename.h) that keep a name's bytes; a symbolic link is
// judged by what it leads to, and one that leads nowhere is never listed. Returns false,
// appending nothing, when the folder does not exist.
bool ScanUserDir(QStringList& out, const QString& folder, const QStringList& permitFileExt,
                 quint32 noPermitAttr);

// Last write time (seconds since the epoch) and size in bytes of the file at path, following
// links; nothing when it can no longer be read.
struct FileTimes {
    std::time_t lastWrite = 0;
    qint64 size = 0;
    friend bool operator==(const FileTimes&, const FileTimes&) = default;
};
std::optional<FileTimes> fileTimes(const QString& path);
// fileTimes of each path in turn. Paths in the same folder as the one before are looked up
// relative to that folder, which spares walking the whole path for every file of a big list.
std::vector<std::optional<FileTimes>> fileTimesOf(const QStringList& paths);

// ScanUserDir that also appends, for each path it appends, what fileTimes would say of it,
// from the same look at the file: one stat per memo lists the folder with its times and
// sizes.
bool ScanUserDir(QStringList& out, std::vector<FileTimes>& times, const QString& folder,
                 const QStringList& permitFileExt, quint32 noPermitAttr);

} // namespace qn
