// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Kana, width and case conversions of code page 932 text, and the six editor commands that
// apply them to the selection. The mappings are pure functions over bytes: every byte that is
// not a character they change (line breaks, NUL, invalid bytes, lone lead bytes) passes
// through as it is.

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

namespace qn
{

class TSynEdit;

// The mode argument of MapJapaneseText.
enum TextMapMode : int {
    tmKatakana = 0, // hiragana to katakana
    tmHiragana = 1, // katakana to hiragana
    tmZenkaku = 2,  // half width to full width
    tmHankaku = 3,  // full width to half width
};

// Maps text in one of the four modes; the empty text stays empty, an unknown mode changes
// nothing.
//  - The kana modes change full-width kana only. Half-width katakana are left alone: they are
//    a matter of width, and touching them here would make "katakana to hiragana" also change
//    the width.
//  - Half width to full width combines a half-width katakana and a following voiced or
//    semi-voiced mark into one character where the code page has it (ｶﾞ -> ガ, ｳﾞ -> ヴ);
//    elsewhere the mark becomes the full-width mark (ﾜﾞ -> ワ゛).
//  - Full width to half width splits such a character into two bytes (パ -> ﾊﾟ). Characters
//    with no half-width form in the code page (ヰ, ヵ, ￥, hiragana) stay.
QByteArray MapJapaneseText(const QByteArray& source, int mode);

// Case mapping that keeps the length in bytes: ASCII letters and the double-byte letters the
// code page has in both cases (full-width Latin, Greek, Cyrillic, Roman numerals), as a
// Unicode-based case mapping of the platform would change them.
QByteArray UpperCaseText(QByteArrayView text);
QByteArray LowerCaseText(QByteArrayView text);

// Length (1 or 2) of the character starting at pos: 2 for a lead byte followed by a trail
// byte that makes a character with it, else 1. pos must be inside the text.
int charLengthAt(QByteArrayView text, qsizetype pos);
// Sets starts[i] to 1 where a character begins at byte i, else 0 (starts holds text.size()
// bytes).
void markCharStarts(QByteArrayView text, unsigned char* starts);
// The first character boundary at or after pos (a position inside a double-byte character
// stands after it); pos is clamped to the text.
qsizetype CharBoundaryAtOrAfter(QByteArrayView text, qsizetype pos);

// The tables behind the mappings, for code that folds text the same way (the memo filter).
// Double-byte tables are indexed by lead << 8 | trail and hold 0 for "unchanged".
// Half-width sound marks, and the half-width kana that take them (ｦ to ﾝ), in code page 932.
inline constexpr unsigned char kHalfVoiced = 0xDE;     // ﾞ
inline constexpr unsigned char kHalfSemiVoiced = 0xDF; // ﾟ
inline constexpr unsigned char kFirstMarkableKana = 0xA6;
inline constexpr unsigned char kLastMarkableKana = 0xDD;

struct ConversionTables {
    const unsigned char* lead;     // [0x100]: 1 for a lead byte
    const unsigned char* valid;    // [0x10000]: 1 when the pair is a character
    const std::uint16_t* katakana; // hiragana to katakana
    const std::uint16_t* half;     // half-width form: one byte, or kana << 8 | mark
    const std::uint16_t* lower;    // lower case of a double-byte letter
};
ConversionTables conversionTables();

// The six commands.
enum class TextConversion { ToKatakana, ToHiragana, ToZenkaku, ToHankaku, ToUpper, ToLower };

QByteArray convertText(const QByteArray& text, TextConversion conversion);
// The same over UTF-8 text: characters code page 932 does not hold, and bytes that are no
// UTF-8, stay as they are.
QByteArray convertUtf8Text(QByteArrayView utf8, TextConversion conversion);

// Replaces the selection with its conversion as one undo step; nothing stays selected and the
// caret stands after the new text. Without a selection, warns and leaves the text alone.
void ConvertSelection(TSynEdit& edit, TextConversion conversion);

// The update handlers' rule: the conversions are available exactly while text is selected.
bool ConversionEnabled(const TSynEdit& edit);

} // namespace qn
