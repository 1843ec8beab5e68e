#include "store/nameindex.h"

namespace qn
{

NameIndex::NameIndex(const QStringList& names) : m_names(names)
{
    m_exact.reserve(names.size());
    for (int i = int(names.size()) - 1; i >= 0; --i)
        m_exact.insert(names[i], i);
}

int NameIndex::indexOf(const QString& name) const
{
    if (const auto it = m_exact.constFind(name); it != m_exact.cend()) return *it;
    if (!m_foldedBuilt) {
        m_folded.reserve(m_names.size());
        for (int i = int(m_names.size()) - 1; i >= 0; --i)
            m_folded.insert(m_names[i].toCaseFolded(), i);
        m_foldedBuilt = true;
    }
    const auto it = m_folded.constFind(name.toCaseFolded());
    return it == m_folded.cend() ? -1 : *it;
}

} // namespace qn
