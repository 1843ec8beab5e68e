// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/textfold.h"

#include "edit/convert.h"
#include "platform/cp932.h"
#include "platform/utf8.h"

#include <QChar>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace qn
{
namespace
{

constexpr unsigned char kBrokenLead = 0xFD; // stands for a lead byte that makes no character

struct FoldTables {
    std::array<unsigned char, 256> lead{};
    std::array<unsigned char, 256> single{};
    // Per double-byte code: 0 when the pair is no character, else length << 16 | folded bytes.
    std::array<std::uint32_t, 0x10000> pair{};
    FoldTables();
};

FoldTables::FoldTables()
{
    const ConversionTables c = conversionTables();
    const auto lowerAscii = [](unsigned b) {
        return (unsigned char)((b >= 'A' && b <= 'Z') ? b + 0x20 : b);
    };
    for (unsigned b = 0; b < 256; ++b) {
        lead[b] = c.lead[b];
        single[b] = c.lead[b] ? kBrokenLead : lowerAscii(b);
    }
    for (unsigned code = 0x8100; code < 0x10000; ++code) {
        if (!c.valid[code]) continue;
        const unsigned kana = c.katakana[code] ? c.katakana[code] : code;
        const unsigned half = c.half[kana];
        if (half > 0xFF)
            pair[code] = 2u << 16 | half;
        else if (half)
            pair[code] = 1u << 16 | lowerAscii(half);
        else
            pair[code] = 2u << 16 | (c.lower[kana] ? c.lower[kana] : kana);
    }
}

const FoldTables& foldTables()
{
    static const std::unique_ptr<const FoldTables> t = std::make_unique<const FoldTables>();
    return *t;
}

// One character of code page 932 text: its length, and its folded bytes (count in foldLen).
inline int foldChar(const FoldTables& t, const unsigned char* p, const unsigned char* end,
                    unsigned char out[2], int& foldLen)
{
    const unsigned char b = *p;
    if (t.lead[b] && p + 1 < end) {
        if (const std::uint32_t f = t.pair[unsigned(b) << 8 | p[1]]) {
            foldLen = int(f >> 16);
            if (foldLen == 1) {
                out[0] = (unsigned char)(f & 0xFF);
            } else {
                out[0] = (unsigned char)(f >> 8 & 0xFF);
                out[1] = (unsigned char)(f & 0xFF);
            }
            return 2;
        }
    }
    out[0] = t.single[b];
    foldLen = 1;
    return 1;
}

// Unicode folding of the Basic Multilingual Plane: up to two UTF-16 units per character
// (が folds to ｶﾞ), low unit in the low half.
struct UnicodeFold {
    std::array<std::uint32_t, 0x10000> map{};
    UnicodeFold()
    {
        for (unsigned u = 0; u < 0x10000; ++u) {
            map[u] = u;
            if (QChar::isSurrogate(char16_t(u))) continue;
            const QChar ch{char16_t(u)};
            const QString s(ch);
            const QByteArray b = cp932::encode(s);
            // A character that shares its code with another (〜 U+301C and ～ U+FF5E, both
            // 81 60) folds as that code's character: input methods type the one, memos hold
            // the other.
            if ((b.size() == 1 || b.size() == 2) && (b != "?" || u == '?')) {
                const QString f = cp932::decode(foldCp932(b));
                if (f.size() == 1)
                    map[u] = f[0].unicode();
                else if (f.size() == 2)
                    map[u] = std::uint32_t(f[1].unicode()) << 16 | f[0].unicode();
            } else {
                map[u] = QChar::toLower(char16_t(u));
            }
        }
    }
};

const UnicodeFold& unicodeFold()
{
    static const std::unique_ptr<const UnicodeFold> t = std::make_unique<const UnicodeFold>();
    return *t;
}

void appendUtf8(QByteArray& out, char32_t c)
{
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | c >> 6));
        out.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | c >> 12));
        out.append(char(0x80 | (c >> 6 & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | c >> 18));
        out.append(char(0x80 | (c >> 12 & 0x3F)));
        out.append(char(0x80 | (c >> 6 & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}

// One character of UTF-8 text: its length, and its folded bytes (up to six, count in
// foldLen). A byte that starts no character folds to 0xFF, which no character holds.
inline int foldUtf8Char(const unsigned char* p, const unsigned char* end, unsigned char* out,
                        int& foldLen)
{
    char32_t c = 0;
    const int len = utf8::decode(p, end - p, &c);
    if (len == 0) {
        out[0] = 0xFF;
        foldLen = 1;
        return 1;
    }
    unsigned char* o = out;
    const auto put = [&o](char32_t v) { o += utf8::encode(v, o); };
    if (c < 0x10000) {
        const std::uint32_t f = unicodeFold().map[c];
        put(f & 0xFFFF);
        if (f >> 16) put(f >> 16);
    } else {
        put(QChar::toLower(c));
    }
    foldLen = int(o - out);
    return len;
}

inline int foldOne(FoldKind kind, const unsigned char* p, const unsigned char* end,
                   unsigned char* out, int& foldLen)
{
    if (kind == FoldKind::Cp932) return foldChar(foldTables(), p, end, out, foldLen);
    return foldUtf8Char(p, end, out, foldLen);
}

// Folds text into UTF-8; starts, when given, gets for every UTF-16 index the folded offset
// where its character begins (one more entry: the folded length).
QByteArray foldUtf8With(QStringView text, std::vector<qsizetype>* starts)
{
    const UnicodeFold& u = unicodeFold();
    QByteArray out;
    out.reserve(text.size());
    if (starts) starts->assign(size_t(text.size()) + 1, 0);
    for (qsizetype i = 0; i < text.size();) {
        char32_t c = text[i].unicode();
        int units = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            units = 2;
        }
        if (starts)
            for (int k = 0; k < units; ++k)
                (*starts)[size_t(i + k)] = out.size();
        if (c < 0x10000) {
            const std::uint32_t f = u.map[c];
            appendUtf8(out, f & 0xFFFF);
            if (f >> 16) appendUtf8(out, f >> 16);
        } else {
            appendUtf8(out, QChar::toLower(c));
        }
        i += units;
    }
    if (starts) starts->back() = out.size();
    return out;
}

// Whether the folded code page 932 text ends in a single-byte kana that takes sound marks.
bool cp932EndsInKana(QByteArrayView folded)
{
    const FoldTables& t = foldTables();
    qsizetype i = 0, lastStart = -1;
    while (i < folded.size()) {
        lastStart = i;
        i += t.lead[(unsigned char)folded[i]] && i + 1 < folded.size() ? 2 : 1;
    }
    if (lastStart < 0 || lastStart != folded.size() - 1) return false;
    const auto b = (unsigned char)folded[lastStart];
    return b >= kFirstMarkableKana && b <= kLastMarkableKana;
}

bool utf8EndsInKana(QByteArrayView folded)
{
    // ｦ (U+FF66) to ﾝ (U+FF9D): EF BD A6 .. EF BE 9D.
    if (folded.size() < 3) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(folded.data()) + folded.size() - 3;
    if (p[0] != 0xEF) return false;
    return (p[1] == 0xBD && p[2] >= 0xA6) || (p[1] == 0xBE && p[2] <= 0x9D);
}

// Byte search of needle in hay from "from" on, testing two bytes of the needle at once across
// sixteen places before comparing the whole needle.
qsizetype rawFind(const unsigned char* h, qsizetype n, const unsigned char* nd, qsizetype m, int a1,
                  int a2, qsizetype from)
{
    if (m == 0 || from < 0 || m > n - from) return -1;
    if (m == 1) {
        const void* p = std::memchr(h + from, nd[0], size_t(n - from));
        return p ? static_cast<const unsigned char*>(p) - h : -1;
    }
    const qsizetype last = n - m; // the last place a match can start
    qsizetype s = from;
    const unsigned char b1 = nd[a1], b2 = nd[a2];
#ifdef __SSE2__
    const __m128i v1 = _mm_set1_epi8(char(b1));
    const __m128i v2 = _mm_set1_epi8(char(b2));
    for (; s + 15 <= last; s += 16) {
        const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + s + a1));
        const __m128i x2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + s + a2));
        unsigned mask = unsigned(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(x1, v1), _mm_cmpeq_epi8(x2, v2))));
        while (mask) {
            const qsizetype c = s + __builtin_ctz(mask);
            if (std::memcmp(h + c, nd, size_t(m)) == 0) return c;
            mask &= mask - 1;
        }
    }
