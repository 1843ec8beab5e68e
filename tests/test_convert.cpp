// SPDX-License-Identifier: GPL-3.0-or-later
#include "edit/convert.h"
#include "edit/synedit.h"
#include "platform/cp932.h"
#include "platform/seams.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace qn::test;

namespace
{

using namespace qn;

// One table row; mode is a plain int rather than an enumerator so that an out-of-range mode such
// as 7 can be given.
struct MapCase {
    const char* name;
    int mode;
    QByteArray source;
    QByteArray expected;
};

// Katakana and hiragana swap only full-width kana and keep the byte length; zenkaku widens ASCII
// and half-width kana, joining a kana with the voiced mark after it when a combined form exists;
// hankaku narrows and splits voiced kana into two bytes; bytes that are no character pass through
// unchanged.
TEST(MapJapaneseText, MapsByTable)
{
    const std::vector<MapCase> cases = {
        {"empty_katakana", tmKatakana, "", ""},
        {"empty_zenkaku", tmZenkaku, "", ""},
        {"hiragana_to_katakana", tmKatakana, sj("ひらがなカタカナabc漢字"),
         sj("ヒラガナカタカナabc漢字")},
        {"small_and_voiced_hiragana", tmKatakana, sj("ぁゃっがぱゎ"), sj("ァャッガパヮ")},
        {"iteration_marks_to_katakana", tmKatakana, sj("ゝゞ"), sj("ヽヾ")},
        {"katakana_mode_leaves_half_width", tmKatakana, sj("ｶﾀｶﾅ"), sj("ｶﾀｶﾅ")},
        {"katakana_to_hiragana", tmHiragana, sj("カタカナ、ガパ。ヽヾ"),
         sj("かたかな、がぱ。ゝゞ")},
        {"katakana_without_hiragana_stay", tmHiragana, sj("ヴヵヶ"), sj("ヴヵヶ")},
        {"hiragana_mode_leaves_half_width", tmHiragana, sj("ｶﾀｶﾅ"), sj("ｶﾀｶﾅ")},
        // Exact codes, independent of the codec: ａ is 82 81, ガ is 83 4B, ｶﾞ is B6 DE.
        {"three_letters_to_six_bytes", tmZenkaku, "abc",
         bytes({0x82, 0x81, 0x82, 0x82, 0x82, 0x83})},
        {"voiced_kana_combined_bytes", tmZenkaku, bytes({0xB6, 0xDE}), bytes({0x83, 0x4B})},
        {"blank_digits_symbols", tmZenkaku, "A 1!~\\-", sj("Ａ　１！～＼－")},
        {"quotes_to_full_width", tmZenkaku, "\"'", sj("＂＇")},
        {"voiced_and_semi_voiced", tmZenkaku, sj("ｶﾞｷﾞﾊﾟﾎﾟｳﾞ"), sj("ガギパポヴ")},
        {"mark_without_combination", tmZenkaku, sj("ｱﾞﾜﾞﾝﾟﾞ"), sj("ア゛ワ゛ン゜゛")},
        {"half_width_punctuation", tmZenkaku, sj("｡｢｣､･ｰ"), sj("。「」、・ー")},
        {"line_breaks_and_controls_kept", tmZenkaku, "a\r\nb\tc\x7f", sj("ａ\r\nｂ\tｃ\x7f")},
        {"double_byte_untouched", tmZenkaku, sj("漢字ａかな"), sj("漢字ａかな")},
        {"full_to_half", tmHankaku, sj("ＡＢＣ　１２３！＂＇"), "ABC 123!\"'"},
        {"voiced_split_bytes", tmHankaku, bytes({0x83, 0x4B}), bytes({0xB6, 0xDE})},
        {"voiced_split", tmHankaku, sj("ガパヴポ"), sj("ｶﾞﾊﾟｳﾞﾎﾟ")},
        {"marks_and_punctuation", tmHankaku, sj("゛゜。「」、・ー"), sj("ﾞﾟ｡｢｣､･ｰ")},
        {"no_half_width_form", tmHankaku, sj("ヰヱヮヵヶ￥ひらがな漢字”"),
         sj("ヰヱヮヵヶ￥ひらがな漢字”")},
        // A trail byte that looks like an ASCII letter belongs to its character: ア is 83 41.
        {"trail_byte_is_no_letter", tmZenkaku, bytes({0x83, 0x41}), bytes({0x83, 0x41})},
        {"katakana_with_letter_trail", tmHankaku, bytes({0x83, 0x41}), bytes({0xB1})},
        // 0x80, 0xA0 and 0xFD are no characters; 82 20 is a lead byte before a blank; a lone
        // lead byte ends the text.
        {"invalid_bytes_pass", tmZenkaku, bytes({0x80, 'a', 0xA0, 0xFD, 0x82, 0x20, 0x82}),
         bytes({0x80, 0x82, 0x81, 0xA0, 0xFD, 0x82, 0x81, 0x40, 0x82})},
        {"invalid_bytes_pass_kana", tmKatakana, bytes({0xFF, 0x82, 0xA0, 0x82}),
         bytes({0xFF, 0x83, 0x41, 0x82})},
        {"nul_passes_zenkaku", tmZenkaku, QByteArray("a\0b", 3), sj("ａ") + '\0' + sj("ｂ")},
        {"nul_passes_katakana", tmKatakana, sj("あ") + '\0' + sj("い"), sj("ア") + '\0' + sj("イ")},
        {"unknown_mode_unchanged", 7, sj("あｱa"), sj("あｱa")},
    };
    for (const MapCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(show(MapJapaneseText(c.source, c.mode)), show(c.expected));
    }
}

struct CaseCase {
    const char* name;
    bool upper;
    QByteArray source;
    QByteArray expected;
};

// Letters change case in place at the same length: ASCII, full-width Latin, Greek, Cyrillic and
// roman numerals, while a trail byte that reads as an ASCII letter stays with its character and
// invalid bytes and NUL pass through.
TEST(CaseMapping, KeepsLengthAndMapsLetters)
{
    const std::vector<CaseCase> cases = {
        {"ascii_upper", true, "abcXYZ 123", "ABCXYZ 123"},
        {"ascii_lower", false, "abcXYZ 123", "abcxyz 123"},
        {"full_width_latin", true, sj("ａｂｃＤ"), sj("ＡＢＣＤ")},
        {"full_width_latin_lower", false, sj("ＡＢＣｄ"), sj("ａｂｃｄ")},
        {"greek_and_cyrillic", true, sj("αβбд"), sj("ΑΒБД")},
        {"roman_numerals", false, sj("ⅠⅡ"), sj("ⅰⅱ")},
        {"no_letters", true, sj("123 あ!漢"), sj("123 あ!漢")},
        // テ is 83 65: its trail byte is 'e' and must stay.
        {"trail_byte_letter_upper", true, bytes({0x83, 0x65}), bytes({0x83, 0x65})},
        {"trail_byte_letter_lower", false, bytes({0x83, 0x41}), bytes({0x83, 0x41})},
        {"invalid_and_nul", true, bytes({0x80, 'a', 0, 0xFD, 'b', 0x82}),
         bytes({0x80, 'A', 0, 0xFD, 'B', 0x82})},
        {"line_breaks", false, "A\r\nB", "a\r\nb"},
    };
    for (const CaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray got = c.upper ? UpperCaseText(c.source) : LowerCaseText(c.source);
        EXPECT_EQ(show(got), show(c.expected));
    }
}

// Appends every code from first to last inclusive, codes above 0xFF as two bytes with the high
// byte first; allCodes(0x829F, 0x82A0) gives 82 9F 82 A0.
QByteArray allCodes(unsigned first, unsigned last)
{
    QByteArray out;
    for (unsigned c = first; c <= last; ++c) {
        if (c > 0xFF) out.append(char(c >> 8));
        out.append(char(c & 0xFF));
    }
    return out;
}

// Three round trips over whole ranges, each of which must change the text and then give it back:
// hiragana through katakana, ASCII through full width at double the size, and the 63 half-width
// kana from A1 to DF.
TEST(MapJapaneseText, RoundTrips)
{
    // Every hiragana of the code page (82 9F .. 82 F1) to katakana and back.
    const QByteArray hiragana = allCodes(0x829F, 0x82F1);
    const QByteArray katakana = MapJapaneseText(hiragana, tmKatakana);
    EXPECT_EQ(katakana.size(), hiragana.size());
    EXPECT_NE(katakana, hiragana);
    EXPECT_EQ(show(MapJapaneseText(katakana, tmHiragana)), show(hiragana));

    // Printable ASCII and the blank to full width, two bytes each, and back.
    const QByteArray ascii = allCodes(0x20, 0x7E);
    const QByteArray wide = MapJapaneseText(ascii, tmZenkaku);
    EXPECT_EQ(wide.size(), 2 * ascii.size());
    EXPECT_EQ(show(MapJapaneseText(wide, tmHankaku)), show(ascii));

    // Every half-width katakana in order (ﾞ follows ﾝ, which has no voiced form) and back.
    const QByteArray halfKana = allCodes(0xA1, 0xDF);
    const QByteArray fullKana = MapJapaneseText(halfKana, tmZenkaku);
    EXPECT_EQ(fullKana.size(), 2 * halfKana.size());
    EXPECT_EQ(show(MapJapaneseText(fullKana, tmHankaku)), show(halfKana));
}

// Uses 2000 random strings of 1 to 40 bytes from a fixed seed, with lone lead bytes and
// non-characters among them, to check only the length rules of each mode rather than the mapped
// text.
TEST(MapJapaneseText, LengthsOnRandomBytes)
{
    std::mt19937 rng(932);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(1, 40);
    for (int round = 0; round < 2000; ++round) {
        QByteArray s;
        for (int i = length(rng); i > 0; --i)
            s.append(char(byte(rng)));
        SCOPED_TRACE(show(s));
        EXPECT_EQ(MapJapaneseText(s, tmKatakana).size(), s.size());
        EXPECT_EQ(MapJapaneseText(s, tmHiragana).size(), s.size());
        EXPECT_LE(MapJapaneseText(s, tmZenkaku).size(), 2 * s.size());
        EXPECT_LE(MapJapaneseText(s, tmHankaku).size(), s.size());
        EXPECT_EQ(UpperCaseText(s).size(), s.size());
        EXPECT_EQ(LowerCaseText(s).size(), s.size());
        // Mapping never invents text from nothing, and never leaves a non-empty text empty.
        EXPECT_FALSE(MapJapaneseText(s, tmHankaku).isEmpty());
    }
}

// ---- the commands on a real editor ----

struct CommandCase {
    const char* name;
    TextConversion conversion;
    QByteArray memo;
    // selStart and selLength are byte offsets into the Shift_JIS memo: from 2 for 6 in あいうえお
    // covers い, う and え, two bytes each.
    int selStart;
    int selLength;
    QByteArray expected;
};

TEST(ConvertSelection, ReplacesSelectionAsOneUndoStep)
{
    const std::vector<CommandCase> cases = {
        {"katakana_middle", TextConversion::ToKatakana, sj("あいうえお"), 2, 6, sj("あイウエお")},
        {"hiragana_all", TextConversion::ToHiragana, sj("カナ漢字"), 0, 8, sj("かな漢字")},
        {"zenkaku_two_lines", TextConversion::ToZenkaku, sj("ab\r\nｶﾞ\r\nz"), 0, 8,
         sj("ａｂ\r\nガ\r\nz")},
        {"hankaku_keeps_ascii", TextConversion::ToHankaku, "plain text", 0, 10, "plain text"},
        {"upper_part", TextConversion::ToUpper, sj("abc ｄｅｆ"), 1, 7, sj("aBC ＤＥｆ")},
        {"lower_without_letters", TextConversion::ToLower, sj("123 あ"), 0, 6, sj("123 あ")},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop so its boxes hold only those raised in this case.
        BoxRecorder log;
        TSynEdit edit;
        edit.setMemoText(c.memo);
        edit.setSelection(c.selStart, c.selLength);
        // Enabled only while text is selected; once the conversion clears the selection it must
        // turn false.
        ASSERT_TRUE(ConversionEnabled(edit));
        ConvertSelection(edit, c.conversion);
        EXPECT_TRUE(log.boxes.empty());
        EXPECT_EQ(show(edit.memoText()), show(c.expected));
        EXPECT_FALSE(edit.hasSelectedText());
        // The converted length comes from how much the memo grew: in zenkaku_two_lines the 9-byte
        // memo becomes 11, so the 8 selected bytes became 10 and the caret lands at 0 + 10.
        const int convertedLength = int(edit.memoText().size() - c.memo.size()) + c.selLength;
        EXPECT_EQ(edit.caretOffset(), c.selStart + convertedLength);
        EXPECT_FALSE(ConversionEnabled(edit));
        // Even a conversion that changes nothing is an edit the user can take back, in one.
        EXPECT_TRUE(edit.memoModified());
        // One undo must restore the memo and leave nothing more to undo, so the replacement was a
        // single step even across line breaks.
        ASSERT_TRUE(edit.isUndoAvailable());
        edit.undo();
        EXPECT_EQ(show(edit.memoText()), show(c.memo));
        EXPECT_FALSE(edit.isUndoAvailable());
    }
}

// With only a caret, each conversion must show exactly one warning box with an OK button and leave
// the text, the modified flag and the caret as they were.
TEST(ConvertSelection, WarnsWithoutSelection)
{
    const TextConversion all[] = {TextConversion::ToKatakana, TextConversion::ToHiragana,
                                  TextConversion::ToZenkaku,  TextConversion::ToHankaku,
                                  TextConversion::ToUpper,    TextConversion::ToLower};
    for (TextConversion conv : all) {
        SCOPED_TRACE(int(conv));
        BoxRecorder log;
        TSynEdit edit;
        edit.setMemoText(sj("abc あいう"));
        edit.setCaretOffset(3);
        EXPECT_FALSE(ConversionEnabled(edit));
        ConvertSelection(edit, conv);
        ASSERT_EQ(log.boxes.size(), 1u);
        EXPECT_EQ(log.boxes[0].text, QStringLiteral("変換文字列が選択されていません"));
        EXPECT_EQ(log.boxes[0].caption, QStringLiteral("警告"));
        EXPECT_EQ(log.boxes[0].buttons, MsgButtons::Ok);
        EXPECT_EQ(show(edit.memoText()), show(sj("abc あいう")));
        EXPECT_FALSE(edit.memoModified());
        EXPECT_EQ(edit.caretOffset(), 3);
    }
}

} // namespace
