// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/foldersync.h"

#include "platform/filename.h"

#include <QHash>
#include <QSet>

namespace qn
{

namespace
{

} // namespace

// The extension is everything from the last dot, dot included, so "a.b.TXT" is compared as ".TXT"
// and matches ".txt"; a name without a dot never matches.
bool hasListedExtension(const QString& name, const QStringList& exts)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0) return false;
    const QStringView ext = QStringView(name).mid(dot);
    for (const QString& e : exts)
        if (ext.compare(e, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Attributes that cannot be read (the entry went meanwhile) or that mark a directory mean not
// listed, as does any bit also set in noPermitAttr.
bool isListedMemo(const QString& path, const QStringList& permitFileExt, quint32 noPermitAttr)
{
    if (!hasListedExtension(memoNameOf(path), permitFileExt)) return false;
    const quint32 attr = fileAttributes(path);
    if (attr == kInvalidFileAttributes || (attr & kAttrDirectory)) return false;
    return (attr & noPermitAttr) == 0;
}

// Removals are only marked during the loop and carried out once at the end, so the indices in `at`
// and `drop` stay valid for every candidate.
FolderPass syncFolderLists(TMemoList& memos, const QString& folder,
                           const std::set<QByteArray>& changed, bool rescan,
                           const QStringList& permitFileExt, quint32 noPermitAttr,
                           const QString& currentName)
{
    FolderPass pass;
    QHash<QString, qsizetype> at;
    at.reserve(memos.size());
    for (qsizetype i = 0; i < memos.size(); ++i)
        at.insert(memos[i].name, i);

    // The names to look at again, decoded as the scan decodes them.
    QStringList candidates;
    // Every name the scan lists, plus every listed name it missed, so memos that vanished are
    // looked at too and end in removed.
    if (rescan) {
        QStringList now;
        ScanUserDir(now, folder, permitFileExt, noPermitAttr);
        QSet<QString> present;
        for (const QString& p : std::as_const(now)) {
            candidates << memoNameOf(p);
            present.insert(candidates.last());
        }
        for (const MemoEntry& e : memos)
            if (!present.contains(e.name)) candidates << e.name;
    } else {
        for (const QByteArray& n : changed)
            candidates << fileNameFromBytes(n);
    }

    std::vector<bool> drop(size_t(memos.size()), false);
    bool anyDrop = false;
    const QString prefix = folder + u'/';
    for (const QString& name : std::as_const(candidates)) {
        if (name.isEmpty() || name.contains(u'/')) continue;
        const QString path = prefix + name;
        const auto found = at.constFind(name);
        // `touchedCurrent` is set below even when the current name is no longer a memo, for
        // instance after a deletion.
        const bool wasListed = found != at.cend() && found.value() < memos.size();
        const bool isMemo = isListedMemo(path, permitFileExt, noPermitAttr);
        if (name == currentName) pass.touchedCurrent = true;
        if (wasListed && !isMemo) {
            drop[size_t(found.value())] = true;
            anyDrop = true;
            pass.removed << name;
            continue;
        }
        if (!isMemo) continue;
        auto row = rowTextsFor(path);
        // Listed before but unreadable now counts as removed; unlisted, it is simply skipped.
        if (!row) { // gone between the two looks
            if (wasListed) {
                drop[size_t(found.value())] = true;
                anyDrop = true;
                pass.removed << name;
            }
            continue;
        }
        if (wasListed) {
            pass.listed.push_back(std::move(*row));
        } else {
            // The new memo gets an index and a `drop` slot at once, so a repeated candidate name
            // is then taken as listed and read again.
            memos.append(path);
            at.insert(name, memos.size() - 1);
            drop.push_back(false);
            pass.added.push_back(std::move(*row));
        }
    }
    if (anyDrop) memos.removeMarked(drop);
    return pass;
}

} // namespace qn
