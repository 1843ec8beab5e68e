/*
 * Converts code page 932 (Shift JIS) text in three ways through one template loop: to Shift JIS
 * with half-width katakana widened, to JIS with escape sequences, or to EUC. convert sorts each
 * byte with the kClass table and widens half-width katakana according to the TJisKanaConvType
 * mode. In the merging mode, mergedZenkaku folds a following sound mark into the widened
 * character. Each resulting character goes to a sink that writes the target encoding. CopySink
 * keeps Shift JIS, JisSink opens and closes kanji mode with escapes, and EucSink lifts JIS bytes
 * into the high range; the last two get each JIS code from SJis_Jis. The const TPzConv members
 * read the mode stored in JisKanaConvType, which applyKanaConvType sets.
 */
#include "mail/pzconv.h"

#include <algorithm>
#include <array>

namespace qn
{
namespace
{

// Full-width forms of the half-width katakana 0xA1..0xDF (JIS X 0201 to JIS X 0208).
constexpr std::array<quint16, 0x3F> kZenkaku = {
    0x8142, 0x8175, 0x8176, 0x8141, 0x8145, 0x8392, 0x8340, 0x8342, // 。「」、・ヲァィ
    0x8344, 0x8346, 0x8348, 0x8383, 0x8385, 0x8387, 0x8362, 0x815B, // ゥェォャュョッー
    0x8341, 0x8343, 0x8345, 0x8347, 0x8349, 0x834A, 0x834C, 0x834E, // アイウエオカキク
    0x8350, 0x8352, 0x8354, 0x8356, 0x8358, 0x835A, 0x835C, 0x835E, // ケコサシスセソタ
    0x8360, 0x8363, 0x8365, 0x8367, 0x8369, 0x836A, 0x836B, 0x836C, // チツテトナニヌネ
    0x836D, 0x836E, 0x8371, 0x8374, 0x8377, 0x837A, 0x837D, 0x837E, // ノハヒフヘホマミ
    0x8380, 0x8381, 0x8382, 0x8384, 0x8386, 0x8388, 0x8389, 0x838A, // ムメモヤユヨラリ
    0x838B, 0x838C, 0x838D, 0x838F, 0x8393, 0x814A, 0x814B,         // ルレロワン゛゜
};

// kSingle bytes are passed on alone, kLead opens a two-byte character, and kHanKana is a
// half-width katakana byte that the mode may widen.
enum ByteClass : unsigned char { kSingle, kLead, kHanKana };

// Built at compile time, so convert classifies each byte with one table lookup; 0x80, 0xA0 and
// 0xFD..0xFF fall to kSingle along with ASCII.
constexpr std::array<unsigned char, 256> makeClasses()
{
    std::array<unsigned char, 256> c{};
    for (int b = 0; b < 256; ++b) {
        if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC))
            c[size_t(b)] = kLead;
        else if (b >= 0xA1 && b <= 0xDF)
            c[size_t(b)] = kHanKana;
        else
            c[size_t(b)] = kSingle;
    }
    return c;
}
constexpr std::array<unsigned char, 256> kClass = makeClasses();

// The full-width code for the half-width katakana at p in mode ktZenWithDaku; sets used to 2
// when the following sound mark was merged into it.
inline quint16 mergedZenkaku(const unsigned char* p, const unsigned char* end, int& used)
{
    // Only convert's kHanKana case calls this, so c is 0xA1..0xDF and the table index is 0..0x3E.
    const unsigned char c = p[0];
    const quint16 zen = kZenkaku[c - 0xA1];
    used = 1;
    // The look-ahead stays inside the input; a katakana in the last byte is widened alone.
    if (p + 1 < end) {
        const unsigned char next = p[1];
        const bool hToHo = c >= 0xCA && c <= 0xCE; // ﾊ..ﾎ take both marks
        // The voiced form is the next code: for c = 0xB6 the index is 0x15, which reads 0x834A,
        // and the function returns 0x834B with used = 2.
        if (next == 0xDE) {
            if ((c >= 0xB6 && c <= 0xC4) || hToHo) {
                used = 2;
                return quint16(zen + 1);
            }
            // 0xB3 with 0xDE does not map to zen + 1, so it has a code of its own.
            if (c == 0xB3) { // ｳﾞ
                used = 2;
                return 0x8394;
            }
        } else if (next == 0xDF && hToHo) {
            // Only 0xCA..0xCE merge 0xDF, into the code two past the plain form: c = 0xCA reads
            // 0x836E and returns 0x8370. Any other mark is left for the next call, which widens it
            // separately.
            used = 2;
            return quint16(zen + 2);
        }
    }
    return zen;
}

