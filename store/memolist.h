// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The memos listed from the memo folder: each one's path and the name the list shows for it,
// in the folder's scan order with memos added later at the end.

#include <QString>
#include <QStringList>

#include <vector>

namespace qn
{

struct MemoEntry {
    QString path;
    QString name; // the file name, as the list shows it
};

class TMemoList
{
public:
    qsizetype size() const { return qsizetype(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    const MemoEntry& operator[](qsizetype i) const { return m_entries[size_t(i)]; }
    std::vector<MemoEntry>::const_iterator begin() const { return m_entries.begin(); }
    std::vector<MemoEntry>::const_iterator end() const { return m_entries.end(); }

    // The first entry with exactly this path or name (a file is identified by its name's
    // bytes, letter case included), or -1.
    qsizetype indexOfPath(const QString& path) const;
    qsizetype indexOfName(const QString& name) const;

    // Adds the memo at path, named by its file name.
    void append(const QString& path);
    void removeAt(qsizetype i);
    // Drops the entries whose index is marked, in one pass.
    void removeMarked(const std::vector<bool>& drop);
    void clear() { m_entries.clear(); }
    // The memo of entry i now lives at path (renamed); its name follows.
    void setPath(qsizetype i, const QString& path);
    // The list of these paths, in order.
    void assign(const QStringList& paths);

    QStringList paths() const;
    QStringList names() const;

private:
    std::vector<MemoEntry> m_entries;
};

// The file name of a path: what follows its last slash.
QString memoNameOf(const QString& path);

} // namespace qn
