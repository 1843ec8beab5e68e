// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/cp932.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <future>

#include <sys/mman.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <QList>

#include "platform/cp932_table.inc"

namespace qn::cp932
{
namespace
{

using namespace table;

static_assert(std::endian::native == std::endian::little,
              "the tables store a character's bytes lowest first");

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// Row of each lead byte in kDouble, -1 for the other bytes.
constexpr auto kLeadSlot = [] {
    std::array<std::int8_t, 256> rows{};
    rows.fill(-1);
    int slot = 0;
    for (int b = 0x81; b <= 0x9F; ++b)
        rows[b] = static_cast<std::int8_t>(slot++);
    for (int b = 0xE0; b <= 0xFC; ++b)
        rows[b] = static_cast<std::int8_t>(slot++);
    return rows;
}();
static_assert(kLeads == 60);

constexpr bool isChar(char16_t c)
{
    return c != kNotChar && c != kNonCanonical;
}

// Index into kDouble of the pair lead, trail; -1 when the lead is no lead byte or the trail
// byte is out of range.
constexpr int pairIndex(unsigned lead, unsigned trail)
{
    const int slot = kLeadSlot[lead & 0xFF];
    const unsigned t = trail - unsigned(kTrailFirst);
    return slot >= 0 && t < unsigned(kTrails) ? slot * kTrails + int(t) : -1;
}

// UTF-8 bytes of a BMP character, first byte lowest, with the byte count in the top byte.
constexpr std::uint32_t packedUtf8(char16_t c)
{
    if (c < 0x80) return 1u << 24 | c;
    if (c < 0x800) return 2u << 24 | (0x80u | (c & 0x3F)) << 8 | (0xC0u | c >> 6);
    return 3u << 24 | (0x80u | (c & 0x3F)) << 16 | (0x80u | ((c >> 6) & 0x3F)) << 8 |
           (0xE0u | c >> 12);
}

// Output bytes of a code page 932 code (a byte, or lead << 8 | trail), first byte lowest.
constexpr std::uint16_t packedCode(unsigned code)
{
    return static_cast<std::uint16_t>(code > 0xFF ? code >> 8 | (code & 0xFF) << 8 : code);
}

// Encoded bytes (packedCode) of each BMP code point; '?' where code page 932 has none.
constexpr auto kEncode = [] {
    std::array<std::uint16_t, 0x10000> codes{};
    codes.fill('?');
    for (unsigned cp = 0; cp < 0x80; ++cp)
        codes[cp] = static_cast<std::uint16_t>(cp);
    for (unsigned b = 0x80; b < 256; ++b)
        if (isChar(kSingle[b])) codes[kSingle[b]] = packedCode(b);
    for (unsigned lead = 0x81; lead < 256; ++lead)
        for (unsigned trail = kTrailFirst; trail < unsigned(kTrailFirst + kTrails); ++trail)
            if (const int i = pairIndex(lead, trail); i >= 0 && isChar(kDouble[i]))
                codes[kDouble[i]] = packedCode(lead << 8 | trail);
    for (const auto& e : kEncodeOnly)
        codes[e.codePoint] = packedCode(e.code);
    return codes;
}();

// Bytes below 0x80 are themselves, so a stretch of them is copied as it is.
static_assert([] {
    for (unsigned b = 0; b < 0x80; ++b)
        if (kSingle[b] != b) return false;
    return true;
}());

// Decoders work through the text a window of 64 bytes at a time. Which bytes start a
// character follows from which are lead bytes alone: a byte after one that is no lead byte
// starts a character, and in a run of lead bytes every second byte is a trail byte, the first
// byte of the run a lead; the byte after a run of odd length is the trail of its last byte.
// Knowing every start beforehand, the loop over a window's characters does not wait for one
// character's table entry to find the next, nor guess which kind comes next.
struct Window {
    std::uint64_t leads; // bit i: byte i is a lead byte (0x81-0x9F, 0xE0-0xFC)
    std::uint64_t nonAscii;
};

inline Window windowAt(const unsigned char* p)
{
    Window w{0, 0};
#if defined(__SSE2__)
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        // b is in [first, first + span] when b - first, without sign, is no more than span.
        const __m128i a = _mm_sub_epi8(v, _mm_set1_epi8(char(0x81)));
        const __m128i e = _mm_sub_epi8(v, _mm_set1_epi8(char(0xE0)));
        const __m128i inA = _mm_cmpeq_epi8(_mm_min_epu8(a, _mm_set1_epi8(0x9F - 0x81)), a);
        const __m128i inE = _mm_cmpeq_epi8(_mm_min_epu8(e, _mm_set1_epi8(0xFC - 0xE0)), e);
        w.leads |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_or_si128(inA, inE)))) << 16 * k;
        w.nonAscii |= std::uint64_t(unsigned(_mm_movemask_epi8(v))) << 16 * k;
    }
