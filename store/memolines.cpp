/*
 * Turns text into lines that each end in CR LF and keeps that text with its line count; setBytes
 * keeps the bytes as given with a count of zero.
 */
#include "store/memolines.h"

#include <cstring>

namespace qn {

QByteArray normalizeLineBreaks(QByteArrayView in, qsizetype* lineCount)
{
    QByteArray out;
    out.reserve(in.size() + in.size() / 32 + 2);
    qsizetype lines = 0;
    const char* p = in.data();
    const char* end = p + in.size();
    while (p < end) {
        // Trail bytes of code page 932 are never CR or LF, so a byte scan is safe.
        const char* brk = p;
        while (brk < end && *brk != '\r' && *brk != '\n')
            ++brk;
        out.append(p, brk - p);
        out.append("\r\n", 2);
        ++lines;
        if (brk == end)
            break;
        // A lone CR, a lone LF or CR LF each end one line: "a\rb\r\nc" gives "a\r\nb\r\nc\r\n" and
        // 3 lines, a break at the very end adds no empty line, and empty input gives 0.
        p = brk + 1;
        if (*brk == '\r' && p < end && *p == '\n')
            ++p;
    }
    if (lineCount)
        *lineCount = lines;
    return out;
}

void TMemoLines::setText(QByteArrayView bytes) { m_text = normalizeLineBreaks(bytes, &m_count); }

void TMemoLines::setBytes(const QByteArray& bytes)
{
    m_text = bytes;
    m_count = 0;
}

void TMemoLines::clear()
{
    m_text.clear();
    m_count = 0;
}

void TMemoLines::appendEmptyLine()
{
    m_text.append("\r\n", 2);
    ++m_count;
}

} // namespace qn