#endif
    for (; s <= last; ++s)
        if (h[s + a1] == b1 && h[s + a2] == b2 && std::memcmp(h + s, nd, size_t(m)) == 0) return s;
    return -1;
}

inline bool startsCharacter(const unsigned char* h, qsizetype s, FoldKind kind)
{
    if (kind == FoldKind::Utf8) return (h[s] & 0xC0) != 0x80;
    // Every lead byte of a folded text starts a pair, and every other byte ends a character,
    // so the run of lead-range bytes before s pairs up exactly when s starts a character.
    const FoldTables& t = foldTables();
    qsizetype k = s;
    while (k > 0 && t.lead[h[k - 1]])
        --k;
    return (s - k) % 2 == 0;
}

inline bool markFollows(const unsigned char* h, qsizetype n, qsizetype e, FoldKind kind)
{
    if (kind == FoldKind::Cp932) return e < n && (h[e] == kHalfVoiced || h[e] == kHalfSemiVoiced);
    return e + 2 < n && h[e] == 0xEF && h[e + 1] == 0xBE && (h[e + 2] == 0x9E || h[e + 2] == 0x9F);
}

inline bool startsWithMark(const unsigned char* w, qsizetype m, FoldKind kind)
{
    return markFollows(w, m, 0, kind);
}

