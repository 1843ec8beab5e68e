// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The memo's lines between file and editor. Kept as one byte string in which every line ends
// in CR LF, which is both the form a memo is written in and the form the editor is given, so
// a big memo is never split into a list of lines.

#include <QByteArray>

namespace qn
{

class TMemoLines
{
public:
    // Takes the bytes unchanged; a CR, an LF or a CR LF ends a line, and a line break at the
    // very end does not add an empty line.
    void setText(QByteArrayView bytes);
    // The bytes of the memo's file as they are, read or to be written (the editor decides
    // their encoding and line breaks). count() is not kept for them.
    void setBytes(const QByteArray& bytes);
    // Every line followed by CR LF (after setText); an empty list gives an empty text.
    const QByteArray& text() const { return m_text; }
    qsizetype count() const { return m_count; }
    void clear();
    void appendEmptyLine();

private:
    QByteArray m_text;
    qsizetype m_count = 0;
};

// CR, LF and CR LF turned into CR LF, with a final CR LF added to a last line that lacks one.
QByteArray normalizeLineBreaks(QByteArrayView bytes, qsizetype* lineCount = nullptr);
// Whether every CR is followed by an LF and every LF follows a CR (normalizeLineBreaks then
// only adds a missing final CR LF).
bool hasOnlyCrLfBreaks(QByteArrayView bytes);

} // namespace qn
