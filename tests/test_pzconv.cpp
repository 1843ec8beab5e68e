// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/pzconv.h"
#include "platform/cp932.h"
#include "testsupport.h"

#include <QString>
#include <gtest/gtest.h>

#include <optional>
#include <random>

using namespace qn::test;

namespace
{

using qn::TPzConv;

// ESC $ B switches ISO-2022-JP output into JIS X 0208 two-byte mode and ESC ( B switches back to
// ASCII; the expected outputs below wrap each kanji or full-width run in exactly one such pair.
const QByteArray kToKanji("\x1B$B");
const QByteArray kToAscii("\x1B(B");

// Builds a converter with a chosen kana mode; the single-byte code type defaults to btAscii, so
// the return from kanji is ESC ( B unless a test asks for btRoman.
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

// The modes differ only on half-width kana. ktNone passes them through as 8-bit bytes,
// ktZenWithDaku folds a following voiced or semi-voiced mark into one full-width character where
// one exists, and ktZenSepaDaku writes the base and the mark as two full-width characters. Bytes
// with no JIS X 0208 form (a lone or unpaired lead byte, user-defined codes, ESC, shift bytes,
// unused 8-bit singles) each become one "?".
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
        {"lone lead byte at the end is a question mark", qn::ktZenWithDaku, "a\x8A", "a?"},
        {"lead byte before a line break is a question mark", qn::ktZenWithDaku,
         QByteArray("\x8A\nb"), "?\nb"},
        {"user-defined lead byte before a line break", qn::ktZenWithDaku,
         QByteArray("\xF0\n\x83\x41"), "?\n" + kToKanji + "\x25\x22" + kToAscii},
        {"user-defined code has no ISO-2022-JP form", qn::ktZenWithDaku, "\xF0\x40", "?"},
        {"lead byte whose pair is no character leaves the next byte alone", qn::ktZenWithDaku,
         "\x85\x40x", "?@x"},
        {"fullwidth I is a pair", qn::ktZenWithDaku, "\x82\x68", kToKanji + "\x23\x49" + kToAscii},
        {"ESC in the memo cannot switch the mode", qn::ktZenWithDaku, "a\x1B$Bb", "a?$Bb"},
        {"shift bytes are no text", qn::ktZenWithDaku, "\x0E\x0F", "??"},
        {"8-bit single bytes that are no character", qn::ktNone, "\x80\xA0\xFD\xFE\xFF", "?????"},
        {"NEC row 13 keeps its code", qn::ktZenWithDaku, "\x87\x40",
         kToKanji + "\x2D\x21" + kToAscii},
        {"IBM extension goes as its NEC-selected code", qn::ktZenWithDaku, "\xFA\x5C",
         kToKanji + "\x79\x21" + kToAscii},
        {"IBM small roman one", qn::ktZenWithDaku, "\xFA\x40", kToKanji + "\x7C\x71" + kToAscii},
        {"IBM not sign is the JIS X 0208 one", qn::ktZenWithDaku, "\xFA\x54",
         kToKanji + "\x22\x4C" + kToAscii},
        {"NUL survives", qn::ktZenWithDaku, QByteArray("\0\x8A\xBF\0", 4),
         QByteArray("\0", 1) + kToKanji + kan + kToAscii + QByteArray("\0", 1)},
    };
    // Each case gets a fresh converter, so no state from one case can carry into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(show(converter(c.mode).SJisToJis(c.sjis)), show(c.expected));
    }
}

TEST(PzConv, RomanEndingUsesEscParenJ)
{
    // With btRoman, the switch back after kanji is ESC ( J instead of ESC ( B, both after the
    // first kanji and at the end of the text.
    const auto conv = converter(qn::ktZenWithDaku, qn::btRoman);
    EXPECT_EQ(show(conv.SJisToJis(sj("漢 a漢"))),
              show(kToKanji + "\x34\x41\x1B(J a" + kToKanji + "\x34\x41\x1B(J"));
}