// True when the sound mark at s is the second half of a kana that folding split in two (ガ
// folds to ｶﾞ): a word may not start there.
inline bool markTakenBefore(const unsigned char* h, qsizetype s, FoldKind kind)
{
    if (kind == FoldKind::Utf8) {
        // ｦ (U+FF66) to ﾝ (U+FF9D): EF BD A6 .. EF BE 9D.
        if (s < 3 || h[s - 3] != 0xEF) return false;
        return (h[s - 2] == 0xBD && h[s - 1] >= 0xA6) || (h[s - 2] == 0xBE && h[s - 1] <= 0x9D);
    }
    return s > 0 && h[s - 1] >= kFirstMarkableKana && h[s - 1] <= kLastMarkableKana &&
           startsCharacter(h, s - 1, kind);
}

// Folds the text one character at a time while more(unfolded, folded) holds for the offsets
// reached so far; gives both offsets where it stopped.
template <class More>
std::pair<qsizetype, qsizetype> walkFolded(QByteArrayView text, FoldKind kind, More more)
{
    const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = begin + text.size();
    const unsigned char* p = begin;
    unsigned char buf[8];
    qsizetype f = 0;
    while (p < end && more(p - begin, f)) {
        int fl = 0;
        p += foldOne(kind, p, end, buf, fl);
        f += fl;
    }
    return {p - begin, f};
}

// Folded offset of the character boundary at or after pos of the unfolded text.
qsizetype foldedOffsetOf(QByteArrayView text, qsizetype pos, FoldKind kind)
{
    return walkFolded(text, kind, [pos](qsizetype u, qsizetype) { return u < pos; }).second;
}

// The unfolded offset just after the character that produced folded byte foldedEnd - 1.
qsizetype unfoldedEnd(QByteArrayView text, qsizetype foldedEnd, FoldKind kind)
{
    return walkFolded(text, kind, [foldedEnd](qsizetype, qsizetype f) { return f < foldedEnd; })
        .first;
}

struct FoldedHit {
    qsizetype start = -1, length = 0;
};

FoldedHit firstHit(QByteArrayView folded, const FoldedQuery& q, qsizetype from, FoldKind kind)
{
    FoldedHit best;
    for (const FoldedWord& w : q.words) {
        const qsizetype s = findFolded(folded, w, kind, from);
        if (s >= 0 && (best.start < 0 || s < best.start)) best = {s, w.form(kind).size()};
    }
    return best;
}

void pickAnchors(FoldedWord& w, const std::array<std::uint64_t, 256>* counts)
{
    const qsizetype m = w.cp932.size();
    w.anchor1 = 0;
    w.anchor2 = m > 1 ? int(m - 1) : 0;
    if (!counts || m < 2) return;
    // The two rarest bytes in the memos' text make the fewest false candidates.
    std::vector<int> order(static_cast<size_t>(m));
    for (int i = 0; i < int(m); ++i)
        order[size_t(i)] = i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return (*counts)[(unsigned char)w.cp932[a]] < (*counts)[(unsigned char)w.cp932[b]];
    });
    w.anchor1 = std::min(order[0], order[1]);
    w.anchor2 = std::max(order[0], order[1]);
}

} // namespace

