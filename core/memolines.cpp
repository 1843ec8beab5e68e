// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/memolines.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace qn
{

namespace
{

// High bit set in each byte of w that is a CR or an LF, and in no other: the test for a zero
// byte that cannot be fooled by a neighbour's carry.
inline std::uint64_t breakBytes(std::uint64_t w)
{
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    const auto zeroBytes = [](std::uint64_t x) { return ~(((x & low7) + low7) | x | low7); };
    return zeroBytes(w ^ (ones * '\r')) | zeroBytes(w ^ (ones * '\n'));
}

// The first CR or LF at or after p, or end. A big memo is long runs between breaks, so the
// runs are crossed eight bytes at a time.
const char* nextBreak(const char* p, const char* end)
{
    while (end - p >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        if (const std::uint64_t hits = breakBytes(w)) return p + std::countr_zero(hits) / 8;
        p += 8;
    }
    while (p < end && *p != '\r' && *p != '\n')
        ++p;
    return p;
}

} // namespace

QByteArray normalizeLineBreaks(QByteArrayView in, qsizetype* lineCount)
{
    const char* p = in.data();
    const char* const end = p + in.size();
    // Room for the input and a final CR LF; a lone CR or LF, which grows by a byte, makes
    // more room only when the rest of the input could no longer fit.
    QByteArray out(in.size() + 2, Qt::Uninitialized);
    qsizetype used = 0;
    qsizetype lines = 0;
    while (p < end) {
        // Trail bytes of code page 932 are never CR or LF, so a byte scan is safe.
        const char* const brk = nextBreak(p, end);
        const qsizetype run = brk - p;
        const qsizetype need = used + run + 2 + (end - brk);
        if (need > out.size()) out.resize(std::max(need, out.size() + out.size() / 8));
        char* const o = out.data() + used;
        std::memcpy(o, p, size_t(run));
        o[run] = '\r';
        o[run + 1] = '\n';
        used += run + 2;
        ++lines;
        if (brk == end) break;
        p = brk + 1;
        if (*brk == '\r' && p < end && *p == '\n') ++p;
    }
    out.resize(used);
    if (lineCount) *lineCount = lines;
    return out;
}

bool hasOnlyCrLfBreaks(QByteArrayView bytes)
{
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while ((p = nextBreak(p, end)) != end) {
        if (*p != '\r' || end - p < 2 || p[1] != '\n') return false;
        p += 2;
    }
    return true;
}

} // namespace qn
