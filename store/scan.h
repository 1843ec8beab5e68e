#pragma once
// Finding the memo files of the user directory and the texts of the file list's rows.
// Everything here is free of widgets so the list window only shows what these compute.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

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

// Appends the file-name part (after the last "/") of every path. Always true.
bool MakeNameList(QStringList& names, const QStringList& paths);

// "yyyy/MM/dd hh:mm" of a local last-write time, e.g. "2007/02/16 09:05".
QString fileTimeText(const QDateTime& lastWriteLocal);
// The size in 1024-byte units rounded up, from the low 32 bits only, followed by "KB".
QString fileSizeText(quint64 size);

// The three texts of one row of the file list.
struct RowTexts {
    QString name, time, size;
};

// Reads the entry at path (whatever its attributes) and formats its row; nullopt when the
// entry can no longer be read.
std::optional<RowTexts> rowTextsFor(const QString& path);

// Order of two rows under the signed sort code: 1 name, 2 time, 3 size; negative descends.
int compareRows(const RowTexts& a, const RowTexts& b, int sortColumn);
// The sort code after a click on the column at clickedPosition (0-based).
int nextSortColumn(int sortColumn, int clickedPosition);

// The row to select for "next" and "previous" memo, wrapping around; -1 means no selection
// and is also what an empty list gives.
int nextRow(int selected, int count);
int prevRow(int selected, int count);

} // namespace qn
