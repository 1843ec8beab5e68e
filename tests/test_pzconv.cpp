#include "mail/pzconv.h"
#include "platform/cp932.h"

#include <QString>
#include <gtest/gtest.h>
#include <iconv.h>

#include <optional>
#include <random>

namespace
{

using qn::TPzConv;

std::string show(const QByteArray& b)
{
    return b.toHex(' ').toStdString();
}

QByteArray sj(const char* utf8)
{
    return qn::cp932::fromUtf8(utf8);
}

const QByteArray kToKanji("\x1B$B");
const QByteArray kToAscii("\x1B(B");

std::optional<QByteArray> iconvConvert(const char* to, const char* from, const QByteArray& in)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) return std::nullopt;
    QByteArray out(in.size() * 6 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = size_t(in.size());
    char* dst = out.data();
    size_t dstLeft = size_t(out.size());
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    if (r != size_t(-1))
        r = iconv(cd, nullptr, nullptr, &dst, &dstLeft); // back to the initial shift state
    iconv_close(cd);
    if (r == size_t(-1) || srcLeft != 0) return std::nullopt;
    out.resize(out.size() - qsizetype(dstLeft));
    return out;
}

TPzConv converter(qn::TJisKanaConvType mode, qn::TJisByteCodeType single = qn::btAscii)
{
    TPzConv c;
    c.JisKanaConvType = mode;
    c.JisByteCodeType = single;
    return c;
}

struct ConvCase {
    const char* name;
    qn::TJisKanaConvType mode;
    QByteArray sjis;
    QByteArray expected;
};

