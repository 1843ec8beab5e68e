// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The memo open in the editor as a file: held open and locked, known by its identity on disk,
// and the bytes this program last read from it or wrote to it. Saving always goes through a
// new file renamed over the memo, so a failure leaves the old file whole.

#include "platform/fileidentity.h"
#include "platform/memofile.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace qn
{

class TOpenMemo
{
public:
    MemoFile file;
    // The file as this program last loaded or saved it.
    FileIdentity identity;
    // Another program deleted or renamed the file; the text lives on in the editor.
    bool gone = false;
    // Another program changed the file while it held edits the user chose to keep: the next
    // save writes them to a new memo beside it instead of over the change.
    bool divert = false;

    // The bytes the file held when this program last read or wrote it.
    const QByteArray& bytes() const { return m_bytes; }

    // Opens the memo at path into next, never creating it. Our own lock keeps a second opening
    // of the open memo (or of a link to it) out: then the open memo is closed for a moment and
    // *held names it, to be opened again with giveBack unless next is taken.
    bool openNext(MemoFile& next, const QString& path, QString* held);
    void giveBack(const QString& held);
    // next, read as these bytes, is the open memo from now on.
    void take(MemoFile&& next, const QByteArray& bytes);
    // The open memo, read again (or just written) as these bytes.
    void reread(const QByteArray& bytes);
    // Opens the memo at path and reads it; the memo open so far stays open when that fails.
    std::optional<QByteArray> open(const QString& path);

    // Writes bytes as the memo at path: the open memo, opened again first should a rename or
    // delete that failed half-way have left it closed. False when nothing was written.
    bool save(const QString& path, const QByteArray& bytes);
    // Writes bytes to a new memo at path, which becomes the open memo. False when nothing was
    // written; the open memo then stays.
    bool saveAsNew(const QString& path, const QByteArray& bytes);

    // Makes an empty memo file at path, never over a file that is there.
    static bool create(const QString& path);
    // Renames the memo's file from `from` to `to`, never over a file that is there (an empty
    // `to` renames nothing), and holds it open again where it now is. *renamed tells whether
    // the name changed. False when the file could not be opened again.
    bool rename(const QString& from, const QString& to, bool* renamed);

    // The file at path is no longer the one last loaded or saved here (it may also be gone).
    bool changedOnDisk(const QString& path) const;

private:
    QByteArray m_bytes;
};

} // namespace qn
