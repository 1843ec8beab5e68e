// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/pzconv.h"

#include "platform/cp932.h"

#include <algorithm>
#include <array>
#include <memory>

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

enum ByteClass : unsigned char { kSingle, kLead, kHanKana, kNoChar };

constexpr std::array<unsigned char, 256> makeClasses()
{
    std::array<unsigned char, 256> c{};
    for (int b = 0; b < 256; ++b) {
        if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC))
            c[size_t(b)] = kLead;
        else if (b >= 0xA1 && b <= 0xDF)
            c[size_t(b)] = kHanKana;
        else if (b >= 0x80)
            c[size_t(b)] = kNoChar; // 0x80, 0xA0, 0xFD..0xFF: no character of code page 932
        else
            c[size_t(b)] = kSingle;
    }
    return c;
}
constexpr std::array<unsigned char, 256> kClass = makeClasses();

// The code an IBM extension character (0xFA40..0xFC4B) is sent as: the same character in NEC
// row 13, in JIS X 0208 or in the NEC-selected rows, which all lie inside the 94 x 94 set.
unsigned ibmEquivalent(unsigned code)
{
    if (code >= 0xFA40 && code <= 0xFA49) return 0xEEEF + (code - 0xFA40); // small roman
    if (code >= 0xFA4A && code <= 0xFA53) return 0x8754 + (code - 0xFA4A); // roman
    switch (code) {
    case 0xFA54:
        return 0x81CA; // not sign
    case 0xFA55:
        return 0xEEFA; // broken bar
    case 0xFA56:
        return 0xEEFB; // apostrophe
    case 0xFA57:
        return 0xEEFC; // quotation mark
    case 0xFA58:
        return 0x878A; // parenthesized kabushiki
    case 0xFA59:
        return 0x8782; // numero
    case 0xFA5A:
        return 0x8784; // telephone
    case 0xFA5B:
        return 0x81E6; // because
    default:
        break;
    }
    // The kanji run in the same order through both blocks, 188 codes to a lead byte.
    const auto index = [](unsigned c) {
        const unsigned t = c & 0xFF;
        return ((c >> 8) - 0xFA) * 188 + (t < 0x80 ? t - 0x40 : t - 0x41);
    };
    const unsigned i = index(code) - index(0xFA5C);
    const unsigned t = i % 188;
    return (0xED + i / 188) << 8 | (t < 0x3F ? 0x40 + t : 0x41 + t);
}

constexpr quint16 kNotAPair = 0xFFFF; // the lead byte does not make a character with the next
constexpr quint16 kNoJisForm = 0;     // a character ISO-2022-JP cannot carry

// The JIS X 0208 pair of every two bytes that start with a lead byte (index lead << 8 |
// trail), or one of the two values above.
const std::array<quint16, 0x10000>& pairTable()
{
    static const auto table = [] {
        auto t = std::make_unique<std::array<quint16, 0x10000>>();
        for (unsigned code = 0; code < 0x10000; ++code) {
            const unsigned char s1 = code >> 8, s2 = code & 0xFF;
            if (kClass[s1] != kLead || !cp932::isCharacterPair(s1, s2)) {
                (*t)[code] = kNotAPair;
                continue;
            }
            const unsigned sent = code >= 0xFA40 ? ibmEquivalent(code) : code;
            const quint16 j = TPzConv::SJis_Jis(sent >> 8, sent & 0xFF);
            const auto inSet = [](unsigned b) { return b >= 0x21 && b <= 0x7E; };
            (*t)[code] = inSet(j >> 8) && inSet(j & 0xFF) ? j : kNoJisForm;
        }
        return t;
    }();
    return *table;
}

