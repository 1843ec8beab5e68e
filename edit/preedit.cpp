// SPDX-License-Identifier: GPL-3.0-or-later
#include "edit/preedit.h"

#include <QInputMethodEvent>
#include <QTextCharFormat>
#include <Qsci/qsciscintillabase.h>

namespace qn
{
namespace
{

// The indicators of the preedit. Each draws in the colour of its range (the value), so
// segments in different colours share one indicator.
enum : int {
    // The six indicators take 16 to 21; apply clears these and 24 to 35, leaving 22 and 23 alone.
    kBackground = 16,
    kForeground,
    kUnderline,
    kDashed,
    kDotted,
    kWavy,
    // QScintilla's own preedit indicators, and Scintilla's, which are cleared and redrawn.
    kFirstForeign = 24,
    kLastForeign = 35,
};

// Scintilla's colour order.
long bgr(const QColor& c)
{
    // Red goes in the low byte and alpha is dropped: pure red gives 0x0000FF, pure blue gives
    // 0xFF0000.
    return long(c.red()) | long(c.green()) << 8 | long(c.blue()) << 16;
}

// -1 means apply draws no underline; any style not listed, a single underline among them, gets the
// plain one.
int underlineIndicator(QTextCharFormat::UnderlineStyle style)
{
    switch (style) {
    case QTextCharFormat::NoUnderline:
        return -1;
    case QTextCharFormat::DashUnderline:
        return kDashed;
    case QTextCharFormat::DotLine:
    case QTextCharFormat::DashDotLine:
    case QTextCharFormat::DashDotDotLine:
        return kDotted;
    case QTextCharFormat::WaveUnderline:
    case QTextCharFormat::SpellCheckUnderline:
        return kWavy;
    default:
        return kUnderline;
    }
}

// VALUEBEFORE makes each indicator draw in the colour stored as its fill value, so one indicator
// serves segments of any colour. Only the background box is drawn under the text. Runs on every
// apply that finds its preedit.
void setUp(QsciScintillaBase& sci)
{
    const struct {
        int indicator, style;
        bool under;
    } styles[] = {
        {kBackground, QsciScintillaBase::INDIC_FULLBOX, true},
        {kForeground, QsciScintillaBase::INDIC_TEXTFORE, false},
        {kUnderline, QsciScintillaBase::INDIC_PLAIN, false},
        {kDashed, QsciScintillaBase::INDIC_DASH, false},
        {kDotted, QsciScintillaBase::INDIC_DOTS, false},
        {kWavy, QsciScintillaBase::INDIC_SQUIGGLE, false},
    };
    for (const auto& s : styles) {
        sci.SendScintilla(QsciScintillaBase::SCI_INDICSETSTYLE, s.indicator, s.style);
        sci.SendScintilla(QsciScintillaBase::SCI_INDICSETFLAGS, s.indicator,
                          QsciScintillaBase::SC_INDICFLAG_VALUEBEFORE);
        sci.SendScintilla(QsciScintillaBase::SCI_INDICSETUNDER, s.indicator, s.under ? 1 : 0);
    }
    // A solid box, as a selection looks.
    sci.SendScintilla(QsciScintillaBase::SCI_INDICSETALPHA, kBackground, 255);
    sci.SendScintilla(QsciScintillaBase::SCI_INDICSETOUTLINEALPHA, kBackground, 255);
}

// An empty or negative range draws nothing. The indicator and value are set before the fill, since
// the fill uses whichever are current.
void fill(QsciScintillaBase& sci, int indicator, const QColor& colour, long start, long length)
{
    if (length <= 0) return;
    sci.SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT, indicator);
    sci.SendScintilla(QsciScintillaBase::SCI_SETINDICATORVALUE,
                      QsciScintillaBase::SC_INDICVALUEBIT | bgr(colour));
    sci.SendScintilla(QsciScintillaBase::SCI_INDICATORFILLRANGE, start, length);
}

} // namespace