#else
    for (int i = 0; i < 64; ++i) {
        w.leads |= std::uint64_t(kLeadSlot[p[i]] >= 0) << i;
        w.nonAscii |= std::uint64_t(p[i] >> 7) << i;
    }
#endif
    return w;
}

// Bit i set when byte i of the window is the trail byte of a pair, given that byte 0 starts a
// character. The trail of a pair that starts at the window's last byte is the next window's
// first byte: the caller steps past it.
inline std::uint64_t trailBits(std::uint64_t leads)
{
    constexpr std::uint64_t kEven = 0x5555555555555555ull;
    const std::uint64_t runStarts = leads & ~(leads << 1);
    // Adding a run's lowest bit to it clears the run: this finds the runs that begin at an
    // even byte.
    const std::uint64_t evenRuns = leads & ~(leads + (runStarts & kEven));
    const std::uint64_t oddRuns = leads & ~evenRuns;
    return ((evenRuns << 1) & ~kEven) | ((oddRuns << 1) & kEven);
}

// Decodes whole windows from p, a character's first byte, while a window and the byte after it
// lie before stop: put(out, entry) writes a character from its table entry and gives the
// output's new end, copy(out, p) a window of ASCII. Returns where it stopped: less than a
// window before stop, or at a character the table has no entry for.
template <typename Out, typename Put, typename Copy>
[[gnu::always_inline]] inline const unsigned char*
decodeWindows(const unsigned char* p, const unsigned char* stop, const std::uint32_t* table,
              Out& out, Put put, Copy copy)
{
    while (stop - p > 64) {
        const Window w = windowAt(p);
        if (!w.nonAscii) {
            out = copy(out, p);
            p += 64;
            continue;
        }
        const std::uint64_t trails = trailBits(w.leads);
        std::uint64_t starts = ~trails;
        do {
            const int i = std::countr_zero(starts);
            starts &= starts - 1;
            std::uint16_t two;
            std::memcpy(&two, p + i, 2);
            const std::uint32_t entry = table[two];
            if (!entry) return p + i;
            out = put(out, entry);
        } while (starts);
        p += 64 + int((w.leads & ~trails) >> 63);
    }
    return p;
}

// Decoding to UTF-8 looks up each byte together with the byte after it, as one little-endian
// 16-bit load: index = next byte << 8 | byte. An entry holds the UTF-8 of the character that
// starts at the byte (packedUtf8); whether it takes both bytes is whether the byte is a lead
// byte. 0 = the byte is no character by itself, or the pair is a second code: those take the
// slow path. Filled on first use: as constexpr data it would cost the compiler several seconds.
using StepTable = std::array<std::uint32_t, 0x10000>;

void fillStepTable(StepTable& steps)
{
    for (unsigned b0 = 0; b0 < 256; ++b0) {
        for (unsigned b1 = 0; b1 < 256; ++b1) {
            std::uint32_t step = 0;
            if (kLeadSlot[b0] >= 0) {
                const int i = pairIndex(b0, b1);
                if (i >= 0 && isChar(kDouble[i])) step = packedUtf8(kDouble[i]);
            } else if (isChar(kSingle[b0])) {
                step = packedUtf8(kSingle[b0]);
            }
            steps[b1 << 8 | b0] = step;
        }
    }
}

const StepTable& stepTable()
{
    static StepTable steps;
    [[maybe_unused]] static const bool filled = (fillStepTable(steps), true);
    return steps;
}

// Decoding to UTF-16 looks pairs up the same way. An entry holds the UTF-16 unit of the
// character that starts at the byte, with kIsChar set, and kTakesTwo when the character takes
// both bytes; 0 takes the slow path.
constexpr std::uint32_t kIsChar = 1u << 29;
constexpr std::uint32_t kTakesTwo = 1u << 28;

