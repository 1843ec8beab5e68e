// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Index of a list of names for look-ups in constant time. Names match by their exact spelling
// (letter case and every byte count), and the first entry that matches wins, as a walk from
// the top would find it.

#include <QHash>
#include <QString>
#include <QStringList>

namespace qn
{

class NameIndex
{
public:
    explicit NameIndex(const QStringList& names);
    // -1 when the list holds no such name.
    int indexOf(const QString& name) const;

private:
    QHash<QString, int> m_exact;
};

} // namespace qn
