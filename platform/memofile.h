// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace qn
{

// The open file of the current memo. While it is open, the file carries an exclusive
// open-file-description lock and an exclusive flock, so a program that takes either kind of
// lock (fcntl, lockf or flock), or a second MemoFile, cannot lock it meanwhile. The locks are
// advisory: they bind only programs that ask for them.
class MemoFile
{
public:
    MemoFile() = default;
    ~MemoFile();
    MemoFile(MemoFile&& other) noexcept;
    MemoFile& operator=(MemoFile&& other) noexcept;
    MemoFile(const MemoFile&) = delete;
    MemoFile& operator=(const MemoFile&) = delete;

    // Closes whatever is open, then opens `path` (a path string of platform/filename.h) for
    // reading and writing and locks it. A symbolic link is followed. Fails for a missing file
    // or a link to nothing, a file without any write permission bit (even for root), anything
    // that is not a regular file, and a file locked by another holder.
    bool open(const QString& path, QString* error = nullptr);

    // The whole file, byte for byte; nothing when no file is open or reading fails.
    std::optional<QByteArray> readAll() const;
    // The same, read in pieces, calling report with how far it is (0 to 1) after each; nothing
    // when report asks to stop. Reads only, so it may run on another thread.
    std::optional<QByteArray> readAll(const std::function<bool(double)>& report) const;
    // The size of the open file; -1 when none is open.
    qint64 size() const;

    // Replaces the memo's contents without ever truncating it in place: the bytes go into a new
    // file beside the memo, which is synced, locked and renamed over the memo, and then becomes
    // the open file. On failure before the rename the old file is untouched and still open and
    // locked, and no temporary file is left behind. A memo opened through a symbolic link is
    // written where the link now leads (the new file made beside that target), and the link
    // stays. Refuses when the path no longer names a regular file (a directory, fifo, or for a
    // memo opened as a plain file a symbolic link, took its place); a deleted memo is written
    // anew. If only the final sync of the folder reports an error, false is returned
    // although the new contents are already in place, open and locked.
    bool save(const QByteArray& bytes, QString* error = nullptr);

    // Another program gave the open file a new name: the same file, open and locked, is known
    // by that name from now on (saves go there).
    void renamedTo(const QString& path);

    void close();
    bool isOpen() const { return m_fd >= 0; }
    // The open descriptor, for looking at the file (never for closing it); -1 when closed.
    int handle() const { return m_fd; }
    QString path() const { return m_path; }

    // Creates an empty file when `path` does not exist; never truncates an existing one.
    // True when `path` names a regular file afterwards.
    static bool createEmpty(const QString& path);

private:
    int m_fd = -1;
    QString m_path;
    bool m_viaLink = false;
};

} // namespace qn
