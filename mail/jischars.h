#pragma once
// Which characters a mail can carry. Mail bodies and subjects go out as ISO-2022-JP: ASCII and
// the characters of JIS X 0208, with half-width katakana turned into full-width ones by the
// converter. Everything else (the NEC and IBM extensions of code page 932, characters code
// page 932 lacks) would be sent as something else, so it is named to the user instead.

#include <QString>

namespace qn
{

// The characters of text ISO-2022-JP cannot carry, each once, in order, at most max.
QString charsOutsideIso2022Jp(const QString& text, int max);

} // namespace qn
