// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text an input method is composing (the preedit) drawn as the input method asks: the segment
// being converted highlighted, the others underlined in the kind it sends. QScintilla's own
// drawing gives every segment the same underline, so the user cannot see which segment the
// candidates belong to. Part of the editor wrapper (edit/synedit.h), the only code that speaks
// QScintilla's messages.

#include <QString>

class QInputMethodEvent;
class QsciScintillaBase;

namespace qn
{

class TPreedit
{
public:
    // Redraws the formats of the preedit after QScintilla has put it into the text.
    void apply(QsciScintillaBase& sci, const QInputMethodEvent& e);
    // How far (QScintilla bytes) the caret stood past the start of the preedit the last time
    // one was applied; 0 when there is none or it was not found.
    long caretIntoPreedit() const { return m_caretInto; }

private:
    // Where the preedit stands in the text (QScintilla bytes), -1 when it cannot be found.
    static long findStart(QsciScintillaBase& sci, const QInputMethodEvent& e,
                          const QByteArray& utf8);
    long m_caretInto = 0;
};

} // namespace qn