void fillUnitTable(StepTable& units)
{
    for (unsigned b0 = 0; b0 < 256; ++b0) {
        for (unsigned b1 = 0; b1 < 256; ++b1) {
            std::uint32_t unit = 0;
            if (kLeadSlot[b0] >= 0) {
                const int i = pairIndex(b0, b1);
                if (i >= 0 && isChar(kDouble[i])) unit = kDouble[i] | kIsChar | kTakesTwo;
            } else if (isChar(kSingle[b0])) {
                unit = kSingle[b0] | kIsChar;
            }
            units[b1 << 8 | b0] = unit;
        }
    }
}

const StepTable& unitTable()
{
    static StepTable units;
    [[maybe_unused]] static const bool filled = (fillUnitTable(units), true);
    return units;
}

// Encoded bytes (packedCode) of any code point.
inline unsigned encodedOf(char32_t cp)
{
    if (cp < 0x10000) return kEncode[cp];
    // The plane 15 values that decoding makes, and no others, give their bytes back.
    if (cp >= kInvalidByteBase && cp < kInvalidByteBase + 0x100) {
        const unsigned b = cp - kInvalidByteBase;
        return kSingle[b] == kNotChar ? b : '?';
    }
    if (cp >= kSecondCodeBase && cp <= kSecondCodeBase + 0xFFFF) {
        const unsigned code = cp - kSecondCodeBase;
        const int i = pairIndex(code >> 8, code & 0xFF);
        return i >= 0 && kDouble[i] == kNonCanonical ? packedCode(code) : '?';
    }
    return '?';
}

inline int lengthOfEncoded(unsigned encoded)
{
    return encoded > 0xFF ? 2 : 1;
}

// Writes encoded bytes; needs one byte of room past a single byte.
inline char* putEncoded(char* out, unsigned encoded)
{
    const auto bytes = static_cast<std::uint16_t>(encoded);
    std::memcpy(out, &bytes, 2);
    return out + lengthOfEncoded(encoded);
}

inline char* putUtf8Plane15(char* out, char32_t cp)
{
    *out++ = static_cast<char>(0xF0 | cp >> 18);
    *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    return out;
}

inline char16_t* putUtf16(char16_t* out, char32_t cp)
{
    if (cp < 0x10000) {
        *out++ = static_cast<char16_t>(cp);
    } else {
        *out++ = static_cast<char16_t>(0xD7C0 + (cp >> 10));
        *out++ = static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
    }
    return out;
}

// The plane 15 code point for bytes that are no character: a pair that is a second code, or
// else the first byte alone. Sets `taken` to the number of bytes it stands for.
inline char32_t reservedAt(const unsigned char* p, const unsigned char* end, int& taken)
{
    if (end - p >= 2) {
        const int i = pairIndex(p[0], p[1]);
        if (i >= 0 && kDouble[i] == kNonCanonical) {
            taken = 2;
            return kSecondCodeBase + (char32_t(p[0]) << 8 | p[1]);
        }
    }
    taken = 1;
    return kInvalidByteBase + p[0];
}

// Copies the run of ASCII bytes at in to out, eight at a time where it can, and steps both
// past it. Writes up to 8 bytes at out even for a shorter run: the caller guarantees room
// for as many bytes as are left in the input.
inline void copyAscii(const unsigned char*& in, const unsigned char* end, char*& out)
{
    while (end - in >= 8) {
        std::uint64_t w;
        std::memcpy(&w, in, 8);
        std::memcpy(out, &w, 8);
        if (w & kHighBits) {
            const int n = std::countr_zero(w & kHighBits) / 8;
            in += n;
            out += n;
            return;
        }
        in += 8;
        out += 8;
    }
    while (in < end && *in < 0x80)
        *out++ = static_cast<char>(*in++);
}

// Length of the run of ASCII bytes at p.
inline qsizetype asciiRun(const unsigned char* p, const unsigned char* end)
{
    const unsigned char* const start = p;
    while (end - p >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        if (w & kHighBits) return p - start + std::countr_zero(w & kHighBits) / 8;
        p += 8;
    }
    while (p < end && *p < 0x80)
        ++p;
    return p - start;
}

// Encoded bytes (packedCode) of the UTF-8 at p, which starts with a byte >= 0x80, and how many
// bytes of it that took: a whole sequence, or one byte of a malformed one ('?').
struct Encoded {
    unsigned bytes;
    int taken;
};

