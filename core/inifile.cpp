// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/inifile.h"

namespace qn
{

namespace
{

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Returns a view into s, not a copy, so it is valid only while the bytes of s live; " a\t" gives
// "a", and an all-blank input gives an empty view.
QByteArrayView trimmed(QByteArrayView s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isBlank(s[begin]))
        ++begin;
    while (end > begin && isBlank(s[end - 1]))
        --end;
    return s.sliced(begin, end - begin);
}

} // namespace

// Lowers ASCII A to Z only and leaves every byte from 0x80 up as it is, so " Main" and "main" both
// give the key "main".
QByteArray IniFile::fold(QByteArrayView name)
{
    name = trimmed(name);
    QByteArray out(name.data(), name.size());
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return out;
}

void IniFile::addEntry(Section& section, Entry entry)
{
    // Only the first of several keys of one name is ever read or set.
    const QByteArray key = fold(entry.key);
    // The index stores a position in entries, which stays right because entries are only ever
    // appended, never removed or reordered.
    if (!section.index.contains(key)) section.index.insert(key, qsizetype(section.entries.size()));
    section.entries.push_back(std::move(entry));
}

IniFile IniFile::parse(QByteArrayView bytes)
{
    IniFile ini;
    Section* current = nullptr;
    qsizetype pos = 0;
    const qsizetype size = bytes.size();
    while (pos < size) {
        // CR LF, a lone LF and a lone CR each end a line.
        qsizetype end = pos;
        while (end < size && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        // The line is trimmed before the comment and header tests, so an indented ';' or '[' still
        // counts.
        const QByteArrayView line = trimmed(bytes.sliced(pos, end - pos));
        pos = end;
        // Exactly one break is skipped, so "a\r\n\r\nb" yields the lines "a", "" and "b"; the
        // empty one is then dropped.
        if (pos < size)
            pos += (bytes[pos] == '\r' && pos + 1 < size && bytes[pos + 1] == '\n') ? 2 : 1;

        if (line.isEmpty() || line[0] == ';') continue;
        if (line[0] == '[') {
            // The name runs to the first ']'; a header without one takes the rest of the line.
            QByteArrayView name = line.sliced(1);
            const qsizetype close = name.indexOf(']');
            if (close >= 0) name = name.first(close);
            Section section;
            section.name = trimmed(name).toByteArray();
            const QByteArray key = fold(section.name);
            // A repeated header still adds a second section and its keys go there, but the index
            // keeps pointing at the first, so value() never reads them.
            ini.m_sections.push_back(std::move(section));
            if (!ini.m_sectionIndex.contains(key))
                ini.m_sectionIndex.insert(key, qsizetype(ini.m_sections.size()) - 1);
            // current is taken only after the push_back, since adding a section may move the
            // vector and leave any earlier pointer dangling.
            current = &ini.m_sections.back();
            continue;
        }
        // Lines before the first header belong to no section and are dropped.
        if (!current) continue;
        Entry entry;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0) {
            // With no '=', the whole trimmed line becomes the key and the value stays empty.
            entry.key = line.toByteArray();
            entry.hasEquals = false;
        } else {
            entry.key = trimmed(line.first(eq)).toByteArray();
            entry.value = trimmed(line.sliced(eq + 1)).toByteArray();
        }
        addEntry(*current, std::move(entry));
    }
    return ini;
}

QByteArray IniFile::toBytes() const
{
    QByteArray out;
    for (const Section& section : m_sections) {
        out += '[';
        out += section.name;
        out += "]\r\n";
        for (const Entry& entry : section.entries) {
            out += entry.key;
            // A bare key is written without '=', so it round-trips unchanged.
            if (entry.hasEquals) {
                out += '=';
                out += entry.value;
            }
            out += "\r\n";
        }
        out += "\r\n";
    }
    return out;
}

const IniFile::Section* IniFile::findSection(QByteArrayView name) const
{
    const auto it = m_sectionIndex.constFind(fold(name));
    return it == m_sectionIndex.cend() ? nullptr : &m_sections[size_t(*it)];
}

bool IniFile::hasSection(QByteArrayView section) const
{
    return findSection(section) != nullptr;
}

std::optional<QByteArray> IniFile::value(QByteArrayView section, QByteArrayView key) const
{
    const Section* s = findSection(section);
    if (!s) return std::nullopt;
    const auto it = s->index.constFind(fold(key));
    if (it == s->index.cend()) return std::nullopt;
    return s->entries[size_t(*it)].value;
}

// Returns the first section of that name, adding one at the end when none exists; the reference is
// valid only until another section is added.
IniFile::Section& IniFile::sectionFor(QByteArrayView name)
{
    const QByteArray key = fold(name);
    const auto it = m_sectionIndex.constFind(key);
    if (it != m_sectionIndex.cend()) return m_sections[size_t(*it)];
    Section section;
    section.name = trimmed(name).toByteArray();
    m_sections.push_back(std::move(section));
    m_sectionIndex.insert(key, qsizetype(m_sections.size()) - 1);
    return m_sections.back();
}

void IniFile::setValue(QByteArrayView section, QByteArrayView key, const QByteArray& value)
{
    QByteArray clean = value;
    for (char& c : clean) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    // For example, " x\r\ny " becomes "x  y": each break byte turns into a blank, and only the
    // outer blanks are trimmed.
    clean = trimmed(clean).toByteArray();

    Section& s = sectionFor(section);
    const auto it = s.index.constFind(fold(key));
    if (it != s.index.cend()) {
        Entry& entry = s.entries[size_t(*it)];
        entry.value = std::move(clean);
        // Setting a value on a bare key turns it into a key=value line from then on.
        entry.hasEquals = true;
        return;
    }
    addEntry(s, Entry{trimmed(key).toByteArray(), std::move(clean), true});
}

} // namespace qn
