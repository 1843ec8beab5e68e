// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Japanese code conversion of memo text (code page 932 bytes): to ISO-2022-JP for mail bodies
// and headers, to EUC-JP for web queries. Both first deal with half-width katakana, which
// ISO-2022-JP cannot carry, according to the kana mode.

#include <QByteArray>
#include <QByteArrayView>

namespace qn
{

enum TJisKanaConvType {
    ktNone = 0,        // half-width katakana stay as they are
    ktZenWithDaku = 1, // full-width, a following sound mark merged where a character exists
    ktZenSepaDaku = 2, // full-width one by one, sound marks included
};

// The single-byte set kanji mode returns to: ESC ( B or ESC ( J.
enum TJisByteCodeType { btAscii = 0, btRoman = 1 };

class TPzConv
{
public:
    TJisKanaConvType JisKanaConvType = ktZenWithDaku;
    TJisByteCodeType JisByteCodeType = btAscii;

    // Both conversions take only what is a character of code page 932: a lead byte that does
    // not make one with the next byte, and the bytes 0x80, 0xA0 and 0xFD..0xFF, become "?", and
    // so does a character that has no place in the 94 x 94 set (the user-defined area). IBM
    // extension characters go as the same character's NEC code.

    // ISO-2022-JP: ESC $ B before each run of double-byte characters, ESC ( B (or ESC ( J)
    // after it, so every line and the text end in the single-byte set. Escape and shift bytes
    // of the text become "?". Half-width katakana left by ktNone pass as 8-bit bytes.
    QByteArray SJisToJis(QByteArrayView sjis) const;
    // EUC-JP: double-byte characters as their JIS X 0208 pair with the high bit set,
    // half-width katakana left by ktNone as single shift 2 (0x8E) and the byte.
    QByteArray SJisToEuc(QByteArrayView sjis) const;

    // The kana step alone, with "?" for bytes that are no character. A byte that is the trail
    // of a double-byte character is never taken for a half-width katakana.
    static QByteArray HanToZen(QByteArrayView sjis);
    static QByteArray HanToZen2(QByteArrayView sjis);
    QByteArray kanaStep(QByteArrayView sjis) const;

    // One double-byte character to its JIS X 0208 pair, as (first << 8 | second). The bytes
    // are not checked: codes outside JIS X 0208 give whatever the arithmetic gives.
    static quint16 SJis_Jis(unsigned char s1, unsigned char s2);

    static bool IsHanKana(unsigned char c) { return c >= 0xA1 && c <= 0xDF; }
    static bool IsDakuten(unsigned char c) { return c == 0xDE; }
    static bool IsHanDakuten(unsigned char c) { return c == 0xDF; }
    // The full-width Shift_JIS code of a half-width katakana byte (0xA1..0xDF).
    static quint16 zenkakuOf(unsigned char hanKana);
};

// Takes the KanaConvType setting into the converter: 0, 1 and 2 choose the mode, any other
// value leaves the mode as it is.
void applyKanaConvType(TPzConv& conv, int kanaConvType);

} // namespace qn