Encoded encodeRareUtf8(const unsigned char* p, const unsigned char* end)
{
    const unsigned b = p[0];
    const std::ptrdiff_t left = end - p;
    if (b >= 0xC2 && b < 0xE0) {
        if (left >= 2 && (p[1] & 0xC0) == 0x80)
            return {encodedOf((b & 0x1F) << 6 | (p[1] & 0x3F)), 2};
    } else if (b >= 0xE0 && b < 0xF0) {
        if (left >= 3) {
            const unsigned c1 = p[1], c2 = p[2];
            const unsigned lo = b == 0xE0 ? 0xA0 : 0x80, hi = b == 0xED ? 0x9F : 0xBF;
            if (c1 >= lo && c1 <= hi && (c2 & 0xC0) == 0x80)
                return {encodedOf((b & 0x0F) << 12 | (c1 & 0x3F) << 6 | (c2 & 0x3F)), 3};
        }
    } else if (b >= 0xF0 && b <= 0xF4) {
        if (left >= 4) {
            const unsigned c1 = p[1], c2 = p[2], c3 = p[3];
            const unsigned lo = b == 0xF0 ? 0x90 : 0x80, hi = b == 0xF4 ? 0x8F : 0xBF;
            if (c1 >= lo && c1 <= hi && (c2 & 0xC0) == 0x80 && (c3 & 0xC0) == 0x80)
                return {encodedOf((b & 0x07) << 18 | (c1 & 0x3F) << 12 | (c2 & 0x3F) << 6 |
                                  (c3 & 0x3F)),
                        4};
        }
    }
    return {'?', 1};
}

inline Encoded encodeUtf8At(const unsigned char* p, const unsigned char* end)
{
    // U+1000..U+CFFF and U+E000..U+FFFF (kana, kanji, full-width forms) come first: their
    // 3-byte forms need no check for overlong forms or surrogates.
    if (end - p >= 3) {
        const unsigned b = p[0], c1 = p[1], c2 = p[2];
        if (b - 0xE1 < 0x0F && b != 0xED && ((c1 | c2 << 8) & 0xC0C0) == 0x8080)
            return {kEncode[(b & 0x0F) << 12 | (c1 & 0x3F) << 6 | (c2 & 0x3F)], 3};
    }
    return encodeRareUtf8(p, end);
}

// Encoded bytes of the character at p, ASCII or not, or of the malformed byte there.
inline Encoded encodeAt(const unsigned char* p, const unsigned char* end)
{
    return *p < 0x80 ? Encoded{*p, 1} : encodeUtf8At(p, end);
}

// Encoding long UTF-8 input reads a three-byte form e0 c1 c2 (kana, kanji, full-width forms:
// most of a Japanese memo) together with the byte before it, as one little-endian word
// w = c2 << 24 | c1 << 16 | e0 << 8 | byte, so that w >> 16 is the two continuation bytes as
// they stand, and one table load gives the form's bytes. The tables have a 64-entry stretch for
// each lead and c2, indexed by c1 - 0x80, four leads side by side in a 256-entry row: the 16
// leads fill 64K entries.
constexpr unsigned threeByteSlot(unsigned e0, unsigned c1, unsigned c2)
{
    return (e0 & 0x0C) << 12 | (c2 & 0x3F) << 8 | (e0 & 0x03) << 6 | (c1 & 0x3F);
}

// Where each lead's entries start, less 0x8080 for the top bits of the continuation bytes
// (wrapping around).
constexpr auto kThreeByteBase = [] {
    std::array<std::uint32_t, 16> bases{};
    for (unsigned e0 = 0; e0 < 16; ++e0)
        bases[e0] = threeByteSlot(e0, 0, 0) - 0x8080u;
    return bases;
}();

// True when w (as above) holds a lead byte 0xE0..0xEF and two continuation bytes after it.
inline bool isThreeByte(std::uint32_t w)
{
    return (w & 0xC0C0F000) == 0x8080E000;
}

inline unsigned threeByteIndex(std::uint32_t w)
{
    return kThreeByteBase[w >> 8 & 0x0F] + (w >> 16);
}

// The encoded bytes of a three-byte form (packedCode, first byte lowest) with their number in
// the top byte. Overlong forms (lead 0xE0 below U+0800) and surrogates are malformed: each of
// their three bytes gives '?', as on the general path.
std::uint32_t threeByteEntry(unsigned e0, unsigned c1, unsigned c2)
{
    const unsigned cp = (e0 & 0x0F) << 12 | (c1 & 0x3F) << 6 | (c2 & 0x3F);
    if (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000)) return 3u << 24 | 0x3F3F3F;
    return std::uint32_t(lengthOfEncoded(kEncode[cp])) << 24 | kEncode[cp];
}