// The full-width code for the half-width katakana at p in mode ktZenWithDaku; sets used to 2
// when the following sound mark was merged into it.
inline quint16 mergedZenkaku(const unsigned char* p, const unsigned char* end, int& used)
{
    const unsigned char c = p[0];
    const quint16 zen = kZenkaku[c - 0xA1];
    used = 1;
    if (p + 1 < end) {
        const unsigned char next = p[1];
        const bool hToHo = c >= 0xCA && c <= 0xCE; // ﾊ..ﾎ take both marks
        if (next == 0xDE) {
            if ((c >= 0xB6 && c <= 0xC4) || hToHo) {
                used = 2;
                return quint16(zen + 1);
            }
            if (c == 0xB3) { // ｳﾞ
                used = 2;
                return 0x8394;
            }
        } else if (next == 0xDF && hToHo) {
            used = 2;
            return quint16(zen + 2);
        }
    }
    return zen;
}

// Runs the kana step and hands every resulting character to the sink: pair(s1, s2, jis) for a
// double-byte character with its JIS X 0208 pair (kNoJisForm when it has none), single(b) for
// a single-byte character, hanKana(b) for a half-width katakana left alone by ktNone, and
// invalid() for a byte that is no character (a lead byte without its trail, 0x80, 0xA0,
// 0xFD..0xFF); the byte after such a lead byte is read as a character of its own. Nothing
// past the end of the text is read. The output grows in blocks so that the pointer writes
// need no check per byte; maxOutPerIn bounds what one input byte can produce.
template <class Sink>
QByteArray convert(QByteArrayView in, TJisKanaConvType mode, int maxOutPerIn, Sink&& sink)
{
    constexpr qsizetype kBlock = 16 * 1024;
    const auto& pairs = pairTable();
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    const auto* const end = p + in.size();
    QByteArray out;
    out.resize(in.size() + in.size() / 4 + 64);
    qsizetype used = 0;
    const auto full = [&pairs](quint16 zen) { return pairs[zen]; };
    while (p < end) {
        const auto* const blockEnd = p + std::min<qsizetype>(kBlock, end - p);
        const qsizetype need = used + (blockEnd - p + 2) * maxOutPerIn + 16;
        if (out.size() < need) out.resize(std::max(need, out.size() * 2));
        auto* o = reinterpret_cast<unsigned char*>(out.data()) + used;
        while (p < blockEnd) {
            const unsigned char c = *p;
            switch (kClass[c]) {
            case kSingle:
                o = sink.single(o, c);
                ++p;
                break;
            case kNoChar:
                o = sink.invalid(o, c);
                ++p;
                break;
            case kLead:
                if (p + 1 < end) {
                    if (const quint16 j = pairs[c << 8 | p[1]]; j != kNotAPair) {
                        o = sink.pair(o, c, p[1], j);
                        p += 2;
                        break;
                    }
                }
                o = sink.invalid(o, c);
                ++p;
                break;
            case kHanKana:
                if (mode == ktZenWithDaku) {
                    int n = 0;
                    const quint16 zen = mergedZenkaku(p, end, n);
                    o = sink.pair(o, (unsigned char)(zen >> 8), (unsigned char)(zen & 0xFF),
                                  full(zen));
                    p += n;
                } else if (mode == ktZenSepaDaku) {
                    const quint16 zen = kZenkaku[c - 0xA1];
                    o = sink.pair(o, (unsigned char)(zen >> 8), (unsigned char)(zen & 0xFF),
                                  full(zen));
                    ++p;
                } else {
                    o = sink.hanKana(o, c);
                    ++p;
                }
                break;
            }
        }
        used = o - reinterpret_cast<unsigned char*>(out.data());
    }
    if (out.size() < used + 8) out.resize(used + 8);
    auto* o = reinterpret_cast<unsigned char*>(out.data()) + used;
    o = sink.finish(o);
    out.resize(o - reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

// The kana step alone: code page 932 again, with "?" for the bytes that are no character.
struct CopySink {
    unsigned char* single(unsigned char* o, unsigned char c)
    {
        *o++ = c;
        return o;
    }
    unsigned char* pair(unsigned char* o, unsigned char a, unsigned char b, quint16)
    {
        *o++ = a;
        *o++ = b;
        return o;
    }
    unsigned char* hanKana(unsigned char* o, unsigned char c) { return single(o, c); }
    unsigned char* invalid(unsigned char* o, unsigned char) { return single(o, '?'); }
    unsigned char* finish(unsigned char* o) { return o; }
};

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
        // An escape or shift byte of the memo would switch the reader's character set.
        *o++ = c == 0x1B || c == 0x0E || c == 0x0F ? '?' : c;
        return o;
    }
    unsigned char* pair(unsigned char* o, unsigned char, unsigned char, quint16 jis)
    {
        if (jis == kNoJisForm) return single(o, '?');
        if (!kanji) {
            *o++ = 0x1B;
            *o++ = '$';
            *o++ = 'B';
            kanji = true;
        }
        *o++ = (unsigned char)(jis >> 8);
        *o++ = (unsigned char)(jis & 0xFF);
        return o;
    }
    unsigned char* hanKana(unsigned char* o, unsigned char c)
    {
        if (kanji) o = leaveKanji(o);
        *o++ = c;
        return o;
    }
    unsigned char* invalid(unsigned char* o, unsigned char) { return single(o, '?'); }
    unsigned char* finish(unsigned char* o) { return kanji ? leaveKanji(o) : o; }
};