QByteArray foldCp932(QByteArrayView text, std::array<std::uint64_t, 256>* counts)
{
    const FoldTables& t = foldTables();
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = p + text.size();
    QByteArray out(text.size(), Qt::Uninitialized);
    auto* const o0 = reinterpret_cast<unsigned char*>(out.data());
    unsigned char* o = o0;
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) { // the common case first: ASCII folds to itself or its lower case
            *o++ = t.single[b];
            ++p;
            continue;
        }
        int fl = 0;
        p += foldChar(t, p, end, o, fl);
        o += fl;
    }
    out.truncate(o - o0);
    if (counts)
        for (const unsigned char* c = o0; c < o; ++c)
            ++(*counts)[*c];
    return out;
}

namespace
{

// The characters (a byte, or lead << 8 | trail) that fold to each folded form: one byte, or
// two bytes (first << 8 | second). A character's place in the list of a folded place is its
// place among those folding to its first byte, then those folding to its two bytes.
struct UnfoldTables {
    std::vector<std::uint16_t> chars;
    std::array<std::uint32_t, 257> one{}; // the list of byte b: chars[one[b], one[b + 1])
    std::vector<std::uint32_t> two;       // the same by two bytes, 0x10001 entries
    UnfoldTables();
    int countOne(unsigned b) const { return int(one[b + 1] - one[b]); }
    int countTwo(unsigned k) const { return int(two[k + 1] - two[k]); }
};

UnfoldTables::UnfoldTables()
{
    const FoldTables& t = foldTables();
    std::vector<std::vector<std::uint16_t>> byOne(256), byTwo(0x10000);
    for (unsigned b = 0; b < 256; ++b)
        byOne[t.single[b]].push_back(std::uint16_t(b));
    for (unsigned code = 0x8100; code < 0x10000; ++code) {
        const std::uint32_t f = t.pair[code];
        if (!f) continue;
        if (f >> 16 == 1)
            byOne[f & 0xFF].push_back(std::uint16_t(code));
        else
            byTwo[f & 0xFFFF].push_back(std::uint16_t(code));
    }
    for (unsigned b = 0; b < 256; ++b) {
        one[b] = std::uint32_t(chars.size());
        chars.insert(chars.end(), byOne[b].begin(), byOne[b].end());
    }
    one[256] = std::uint32_t(chars.size());
    two.resize(0x10001);
    for (unsigned k = 0; k < 0x10000; ++k) {
        two[k] = std::uint32_t(chars.size());
        chars.insert(chars.end(), byTwo[k].begin(), byTwo[k].end());
    }
    two[0x10000] = std::uint32_t(chars.size());
}

const UnfoldTables& unfoldTables()
{
    static const std::unique_ptr<const UnfoldTables> t = std::make_unique<const UnfoldTables>();
    return *t;
}

constexpr qsizetype kMarkEvery = 16 << 10;

// Bits needed for a place among n.
inline int bitsFor(int n)
{
    return n <= 1 ? 0 : 32 - __builtin_clz(unsigned(n - 1));
}

// The number of characters that fold to the bytes at folded[i], one or two of them.
inline std::pair<int, int> placesAt(const UnfoldTables& u, const unsigned char* f, qsizetype n,
                                    qsizetype i)
{
    const int ones = u.countOne(f[i]);
    const int twos = i + 1 < n ? u.countTwo(unsigned(f[i]) << 8 | f[i + 1]) : 0;
    return {ones, twos};
}

} // namespace