// Filled on first use, as the step tables are.
using ThreeByteCodes = std::array<std::uint32_t, 0x10000>;

const ThreeByteCodes& threeByteCodes()
{
    static ThreeByteCodes codes;
    [[maybe_unused]] static const bool filled = [] {
        for (unsigned e0 = 0xE0; e0 < 0xF0; ++e0)
            for (unsigned c1 = 0x80; c1 < 0xC0; ++c1)
                for (unsigned c2 = 0x80; c2 < 0xC0; ++c2)
                    codes[threeByteSlot(e0, c1, c2)] = threeByteEntry(e0, c1, c2);
        return true;
    }();
    return codes;
}

// Counting needs only the number of bytes: a quarter of the memory, so more of it stays cached.
using ThreeByteLengths = std::array<std::uint8_t, 0x10000>;

const ThreeByteLengths& threeByteLengths()
{
    static ThreeByteLengths lengths;
    [[maybe_unused]] static const bool filled = [] {
        const ThreeByteCodes& codes = threeByteCodes(); // every slot filled there
        for (std::size_t slot = 0; slot < lengths.size(); ++slot)
            lengths[slot] = static_cast<std::uint8_t>(codes[slot] >> 24);
        return true;
    }();
    return lengths;
}

// The fast loops of encoding read from the byte before p to 8 bytes after it and write up to 8
// bytes at the output, which is never ahead of the input: they stop this far from the end.
constexpr qsizetype kFastMargin = 16;

// Output buffers past glibc's largest mmap threshold (32 MiB) are fresh memory at every call:
// glibc maps such blocks for each request and unmaps them on free. Faulted in one 4 KiB page at
// a time, that cost more than the conversion itself (in this virtual machine about 4 ms a MiB).
// So such a buffer asks for huge pages, which fault in 2 MiB at a time, and is populated a
// piece ahead of the writer in one call a piece, so what the kernel zeroed is still in the cache
// when it is written. Smaller blocks come back from glibc's heap already faulted in.
constexpr qsizetype kFreshFrom = qsizetype(32) << 20;
constexpr qsizetype kPiece = qsizetype(2) << 20;
// Input a converter without blocks of its own takes between two looks at its output.
constexpr qsizetype kFreshStep = 64 << 10;

void* pageDown(const void* p)
{
    static const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    return reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(p) & ~(page - 1));
}

// A buffer about to be written from its start to its end, in order.
class FreshOutput
{
public:
    FreshOutput(void* data, qsizetype bytes) { reset(data, bytes); }
    // The buffer moved or grew.
    void reset(void* data, qsizetype bytes)
    {
        m_end = static_cast<char*>(data) + bytes;
        m_ready = static_cast<char*>(data);
        if (bytes < kFreshFrom) {
            m_ready = m_end;
            return;
        }
        char* const first = static_cast<char*>(pageDown(data));
        ::madvise(first, size_t(m_end - first), MADV_HUGEPAGE);
    }
    // The writer is at out: the piece after it is made ready.
    void at(const void* out)
    {
        if (m_ready == m_end || static_cast<const char*>(out) + kPiece / 2 < m_ready) return;
        char* const from = static_cast<char*>(pageDown(m_ready));
        char* const to = std::min(m_end, m_ready + kPiece);
        if (::madvise(from, size_t(to - from), MADV_POPULATE_WRITE) != 0) {
            m_ready = m_end; // an older kernel: the pages fault in as they are written
            return;
        }
        m_ready = to;
    }

private:
    char* m_ready;
    char* m_end;
};

const unsigned char* bytesOf(QByteArrayView v)
{
    return reinterpret_cast<const unsigned char*>(v.data());
}

// Decoding works through the input a block at a time and makes sure, before each block, that
// the output has room for its worst case. The output starts at the size typical text needs, so
// a large conversion does not map and fault in memory for the worst case.
constexpr qsizetype kBlock = 4096;

// Output size to start with: the worst case for small inputs; for large ones `typicalPer2`
// units for every 2 input bytes, plus one block's worst case. A block may run 3 bytes over.
qsizetype initialSize(qsizetype inputBytes, int worstPerByte, int typicalPer2)
{
    return inputBytes <= kBlock ? worstPerByte * (inputBytes + 3)
                                : inputBytes / 2 * typicalPer2 + worstPerByte * (kBlock + 3);
}

