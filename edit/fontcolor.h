// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fonts and colours of the settings record carried over to Qt. The record keeps them in
// the values the settings file has always held (Windows font parts and colour numbers).

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

#include "core/settings.h"

namespace qn
{

// Colour values of the settings file.
inline constexpr qint32 kColorNone = 0x1FFFFFFF;                // background shows through
inline constexpr qint32 kSystemColorBase = qint32(0x80000000u); // + index of a system colour
inline constexpr qint32 kColorWindowText = kSystemColorBase + 8;
inline constexpr qint32 kColorButtonFace = kSystemColorBase + 15;

// 0x00BBGGRR (red in the lowest byte) as that colour; 0x80000000 + n as the palette colour
// that stands in for Windows system colour n (black for an index past the table, as Windows
// answers); kColorNone as Qt::transparent, a valid colour of alpha 0, so that it can be
// handed to Qt as a background as it is. Any other value with bits above the lowest 24 set
// is taken by its lowest 24 bits.
QColor toQColor(qint32 value, const QPalette& palette);
QColor toQColor(qint32 value); // against the application's palette

// The colour value of a colour: a fully transparent or invalid colour is kColorNone, any
// other its 0x00BBGGRR value (alpha dropped).
qint32 fromQColor(const QColor& color);

// The font the parts describe, starting from base (the application's font by default):
// - name: empty keeps base's family; a Windows Japanese face ("ＭＳ ゴシック", "MS Gothic",
//   "ＭＳ 明朝", ...) becomes an installed Japanese face of the same kind; a face that is not
//   installed, with character set 128 (Shift_JIS), becomes an installed Japanese face;
// - height: its magnitude in pixels when not 0; then size in points when above 0, which
//   decides;
// - pitch 2 fixed, 1 variable, 0 as the face has it;
// - bold, italic, underline and strike-out as the flags say.
// The colour is not part of a QFont; use toQColor(parts.color, ...).
QFont toQFont(const FontSpec& parts, const QFont& base);
QFont toQFont(const FontSpec& parts); // from the application's font

// The installed face that stands in for the Windows fixed-pitch Japanese face: the first of
// IPAGothic, Noto Sans Mono CJK JP, VL Gothic, TakaoGothic, then any face with Japanese that
// is fixed pitch or has Gothic or Mono in its name, then the system's fixed font. Looked up
// once per run.
QString japaneseMonospaceFamily();

} // namespace qn
