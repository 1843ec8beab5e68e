// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/nameindex.h"

namespace qn
{

NameIndex::NameIndex(const QStringList& names)
{
    m_exact.reserve(names.size());
    // Inserting from the last index down lets an earlier duplicate overwrite a later one, so the
    // lowest index stays.
    for (int i = int(names.size()) - 1; i >= 0; --i)
        m_exact.insert(names[i], i);
}

int NameIndex::indexOf(const QString& name) const
{
    const auto it = m_exact.constFind(name);
    return it == m_exact.cend() ? -1 : *it;
}

} // namespace qn