TEST(PzConv, SJisToJisCases)
{
    const QByteArray kan("\x34\x41"); // 漢
    const ConvCase cases[] = {
        {"empty", qn::ktZenWithDaku, "", ""},
        {"ascii only stays byte for byte", qn::ktZenWithDaku, "Hello, world!\r\n~\\",
         "Hello, world!\r\n~\\"},
        {"kanji", qn::ktZenWithDaku, sj("漢"), kToKanji + kan + kToAscii},
        {"line ending in kanji", qn::ktZenWithDaku, sj("漢\r\nx"),
         kToKanji + kan + kToAscii + "\r\nx"},
        {"two kanji around a blank", qn::ktZenWithDaku, sj("漢 漢"),
         kToKanji + kan + kToAscii + " " + kToKanji + kan + kToAscii},
        {"kanji run has one escape pair", qn::ktZenWithDaku, sj("漢字"),
         kToKanji + kan + "\x3B\x7A" + kToAscii},
        {"ga in mode 0 stays half-width, 8-bit in ascii mode", qn::ktNone, "\xB6\xDE", "\xB6\xDE"},
        {"ga in mode 1 merges", qn::ktZenWithDaku, "\xB6\xDE", kToKanji + "\x25\x2C" + kToAscii},
        {"ga in mode 2 stays apart", qn::ktZenSepaDaku, "\xB6\xDE",
         kToKanji + "\x25\x2B\x21\x2B" + kToAscii},
        {"pa in mode 1", qn::ktZenWithDaku, "\xCA\xDF", kToKanji + "\x25\x51" + kToAscii},
        {"ba in mode 1", qn::ktZenWithDaku, "\xCA\xDE", kToKanji + "\x25\x50" + kToAscii},
        {"po in mode 1 (last of ha row)", qn::ktZenWithDaku, "\xCE\xDF",
         kToKanji + "\x25\x5D" + kToAscii},
        {"do in mode 1 (last of ka..to)", qn::ktZenWithDaku, "\xC4\xDE",
         kToKanji + "\x25\x49" + kToAscii},
        {"a cannot carry the mark", qn::ktZenWithDaku, "\xB1\xDE",
         kToKanji + "\x25\x22\x21\x2B" + kToAscii},
        {"ka cannot carry the semi-voiced mark", qn::ktZenWithDaku, "\xB6\xDF",
         kToKanji + "\x25\x2B\x21\x2C" + kToAscii},
        {"na cannot carry the mark", qn::ktZenWithDaku, "\xC5\xDE",
         kToKanji + "\x25\x4A\x21\x2B" + kToAscii},
        {"u with mark is vu", qn::ktZenWithDaku, "\xB3\xDE", kToKanji + "\x25\x74" + kToAscii},
        {"mark alone", qn::ktZenWithDaku, "\xDE", kToKanji + "\x21\x2B" + kToAscii},
        {"kana at the very end", qn::ktZenWithDaku, "a\xB6",
         "a" + kToKanji + "\x25\x2B" + kToAscii},
        {"half-width then ascii", qn::ktZenSepaDaku,
         "\xB1"
         "a",
         kToKanji + "\x25\x22" + kToAscii + "a"},
        {"trail byte in kana range is not kana", qn::ktZenWithDaku, "\x8A\xBF\xDE",
         kToKanji + kan + "\x21\x2B" + kToAscii},
        {"lone lead byte at the end pairs with zero", qn::ktZenWithDaku, "a\x8A",
         "a" + kToKanji + "\x33\xE1" + kToAscii},
        {"lead byte pairs with a line break", qn::ktZenWithDaku, QByteArray("\x8A\nb"),
         kToKanji + "\x33\xEB" + kToAscii + "b"},
        {"user-defined code goes through the arithmetic", qn::ktZenWithDaku, "\xF0\x40",
         kToKanji + "\x7F\x21" + kToAscii},
        {"NUL survives", qn::ktZenWithDaku, QByteArray("\0\x8A\xBF\0", 4),
         QByteArray("\0", 1) + kToKanji + kan + kToAscii + QByteArray("\0", 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(show(converter(c.mode).SJisToJis(c.sjis)), show(c.expected));
    }
}

TEST(PzConv, RomanEndingUsesEscParenJ)
{
    const auto conv = converter(qn::ktZenWithDaku, qn::btRoman);
    EXPECT_EQ(show(conv.SJisToJis(sj("漢 a漢"))),
              show(kToKanji + "\x34\x41\x1B(J a" + kToKanji + "\x34\x41\x1B(J"));
}

TEST(PzConv, SJisToEucCases)
{
    const ConvCase cases[] = {
        {"empty", qn::ktNone, "", ""},
        {"ascii unchanged", qn::ktNone, "abc\r\n", "abc\r\n"},
        {"kanji", qn::ktNone, sj("漢"), "\xB4\xC1"},
        {"ga in mode 0 is single shift 2 each", qn::ktNone, "\xB6\xDE", "\x8E\xB6\x8E\xDE"},
        {"ga in mode 1", qn::ktZenWithDaku, "\xB6\xDE", "\xA5\xAC"},
        {"ga in mode 2", qn::ktZenSepaDaku, "\xB6\xDE", "\xA5\xAB\xA1\xAB"},
        {"trail byte in kana range in mode 0", qn::ktNone, "\x8A\xBF", "\xB4\xC1"},
        {"lone lead byte at the end", qn::ktNone, "\x8A", "\xB3\x61"},
        {"8-bit single bytes pass", qn::ktNone, "\x80\xA0\xFD", "\x80\xA0\xFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(show(converter(c.mode).SJisToEuc(c.sjis)), show(c.expected));
    }
}

TEST(PzConv, KanaStepModes)
{
    const QByteArray text = "\xB6\xDE\xCA\xDF"
                            "a\x8A\xBF\xB1\x8A";
    EXPECT_EQ(show(converter(qn::ktNone).kanaStep(text)), show(text));
    EXPECT_EQ(show(TPzConv::HanToZen(text)), show(sj("ガパa漢ア") + "\x8A"));
    EXPECT_EQ(show(TPzConv::HanToZen2(text)), show(sj("カ゛ハ゜a漢ア") + "\x8A"));
    EXPECT_EQ(show(converter(qn::ktZenSepaDaku).kanaStep(text)), show(TPzConv::HanToZen2(text)));
}

// Full-width forms held against Unicode's compatibility mapping of the half-width forms.
TEST(PzConv, EveryHalfWidthKanaMapsToItsFullWidthForm)
{
    for (int c = 0xA1; c <= 0xDF; ++c) {
        const QByteArray han(1, char(c));
        QString expected = qn::cp932::decode(han).normalized(QString::NormalizationForm_KC);
        if (c == 0xDE)
            expected = QStringLiteral("\u309B"); // the spacing marks, not the combining ones
        if (c == 0xDF) expected = QStringLiteral("\u309C");
        EXPECT_EQ(qn::cp932::decode(TPzConv::HanToZen2(han)), expected) << std::hex << c;
        EXPECT_EQ(TPzConv::HanToZen(han), TPzConv::HanToZen2(han)) << std::hex << c;
    }
}

// A mark merges exactly when Unicode composes the pair into a character code page 932 has.
TEST(PzConv, MarksMergeWhereAComposedCharacterExists)
{
    int merged = 0;
    for (int c = 0xA1; c <= 0xDD; ++c) {
        for (int mark : {0xDE, 0xDF}) {
            const QByteArray han = QByteArray(1, char(c)) + char(mark);
            const QString zen = qn::cp932::decode(TPzConv::HanToZen2(QByteArray(1, char(c))));
            const QString composed = (zen + QChar(mark == 0xDE ? 0x3099 : 0x309A))
                                         .normalized(QString::NormalizationForm_C);
            QByteArray expected = TPzConv::HanToZen2(han);
            if (composed.size() == 1 && qn::cp932::encode(composed) != "?") {
                expected = qn::cp932::encode(composed);
                ++merged;
            }
            EXPECT_EQ(show(TPzConv::HanToZen(han)), show(expected)) << std::hex << c << " " << mark;
        }
    }
    EXPECT_EQ(merged, 15 + 5 + 5 + 1); // ガ..ド, バ..ボ, パ..ポ, ヴ
}

TEST(PzConv, SJisJisArithmetic)
{
    const struct {
        int s1, s2, jis;
    } cases[] = {
        {0x8A, 0xBF, 0x3441}, {0x81, 0x40, 0x2121}, {0x88, 0x9F, 0x3021}, {0x9F, 0xFC, 0x5E7E},
        {0xE0, 0x40, 0x5F21}, {0xEA, 0xA4, 0x7426}, {0x81, 0x7E, 0x215F}, {0x81, 0x80, 0x2160},
        {0x81, 0x9E, 0x217E}, {0x81, 0x9F, 0x2221}, {0xFC, 0xFC, 0x987E},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TPzConv::SJis_Jis(uchar(c.s1), uchar(c.s2)), c.jis)
            << std::hex << c.s1 << " " << c.s2;
}

// Random JIS X 0208 text with ASCII (no backslash or tilde, which Shift_JIS reads as yen and
// overline), held against glibc's converters, which know nothing of our code.
TEST(PzConv, AgreesWithIconvOnJisX0208Text)
{
    std::mt19937 rng(932);
    QByteArray text;
    int kept = 0;
    while (kept < 20000) {
        if (rng() % 3 == 0) {
            char a = char(0x20 + rng() % 0x5F);
            if (a == '\\' || a == '~') a = '\n';
            text.append(a);
            continue;
        }
        const unsigned j1 = 0x21 + rng() % 0x5E, j2 = 0x21 + rng() % 0x5E;
        const unsigned s1 = ((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0);
        const unsigned s2 = j2 + ((j1 & 1) ? (j2 < 0x60 ? 0x1F : 0x20) : 0x7E);
        const QByteArray ch{char(s1), char(s2)};
        if (!iconvConvert("UTF-8", "SHIFT_JIS", ch)) continue; // an unassigned code
        text.append(ch);
        ++kept;
    }
    const auto jis = iconvConvert("ISO-2022-JP", "SHIFT_JIS", text);
    const auto euc = iconvConvert("EUC-JP", "SHIFT_JIS", text);
    ASSERT_TRUE(jis && euc);
    for (auto mode : {qn::ktNone, qn::ktZenWithDaku, qn::ktZenSepaDaku}) {
        EXPECT_TRUE(converter(mode).SJisToJis(text) == *jis) << mode;
        EXPECT_TRUE(converter(mode).SJisToEuc(text) == *euc) << mode;
    }
    // Half-width katakana, which EUC-JP carries with single shift 2.
    const QByteArray kana = text + "\xB1\xB6\xDE\xDF" + text.left(100);
    const auto eucKana = iconvConvert("EUC-JP", "SHIFT_JIS", kana);
    ASSERT_TRUE(eucKana);
    EXPECT_TRUE(converter(qn::ktNone).SJisToEuc(kana) == *eucKana);
}

TEST(PzConv, LongTextCrossesInternalBlocks)
{
    // Half-width kana with marks across every offset of a long text, in each mode, equals
    // the kana step followed by the conversion of its result.
    QByteArray text;
    for (int i = 0; i < 40000; ++i)
        text.append(i % 7 == 0   ? "\xB6\xDE"
                    : i % 5 == 0 ? "a"
                    : i % 3 == 0 ? "\xCA\xDF"
                                 : "\x8A\xBF");
    for (auto mode : {qn::ktNone, qn::ktZenWithDaku, qn::ktZenSepaDaku}) {
        const auto conv = converter(mode);
        const QByteArray zen = conv.kanaStep(text);
        EXPECT_TRUE(conv.SJisToJis(text) == converter(qn::ktNone).SJisToJis(zen)) << mode;
        EXPECT_TRUE(conv.SJisToEuc(text) == converter(qn::ktNone).SJisToEuc(zen)) << mode;
    }
}

TEST(PzConv, KanaConvTypeSetting)
{
    const struct {
        const char* name;
        int start, value, expected;
    } cases[] = {
        {"0", 1, 0, 0},       {"1", 0, 1, 1},         {"2", 1, 2, 2},
        {"3 keeps", 2, 3, 2}, {"-1 keeps", 0, -1, 0},
    };
    for (const auto& c : cases) {
        TPzConv conv = converter(qn::TJisKanaConvType(c.start));
        qn::applyKanaConvType(conv, c.value);
        EXPECT_EQ(int(conv.JisKanaConvType), c.expected) << c.name;
    }
    EXPECT_EQ(TPzConv().JisKanaConvType, qn::ktZenWithDaku);
}

} // namespace