// Makes room for `room` units after `used` in s; true when s grew.
template <typename S> bool makeRoom(S& s, qsizetype used, qsizetype room)
{
    if (s.size() - used >= room) return false;
    s.resize(std::max(s.size() * 2, used + room));
    return true;
}

// Gives back the slack of a buffer that was sized for more than it got.
template <typename S> void fit(S& s, qsizetype used)
{
    s.resize(used);
    if (s.capacity() > 2 * used + 64) s.squeeze();
}

// A code page 932 byte gives at most 4 bytes of UTF-8 (a plane 15 code point); a pair at
// most 4 too.
constexpr int kUtf8Worst = 4;

// Decodes cp932 into result after its first `used` bytes, growing result where needed;
// returns the number of bytes of result used then. The converters start on a cache line: their
// loops are small, and where they fell against 32-byte boundaries moved their speed by a
// quarter from one build to the next. Where the processor has them, the loop over a window's
// characters uses the bit instructions of BMI (a character's work is a dozen instructions,
// and finding the next start is two of them there, three without): chosen once, at load.
[[gnu::aligned(64), gnu::target_clones("default", "bmi")]] qsizetype
appendUtf8(QByteArray& result, qsizetype used, QByteArrayView cp932)
{
    const StepTable& steps = stepTable();
    const unsigned char* p = bytesOf(cp932);
    const unsigned char* const end = p + cp932.size();
    constexpr int worst = kUtf8Worst;
    const auto putStep = [](char* o, std::uint32_t step) {
        std::memcpy(o, &step, 4);
        return o + (step >> 24);
    };
    const auto copyWindow = [](char* o, const unsigned char* q) {
        std::memcpy(o, q, 64);
        return o + 64;
    };
    FreshOutput fresh(result.data() + used, result.size() - used);
    while (p < end) {
        const qsizetype block = std::min(kBlock, qsizetype(end - p));
        // The loop below may run 3 bytes past the block.
        if (makeRoom(result, used, worst * (block + 3)))
            fresh.reset(result.data() + used, result.size() - used);
        char* const begin = result.data();
        char* out = begin + used;
        fresh.at(out);
        // The character at p, from its table entry: a pair when p is a lead byte.
        const auto putChar = [&](std::uint32_t step) {
            if (step) {
                out = putStep(out, step);
                p += kLeadSlot[*p] >= 0 ? 2 : 1;
            } else {
                int taken;
                out = putUtf8Plane15(out, reservedAt(p, end, taken));
                p += taken;
            }
        };
        // Characters are looked up by the byte and the one after it; the input's last bytes are
        // left to the loop after this one, so that here 2 bytes can always be read.
        const unsigned char* const stop = p + std::min(block, qsizetype(end - 3 - p));
        while (p < stop) {
            p = decodeWindows(p, stop, steps.data(), out, putStep, copyWindow);
            if (p >= stop) break;
            std::uint16_t two;
            std::memcpy(&two, p, 2);
            putChar(steps[two]);
        }
        while (end - p > 0 && end - p <= 3) {
            // The last byte is looked up as if a NUL followed it: no pair ends in NUL.
            const unsigned next = end - p >= 2 ? p[1] : 0;
            putChar(steps[next << 8 | p[0]]);
        }
        used = out - begin;
    }
    return used;
}

} // namespace

QByteArray toUtf8(QByteArrayView cp932)
{
    QByteArray result(initialSize(cp932.size(), kUtf8Worst, 3), Qt::Uninitialized);
    fit(result, appendUtf8(result, 0, cp932));
    return result;
}

QByteArray toUtf8InTwo(QByteArrayView cp932, qsizetype near)
{
    const qsizetype lf =
        near < cp932.size() ? cp932.indexOf('\n', std::max<qsizetype>(near, 0)) : -1;
    const qsizetype cut = lf < 0 ? cp932.size() : lf + 1;
    if (cut == cp932.size()) return toUtf8(cp932);
    // Decoding always steps onto the byte after an LF, whatever came before it, so the part
    // after the cut decodes on its own to what it decodes to as part of the whole.
    std::future<QByteArray> rest =
        std::async(std::launch::async, [tail = cp932.sliced(cut)] { return toUtf8(tail); });
    // One buffer sized for the whole text as toUtf8() sizes it: the first part is written into
    // it directly, and only the second part is copied, once.
    QByteArray result(initialSize(cp932.size(), kUtf8Worst, 3), Qt::Uninitialized);
    const qsizetype used = appendUtf8(result, 0, cp932.first(cut));
    const QByteArray tail = rest.get();
    makeRoom(result, used, tail.size());
    FreshOutput fresh(result.data() + used, tail.size());
    for (qsizetype done = 0; done < tail.size(); done += kPiece) {
        fresh.at(result.data() + used + done);
        std::memcpy(result.data() + used + done, tail.constData() + done,
                    size_t(std::min(kPiece, tail.size() - done)));
    }
    fit(result, used + tail.size());
    return result;
}

