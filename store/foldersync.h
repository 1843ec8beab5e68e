// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Bringing the memo lists and the file list's rows in line with the folder after other
// programs changed it. Only the names that changed are read again, so a burst of changes in a
// big folder costs a look at those files, not a new scan.

#include "store/memolist.h"
#include "store/scan.h"

#include <QByteArray>
#include <QStringList>
#include <set>
#include <vector>

namespace qn
{

// What one pass found.
struct FolderPass {
    QStringList removed;          // names listed before that are gone or no longer memos
    std::vector<RowTexts> added;  // memos not listed before
    std::vector<RowTexts> listed; // memos listed before and still there, read again
    bool touchedCurrent = false;  // the current memo's name was among the changes

    bool empty() const { return removed.isEmpty() && added.empty() && listed.empty(); }
};

// Whether the entry would be listed by ScanUserDir with these settings.
// True when the name ends in one of the extensions (letter case aside).
bool hasListedExtension(const QString& name, const QStringList& exts);
bool isListedMemo(const QString& path, const QStringList& permitFileExt, quint32 noPermitAttr);

// Updates the list (scan order kept, new memos appended) for the entries
// named in `changed`, or for the whole folder when `rescan` is set. `currentName` is the file
// name of the open memo.
FolderPass syncFolderLists(TMemoList& memos, const QString& folder,
                           const std::set<QByteArray>& changed, bool rescan,
                           const QStringList& permitFileExt, quint32 noPermitAttr,
                           const QString& currentName);

} // namespace qn
