#pragma once
// Index of a list of names for look-ups in constant time: a name is found by its exact
// spelling first, then without regard to letter case, and the first entry that matches wins,
// as a walk from the top would find it.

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
    const QStringList& m_names;
    QHash<QString, int> m_exact;
    // Built on the first miss: most look-ups find the exact spelling.
    mutable QHash<QString, int> m_folded;
    mutable bool m_foldedBuilt = false;
};

} // namespace qn