CompactCp932 foldCp932Compact(QByteArrayView text, std::array<std::uint64_t, 256>* counts)
{
    CompactCp932 c;
    c.folded = foldCp932(text, counts);
    if (c.folded == text) {
        c.same = true;
        return c;
    }
    const FoldTables& t = foldTables();
    const UnfoldTables& u = unfoldTables();
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = p + text.size();
    const auto* f = reinterpret_cast<const unsigned char*>(c.folded.constData());
    const qsizetype n = c.folded.size();
    QByteArray bits;
    bits.reserve(text.size() / 8 + 16);
    std::uint64_t acc = 0;
    int held = 0;
    qsizetype written = 0; // bits so far
    qsizetype i = 0;
    qsizetype nextMark = kMarkEvery;
    unsigned char buf[2];
    while (p < end) {
        if (i >= nextMark) {
            c.marks.push_back(i);
            c.marks.push_back(written);
            nextMark = i + kMarkEvery;
        }
        int fl = 0;
        const int len = foldChar(t, p, end, buf, fl);
        const unsigned ch = len == 2 ? unsigned(p[0]) << 8 | p[1] : p[0];
        const auto [ones, twos] = placesAt(u, f, n, i);
        const std::uint16_t* first =
            fl == 1 ? &u.chars[u.one[f[i]]] : &u.chars[u.two[unsigned(f[i]) << 8 | f[i + 1]]];
        const int count = fl == 1 ? ones : twos;
        int place = int(std::find(first, first + count, ch) - first);
        if (fl == 2) place += ones;
        const int width = bitsFor(ones + twos);
        acc |= std::uint64_t(place) << held;
        held += width;
        written += width;
        while (held >= 8) {
            bits.append(char(acc & 0xFF));
            acc >>= 8;
            held -= 8;
        }
        p += len;
        i += fl;
    }
    if (held > 0) bits.append(char(acc & 0xFF));
    bits.squeeze();
    c.choices = std::move(bits);
    return c;
}

QByteArray unfoldCp932(const CompactCp932& c, qsizetype from, qsizetype to)
{
    if (c.same) return c.folded.sliced(from, to - from);
    const UnfoldTables& u = unfoldTables();
    const auto* f = reinterpret_cast<const unsigned char*>(c.folded.constData());
    const auto* bits = reinterpret_cast<const unsigned char*>(c.choices.constData());
    const qsizetype n = c.folded.size();
    // Start at the last mark at or before from.
    qsizetype i = 0, bit = 0;
    for (size_t m = 0; m + 1 < c.marks.size() && c.marks[m] <= from; m += 2) {
        i = c.marks[m];
        bit = c.marks[m + 1];
    }
    QByteArray out;
    out.reserve((to - from) * 2);
    while (i < to) {
        const auto [ones, twos] = placesAt(u, f, n, i);
        const int width = bitsFor(ones + twos);
        unsigned place = 0;
        for (int k = 0; k < width; ++k, ++bit)
            place |= unsigned(bits[bit >> 3] >> (bit & 7) & 1) << k;
        const std::uint16_t ch =
            int(place) < ones
                ? u.chars[u.one[f[i]] + place]
                : u.chars[u.two[unsigned(f[i]) << 8 | f[i + 1]] + place - unsigned(ones)];
        if (i >= from) {
            if (ch > 0xFF) out.append(char(ch >> 8));
            out.append(char(ch & 0xFF));
        }
        i += int(place) < ones ? 1 : 2;
    }
    return out;
}

std::pair<qsizetype, qsizetype> firstMatchLine(QByteArrayView folded, const FoldedQuery& q,
                                               FoldKind kind)
{
    const FoldedHit hit = firstHit(folded, q, 0, kind);
    if (hit.start < 0) return {-1, -1};
    const qsizetype lf = hit.start > 0 ? folded.first(hit.start).lastIndexOf('\n') : -1;
    const qsizetype next = folded.indexOf('\n', hit.start);
    return {lf + 1, next < 0 ? folded.size() : next};
}

QByteArray foldCp932(QByteArrayView text)
{
    return foldCp932(text, nullptr);
}

QByteArray foldUtf8(QStringView text)
{
    return foldUtf8With(text, nullptr);
}

