// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Line breaks of memo text: a code page 932 memo is written, and given to the editor, with
// every line ended by CR LF, as one byte string, so a big memo is never split into lines.

#include <QByteArray>

namespace qn
{

// CR, LF and CR LF turned into CR LF, with a final CR LF added to a last line that lacks one.
QByteArray normalizeLineBreaks(QByteArrayView bytes, qsizetype* lineCount = nullptr);
// Whether every CR is followed by an LF and every LF follows a CR (normalizeLineBreaks then
// only adds a missing final CR LF).
bool hasOnlyCrLfBreaks(QByteArrayView bytes);

} // namespace qn
