// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The user's commands on memo files: new, rename (in the list and from the first line),
// delete, add dropped files, change the user directory.

#include "platform/memoencoding.h"

#include <QObject>
#include <QString>

namespace qn
{

class MemoHost;
class TDataModule1;
class TFileListModel;

class TMemoCommands : public QObject
{
    Q_OBJECT
public:
    TMemoCommands(MemoHost& host, TDataModule1& dm, QObject* parent = nullptr);

    void actNewMemoExecute();
    void actRenameExecute();
    // The list's in-place edit ended with this text.
    void ListView1Edited(int row, const QString& typed);
    void actDelFileExecute();
    bool actDelFileUpdate() const;
    void actAddFileExecute();
    void actChangeUsrDirExecute();
    void RenameFromFirstLine();
    // Creates the next free memo, lists it, opens it empty with the caret at the top.
    void createAndShowNewMemo();
    // Reads the current memo from its file again in the given encoding; unsaved edits are
    // given up after a question.
    void reopenAs(MemoEncoding encoding);
    // Turns the memo into the other encoding; the next save writes it so.
    void actConvertEncodingExecute();

private:
    void renameTo(const QString& wanted, bool setCaptionFirst);

    MemoHost& m_host;
    TFileListModel& m_list;
    TDataModule1& m_dm;
};

// The first-line name with the characters file names must not hold replaced by their
// full-width look-alikes, and control characters (a NUL or a tab inside the line) by the
// full-width blank. One pass over the name.
QString replaceUnsafeFileNameChars(const QString& name);

// The name a rename to `typed` gives the memo `current` so that the list still shows it: a
// hidden name loses its leading dots, and a name without one of the listed extensions gets
// the memo's own extension. Any other name comes back unchanged.
QString listedNameFor(const QString& typed, const QString& current,
                      const QStringList& permitFileExt, quint32 noPermitAttr);

} // namespace qn
