// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's looks: fonts and colours of the text and its links, the line-number margin,
// the right edge, tabs, line spacing and the rule under the caret.
#include "edit/synedit.h"

#include "core/settings.h"
#include "edit/fontcolor.h"
#include "edit/urihighlighter.h"

#include <QStringList>

namespace qn
{
namespace
{

// Everything the editor's looks are made of. Setting any of them again, even unchanged, makes
// the editor throw away its layout and wrap the whole memo anew, which in a big memo takes
// seconds and holds up every caret move until it is done; the settings dialog's OK applies
// all settings each time.
QString editorLooksKey(const Settings& s, const QPalette& pal)
{
    QStringList parts;
    const auto font = [&parts](const FontSpec& f) {
        parts << QString::number(f.charset) << QString::number(f.height) << f.name
              << QString::number(f.pitch) << QString::number(f.size) << QString::number(f.color)
              << QString::number(int(f.bold) | int(f.italic) << 1 | int(f.underline) << 2 |
                                 int(f.strikeOut) << 3);
    };
    font(s.EditorFont);
    font(s.URIFont);
    font(s.URIVisitedFont);
    font(s.GutterFont);
    for (qint64 v :
         {qint64(s.EditorBackColor), qint64(s.URIColor), qint64(s.URIBackColor),
          qint64(s.URIVisitedColor), qint64(s.URIVisitedBackColor), qint64(s.GutterBackColor),
          qint64(s.GutterVisible), qint64(s.ShowGutterLineNum), qint64(s.GutterWidth),
          qint64(s.ShowRightEdge), qint64(s.RightEdge), qint64(s.RightEdgeColor),
          qint64(s.TabWidth), qint64(s.ExtraLineSpacing), pal.cacheKey()})
        parts << QString::number(v);
    return parts.join(QLatin1Char('|'));
}

} // namespace

void TSynEdit::applyLooks(const Settings& s, const QPalette& pal)
{
    const auto color = [&pal](qint32 v) { return toQColor(v, pal); };
    setCaretRuleColor(color(s.CursorLineULColor));
    const QString looksKey = editorLooksKey(s, pal);
    if (looksKey == m_looksKey) return;
    m_looksKey = looksKey;
    const auto look = [&](qint32 fg, qint32 bg, const FontSpec& f) {
        return LinkLook{color(fg), color(bg), f.bold, f.italic, f.underline};
    };
    setLooks(toQFont(s.EditorFont), color(s.EditorFont.color), color(s.EditorBackColor),
             look(s.URIColor, s.URIBackColor, s.URIFont),
             look(s.URIVisitedColor, s.URIVisitedBackColor, s.URIVisitedFont));
    setSelectionForegroundColor(color(s.EditorBackColor));
    setSelectionBackgroundColor(color(s.EditorFont.color));
    setCaretForegroundColor(color(s.EditorFont.color));

    setMarginsFont(toQFont(s.GutterFont));
    setMarginsForegroundColor(color(s.GutterFont.color));
    setMarginsBackgroundColor(color(s.GutterBackColor));
    // The width then follows the memo's line count as it grows or shrinks.
    setGutter(s.GutterVisible, s.ShowGutterLineNum, s.GutterWidth);

    if (s.ShowRightEdge) {
        setEdgeMode(EdgeLine);
        setEdgeColumn(s.RightEdge);
    } else {
        setEdgeMode(EdgeNone);
    }
    setEdgeColor(color(s.RightEdgeColor));
    setTabWidth(s.TabWidth);
    setExtraAscent(s.ExtraLineSpacing / 2);
    setExtraDescent(s.ExtraLineSpacing - s.ExtraLineSpacing / 2);
}

int gutterDigits(int lineCount)
{
    int digits = 1;
    for (int n = lineCount; n >= 10; n /= 10)
        ++digits;
    return digits;
}

void TSynEdit::setGutter(bool visible, bool lineNumbers, int minWidth)
{
    m_gutterFollows = true;
    m_gutterVisible = visible;
    if (!visible) {
        setMarginWidth(0, 0);
        return;
    }
    setMarginLineNumbers(0, lineNumbers);
    m_gutterMinWidth = minWidth;
    fitGutter(true);
}

void TSynEdit::fitGutter(bool force)
{
    if (!m_gutterFollows || !m_gutterVisible) return;
    const int digits = gutterDigits(lines());
    if (!force && digits == m_gutterDigits) return;
    m_gutterDigits = digits;
    const QByteArray widest(digits, '9');
    const int textWidth = int(SendScintilla(SCI_TEXTWIDTH, STYLE_LINENUMBER, widest.constData()));
    setMarginWidth(0, std::max(m_gutterMinWidth, textWidth + 8));
}

void TSynEdit::setLooks(const QFont& font, const QColor& text, const QColor& back,
                        const LinkLook& link, const LinkLook& visited)
{
    TSynURISyn* lx = SynURISyn1;
    lx->setDefaultFont(font);
    lx->setDefaultColor(text);
    lx->setDefaultPaper(back);
    lx->setFont(font, -1);
    lx->setColor(text, TSynURISyn::Default);
    lx->setPaper(back, -1);
    const auto apply = [&](const LinkLook& l, int style) {
        QFont f = font;
        f.setBold(l.bold);
        f.setItalic(l.italic);
        f.setUnderline(l.underline);
        lx->setFont(f, style);
        lx->setColor(l.color, style);
        lx->setPaper(l.back.isValid() && l.back.alpha() > 0 ? l.back : back, style);
    };
    apply(link, TSynURISyn::Link);
    apply(visited, TSynURISyn::Visited);
    setPaper(back);
    setColor(text);
    // Re-attaching makes the editor take the lexer's new styles.
    setLexer(lx);
    for (int style : {int(TSynURISyn::Link), int(TSynURISyn::Visited)})
        SendScintilla(SCI_STYLESETHOTSPOT, style, 1);
}

void TSynEdit::setCaretRuleColor(const QColor& c)
{
    m_ruleColor = c;
    viewport()->update();
}

} // namespace qn
