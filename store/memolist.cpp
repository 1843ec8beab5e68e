// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/memolist.h"

#include <algorithm>

namespace qn
{

QString memoNameOf(const QString& path)
{
    // With no slash, lastIndexOf gives -1, so the whole path is the name; a path ending in a slash
    // gives an empty name.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

qsizetype TMemoList::indexOfPath(const QString& path) const
{
    // The search runs from the front, so with duplicate paths the lowest index wins.
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [&](const MemoEntry& e) { return e.path == path; });
    return it == m_entries.end() ? -1 : qsizetype(it - m_entries.begin());
}

qsizetype TMemoList::indexOfName(const QString& name) const
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [&](const MemoEntry& e) { return e.name == name; });
    return it == m_entries.end() ? -1 : qsizetype(it - m_entries.begin());
}

void TMemoList::append(const QString& path)
{
    m_entries.push_back({path, memoNameOf(path)});
}

void TMemoList::removeAt(qsizetype i)
{
    m_entries.erase(m_entries.begin() + i);
}

void TMemoList::removeMarked(const std::vector<bool>& drop)
{
    size_t i = 0;
    // i counts entries as the predicate reaches them, once each, so drop[i] marks the entry's own
    // index; entries past the end of drop are kept, e.g. drop {false, true} on three entries
    // removes only the second.
    std::erase_if(m_entries, [&](const MemoEntry&) { return i < drop.size() && drop[i++]; });
}

void TMemoList::setPath(qsizetype i, const QString& path)
{
    // Both fields are rebuilt so the name never stays behind after a rename.
    m_entries[size_t(i)] = {path, memoNameOf(path)};
}

void TMemoList::assign(const QStringList& paths)
{
    m_entries.clear();
    m_entries.reserve(size_t(paths.size()));
    for (const QString& p : paths)
        append(p);
}

QStringList TMemoList::paths() const
{
    QStringList out;
    out.reserve(size());
    for (const MemoEntry& e : m_entries)
        out.append(e.path);
    return out;
}

QStringList TMemoList::names() const
{
    QStringList out;
    out.reserve(size());
    for (const MemoEntry& e : m_entries)
        out.append(e.name);
    return out;
}

} // namespace qn