// Runs the kana step and hands every resulting character to the sink: pair(s1, s2) for a
// double-byte character (a lead byte at the very end is paired with zero, as the byte
// arithmetic has always done), single(b) for any other byte, hanKana(b) for a half-width
// katakana left alone by ktNone. The output grows in blocks so that the pointer writes need
// no check per byte; maxOutPerIn bounds what one input byte can produce.
template <class Sink>
QByteArray convert(QByteArrayView in, TJisKanaConvType mode, int maxOutPerIn, Sink&& sink,
                   bool pairLoneLead)
{
    // Blocks of 16 KiB let the buffer size be checked once per block rather than once per byte.
    constexpr qsizetype kBlock = 16 * 1024;
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    const auto* const end = p + in.size();
    QByteArray out;
    // The starting capacity is about 1.25 times the input plus 64. An empty input skips the loop,
    // and since finish writes nothing unless kanji mode is open, the result is an empty array.
    out.resize(in.size() + in.size() / 4 + 64);
    qsizetype used = 0;
    while (p < end) {
        const auto* const blockEnd = p + std::min<qsizetype>(kBlock, end - p);
        // This is the worst case for the block: its length plus two bytes of look-ahead, times
        // maxOutPerIn, plus slack. With SJisToJis, 16384 bytes need used + 16386 * 5 + 16.
        // Doubling on growth keeps resizes rare.
        const qsizetype need = used + (blockEnd - p + 2) * maxOutPerIn + 16;
        if (out.size() < need) out.resize(std::max(need, out.size() * 2));
        // o is recomputed after every resize, because resize may move the data.
        auto* o = reinterpret_cast<unsigned char*>(out.data()) + used;
        while (p < blockEnd) {
            const unsigned char c = *p;
            switch (kClass[c]) {
            case kSingle:
                o = sink.single(o, c);
                ++p;
                break;
            case kLead:
                // The test is against end, not blockEnd: a lead byte in a block's last position
                // still pairs with the next block's first byte. p then passes blockEnd by one,
                // which the p < blockEnd loop test allows.
                if (p + 1 < end) {
                    o = sink.pair(o, c, p[1]);
                    p += 2;
                } else {
                    o = pairLoneLead ? sink.pair(o, c, 0) : sink.single(o, c);
                    ++p;
                }
                break;
            case kHanKana:
                // Merging may consume a following sound mark, so n is 1 or 2.
                if (mode == ktZenWithDaku) {
                    int n = 0;
                    const quint16 zen = mergedZenkaku(p, end, n);
                    o = sink.pair(o, (unsigned char)(zen >> 8), (unsigned char)(zen & 0xFF));
                    p += n;
                } else if (mode == ktZenSepaDaku) {
                    // In this mode each half-width byte, sound marks included, becomes its own
                    // full-width pair.
                    const quint16 zen = kZenkaku[c - 0xA1];
                    o = sink.pair(o, (unsigned char)(zen >> 8), (unsigned char)(zen & 0xFF));
                    ++p;
                } else {
                    // ktNone and any other mode value leave the byte to the sink's hanKana.
                    o = sink.hanKana(o, c);
                    ++p;
                }
                break;
            }
        }
        // used keeps what was written, so the next block's resize preserves it.
        used = o - reinterpret_cast<unsigned char*>(out.data());
    }
    // finish may add a three-byte escape; 8 spare bytes cover it.
    if (out.size() < used + 8) out.resize(used + 8);
    auto* o = reinterpret_cast<unsigned char*>(out.data()) + used;
    o = sink.finish(o);
    // Shrinks the array to the bytes actually written.
    out.resize(o - reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

struct CopySink {
    unsigned char* single(unsigned char* o, unsigned char c)
    {
        *o++ = c;
        return o;
    }
    unsigned char* pair(unsigned char* o, unsigned char a, unsigned char b)
    {
        *o++ = a;
        *o++ = b;
        return o;
    }
    unsigned char* hanKana(unsigned char* o, unsigned char c) { return single(o, c); }
    unsigned char* finish(unsigned char* o) { return o; }
};

// kanji is the state shared by single, pair and finish. A run of pairs costs one ESC $ B at its
// start and one ESC ( toSingle at its end, not an escape per character.
struct JisSink {
    unsigned char toSingle; // 'B' or 'J'
    bool kanji = false;

    unsigned char* leaveKanji(unsigned char* o)
    {
        *o++ = 0x1B;
        *o++ = '(';
        *o++ = toSingle;
        kanji = false;
        return o;
    }
    unsigned char* single(unsigned char* o, unsigned char c)
    {
        if (kanji) o = leaveKanji(o);
        *o++ = c;
        return o;
    }
    unsigned char* pair(unsigned char* o, unsigned char s1, unsigned char s2)
    {
        if (!kanji) {
            *o++ = 0x1B;
            *o++ = '$';
            *o++ = 'B';
            kanji = true;
        }
        const quint16 j = TPzConv::SJis_Jis(s1, s2);
        *o++ = (unsigned char)(j >> 8);
        *o++ = (unsigned char)(j & 0xFF);
        return o;
    }
    // A half-width katakana left by ktNone closes kanji mode and goes out as a raw single byte.
    unsigned char* hanKana(unsigned char* o, unsigned char c) { return single(o, c); }
    // The output always ends in single-byte mode.
    unsigned char* finish(unsigned char* o) { return kanji ? leaveKanji(o) : o; }
};

struct EucSink {
    unsigned char* single(unsigned char* o, unsigned char c)
    {
        *o++ = c;
        return o;
    }
    // For s1 = 0x88 and s2 = 0x9F, SJis_Jis gives 0x3021, written as 0xB0 0xA1.
    unsigned char* pair(unsigned char* o, unsigned char s1, unsigned char s2)
    {
        const quint16 j = TPzConv::SJis_Jis(s1, s2);
        *o++ = (unsigned char)((j >> 8) + 0x80);
        *o++ = (unsigned char)((j & 0xFF) + 0x80);
        return o;
    }
    // The 0x8E prefix makes each half-width katakana two bytes.
    unsigned char* hanKana(unsigned char* o, unsigned char c)
    {
        *o++ = 0x8E;
        *o++ = c;
        return o;
    }
    unsigned char* finish(unsigned char* o) { return o; }
};

} // namespace

// For s1 = 0x81 and s2 = 0x40: a = 0x70, b = 1, j1 = 0x102 - 0xE0 - 1 = 0x21, j2 = 0x40 - 0x1F =
// 0x21, giving 0x2121. For s2 = 0x9F, b = 0, so j1 = 0x22 and j2 = 0x21. Each lead byte thus
// covers two JIS rows.
quint16 TPzConv::SJis_Jis(unsigned char s1, unsigned char s2)
{
    const unsigned a = s1 >= 0xA0 ? 0xB0 : 0x70;
    const unsigned b = s2 <= 0x9E ? 1 : 0;
    const unsigned j1 = (2u * s1 - 2u * a - b) & 0xFF;
    unsigned j2;
    // s2 = 0x7F is skipped, so above it the offset grows by one: 0x7E gives 0x5F and 0x80 gives
    // 0x60.
    if (s2 < 0x7F)
        j2 = s2 - 0x1Fu;
    else if (s2 <= 0x9E)
        j2 = s2 - 0x20u;
    else
        j2 = s2 - 0x7Eu;
    return quint16(j1 << 8 | (j2 & 0xFF));
}

quint16 TPzConv::zenkakuOf(unsigned char hanKana)
{
    // Returns 0 for any byte IsHanKana rejects.
    return IsHanKana(hanKana) ? kZenkaku[hanKana - 0xA1] : 0;
}

QByteArray TPzConv::HanToZen(QByteArrayView sjis)
{
    // Lone trailing lead bytes are copied unchanged here, as in HanToZen2 and kanaStep.
    return convert(sjis, ktZenWithDaku, 2, CopySink{}, false);
}

QByteArray TPzConv::HanToZen2(QByteArrayView sjis)
{
    return convert(sjis, ktZenSepaDaku, 2, CopySink{}, false);
}

QByteArray TPzConv::kanaStep(QByteArrayView sjis) const
{
    // Applies only the kana step, in the member's mode; the output stays Shift JIS.
    return convert(sjis, JisKanaConvType, 2, CopySink{}, false);
}

// Single-byte runs are closed with ESC ( J when JisByteCodeType is btRoman, and with ESC ( B
// otherwise.
QByteArray TPzConv::SJisToJis(QByteArrayView sjis) const
{
    // One byte can open kanji mode and bring a full-width pair: 3 + 2.
    return convert(sjis, JisKanaConvType, 5,
                   JisSink{static_cast<unsigned char>(JisByteCodeType == btRoman ? 'J' : 'B')},
                   true);
}

QByteArray TPzConv::SJisToEuc(QByteArrayView sjis) const
{
    return convert(sjis, JisKanaConvType, 2, EucSink{}, true);
}

void applyKanaConvType(TPzConv& conv, int kanaConvType)
{
    // Any value outside ktNone..ktZenSepaDaku, such as a negative one, is ignored and the current
    // mode kept.
    if (kanaConvType >= ktNone && kanaConvType <= ktZenSepaDaku)
        conv.JisKanaConvType = static_cast<TJisKanaConvType>(kanaConvType);
}

} // namespace qn