// Tries three candidate starts and returns the first whose bytes match the preedit, or -1. For
// example, a two-character preedit of six UTF-8 bytes, with the input method's cursor after its
// first character (cursorBytes 3) and the caret at 100, gives candidates 97, 100 and 94.
long TPreedit::findStart(QsciScintillaBase& sci, const QInputMethodEvent& e, const QByteArray& utf8)
{
    const long caret = long(sci.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    const long length = long(sci.SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
    long cursorBytes = 0;
    // The cursor's start counts UTF-16 units, so the text before it is encoded to get bytes; with
    // several Cursor attributes the last wins, with none it stays 0.
    for (const QInputMethodEvent::Attribute& a : e.attributes())
        if (a.type == QInputMethodEvent::Cursor)
            cursorBytes = long(e.preeditString().left(a.start).toUtf8().size());
    // The caret stands at the input method's cursor, at the start or at the end of the preedit,
    // depending on the version of QScintilla.
    for (const long start : {caret - cursorBytes, caret, caret - long(utf8.size())}) {
        // Candidates that run outside the document are skipped before any range pointer is asked
        // for.
        if (start < 0 || start + utf8.size() > length) continue;
        const char* at = reinterpret_cast<const char*>(
            sci.SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER,
                              static_cast<unsigned long>(start), static_cast<long>(utf8.size())));
        if (at && QByteArrayView(at, utf8.size()) == utf8) return start;
    }
    return -1;
}

void TPreedit::apply(QsciScintillaBase& sci, const QInputMethodEvent& e)
{
    // Clearing over the whole document removes formats left anywhere by the last preedit, even if
    // the text moved since.
    const long length = long(sci.SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
    // The preedit's old formats and QScintilla's go, whatever was committed in their place.
    for (int i = kBackground; i <= kLastForeign; ++i) {
        if (i > kWavy && i < kFirstForeign) continue;
        sci.SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT, i);
        sci.SendScintilla(QsciScintillaBase::SCI_INDICATORCLEARRANGE, 0, length);
    }
    // Reset before any early return, so caretIntoPreedit reads 0 whenever nothing is drawn.
    m_caretInto = 0;
    const QString preedit = e.preeditString();
    if (preedit.isEmpty()) return;
    const QByteArray utf8 = preedit.toUtf8();
    const long start = findStart(sci, e, utf8);
    if (start < 0) return;
    // In bytes: a start of 97 with the caret at 100 gives 3.
    m_caretInto = long(sci.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS)) - start;
    setUp(sci);
    const QColor text = sci.palette().color(QPalette::Text);
    bool anyFormat = false;
    for (const QInputMethodEvent::Attribute& a : e.attributes()) {
        if (a.type != QInputMethodEvent::TextFormat) continue;
        const QTextCharFormat f = a.value.value<QTextFormat>().toCharFormat();
        // A range the input method sends past the text is clamped: in a two-character preedit,
        // start 1 and length 5 give from 1 and to 2.
        const qsizetype from = std::clamp<qsizetype>(a.start, 0, preedit.size());
        const qsizetype to = std::clamp<qsizetype>(a.start + a.length, from, preedit.size());
        // Character offsets become byte offsets by encoding the text before and within the
        // segment.
        const long s = start + long(preedit.left(from).toUtf8().size());
        const long n = long(preedit.mid(from, to - from).toUtf8().size());
        // Set for any TextFormat attribute, even one that draws nothing, so the fallback underline
        // appears only when none came.
        anyFormat = true;
        if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
            fill(sci, kBackground, f.background().color(), s, n);
        if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
            fill(sci, kForeground, f.foreground().color(), s, n);
        const int underline = underlineIndicator(f.underlineStyle());
        if (underline >= 0) {
            // An underline with no valid colour of its own takes the palette's text colour.
            const QColor c = f.underlineColor().isValid() ? f.underlineColor() : text;
            fill(sci, underline, c, s, n);
        }
    }
    // An input method that sends no formats still shows that the text is not committed.
    if (!anyFormat) fill(sci, kUnderline, text, start, long(utf8.size()));
}

} // namespace qn