[[gnu::aligned(64), gnu::target_clones("default", "bmi")]] QString decode(QByteArrayView cp932)
{
    const unsigned char* p = bytesOf(cp932);
    const unsigned char* const end = p + cp932.size();
    const StepTable& units = unitTable();
    // A byte gives at most 2 UTF-16 units (a plane 15 code point).
    constexpr int worst = 2;
    const auto putUnit = [](char16_t* o, std::uint32_t unit) {
        *o = static_cast<char16_t>(unit);
        return o + 1;
    };
    const auto widenWindow = [](char16_t* o, const unsigned char* q) {
        for (int i = 0; i < 64; ++i)
            o[i] = q[i];
        return o + 64;
    };
    QString result(initialSize(cp932.size(), worst, 2), Qt::Uninitialized);
    qsizetype used = 0;
    FreshOutput fresh(result.data(), result.size() * 2);
    while (p < end) {
        const qsizetype block = std::min(kBlock, qsizetype(end - p));
        if (makeRoom(result, used, worst * (block + 1)))
            fresh.reset(result.data() + used, (result.size() - used) * 2);
        char16_t* const begin = reinterpret_cast<char16_t*>(result.data());
        char16_t* out = begin + used;
        fresh.at(out);
        // As in appendUtf8: pairs are looked up in one load, and the input's last byte is left
        // to the loop after this one, so that here 2 bytes can always be read.
        const unsigned char* const stop = p + std::min(block, qsizetype(end - 1 - p));
        while (p < stop) {
            p = decodeWindows(p, stop, units.data(), out, putUnit, widenWindow);
            if (p >= stop) break;
            std::uint16_t two;
            std::memcpy(&two, p, 2);
            std::uint32_t step = units[two];
            if (step & kTakesTwo) {
                *out++ = static_cast<char16_t>(step);
                p += 2;
            } else if (step) {
                *out++ = static_cast<char16_t>(step);
                ++p;
            } else {
                int taken;
                out = putUtf16(out, reservedAt(p, end, taken));
                p += taken;
            }
        }
        if (end - p == 1) {
            const std::uint32_t step = units[*p];
            if (step)
                *out++ = static_cast<char16_t>(step);
            else
                out = putUtf16(out, kInvalidByteBase + *p);
            ++p;
        }
        used = out - begin;
    }
    fit(result, used);
    return result;
}

[[gnu::aligned(64)]] QByteArray fromUtf8(QByteArrayView utf8)
{
    const unsigned char* p = bytesOf(utf8);
    const unsigned char* const end = p + utf8.size();
    // No UTF-8 sequence encodes to more bytes than it has, so the output never gets ahead of
    // the input; one more byte for putEncoded.
    QByteArray result(utf8.size() + 1, Qt::Uninitialized);
    char* const begin = result.data();
    char* out = begin;
    const ThreeByteCodes& codes = threeByteCodes();
    const unsigned char* const fastEnd = end - std::min(kFastMargin, utf8.size());
    FreshOutput fresh(begin, result.size());
    if (p < end) { // the fast loop reads the byte before p
        const Encoded e = encodeAt(p, end);
        out = putEncoded(out, e.bytes);
        p += e.taken;
    }
    while (p < end) {
        fresh.at(out);
        const unsigned char* const stop = p + std::min(kFreshStep, qsizetype(end - p));
        // Text keeps to one kind of character for a while, so each branch below mostly goes
        // the way it went the time before: a change of kind costs one misprediction.
        const unsigned char* const fastStop = std::min(stop, fastEnd);
        while (p < fastStop) {
            std::uint32_t w;
            std::memcpy(&w, p - 1, 4);
            if (isThreeByte(w)) [[likely]] {
                std::uint32_t c = codes[threeByteIndex(w)];
                std::memcpy(out, &c, 4);
                out += c >> 24;
                p += 3;
                // Two forms a turn: kana and kanji come in runs.
                std::memcpy(&w, p - 1, 4);
                if (!isThreeByte(w)) continue;
                c = codes[threeByteIndex(w)];
                std::memcpy(out, &c, 4);
                out += c >> 24;
                p += 3;
            } else if (!(w & 0x8000)) {
                // Up to 8 bytes of a run of ASCII, copied whole.
                std::uint64_t a;
                std::memcpy(&a, p, 8);
                std::memcpy(out, &a, 8);
                const int n = std::countr_zero(a & kHighBits) / 8;
                p += n;
                out += n;
            } else {
                const Encoded e = encodeUtf8At(p, end);
                out = putEncoded(out, e.bytes);
                p += e.taken;
            }
        }
        while (p < stop) {
            if (*p < 0x80) {
                copyAscii(p, end, out);
                continue;
            }
            const Encoded e = encodeUtf8At(p, end);
            out = putEncoded(out, e.bytes);
            p += e.taken;
        }
    }
    fit(result, out - begin);
    return result;
}

