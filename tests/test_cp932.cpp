// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/cp932.h"
#include "testsupport.h"

#include <QList>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace qn::test;

namespace
{

using namespace qn::cp932;
using qn::test::show; // beside the overload for code points below

std::u32string ucs4(const QString& s)
{
    std::u32string out;
    for (char32_t c : s.toUcs4())
        out += c;
    return out;
}

QString fromUcs4(const std::u32string& s)
{
    return QString::fromUcs4(s.data(), static_cast<qsizetype>(s.size()));
}

std::string show(const std::u32string& s)
{
    std::string out;
    for (char32_t c : s)
        out +=
            QStringLiteral("U+%1 ").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper().toStdString();
    return out;
}

TEST(Cp932, IconvIsAvailableAsReference)
{
    ASSERT_EQ(iconvConvert("UTF-8", "CP932", bytes({0x82, 0xA0})), QByteArray("\u3042"));
}

struct DecodeCase {
    const char* name;
    QByteArray cp932;
    std::u32string text;
};

constexpr char32_t second(unsigned code)
{
    return kSecondCodeBase + code;
}
constexpr char32_t invalid(unsigned b)
{
    return kInvalidByteBase + b;
}

TEST(Cp932, DecodesAndEncodesNamedCodes)
{
    const DecodeCase cases[] = {
        {"hiragana a", bytes({0x82, 0xA0}), U"\u3042"},
        {"ideographic space", bytes({0x81, 0x40}), U"\u3000"},
        {"fullwidth reverse solidus", bytes({0x81, 0x5F}), U"\uFF3C"},
        {"fullwidth tilde", bytes({0x81, 0x60}), U"\uFF5E"},
        {"fullwidth hyphen-minus", bytes({0x81, 0x7C}), U"\uFF0D"},
        {"backslash is ASCII", bytes({0x5C}), U"\\"},
        {"tilde is ASCII", bytes({0x7E}), U"~"},
        {"halfwidth katakana a", bytes({0xB1}), U"\uFF71"},
        {"byte 0x80", bytes({0x80}), U"\u0080"},
        {"approximately equal, JIS code", bytes({0x81, 0xE0}), U"\u2252"},
        {"approximately equal, NEC row 13 copy", bytes({0x87, 0x90}), {second(0x8790)}},
        {"kanji 7E8A, IBM extension code", bytes({0xFA, 0x5C}), U"\u7E8A"},
        {"kanji 7E8A, NEC-selected copy", bytes({0xED, 0x40}), {second(0xED40)}},
        {"small roman one, IBM extension code", bytes({0xFA, 0x40}), U"\u2170"},
        {"small roman one, NEC-selected copy", bytes({0xEE, 0xEF}), {second(0xEEEF)}},
        {"roman one, NEC row 13 code", bytes({0x87, 0x54}), U"\u2160"},
        {"roman one, IBM extension copy", bytes({0xFA, 0x4A}), {second(0xFA4A)}},
        {"not sign, JIS code", bytes({0x81, 0xCA}), U"\uFFE2"},
        {"not sign, IBM extension copy", bytes({0xFA, 0x54}), {second(0xFA54)}},
        {"first user-defined code", bytes({0xF0, 0x40}), U"\uE000"},
        {"last user-defined code", bytes({0xF9, 0xFC}), U"\uE757"},
        {"byte 0xA0", bytes({0xA0}), {invalid(0xA0)}},
        {"byte 0xFD", bytes({0xFD}), {invalid(0xFD)}},
        {"byte 0xFE", bytes({0xFE}), {invalid(0xFE)}},
        {"byte 0xFF", bytes({0xFF}), {invalid(0xFF)}},
        {"lone lead byte at the end", bytes({0x82, 0xA0, 0x82}), {U'\u3042', invalid(0x82)}},
        {"lead byte before 0x7F", bytes({0x82, 0x7F}), {invalid(0x82), 0x7F}},
        {"lead byte before CR LF", bytes({0x88, 0x0D, 0x0A}), {invalid(0x88), U'\r', U'\n'}},
        {"lead byte before lead byte", bytes({0x85, 0x82, 0xA0}), {invalid(0x85), U'\u3042'}},
        {"unassigned pair", bytes({0x85, 0x40}), {invalid(0x85), U'@'}},
        {"NUL bytes around and inside",
         bytes({0x00, 0x82, 0xA0, 0x00, 0x41, 0x00}),
         {0, U'\u3042', 0, U'A', 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(show(ucs4(decode(c.cp932))), show(c.text));
        EXPECT_EQ(toUtf8(c.cp932), fromUcs4(c.text).toUtf8());
        EXPECT_EQ(show(encode(fromUcs4(c.text))), show(c.cp932));
        EXPECT_EQ(show(fromUtf8(fromUcs4(c.text).toUtf8())), show(c.cp932));
    }
}

// Every two-byte string, held against glibc: a pair glibc reads as one character is that
// character, encoded back to the same pair, or it is the second code of a character whose
// canonical code is the one glibc writes; any other pair is its two bytes decoded apart.
TEST(Cp932, EveryPairAgreesWithIconv)
{
    int characters = 0, secondCodes = 0;
    for (int lead = 0; lead < 256; ++lead) {
        const QByteArray leadAlone = bytes({lead});
        for (int trail = 0; trail < 256; ++trail) {
            const QByteArray pair = bytes({lead, trail});
            const std::string where = show(pair);
            const std::u32string got = ucs4(decode(pair));
            ASSERT_EQ(show(encode(decode(pair))), where);
            ASSERT_EQ(show(fromUtf8(toUtf8(pair))), where);
            const std::u32string apart = ucs4(decode(leadAlone)) + ucs4(decode(bytes({trail})));
            const auto ref = iconvConvert("UTF-8", "CP932", pair);
            const std::u32string refText = ref ? ucs4(QString::fromUtf8(*ref)) : U"";
            if (refText.size() != 1 || !isLeadByte(static_cast<unsigned char>(lead))) {
                EXPECT_EQ(show(got), show(apart)) << where;
                continue;
            }
            if (got == refText) {
                ++characters;
                EXPECT_LT(got[0], kInvalidByteBase) << where;
                continue;
            }
            ++secondCodes;
            EXPECT_EQ(show(got), show(std::u32string(1, second(unsigned(lead << 8 | trail)))))
                << where;
            const auto canonical = iconvConvert("CP932", "UTF-8", *ref);
            ASSERT_TRUE(canonical) << where;
            EXPECT_NE(show(*canonical), where);
            EXPECT_EQ(show(fromUtf8(*ref)), show(*canonical)) << where;
            EXPECT_EQ(show(ucs4(decode(*canonical))), show(refText)) << where;
        }
    }
    // Sanity of the scan itself: both kinds of pair were met.
    EXPECT_GT(characters, 7000);
    EXPECT_GT(secondCodes, 0);
}

TEST(Cp932, LeadBytes)
{
    const struct {
        int byte;
        bool lead;
    } cases[] = {{0x41, false}, {0x80, false}, {0x81, true},  {0x9F, true},
                 {0xA0, false}, {0xA1, false}, {0xDF, false}, {0xE0, true},
                 {0xEF, true},  {0xFC, true},  {0xFD, false}, {0xFF, false}};
    for (const auto& c : cases)
        EXPECT_EQ(isLeadByte(static_cast<unsigned char>(c.byte)), c.lead) << c.byte;
}

struct EncodeCase {
    const char* name;
    std::u32string text;
    QByteArray cp932;
};

TEST(Cp932, EncodesCharactersWithoutACodeAsQuestionMark)
{
    const EncodeCase cases[] = {
        {"emoji", U"\U0001F600", "?"},
        {"latin small e acute", U"\u00E9", "?"},
        {"hangul", U"\uAC00", "?"},
        {"wave dash", U"\u301C", bytes({0x81, 0x60})},
        {"minus sign", U"\u2212", bytes({0x81, 0x7C})},
        {"cent sign", U"\u00A2", bytes({0x81, 0x91})},
        {"double vertical line", U"\u2016", bytes({0x81, 0x61})},
        {"pound sign", U"\u00A3", bytes({0x81, 0x92})},
        {"not sign", U"\u00AC", bytes({0x81, 0xCA})},
        {"em dash", U"\u2014", bytes({0x81, 0x5C})},
        {"plane 15 value of a valid byte", {invalid('A')}, "?"},
        {"plane 15 value of a canonical pair", {second(0x82A0)}, "?"},
        {"plane 15 value of an IBM extension canonical code", {second(0xFA40)}, "?"},
        {"plane 15 below the pair codes", {second(0xFF)}, "?"},
        {"last code point of plane 15", {0xFFFFD}, "?"},
        {"mixed", U"a\u3042\U0001F600b\u00E9", QByteArray("a\x82\xa0?b?")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(show(encode(fromUcs4(c.text))), show(c.cp932));
        EXPECT_EQ(show(fromUtf8(fromUcs4(c.text).toUtf8())), show(c.cp932));
        EXPECT_EQ(byteLengthOfUtf8(fromUcs4(c.text).toUtf8()), c.cp932.size());
    }
}

TEST(Cp932, EncodesEachByteOfMalformedUtf8AsQuestionMark)
{
    const struct {
        const char* name;
        QByteArray utf8;
        QByteArray cp932;
    } cases[] = {
        {"lone continuation byte", bytes({0x80}), "?"},
        {"truncated at the end", bytes({0x41, 0xE3, 0x81}), "A??"},
        {"truncated before ASCII", bytes({0xE3, 0x81, 0x41}), "??A"},
        {"truncated before a character", bytes({0xE3, 0xE3, 0x81, 0x82}), bytes({'?', 0x82, 0xA0})},
        {"overlong two bytes", bytes({0xC0, 0xAF}), "??"},
        {"overlong three bytes", bytes({0xE0, 0x80, 0xAF}), "???"},
        {"surrogate", bytes({0xED, 0xA0, 0x80}), "???"},
        {"beyond U+10FFFF", bytes({0xF4, 0x90, 0x80, 0x80}), "????"},
        {"byte 0xFF", bytes({0xFF, 0x41}), "?A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(show(fromUtf8(c.utf8)), show(c.cp932));
        EXPECT_EQ(byteLengthOfUtf8(c.utf8), c.cp932.size());
    }
}

// Where two byte strings first differ, with the bytes around it; empty when they are equal.
std::string firstDifference(const QByteArray& got, const QByteArray& want)
{
    if (got == want) return {};
    qsizetype at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at])
        ++at;
    const qsizetype from = std::max<qsizetype>(at - 4, 0);
    return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size()) +
           ", first difference at byte " + std::to_string(at) + ": got " + show(got.mid(from, 12)) +
           ", want " + show(want.mid(from, 12));
}

// Encoding UTF-8 takes long inputs several bytes at a time (runs of ASCII, runs of three-byte
// forms); it has to give the bytes that the UTF-16 path gives, for every BMP character, alone
// in a run of characters and between ASCII runs of every length from 0 to 18 bytes.
TEST(Cp932, Utf8AgreesWithUtf16ForEveryBmpCharacter)
{
    QString together, apart;
    for (unsigned cp = 0; cp < 0x10000; ++cp) {
        if (cp >= 0xD800 && cp < 0xE000) continue;
        together += QChar(char16_t(cp));
        apart += QChar(char16_t(cp));
        for (unsigned k = 0; k < cp % 19; ++k)
            apart += QLatin1Char(char('a' + k));
    }
    for (const QString& text : {together, apart}) {
        const QByteArray want = encode(text);
        const QByteArray utf8 = text.toUtf8();
        EXPECT_EQ(firstDifference(fromUtf8(utf8), want), "");
        EXPECT_EQ(byteLengthOfUtf8(utf8), want.size());
    }
}

// Pieces of UTF-8, well-formed or not, strung together at random with ASCII runs of random
// length between them: each piece gives its own bytes, whatever comes before and after it and
// wherever it falls in the input (its start, its middle, its last bytes).
TEST(Cp932, PiecesGiveTheSameBytesWhereverTheyStand)
{
    const struct {
        QByteArray utf8;
        QByteArray cp932;
    } pieces[] = {
        {"\u3042", bytes({0x82, 0xA0})},     // hiragana a
        {"\u4E9C", bytes({0x88, 0x9F})},     // first kanji of JIS level 1
        {"\uFF71", bytes({0xB1})},           // halfwidth katakana a
        {"\uFF3C", bytes({0x81, 0x5F})},     // fullwidth reverse solidus
        {"\uE000", bytes({0xF0, 0x40})},     // first user-defined code
        {"\u00D7", bytes({0x81, 0x7E})},     // multiplication sign
        {"\u0391", bytes({0x83, 0x9F})},     // Greek capital alpha
        {"\u1000", "?"},                     // first form led by 0xE1
        {"\uAC00", "?"},                     // hangul
        {"\uD7FF", "?"},                     // last before the surrogates
        {"\uFFFD", "?"},                     // replacement character
        {"\uFFFF", "?"},                     // last BMP code point
        {"\u00E9", "?"},                     // e acute
        {"\U0001F600", "?"},                 // emoji
        {"\xF3\xB0\x83\xBF", bytes({0xFF})}, // plane 15 value of byte 0xFF
        {"\xE0\xA0\x80", "?"},               // U+0800, first three-byte form
        {"\xE0\x80\xAF", "???"},             // overlong
        {"\xED\xA0\x80", "???"},             // surrogate
        {"\xC0\xAF", "??"},                  // overlong
        {"\xF4\x90\x80\x80", "????"},        // beyond U+10FFFF
        {"\xFF", "?"},                       // never in UTF-8
        {"\x80", "?"},                       // lone continuation byte
        {"\xE3\x81", "??"},                  // truncated
        {"\xEF\xBD", "??"},                  // truncated
    };
    // A truncated piece followed by a continuation byte would make a longer sequence.
    auto truncated = [](const QByteArray& u) {
        return u.size() == 2 && static_cast<unsigned char>(u[0]) >= 0xE0;
    };
    for (const auto& piece : pieces)
        ASSERT_EQ(show(fromUtf8(piece.utf8)), show(piece.cp932)) << show(piece.utf8);

    std::mt19937 rng(1932);
    for (int i = 0; i < 3000; ++i) {
        QByteArray utf8, want;
        bool afterTruncated = false;
        const int count = 1 + int(rng() % 24);
        for (int k = 0; k < count; ++k) {
            // Mostly short runs (none, odd and even), now and then one past 16 bytes.
            const unsigned r = rng();
            int run = r % 4 == 0 ? 0 : r % 8 == 1 ? 15 + int(r >> 8) % 20 : int(r >> 8) % 9;
            if (afterTruncated && run == 0) run = 1;
            for (int a = 0; a < run; ++a) {
                const char c = a % 7 == 6 ? ' ' : char('A' + (r >> 16) % 26);
                utf8 += c;
                want += c;
            }
            // Runs of the same piece as often as single ones.
            const auto& piece = pieces[rng() % std::size(pieces)];
            const int times = rng() % 2 ? 1 : 1 + int(rng() % 6);
            for (int t = 0; t < times; ++t) {
                utf8 += piece.utf8;
                want += piece.cp932;
            }
            afterTruncated = truncated(piece.utf8);
        }
        ASSERT_EQ(firstDifference(fromUtf8(utf8), want), "") << "case " << i << ": " << show(utf8);
        ASSERT_EQ(byteLengthOfUtf8(utf8), want.size()) << "case " << i << ": " << show(utf8);
    }
}

TEST(Cp932, UnpairedSurrogatesEncodeAsQuestionMark)
{
    const char16_t text[] = {u'a', 0xD83D, u'b', 0xDE00, 0xD83D};
    EXPECT_EQ(encode(QStringView(text, 5)), QByteArray("a?b??"));
    EXPECT_EQ(byteLength(0xD83D), 1);
}

// Random byte strings of three kinds: any bytes; bytes drawn mostly from lead, trail and line
// break bytes, so that many pairs are characters and many are not; long ASCII runs with
// Japanese pairs between them, which cross the eight-byte steps of the ASCII paths.
QByteArray randomBytes(std::mt19937& rng, int kind, int length)
{
    static const unsigned char pool[] = {0x81, 0x82, 0x83, 0x87, 0x88, 0x9F, 0xE0, 0xED, 0xEE,
                                         0xEF, 0xF0, 0xFA, 0xFC, 0x40, 0x7E, 0x7F, 0x80, 0x9E,
                                         0xA0, 0xA1, 0xDF, 0xFD, 0xFE, 0xFF, 0x0D, 0x0A, 0x00};
    QByteArray b;
    for (int i = 0; i < length; ++i) {
        const unsigned r = rng();
        switch (kind) {
        case 0:
            b.append(static_cast<char>(r & 0xFF));
            break;
        case 1:
            b.append(static_cast<char>(r % 2 ? pool[(r >> 8) % std::size(pool)] : r >> 16));
            break;
        default:
            if (r % 16 == 0)
                b.append(bytes({0x88 + int(r >> 8) % 8, 0x40 + int(r >> 16) % 0xBD}));
            else
                b.append(static_cast<char>(0x20 + (r >> 8) % 0x5F));
        }
    }
    return b;
}

TEST(Cp932, RandomBytesRoundTrip)
{
    std::mt19937 rng(932);
    for (int i = 0; i < 6000; ++i) {
        const int length = i % 10 == 0 ? int(rng() % 3000) : int(rng() % 80);
        const QByteArray b = randomBytes(rng, i % 3, length);
        const QByteArray utf8 = toUtf8(b);
        const QString text = decode(b);
        ASSERT_EQ(show(fromUtf8(utf8)), show(b)) << "case " << i;
        ASSERT_EQ(show(encode(text)), show(b)) << "case " << i;
        // Well-formed UTF-8, and the same characters as the QString path.
        ASSERT_EQ(QString::fromUtf8(utf8).toUtf8(), utf8) << "case " << i;
        ASSERT_EQ(text, QString::fromUtf8(utf8)) << "case " << i;
        ASSERT_EQ(byteLengthOfUtf8(utf8), b.size()) << "case " << i;
    }
}

// Large inputs go through the converters a block at a time, with outputs first sized for
// typical text: these have to grow them.
TEST(Cp932, LargeInputsOfWorstCaseBytes)
{
    const struct {
        const char* name;
        char byte;
        QByteArray utf8Each;
    } cases[] = {
        {"invalid bytes", '\xFF', "\xF3\xB0\x83\xBF"},
        {"halfwidth katakana", '\xB1', "\uFF71"},
        {"ASCII", 'a', "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const int length : {4095, 4096, 4097, 100001}) {
            const QByteArray b(length, c.byte);
            const QByteArray utf8 = toUtf8(b);
            EXPECT_EQ(utf8, c.utf8Each.repeated(length)) << length;
            EXPECT_EQ(decode(b), QString::fromUtf8(c.utf8Each.repeated(length))) << length;
            EXPECT_EQ(fromUtf8(utf8), b) << length;
            EXPECT_EQ(byteLengthOfUtf8(utf8), length) << length;
        }
    }
    std::mt19937 rng(4096);
    for (int i = 0; i < 12; ++i) {
        const QByteArray b = randomBytes(rng, i % 3, 20000 + int(rng() % 50000));
        const QByteArray utf8 = toUtf8(b);
        ASSERT_EQ(fromUtf8(utf8), b) << "case " << i;
        ASSERT_EQ(encode(decode(b)), b) << "case " << i;
        ASSERT_EQ(decode(b), QString::fromUtf8(utf8)) << "case " << i;
    }
}

// Long texts are decoded a window of bytes at a time, with the characters' first bytes found
// from where the lead bytes are before any is looked up. Texts strung together from pieces
// that decode on their own (a byte that is no lead byte; a lead byte with the byte after it,
// when that is no lead byte or the two make a character) decode as their pieces do one by one:
// runs of ASCII as long as a window, runs of pairs whose trail bytes are lead bytes as well,
// bytes that are no character and second codes anywhere in a window or across its end, and a
// lead byte alone at the end.
TEST(Cp932, LongTextsDecodeAsTheirPiecesOneByOne)
{
    std::vector<QByteArray> trailLeads; // pairs whose trail byte is itself a lead byte
    for (int lead = 0x81; lead <= 0xFC; ++lead)
        for (int trail = 0x81; trail <= 0xFC; ++trail)
            if (isLeadByte(uchar(lead)) && isLeadByte(uchar(trail)) &&
                isCharacterPair(uchar(lead), uchar(trail)))
                trailLeads.push_back(bytes({lead, trail}));
    ASSERT_GT(trailLeads.size(), 1000u);
    std::mt19937 rng(6464);
    auto pick = [&](int first, int last) {
        return first + int(rng() % unsigned(last - first + 1));
    };
    auto anyLead = [&] { return rng() % 2 ? pick(0x81, 0x9F) : pick(0xE0, 0xFC); };
    auto piece = [&](int kind) -> QByteArray {
        switch (kind) {
        case 0: // ASCII
            return QByteArray(1, char(pick(0x00, 0x7F)));
        case 1: // a character of two bytes, the trail a lead byte as well
            return trailLeads[rng() % trailLeads.size()];
        case 2: { // a lead byte and any byte after it that is no lead byte
            int trail;
            do
                trail = pick(0x00, 0xFF);
            while (isLeadByte(uchar(trail)));
            return bytes({anyLead(), trail});
        }
        case 3: // a byte by itself that is no lead byte: half-width katakana, or no character
            return bytes({rng() % 2 ? pick(0xA0, 0xDF) : pick(0xFD, 0xFF)});
        default: // a second code: a pair that gives the same character as another
            return bytes({0xED, pick(0x40, 0x7E)});
        }
    };
    for (int i = 0; i < 60; ++i) {
        QByteArray text;
        QString expected;
        QByteArray expectedUtf8;
        const int length = i < 10 ? 65 + i : 2000 + int(rng() % 20000);
        while (text.size() < length) {
            // Runs of one kind, long or short, so windows are all ASCII, all pairs, or mixed.
            const int kind = i % 3 == 0 ? pick(0, 4) : pick(0, 1);
            for (int n = rng() % 4 == 0 ? pick(20, 150) : pick(1, 6); n > 0; --n) {
                const QByteArray p = piece(kind == 1 && rng() % 8 == 0 ? pick(2, 4) : kind);
                text += p;
                expected += decode(p);
                expectedUtf8 += toUtf8(p);
            }
        }
        if (i % 4 == 1) {
            const QByteArray lone = bytes({anyLead()});
            text += lone;
            expected += decode(lone);
            expectedUtf8 += toUtf8(lone);
        }
        // The same text from each of 64 places in a window, after as much ASCII.
        for (int from = 0; from < (i < 10 ? 64 : 3); ++from) {
            SCOPED_TRACE(testing::Message() << "text " << i << " after byte " << from);
            const QByteArray head(from, 'a');
            ASSERT_EQ(decode(head + text), decode(head) + expected);
            ASSERT_EQ(show(toUtf8(head + text)), show(toUtf8(head) + expectedUtf8));
        }
        ASSERT_EQ(show(toUtf8InTwo(text, text.size() / 2)), show(expectedUtf8)) << i;
    }
}

// Outputs past 32 MiB are fresh memory that the converters make ready a piece ahead of the
// writer, and grow when the text outgrows the size first guessed: every piece comes out whole.
TEST(Cp932, OutputsPastThirtyTwoMebibytes)
{
    std::mt19937 rng(32);
    QByteArray block = randomBytes(rng, 1, 1 << 20) + randomBytes(rng, 2, 1 << 20);
    block += '\n'; // no character spans the joins of the repeated blocks
    const QByteArray big = block.repeated(17); // 34 MiB of input
    const QByteArray utf8 = toUtf8(big);
    ASSERT_GT(utf8.size(), qsizetype(32) << 20);
    EXPECT_TRUE(utf8 == toUtf8(block).repeated(17));
    const QString text = decode(big);
    ASSERT_GT(text.size() * 2, qsizetype(32) << 20);
    EXPECT_TRUE(text == decode(block).repeated(17));
    EXPECT_TRUE(fromUtf8(utf8) == big);
    EXPECT_TRUE(encode(text) == big);
    EXPECT_TRUE(toUtf8InTwo(big, big.size() / 3) == utf8);
    // Four bytes of UTF-8 for every byte: more than the typical text the output is sized for.
    const QByteArray invalid(9 << 20, '\xFF');
    EXPECT_TRUE(toUtf8(invalid) == QByteArray("\xF3\xB0\x83\xBF").repeated(9 << 20));
    EXPECT_TRUE(decode(invalid) == QString::fromUtf8("\xF3\xB0\x83\xBF").repeated(9 << 20));
}

// Decoding in two parts gives the bytes of decoding in one, wherever the cut is asked for:
// inside a double-byte character, between CR and LF, beside bytes that are no character, with
// no LF after it, and where a part's worst case outgrows the output sized for typical text.
TEST(Cp932, DecodingInTwoPartsGivesWhatDecodingInOneGives)
{
    const QByteArray worst(20000, '\xFF'); // 4 bytes of UTF-8 each
    const struct {
        const char* name;
        QByteArray cp932;
        bool everyCut; // else near the start, the middle and the end
    } cases[] = {
        {"double-byte characters and CR LF", "\x93\xfa\x96\x7b\r\n\x8c\xea\n\x83\x65\r\n", true},
        {"a lead byte alone before an LF", "ab\x81\n\x81\x40\n\x9F", true},
        {"trail-range bytes after an LF", "\x81\n\x40\x7E\x80\n\xFC", true},
        {"bytes that are no character", "\xFF\n\xA0\xFD\n\xFE\x81\n", true},
        {"second codes of doubled characters", "\xED\x40\n\xFA\x5C\n\x87\x90\n", true},
        {"halfwidth katakana", "\xB1\n\xDF\n\xA1", true},
        {"no line break", "\x93\xfa\x96\x7b abc", true},
        {"line breaks only", "\n\r\n\n", true},
        {"empty", "", true},
        {"worst-case first part", worst + "\nabc", false},
        {"worst-case second part", "abc\n" + worst, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray one = toUtf8(c.cp932);
        const qsizetype n = c.cp932.size();
        std::vector<qsizetype> nears{-1, 0, 1, n / 2, n};
        if (c.everyCut)
            for (qsizetype near = 2; near <= n + 1; ++near)
                nears.push_back(near);
        for (const qsizetype near : nears)
            ASSERT_TRUE(toUtf8InTwo(c.cp932, near) == one) << "cut near " << near;
    }
    // Random memos with line breaks, larger than a block on either side of the cut.
    std::mt19937 rng(1020);
    for (int i = 0; i < 12; ++i) {
        QByteArray b = randomBytes(rng, i % 3, 20000 + int(rng() % 60000));
        for (int k = 0; k < 40; ++k)
            b[rng() % b.size()] = '\n';
        const QByteArray one = toUtf8(b);
        for (int k = 0; k < 6; ++k) {
            const qsizetype near = qsizetype(rng() % b.size());
            ASSERT_TRUE(toUtf8InTwo(b, near) == one) << "case " << i << " cut near " << near;
        }
    }
}

TEST(Cp932, ByteLengthAgreesWithEncode)
{
    std::mt19937 rng(3042);
    // Code points from decoded random bytes, and random code points of every plane, with
    // plane 15's reserved ranges drawn often.
    std::u32string points = ucs4(decode(randomBytes(rng, 1, 20000)));
    for (int i = 0; i < 20000; ++i) {
        const unsigned r = rng();
        char32_t cp = 0;
        switch (i % 4) {
        case 0:
            cp = r % 0x110000;
            break;
        case 1:
            cp = r % 0x10000;
            break;
        case 2:
            cp = kInvalidByteBase + r % 0x200;
            break;
        default:
            cp = kSecondCodeBase + 0x8000 + r % 0x8000;
        }
        if (cp < 0xD800 || cp > 0xDFFF) points += cp;
    }
    for (char32_t cp : points) {
        const QString one = fromUcs4(std::u32string(1, cp));
        ASSERT_EQ(byteLength(cp), encode(one).size()) << show(std::u32string(1, cp));
    }
    const QByteArray utf8 = fromUcs4(points).toUtf8();
    EXPECT_EQ(byteLengthOfUtf8(utf8), fromUtf8(utf8).size());
    EXPECT_EQ(fromUtf8(utf8), encode(fromUcs4(points)));
    // Malformed UTF-8 too.
    for (int i = 0; i < 500; ++i) {
        const QByteArray junk = randomBytes(rng, i % 2, int(rng() % 200));
        ASSERT_EQ(byteLengthOfUtf8(junk), fromUtf8(junk).size()) << show(junk);
    }
}

} // namespace
