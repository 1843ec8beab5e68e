// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Code page 932 (Microsoft Shift_JIS) <-> Unicode, lossless for bytes: for every byte string b,
// fromUtf8(toUtf8(b)) == b and encode(decode(b)) == b.
//
// Bytes that are not a character keep their value in a private-use code point of plane 15:
//  - an invalid byte b (a lone lead byte, a lead byte whose trail byte does not make a
//    character, 0xA0, 0xFD..0xFF) decodes to U+F0000 + b; decoding goes on at the next byte;
//  - the second code c (lead << 8 | trail) of a character that code page 932 has twice (NEC row
//    13 and the NEC-selected IBM extension rows 0xED/0xEE against the IBM extension rows
//    0xFA..0xFC) decodes to U+F0100 + c. The character itself decodes from, and encodes to, the
//    code Windows writes for it.
// Encoding turns those code points back into the same bytes. A character that has no code, and
// each byte of malformed UTF-8, encodes as '?'.
namespace qn::cp932
{

inline constexpr char32_t kInvalidByteBase = 0xF0000;
inline constexpr char32_t kSecondCodeBase = 0xF0100;

// Decodes code page 932 bytes to UTF-8.
QByteArray toUtf8(QByteArrayView cp932);

// Decodes as toUtf8() does, in two parts at the same time: the input is cut just after the
// first LF at or after byte `near` (an LF is never a byte of a double-byte character, so no
// character spans the cut) and the part after the cut is decoded on another thread. Without an
// LF there, or with nothing after it, decodes in one part on this thread.
QByteArray toUtf8InTwo(QByteArrayView cp932, qsizetype near);

// Encodes UTF-8 text as code page 932.
QByteArray fromUtf8(QByteArrayView utf8);

// Decodes code page 932 bytes to a QString; same characters as toUtf8().
QString decode(QByteArrayView cp932);

// Encodes text as code page 932; same bytes as fromUtf8() of its UTF-8 form. An unpaired
// surrogate encodes as '?'.
QByteArray encode(QStringView text);

// Number of bytes (1 or 2) that encoding the code point cp produces.
int byteLength(char32_t cp);

// Number of bytes that fromUtf8(utf8) produces, without building them.
qsizetype byteLengthOfUtf8(QByteArrayView utf8);

// False for a code point that encodes as '?' without being '?'.
bool canEncode(char32_t cp);

// The characters of UTF-8 text that code page 932 cannot hold (each would be written as '?'),
// each once, in the order they first occur, at most `max` of them. Malformed UTF-8 counts as
// U+FFFD. Empty when encoding loses nothing.
QString unencodableChars(QByteArrayView utf8, int max);

// True when lead and trail make one character: its code, or the second code of a character
// that code page 932 has twice.
bool isCharacterPair(unsigned char lead, unsigned char trail);

// True for the bytes that start a double-byte code (0x81..0x9F, 0xE0..0xFC). Whether the pair
// is a character depends on the trail byte.
bool isLeadByte(unsigned char b);

} // namespace qn::cp932