[[gnu::aligned(64)]] QByteArray encode(QStringView text)
{
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    QByteArray result(text.size() * 2 + 1, Qt::Uninitialized);
    char* const begin = result.data();
    char* out = begin;
    FreshOutput fresh(begin, result.size());
    while (p < end) {
        fresh.at(out);
        const char16_t* const stop = p + std::min(kFreshStep, qsizetype(end - p));
        while (p < stop) {
            char32_t c = *p++;
            if (c >= 0xD800 && c < 0xDC00 && p < end && *p >= 0xDC00 && *p < 0xE000)
                c = 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00);
            // An unpaired surrogate is left as it is: the table has '?' for it.
            out = putEncoded(out, encodedOf(c));
        }
    }
    fit(result, out - begin);
    return result;
}

int byteLength(char32_t cp)
{
    return lengthOfEncoded(encodedOf(cp));
}

[[gnu::aligned(64)]] qsizetype byteLengthOfUtf8(QByteArrayView utf8)
{
    const unsigned char* p = bytesOf(utf8);
    const unsigned char* const end = p + utf8.size();
    const ThreeByteLengths& lengths = threeByteLengths();
    const unsigned char* const fastEnd = end - std::min(kFastMargin, utf8.size());
    qsizetype length = 0;
    if (p < end) { // as in fromUtf8()
        const Encoded e = encodeAt(p, end);
        length += lengthOfEncoded(e.bytes);
        p += e.taken;
    }
    while (p < fastEnd) {
        std::uint32_t w;
        std::memcpy(&w, p - 1, 4);
        if (isThreeByte(w)) [[likely]] {
            length += lengths[threeByteIndex(w)];
            p += 3;
        } else if (!(w & 0x8000)) {
            std::uint64_t a;
            std::memcpy(&a, p, 8);
            const int n = std::countr_zero(a & kHighBits) / 8;
            length += n;
            p += n;
        } else {
            const Encoded e = encodeUtf8At(p, end);
            length += lengthOfEncoded(e.bytes);
            p += e.taken;
        }
    }
    while (p < end) {
        if (*p < 0x80) {
            const qsizetype run = asciiRun(p, end);
            length += run;
            p += run;
            continue;
        }
        const Encoded e = encodeUtf8At(p, end);
        length += lengthOfEncoded(e.bytes);
        p += e.taken;
    }
    return length;
}

bool canEncode(char32_t cp)
{
    return cp == '?' || encodedOf(cp) != '?';
}

QString unencodableChars(QByteArrayView utf8, int max)
{
    const unsigned char* p = bytesOf(utf8);
    const unsigned char* const end = p + utf8.size();
    QList<char32_t> found;
    while (p < end && found.size() < max) {
        if (*p < 0x80) {
            p += asciiRun(p, end);
            continue;
        }
        const Encoded e = encodeUtf8At(p, end);
        if (e.bytes == '?') {
            char32_t c = 0xFFFD;
            if (e.taken > 1) {
                const QString s = QString::fromUtf8(reinterpret_cast<const char*>(p), e.taken);
                c = s.toUcs4().value(0, 0xFFFD);
            }
            if (!found.contains(c)) found.append(c);
        }
        p += e.taken;
    }
    return QString::fromUcs4(found.constData(), found.size());
}

bool isCharacterPair(unsigned char lead, unsigned char trail)
{
    const int i = pairIndex(lead, trail);
    return i >= 0 && kDouble[i] != kNotChar;
}

bool isLeadByte(unsigned char b)
{
    return kLeadSlot[b] >= 0;
}

} // namespace qn::cp932