// EUC-JP is the JIS code with the high bit set on both bytes. For example, 漢 is JIS 0x3441, and
// 0x34|0x80, 0x41|0x80 gives B4 C1. In mode 0, each half-width kana gets its own 0x8E prefix.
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
        {"lone lead byte at the end", qn::ktNone, "a\x8A", "a?"},
        {"lead byte before a line break", qn::ktNone, QByteArray("\xF0\nb"), "?\nb"},
        {"user-defined code", qn::ktNone, "\xF0\x40", "?"},
        {"8-bit single bytes that are no character", qn::ktNone, "\x80\xA0\xFD", "???"},
        {"IBM extension as its NEC-selected code", qn::ktNone, "\xFA\x5C", "\xF9\xA1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(show(converter(c.mode).SJisToEuc(c.sjis)), show(c.expected));
    }
}

TEST(PzConv, KanaStepModes)
{
    // The text holds ga, pa, "a", a kanji whose trail byte 0xBF lies in the half-width kana range,
    // a, and a lone lead byte. The kana step must not split the kanji pair.
    const QByteArray text = "\xB6\xDE\xCA\xDF"
                            "a\x8A\xBF\xB1\x8A";
    // The lone lead byte at the end is no character: "?" in every mode.
    EXPECT_EQ(show(converter(qn::ktNone).kanaStep(text)), show(text.chopped(1) + "?"));
    // HanToZen merges each mark into its base; HanToZen2 keeps the marks as separate full-width
    // characters, and ktZenSepaDaku's kana step matches it.
    EXPECT_EQ(show(TPzConv::HanToZen(text)), show(sj("ガパa漢ア") + "?"));
    EXPECT_EQ(show(TPzConv::HanToZen2(text)), show(sj("カ゛ハ゜a漢ア") + "?"));
    EXPECT_EQ(show(converter(qn::ktZenSepaDaku).kanaStep(text)), show(TPzConv::HanToZen2(text)));
}

// Full-width forms held against Unicode's compatibility mapping of the half-width forms.
TEST(PzConv, EveryHalfWidthKanaMapsToItsFullWidthForm)
{
    // 0xA1..0xDF is the whole single-byte half-width katakana range of code page 932. NFKC of each
    // decoded character gives its full-width counterpart.
    for (int c = 0xA1; c <= 0xDF; ++c) {
        const QByteArray han(1, char(c));
        QString expected = qn::cp932::decode(han).normalized(QString::NormalizationForm_KC);
        if (c == 0xDE)
            expected = QStringLiteral("\u309B"); // the spacing marks, not the combining ones
        if (c == 0xDF) expected = QStringLiteral("\u309C");
        EXPECT_EQ(qn::cp932::decode(TPzConv::HanToZen2(han)), expected) << std::hex << c;
        // A single byte has no following mark to merge, so the merging and non-merging forms must
        // agree.
        EXPECT_EQ(TPzConv::HanToZen(han), TPzConv::HanToZen2(han)) << std::hex << c;
    }
}

// A mark merges exactly when Unicode composes the pair into a character code page 932 has.
TEST(PzConv, MarksMergeWhereAComposedCharacterExists)
{
    int merged = 0;
    // Bases run to 0xDD only, because the marks themselves (0xDE, 0xDF) are not bases.
    for (int c = 0xA1; c <= 0xDD; ++c) {
        for (int mark : {0xDE, 0xDF}) {
            const QByteArray han = QByteArray(1, char(c)) + char(mark);
            const QString zen = qn::cp932::decode(TPzConv::HanToZen2(QByteArray(1, char(c))));
            // U+3099 and U+309A are the combining voiced and semi-voiced marks. NFC composes them
            // with a base only where Unicode has a precomposed character.
            const QString composed = (zen + QChar(mark == 0xDE ? 0x3099 : 0x309A))
                                         .normalized(QString::NormalizationForm_C);
            QByteArray expected = TPzConv::HanToZen2(han);
            // A merge is expected only when NFC yields one character and code page 932 can encode
            // it; encode returning "?" is taken as "no such character". Otherwise the separate
            // form is expected.
            if (composed.size() == 1 && qn::cp932::encode(composed) != "?") {
                expected = qn::cp932::encode(composed);
                ++merged;
            }
            EXPECT_EQ(show(TPzConv::HanToZen(han)), show(expected)) << std::hex << c << " " << mark;
        }
    }
    EXPECT_EQ(merged, 15 + 5 + 5 + 1); // ガ..ド, バ..ボ, パ..ポ, ヴ
}

