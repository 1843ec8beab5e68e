// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Walking UTF-8 text a character at a time: the one place that knows how its sequences are
// made. Checking whole texts is isValidUtf8's job (platform/memoencoding.h); converting is the
// codec's (platform/cp932.h).

#include <QByteArrayView>

namespace qn::utf8
{

inline bool isContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}
inline bool isContinuation(char c)
{
    return isContinuation(static_cast<unsigned char>(c));
}

// Writes the character's sequence (1 to 4 bytes) at out; returns its length.
inline int encode(char32_t cp, unsigned char* out)
{
    if (cp < 0x80) {
        out[0] = static_cast<unsigned char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | cp >> 6);
        out[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<unsigned char>(0xE0 | cp >> 12);
        out[1] = static_cast<unsigned char>(0x80 | (cp >> 6 & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<unsigned char>(0xF0 | cp >> 18);
    out[1] = static_cast<unsigned char>(0x80 | (cp >> 12 & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (cp >> 6 & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 4;
}

// The length the byte b announces as the first of a sequence; 1 for a continuation byte, so
// that a walk always moves forward. For text known to be well formed (the editor's).
inline int leadLength(unsigned char b)
{
    if (b < 0xC0) return 1;
    if (b < 0xE0) return 2;
    if (b < 0xF0) return 3;
    return 4;
}

// The character of a sequence of `len` bytes known to be well formed.
inline char32_t decodeUnchecked(const unsigned char* p, int len)
{
    switch (len) {
    case 2:
        return char32_t(((p[0] & 0x1F) << 6) | (p[1] & 0x3F));
    case 3:
        return char32_t(((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
    case 4:
        return char32_t(((p[0] & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) |
                        (p[3] & 0x3F));
    default:
        return p[0];
    }
}

// The length of the well-formed sequence at p with `left` bytes available (shortest form, no
// surrogates, at most U+10FFFF), its character in *cp; 0 when none starts there.
inline int decode(const unsigned char* p, qsizetype left, char32_t* cp)
{
    const unsigned char b = p[0];
    if (b < 0x80) {
        *cp = b;
        return 1;
    }
    int len;
    char32_t min;
    if (b >= 0xC2 && b < 0xE0)
        len = 2, min = 0x80;
    else if (b >= 0xE0 && b < 0xF0)
        len = 3, min = 0x800;
    else if (b >= 0xF0 && b < 0xF5)
        len = 4, min = 0x10000;
    else
        return 0;
    if (left < len) return 0;
    for (int k = 1; k < len; ++k)
        if (!isContinuation(p[k])) return 0;
    const char32_t v = decodeUnchecked(p, len);
    if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    *cp = v;
    return len;
}

// The length of the character at pos of text; 1 for a byte that starts no well-formed one.
inline int charLengthAt(QByteArrayView text, qsizetype pos)
{
    char32_t cp;
    const int n =
        decode(reinterpret_cast<const unsigned char*>(text.data()) + pos, text.size() - pos, &cp);
    return n > 0 ? n : 1;
}

// The first character boundary at or after pos (past the continuation bytes pos falls on).
inline qsizetype boundaryAtOrAfter(QByteArrayView text, qsizetype pos)
{
    while (pos > 0 && pos < text.size() && isContinuation(text[pos]))
        ++pos;
    return pos;
}

// The last character boundary at or before pos, for cutting text before a character.
inline qsizetype boundaryAtOrBefore(QByteArrayView text, qsizetype pos)
{
    while (pos > 0 && pos < text.size() && isContinuation(text[pos]))
        --pos;
    return pos;
}

} // namespace qn::utf8
