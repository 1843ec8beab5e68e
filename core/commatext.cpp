// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/commatext.h"

namespace qn
{

namespace
{

constexpr QChar kQuote = u'"';
constexpr QChar kComma = u',';

// Everything from U+0001 to the space counts as a blank; U+0000 ends the text.
bool isBlank(QChar c)
{
    // U+0000 is left out because fromCommaText has already cut the text at the first NUL.
    return c.unicode() >= 1 && c.unicode() <= 0x20;
}

bool needsQuotes(const QString& entry)
{
    for (QChar c : entry) {
        // Any code up to the space counts, NUL included, so "a b" is written "\"a b\"". An empty
        // entry needs no quotes and is written as nothing.
        if (c.unicode() <= 0x20 || c == kQuote || c == kComma) return true;
    }
    return false;
}

} // namespace

QString toCommaText(const QStringList& entries)
{
    // Without this, the list would be written as an empty string, which reads back as no entries
    // at all.
    if (entries.size() == 1 && entries.front().isEmpty()) return QStringLiteral("\"\"");
    QString out;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (i > 0) out += kComma;
        const QString& entry = entries[i];
        if (needsQuotes(entry)) {
            out += kQuote;
            for (QChar c : entry) {
                // Each inner quote is doubled: a"b becomes "a""b".
                if (c == kQuote) out += kQuote;
                out += c;
            }
            out += kQuote;
        } else {
            out += entry;
        }
    }
    return out;
}

QStringList fromCommaText(const QString& text)
{
    QStringList out;
    const qsizetype nul = text.indexOf(QChar(0));
    const qsizetype size = nul < 0 ? text.size() : nul;
    qsizetype p = 0;
    auto skipBlanks = [&] {
        while (p < size && isBlank(text[p]))
            ++p;
    };

    skipBlanks();
    while (p < size) {
        QString entry;
        if (text[p] == kQuote) {
            // A doubled quote inside stands for one; an unclosed quote runs to the end.
            ++p;
            while (p < size) {
                if (text[p] == kQuote) {
                    if (p + 1 < size && text[p + 1] == kQuote) {
                        entry += kQuote;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                entry += text[p++];
            }
        } else {
            const qsizetype start = p;
            // An unquoted entry ends at a blank or a comma, so "a b" reads back as two entries.
            while (p < size && text[p].unicode() > 0x20 && text[p] != kComma)
                ++p;
            entry = text.mid(start, p - start);
        }
        out.append(entry);
        skipBlanks();
        if (p < size && text[p] == kComma) {
            // An empty entry is added only when the comma is the very last character. "a," gives a
            // and an empty entry, but "a, " gives only a, because the check comes before the
            // blanks are skipped. ",," gives three empty entries.
            if (p + 1 == size) out.append(QString());
            ++p;
            skipBlanks();
        }
    }
    return out;
}

} // namespace qn
