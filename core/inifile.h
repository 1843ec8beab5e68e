// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An INI file held in memory as bytes. Section and key names are matched without regard to
// ASCII letter case only: the bytes are code page 932, where a Latin-1 case fold would
// confuse half-width katakana.

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <optional>
#include <vector>

namespace qn
{

class IniFile
{
public:
    // Never fails: whatever the bytes hold, the result is some INI file. Comment lines
    // (first non-blank ';'), blank lines and lines before the first section header are
    // dropped; blanks around names, '=' and values are removed. A line inside a section
    // that has no '=' is kept as a key with an empty value and written back as it was
    // until a value is set for it.
    static IniFile parse(QByteArrayView bytes);

    // Each section as its "[name]" line, its key=value lines, then one empty line; CR LF
    // line ends.
    QByteArray toBytes() const;

    // The value of the first key of that name in the first section of that name.
    std::optional<QByteArray> value(QByteArrayView section, QByteArrayView key) const;

    // Replaces the value of a present key in place; a missing key is appended at the end of
    // its section and a missing section at the end of the file. Blanks around the value are
    // removed and CR or LF inside it become blanks, so a value never breaks a line.
    void setValue(QByteArrayView section, QByteArrayView key, const QByteArray& value);

    bool hasSection(QByteArrayView section) const;

private:
    struct Entry {
        QByteArray key;
        QByteArray value;
        bool hasEquals = true;
    };
    struct Section {
        QByteArray name;
        std::vector<Entry> entries;
        QHash<QByteArray, qsizetype> index; // folded key -> first entry of that name
    };

    static QByteArray fold(QByteArrayView name);
    const Section* findSection(QByteArrayView name) const;
    Section& sectionFor(QByteArrayView name);
    static void addEntry(Section& section, Entry entry);

    std::vector<Section> m_sections;
    QHash<QByteArray, qsizetype> m_sectionIndex; // folded name -> first section of that name
};

} // namespace qn