// Each IBM extension code stands for the same character as the code it is sent as.
TEST(PzConv, IbmExtensionCodesGoAsTheirEquivalents)
{
    int checked = 0;
    // Lead bytes 0xFA..0xFC with every trail byte except 0x7F. Codes that iconv cannot decode are
    // skipped, so only assigned codes are checked.
    for (int s1 = 0xFA; s1 <= 0xFC; ++s1) {
        for (int s2 = 0x40; s2 <= 0xFC; ++s2) {
            const QByteArray ibm = QByteArray(1, char(s1)) + char(s2);
            const auto text = iconvConvert("UTF-8", "CP932", ibm);
            if (s2 == 0x7F || !text) continue;
            SCOPED_TRACE(show(ibm));
            const QByteArray euc = converter(qn::ktNone).SJisToEuc(ibm);
            // Each IBM code must come out as a single two-byte EUC character, never as "?".
            ASSERT_EQ(euc.size(), 2);
            // Back from EUC to a code page 932 pair by the same arithmetic, reversed.
            const unsigned j1 = uchar(euc[0]) - 0x80, j2 = uchar(euc[1]) - 0x80;
            // This is the same JIS-to-Shift_JIS arithmetic as in AgreesWithIconvOnJisX0208Text,
            // applied after clearing the high bits of the EUC bytes.
            const unsigned t1 = ((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0);
            const unsigned t2 = j2 + ((j1 & 1) ? (j2 < 0x60 ? 0x1F : 0x20) : 0x7E);
            const QByteArray sent = QByteArray(1, char(t1)) + char(t2);
            // The pair sent must be a different code from the IBM one, yet iconv must decode both
            // to the same text.
            EXPECT_NE(sent, ibm);
            EXPECT_EQ(iconvConvert("UTF-8", "CP932", sent), text) << show(sent);
            ++checked;
        }
    }
    // Pins how many codes passed the filter, so a change in which codes are visited shows up.
    EXPECT_EQ(checked, 388);
}

// Whatever the bytes, the ISO-2022-JP road gives 7-bit text whose only escapes are the two
// it writes itself (half-width katakana aside, which mode 0 leaves as they are), and neither
// road reads past the text.
TEST(PzConv, AnyBytesGiveCleanIso2022Jp)
{
    // A fixed seed makes every run draw the same 300 texts.
    std::mt19937 rng(1468);
    for (int round = 0; round < 300; ++round) {
        QByteArray text;
        const int length = int(rng() % 64);
        for (int i = 0; i < length; ++i)
            text.append(char(rng() % 4 == 0 ? 0x1B : rng() % 256));
        for (auto mode : {qn::ktNone, qn::ktZenWithDaku, qn::ktZenSepaDaku}) {
            SCOPED_TRACE(show(text));
            // The bytes left after the text would be taken for a trail byte if read.
            const QByteArray padded = text + "\x40\x40";
            const QByteArrayView view(padded.constData(), text.size());
            const QByteArray jis = converter(mode).SJisToJis(view);
            bool kanji = false;
            for (qsizetype i = 0; i < jis.size(); ++i) {
                const auto b = uchar(jis[i]);
                if (b == 0x1B) {
                    // Near the end, mid can return fewer than 3 bytes; these match neither escape,
                    // so a cut-off escape also fails.
                    const QByteArray esc = jis.mid(i, 3);
                    ASSERT_TRUE(esc == kToKanji || esc == kToAscii) << show(jis);
                    kanji = esc == kToKanji;
                    // Skips the other two bytes of the escape just checked.
                    i += 2;
                    continue;
                }
                if (kanji) {
                    // Inside kanji mode, every byte must be a printable 7-bit JIS byte,
                    // 0x21..0x7E.
                    ASSERT_TRUE(b >= 0x21 && b <= 0x7E) << show(jis);
                } else if (b >= 0x80) {
                    ASSERT_TRUE(mode == qn::ktNone && b >= 0xA1 && b <= 0xDF) << show(jis);
                } else {
                    // SO and SI (0x0E, 0x0F) would switch an ISO-2022-JP reader into another
                    // character set.
                    ASSERT_TRUE(b != 0x0E && b != 0x0F) << show(jis);
                }
            }
            EXPECT_FALSE(kanji) << "the text ends in kanji mode: " << show(jis);
            EXPECT_EQ(converter(mode).SJisToEuc(view), converter(mode).SJisToEuc(text));
        }
    }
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
    // The loop counts only two-byte characters; ASCII characters are added on top of the 20000.
    while (kept < 20000) {
        if (rng() % 3 == 0) {
            char a = char(0x20 + rng() % 0x5F);
            // Backslash and tilde are replaced by a line break to stay out of the yen and overline
            // question.
            if (a == '\\' || a == '~') a = '\n';
            text.append(a);
            continue;
        }
        const unsigned j1 = 0x21 + rng() % 0x5E, j2 = 0x21 + rng() % 0x5E;
        // Example: j1=0x34, j2=0x41 gives s1=(0x35>>1)+0x70=0x8A, and because j1 is even,
        // s2=0x41+0x7E=0xBF, so 8A BF. For odd j1=0x21, j2=0x21, s1=0x81 and s2=0x21+0x1F=0x40.
        const unsigned s1 = ((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0);
        const unsigned s2 = j2 + ((j1 & 1) ? (j2 < 0x60 ? 0x1F : 0x20) : 0x7E);
        // Two bytes; braces would pick the (size, byte) constructor.
        const QByteArray ch = QByteArray(1, char(s1)) + char(s2);
        if (!iconvConvert("UTF-8", "SHIFT_JIS", ch)) continue; // an unassigned code
        text.append(ch);
        ++kept;
    }
    const auto jis = iconvConvert("ISO-2022-JP", "SHIFT_JIS", text);
    const auto euc = iconvConvert("EUC-JP", "SHIFT_JIS", text);
    ASSERT_TRUE(jis && euc);
    // The text has no half-width kana, so all three modes must give the same bytes as iconv.
    for (auto mode : {qn::ktNone, qn::ktZenWithDaku, qn::ktZenSepaDaku}) {
        EXPECT_TRUE(converter(mode).SJisToJis(text) == *jis) << mode;
        EXPECT_TRUE(converter(mode).SJisToEuc(text) == *euc) << mode;
    }
    // Half-width katakana, which EUC-JP carries with single shift 2.
    const QByteArray kana = text + "\xB1\xB6\xDE\xDF" + text;
    const auto eucKana = iconvConvert("EUC-JP", "SHIFT_JIS", kana);
    ASSERT_TRUE(eucKana);
    // Only mode 0 is compared, because the other modes turn the kana full-width while iconv keeps
    // them as single shift 2.
    EXPECT_TRUE(converter(qn::ktNone).SJisToEuc(kana) == *eucKana);
}

TEST(PzConv, LongTextCrossesInternalBlocks)
{
    // Half-width kana with marks across every offset of a long text, in each mode, equals
    // the kana step followed by the conversion of its result.
    QByteArray text;
    // Pieces of one and two bytes mixed in a cycle shift where each mark and kanji falls
    // throughout the text.
    for (int i = 0; i < 40000; ++i)
        text.append(i % 7 == 0   ? "\xB6\xDE"
                    : i % 5 == 0 ? "a"
                    : i % 3 == 0 ? "\xCA\xDF"
                                 : "\x8A\xBF");
    for (auto mode : {qn::ktNone, qn::ktZenWithDaku, qn::ktZenSepaDaku}) {
        const auto conv = converter(mode);
        const QByteArray zen = conv.kanaStep(text);
        // The direct conversion in each mode must equal the kana step followed by a mode-0
        // conversion, which then has no half-width kana left to change.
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
    // A default-built converter merges marks.
    EXPECT_EQ(TPzConv().JisKanaConvType, qn::ktZenWithDaku);
}

} // namespace