struct EucSink {
    unsigned char* single(unsigned char* o, unsigned char c)
    {
        *o++ = c;
        return o;
    }
    unsigned char* pair(unsigned char* o, unsigned char, unsigned char, quint16 jis)
    {
        if (jis == kNoJisForm) return single(o, '?');
        *o++ = (unsigned char)((jis >> 8) + 0x80);
        *o++ = (unsigned char)((jis & 0xFF) + 0x80);
        return o;
    }
    unsigned char* hanKana(unsigned char* o, unsigned char c)
    {
        *o++ = 0x8E;
        *o++ = c;
        return o;
    }
    unsigned char* invalid(unsigned char* o, unsigned char) { return single(o, '?'); }
    unsigned char* finish(unsigned char* o) { return o; }
};

} // namespace

quint16 TPzConv::SJis_Jis(unsigned char s1, unsigned char s2)
{
    const unsigned a = s1 >= 0xA0 ? 0xB0 : 0x70;
    const unsigned b = s2 <= 0x9E ? 1 : 0;
    const unsigned j1 = (2u * s1 - 2u * a - b) & 0xFF;
    unsigned j2;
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
    return IsHanKana(hanKana) ? kZenkaku[hanKana - 0xA1] : 0;
}

QByteArray TPzConv::HanToZen(QByteArrayView sjis)
{
    return convert(sjis, ktZenWithDaku, 2, CopySink{});
}

QByteArray TPzConv::HanToZen2(QByteArrayView sjis)
{
    return convert(sjis, ktZenSepaDaku, 2, CopySink{});
}

QByteArray TPzConv::kanaStep(QByteArrayView sjis) const
{
    return convert(sjis, JisKanaConvType, 2, CopySink{});
}

QByteArray TPzConv::SJisToJis(QByteArrayView sjis) const
{
    // One byte can open kanji mode and bring a full-width pair: 3 + 2.
    return convert(sjis, JisKanaConvType, 5,
                   JisSink{static_cast<unsigned char>(JisByteCodeType == btRoman ? 'J' : 'B')});
}

QByteArray TPzConv::SJisToEuc(QByteArrayView sjis) const
{
    return convert(sjis, JisKanaConvType, 2, EucSink{});
}

void applyKanaConvType(TPzConv& conv, int kanaConvType)
{
    if (kanaConvType >= ktNone && kanaConvType <= ktZenSepaDaku)
        conv.JisKanaConvType = static_cast<TJisKanaConvType>(kanaConvType);
}

} // namespace qn
