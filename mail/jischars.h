// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which characters a mail can carry. Mail bodies and subjects go out as ISO-2022-JP through the
// code converter: ASCII, half-width katakana (made full-width or passed as they are by the kana
// mode) and the double-byte characters of code page 932 that have a place in the 94 x 94 set
// (JIS X 0208, the NEC special row and the NEC-selected rows, where IBM extensions go too).
// Everything else (characters code page 932 lacks, its user-defined area) would be sent as
// "?", so it is named to the user instead.

#include <QString>

namespace qn
{

// The characters of text ISO-2022-JP cannot carry, each once, in order, at most max.
QString charsOutsideIso2022Jp(const QString& text, int max);

} // namespace qn