FoldedQuery foldQuery(const QString& box, const std::array<std::uint64_t, 256>* byteCounts)
{
    FoldedQuery q;
    qsizetype i = 0;
    const qsizetype n = box.size();
    while (i < n) {
        while (i < n && box[i].isSpace())
            ++i;
        const qsizetype start = i;
        while (i < n && !box[i].isSpace())
            ++i;
        if (i == start) break;
        const QStringView word = QStringView(box).mid(start, i - start);
        FoldedWord w;
        w.utf8 = foldUtf8(word);
        const QByteArray encoded = cp932::encode(word);
        w.cp932Possible = cp932::unencodableChars(word.toUtf8(), 1).isEmpty();
        if (w.cp932Possible) w.cp932 = foldCp932(encoded);
        w.endsInKana = w.cp932Possible ? cp932EndsInKana(w.cp932) : utf8EndsInKana(w.utf8);
        pickAnchors(w, byteCounts);
        const bool repeated = std::any_of(q.words.begin(), q.words.end(),
                                          [&](const FoldedWord& o) { return o.utf8 == w.utf8; });
        if (!repeated) q.words.push_back(std::move(w));
    }
    return q;
}

bool queryNarrows(const FoldedQuery& narrower, const FoldedQuery& wider)
{
    return std::all_of(wider.words.begin(), wider.words.end(), [&](const FoldedWord& w) {
        return std::any_of(narrower.words.begin(), narrower.words.end(), [&](const FoldedWord& v) {
            if (findFolded(v.utf8, w, FoldKind::Utf8) < 0) return false;
            return !w.cp932Possible ||
                   (v.cp932Possible && findFolded(v.cp932, w, FoldKind::Cp932) >= 0);
        });
    });
}

qsizetype findFolded(QByteArrayView folded, const FoldedWord& word, FoldKind kind, qsizetype from)
{
    if (kind == FoldKind::Cp932 && !word.cp932Possible) return -1;
    const QByteArray& nd = word.form(kind);
    const auto* h = reinterpret_cast<const unsigned char*>(folded.data());
    const auto* np = reinterpret_cast<const unsigned char*>(nd.data());
    const qsizetype n = folded.size(), m = nd.size();
    int a1 = 0, a2 = m > 1 ? int(m - 1) : 0;
    if (kind == FoldKind::Cp932) {
        a1 = word.anchor1;
        a2 = word.anchor2;
    }
    for (qsizetype pos = std::max<qsizetype>(from, 0);;) {
        const qsizetype s = rawFind(h, n, np, m, a1, a2, pos);
        if (s < 0) return -1;
        if (startsCharacter(h, s, kind) && !(word.endsInKana && markFollows(h, n, s + m, kind)) &&
            !(startsWithMark(np, m, kind) && markTakenBefore(h, s, kind)))
            return s;
        pos = s + 1;
    }
}

bool holdsAllWords(QByteArrayView folded, const FoldedQuery& q, FoldKind kind)
{
    return std::all_of(q.words.begin(), q.words.end(),
                       [&](const FoldedWord& w) { return findFolded(folded, w, kind) >= 0; });
}

qsizetype unfoldedOffset(QByteArrayView text, qsizetype foldedPos, FoldKind kind)
{
    const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = begin + text.size();
    const unsigned char* p = begin;
    unsigned char buf[8];
    qsizetype f = 0;
    while (p < end) {
        int fl = 0;
        const int len = foldOne(kind, p, end, buf, fl);
        if (f + fl > foldedPos) break;
        f += fl;
        p += len;
    }
    return p - begin;
}

QByteArray foldText(QByteArrayView text, FoldKind kind)
{
    if (kind == FoldKind::Cp932) return foldCp932(text);
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = p + text.size();
    QByteArray out;
    out.reserve(text.size());
    unsigned char buf[8];
    while (p < end) {
        int fl = 0;
        p += foldUtf8Char(p, end, buf, fl);
        out.append(reinterpret_cast<const char*>(buf), fl);
    }
    return out;
}

TextSpan findInText(QByteArrayView text, const FoldedQuery& q, qsizetype from, bool backward,
                    FoldKind kind)
{
    if (q.isEmpty()) return {};
    const QByteArray folded = foldText(text, kind);
    const qsizetype limit = foldedOffsetOf(text, from, kind);
    FoldedHit hit;
    if (!backward) {
        hit = firstHit(folded, q, limit, kind);
    } else {
        for (const FoldedWord& w : q.words) {
            for (qsizetype s = findFolded(folded, w, kind, 0); s >= 0 && s < limit;
                 s = findFolded(folded, w, kind, s + 1))
                if (s > hit.start) hit = {s, w.form(kind).size()};
        }
    }
    if (hit.start < 0) return {};
    const qsizetype start = unfoldedOffset(text, hit.start, kind);
    return {start, unfoldedEnd(text, hit.start + hit.length, kind) - start};
}

