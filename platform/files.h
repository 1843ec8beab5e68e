// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// File operations on path strings (platform/filename.h). Each acts on the path's real bytes,
// so a name that is not valid UTF-8 is the file it names and no other; a path holding a NUL,
// which no file name can, is refused rather than cut short.

#include <QByteArray>
#include <QString>

#include <optional>

namespace qn::fs
{

// The C string of a path; nothing when the path holds a NUL.
std::optional<QByteArray> nativePath(const QString& path);

// Anything at all at the path, a dangling symbolic link included.
bool exists(const QString& path);
// A folder, or a link to one.
bool isDirectory(const QString& path);
// Makes that one folder; its parent must exist.
bool makeDirectory(const QString& path);
// Makes the folder, and its parents where missing, readable by this user alone (mode 0700
// whatever the umask). True when it was made or something already has its name: the caller
// checks what that is.
bool makePrivateDirectory(const QString& path);
// Removes a file (a link itself, not its target); never a folder.
bool removeFile(const QString& path);
// Moves a file without ever replacing another one.
bool renameNoReplace(const QString& from, const QString& to);
// The whole file (following links); nothing for a folder, an unreadable file, or a file of
// more than maxBytes when that is not negative. On failure `why` (when given) gets the reason.
std::optional<QByteArray> readFile(const QString& path, qint64 maxBytes = -1,
                                   QString* why = nullptr);
// Makes a new file holding exactly `bytes`, written beside it and moved into place only when
// complete; never replaces anything already at the path.
bool createFile(const QString& path, const QByteArray& bytes);

// Writes all of `bytes` to the descriptor, going on after short writes and interruptions;
// false with errno set when it cannot (a write that takes nothing counts as a full disk).
bool writeAll(int fd, const QByteArray& bytes);

// Replaces the file's content with exactly `bytes`, safely: written beside it and moved over
// it only when complete, so a full disk or a crash leaves the old file whole. On failure
// `why` (when given) gets the system's reason.
bool replaceFile(const QString& path, const QByteArray& bytes, QString* why = nullptr);

// The template (for mkostemp) of the file a save writes beside `target` before moving it over:
// hidden, and with a marker that nothing else names a file with.
QByteArray saveFileTemplate(const QByteArray& target);
// True for a file name that saveFileTemplate's template can give.
bool isSaveFileName(const QByteArray& name);
// Removes from the folder the save files an interrupted save left there: regular files of
// the save file pattern, owned by this user, that no save holds locked (a save locks its file
// from the moment it makes it), whatever their time. Nothing else is touched. Returns how
// many were removed.
int removeStaleSaveFiles(const QString& folder);

} // namespace qn::fs
