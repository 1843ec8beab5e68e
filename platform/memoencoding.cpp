// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/memoencoding.h"

#include "platform/cp932.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace qn
{

bool isValidUtf8(QByteArrayView bytes, bool* multiByte)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    bool multi = false;
    while (p < end) {
        // Runs of ASCII go eight bytes at a time; a big memo is mostly ASCII.
        if (end - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            if (!(w & 0x8080808080808080ull)) {
                p += 8;
                continue;
            }
        }
        const unsigned b = *p;
        if (b < 0x80) {
            ++p;
            continue;
        }
        const std::ptrdiff_t left = end - p;
        // Kana and kanji (U+1000..U+CFFF, U+E000..U+FFFF) first: their three bytes need no
        // check for overlong forms or surrogates, and Japanese text is made of them.
        if (left >= 3 && b - 0xE1 < 0x0F && b != 0xED &&
            ((p[1] | unsigned(p[2]) << 8) & 0xC0C0) == 0x8080) {
            multi = true;
            p += 3;
            continue;
        }
        int n;
        unsigned lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b < 0xE0) {
            n = 2;
        } else if (b >= 0xE0 && b < 0xF0) {
            n = 3;
            if (b == 0xE0)
                lo = 0xA0;
            else if (b == 0xED)
                hi = 0x9F; // surrogates are not characters
        } else if (b >= 0xF0 && b <= 0xF4) {
            n = 4;
            if (b == 0xF0)
                lo = 0x90;
            else if (b == 0xF4)
                hi = 0x8F;
        } else {
            return false;
        }
        if (left < n || p[1] < lo || p[1] > hi) return false;
        for (int k = 2; k < n; ++k)
            if ((p[k] & 0xC0) != 0x80) return false;
        multi = true;
        p += n;
    }
    if (multiByte) *multiByte = multi;
    return true;
}

MemoFormat detectMemoFormat(QByteArrayView bytes)
{
    if (bytes.startsWith(QByteArrayView(kUtf8Bom, 3))) return {MemoEncoding::Utf8, true};
    bool multi = false;
    if (isValidUtf8(bytes, &multi) && multi) return {MemoEncoding::Utf8, false};
    return {};
}

QByteArrayView firstLineBreak(QByteArrayView bytes)
{
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    for (; p < end; ++p) {
        if (*p == '\n') return QByteArrayView(p, 1);
        if (*p == '\r') return QByteArrayView(p, p + 1 < end && p[1] == '\n' ? 2 : 1);
    }
    return {};
}

QByteArray fileTextAsUtf8(QByteArrayView bytes)
{
    const MemoFormat f = detectMemoFormat(bytes);
    if (f.encoding == MemoEncoding::Cp932) return cp932::toUtf8(bytes);
    const QByteArrayView text = f.bom ? bytes.sliced(3) : bytes;
    // A file with a byte-order mark may still hold bytes that are no UTF-8.
    return isValidUtf8(text) ? text.toByteArray() : QString::fromUtf8(text).toUtf8();
}

QString listedChars(const QString& chars)
{
    QString out;
    for (const char32_t c : chars.toUcs4()) {
        if (!out.isEmpty()) out += QLatin1Char(' ');
        out += QString::fromUcs4(&c, 1);
    }
    return out;
}

} // namespace qn