QString contextLine(QByteArrayView text, QByteArrayView folded, const FoldedQuery& q, int maxChars,
                    FoldKind kind)
{
    const FoldedHit hit = firstHit(folded, q, 0, kind);
    if (hit.start < 0) return {};
    // Line feeds stay one for one in the folded text, so the hit's line is found by counting
    // them rather than by unfolding everything before it (which a huge memo would pay for at
    // every keystroke).
    qsizetype lineFeeds = 0, foldedLine = 0;
    for (const char* f; (f = static_cast<const char*>(std::memchr(
                             folded.data() + foldedLine, '\n', size_t(hit.start - foldedLine))));) {
        foldedLine = f - folded.data() + 1;
        ++lineFeeds;
    }
    qsizetype textLine = 0;
    for (; lineFeeds > 0; --lineFeeds) {
        const auto* f = static_cast<const char*>(
            std::memchr(text.data() + textLine, '\n', size_t(text.size() - textLine)));
        if (!f) break;
        textLine = f - text.data() + 1;
    }
    const qsizetype start =
        textLine + unfoldedOffset(text.sliced(textLine), hit.start - foldedLine, kind);
    qsizetype lineStart = start, lineEnd = start;
    while (lineStart > 0 && text[lineStart - 1] != '\n' && text[lineStart - 1] != '\r')
        --lineStart;
    while (lineEnd < text.size() && text[lineEnd] != '\n' && text[lineEnd] != '\r')
        ++lineEnd;
    // Some characters before the match and the rest of the line after it, taken by bytes (a
    // Japanese character takes two, three in UTF-8), so a huge line is never decoded whole.
    const qsizetype unit = kind == FoldKind::Cp932 ? 2 : 3;
    const auto boundaryAfter = [&](qsizetype base, qsizetype length, qsizetype pos) {
        if (kind == FoldKind::Cp932)
            return base + CharBoundaryAtOrAfter(text.sliced(base, length), pos);
        while (pos < length && (text[base + pos] & 0xC0) == 0x80)
            ++pos;
        return base + pos;
    };
    const qsizetype keepBefore = unit * (maxChars / 3);
    qsizetype from = lineStart;
    if (start - lineStart > keepBefore)
        from = boundaryAfter(lineStart, start - lineStart, start - lineStart - keepBefore);
    qsizetype to = lineEnd;
    if (lineEnd - start > unit * qsizetype(maxChars))
        to = boundaryAfter(start, lineEnd - start, unit * qsizetype(maxChars));
    const QByteArrayView shown = text.sliced(from, to - from);
    QString line = kind == FoldKind::Cp932 ? cp932::decode(shown) : QString::fromUtf8(shown);
    line.replace(QLatin1Char('\t'), QLatin1Char(' '));
    bool cutEnd = to < lineEnd;
    if (line.size() > maxChars) {
        line.truncate(maxChars);
        cutEnd = true;
    }
    if (from > lineStart) line.prepend(QStringLiteral("…"));
    if (cutEnd) line.append(QStringLiteral("…"));
    return line;
}

QList<QPair<int, int>> matchRanges(const QString& name, const FoldedQuery& q)
{
    QList<QPair<int, int>> ranges;
    std::vector<qsizetype> starts;
    const QByteArray folded = foldUtf8With(name, &starts);
    for (const FoldedWord& w : q.words) {
        for (qsizetype s = findFolded(folded, w, FoldKind::Utf8); s >= 0;
             s = findFolded(folded, w, FoldKind::Utf8, s + 1)) {
            const qsizetype e = s + w.utf8.size();
            int first = -1, last = -1;
            for (int i = 0; i < name.size(); ++i) {
                const qsizetype cs = starts[size_t(i)], ce = starts[size_t(i) + 1];
                if (ce > s && cs < e) {
                    if (first < 0) first = i;
                    last = i;
                }
            }
            if (first >= 0) ranges.append({first, last - first + 1});
        }
    }
    std::sort(ranges.begin(), ranges.end());
    return ranges;
}

} // namespace qn
