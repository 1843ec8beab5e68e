// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/memoprint.h"

#include "edit/synedit.h"
#include "edit/urihighlighter.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageRanges>
#include <QPainter>
#include <QPrinter>
#include <Qsci/qscilexer.h>
#include <stdexcept>

namespace qn
{

namespace
{

// Settings fonts sized in pixels mean pixels of a 96 dpi screen.
constexpr qreal kScreenDpi = 96.0;
// Header and footer: smaller than the text and grey, so that they do not read as part of it.
constexpr qreal kMarginFontScale = 0.8;
// Header and footer text is drawn in this colour by paintMarginLines, whatever colour the editor's
// styles use.
const QColor kMarginGrey(0x80, 0x80, 0x80);

// Converts a pixel-sized font to points at 96 dpi, so a 12 px font prints at 12 × 72 / 96 = 9 pt;
// a font that already has a point size passes unchanged.
QFont printable(QFont f)
{
    if (f.pointSizeF() <= 0 && f.pixelSize() > 0)
        f.setPointSizeF(f.pixelSize() * 72.0 / kScreenDpi);
    return f;
}

// Every print failure leaves as a std::runtime_error whose text is the message in the local 8-bit
// encoding, so callers of paginate and print must catch it.
[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toLocal8Bit().toStdString());
}

} // namespace

// Takes a copy of what the editor shows: tab width, three styles pushed as Default, Link and
// Visited, each line as text, and per line the link spans; paintPage uses a span's style value as
// an index into styles, so those values must match this push order.
PrintSource sourceFromEditor(TSynEdit& ed)
{
    PrintSource src;
    src.tabWidth = ed.tabWidth();
    const QsciLexer* lx = ed.lexer();
    // The Default background is the reference: a link style gets a background of its own only when
    // its paper differs from this one.
    const QColor plainPaper = lx ? lx->paper(TSynURISyn::Default) : QColor(Qt::white);
    for (int st : {int(TSynURISyn::Default), int(TSynURISyn::Link), int(TSynURISyn::Visited)}) {
        PrintStyle ps;
        ps.font = printable(lx ? lx->font(st) : ed.font());
        ps.color = lx ? lx->color(st) : QColor(Qt::black);
        const QColor paper = lx ? lx->paper(st) : plainPaper;
        // Paper is white: only a link background of its own is painted.
        if (st != TSynURISyn::Default && paper.isValid() && paper != plainPaper) ps.back = paper;
        src.styles.push_back(ps);
    }

    // The highlighter styles lazily; style everything so visited links are known.
    ed.styleAll();
    const int lineCount = ed.memoLineCount();
    src.lines.reserve(lineCount);
    src.spans.resize(size_t(lineCount));
    for (int i = 0; i < lineCount; ++i) {
        const QByteArray utf8 = ed.editorLine(i);
        const QString line = QString::fromUtf8(utf8);
        // findLinks and styleAt work in UTF-8 byte offsets, while spans need QString positions, so
        // each offset is turned into a count of decoded characters: a link at byte 6 after two
        // 3-byte characters starts at position 2.
        for (const auto& [at, len] : findLinks(utf8)) {
            const int style = ed.styleAt(i, int(at));
            const int from = int(QString::fromUtf8(utf8.constData(), at).size());
            const int length = int(QString::fromUtf8(utf8.constData() + at, len).size());
            src.spans[size_t(i)].append(
                {from, length,
                 style == TSynURISyn::Visited ? int(TSynURISyn::Visited) : int(TSynURISyn::Link)});
        }
        src.lines.append(line);
    }
    return src;
}

// Lays the source out for this printer and keeps the result; paintPage and print depend on it, and
// the reset comes first so a throw leaves no layout from an earlier printer.
const PrintLayout& TMemoPrint::paginate(QPrinter& printer)
{
    m_layout.reset();
    printer.setFullPage(true);
    const qreal dpi = printer.resolution();
    const QSizeF paper = printer.paperRect(QPrinter::DevicePixel).size();
    // With no styles, a default font in black stands in, so the front() calls below always have a
    // style to read.
    if (m_source.styles.empty()) m_source.styles.push_back({QFont(), QColor(Qt::black), QColor()});
    const QFont& base = m_source.styles.front().font;
    const QFontMetricsF fm(base, &printer);
    qreal lineHeight = 0;
    // Rows are as tall as the tallest style's line spacing, so a larger link font does not overlap
    // the next row.
    for (const PrintStyle& st : m_source.styles)
        lineHeight = std::max(lineHeight, QFontMetricsF(st.font, &printer).lineSpacing());
    m_ascent = fm.ascent();
    m_digitWidth = fm.horizontalAdvance(QLatin1Char('0'));

    PageFrame frame;
    frame.body = bodyRect(paper, dpi, Margins);
    // The numbers of the widest line number, and one digit's room before the text.
    frame.numberWidth =
        Margins.LineNumbers ? (decimalDigits(int(m_source.lines.size())) + 1) * m_digitWidth : 0;
    frame.lineHeight = lineHeight;

    m_marginFont = base;
    // A pixel-sized base font keeps its size in the header and footer; only a point size is scaled
    // down.
    if (base.pointSizeF() > 0) m_marginFont.setPointSizeF(base.pointSizeF() * kMarginFontScale);
    m_marginLines =
        marginLineRects(paper, dpi, Margins, QFontMetricsF(m_marginFont, &printer).lineSpacing());

    // Widths come from the base font alone, so link text is laid out at plain-text widths.
    CharWidths widths([&fm](const QString& s) { return fm.horizontalAdvance(s); });
    LayoutResult r = layoutRows(m_source.lines, m_source.tabWidth, widths, frame, Wrap);
    if (!r.layout) fail(r.error);
    m_layout = std::move(r.layout);
    return *m_layout;
}

void TMemoPrint::paintPage(QPainter& p, int page) const
{
    // Paints nothing until paginate has succeeded.
    if (!m_layout) return;
    const PrintLayout& lay = *m_layout;
    const QRectF body = lay.frame.body;
    const qreal textLeft = body.left() + lay.frame.numberWidth;
    const PrintStyle& plain = m_source.styles.front();
    CharWidths widths([fm = QFontMetricsF(plain.font, p.device())](const QString& s) {
        return fm.horizontalAdvance(s);
    });

    paintMarginLines(p, page);
    p.save();
    p.setClipRect(body);
    // The page's rows as a half-open range of indices into lay.rows.
    const auto [first, last] = lay.pageRows(page);
    qreal top = body.top();
    for (size_t r = first; r < last; ++r, top += lay.frame.lineHeight) {
        const TextRow& row = lay.rows[r];
        const qreal baseline = top + m_ascent;
        // Only the first row of a line, the one starting at character 0, carries the number; it
        // ends one digit width before the text, so numbers line up on the right.
        if (Margins.LineNumbers && row.start == 0) {
            const QString num = QString::number(row.line + 1);
            p.setFont(plain.font);
            p.setPen(plain.color);
            p.drawText(QPointF(textLeft - m_digitWidth - num.size() * m_digitWidth, baseline), num);
        }
        if (row.end <= row.start) continue;
        const QString& line = m_source.lines[row.line];
        const std::vector<qreal> xs =
            rowPositions(line, row.start, row.end, m_source.tabWidth, widths);
        const QList<StyledSpan>& spans = m_source.spans[size_t(row.line)];
        auto span = spans.cbegin();
        // Runs of one look without tabs, each drawn at its laid-out place.
        for (int i = row.start; i < row.end;) {
            if (line[i] == QLatin1Char('\t')) {
                ++i;
                continue;
            }
            // Spans are walked in order with one iterator, so they must be sorted by start and
            // must not overlap.
            while (span != spans.cend() && span->start + span->length <= i)
                ++span;
            const bool inSpan = span != spans.cend() && span->start <= i;
            int stop = row.end;
            if (inSpan)
                stop = std::min(stop, span->start + span->length);
            else if (span != spans.cend())
                stop = std::min(stop, span->start);
            const int tab = int(line.indexOf(QLatin1Char('\t'), i));
            if (tab >= 0 && tab < stop) stop = tab;
            const PrintStyle& st = m_source.styles[size_t(inSpan ? span->style : 0)];
            const qreal x0 = textLeft + xs[size_t(i - row.start)];
            // stop can equal row.end, so xs is read one position past the row's last character.
            const qreal x1 = textLeft + xs[size_t(stop - row.start)];
            if (st.back.isValid())
                p.fillRect(QRectF(x0, top, x1 - x0, lay.frame.lineHeight), st.back);
            p.setFont(st.font);
            p.setPen(st.color);
            p.drawText(QPointF(x0, baseline), line.mid(i, stop - i));
            i = stop;
        }
    }
    p.restore();
}

void TMemoPrint::paintMarginLines(QPainter& p, int page) const
{
    const QFontMetricsF fm(m_marginFont, p.device());
    p.save();
    p.setFont(m_marginFont);
    p.setPen(kMarginGrey);
    // The date sits at the right edge, and the file name, without its folder, takes the room left
    // of it minus the width of one U+3000 character; with no date there is no gap.
    if (const QRectF r = m_marginLines.header; !r.isEmpty()) {
        p.setClipRect(r);
        const qreal baseline = r.top() + fm.ascent();
        const qreal dateWidth = fm.horizontalAdvance(PrintDate);
        p.drawText(QPointF(r.right() - dateWidth, baseline), PrintDate);
        // A name too long for the room left of the date loses its middle.
        const qreal gap = PrintDate.isEmpty() ? 0 : fm.horizontalAdvance(QChar(0x3000));
        const qreal room = r.width() - dateWidth - gap;
        const QString name = QFileInfo(Title).fileName();
        if (room > 0 && !name.isEmpty())
            p.drawText(QPointF(r.left(), baseline), fm.elidedText(name, Qt::ElideMiddle, room));
    }
    if (const QRectF r = m_marginLines.footer; !r.isEmpty()) {
        p.setClipRect(r);
        // m_layout is dereferenced without a check, so this runs only from paintPage after
        // paginate.
        const QString text = pageNumberText(page, m_layout->pageCount());
        p.drawText(QPointF(r.center().x() - fm.horizontalAdvance(text) / 2, r.top() + fm.ascent()),
                   text);
    }
    p.restore();
}

void TMemoPrint::print(QPrinter& printer)
{
    printer.setDocName(DocTitle);
    printer.setColorMode(QPrinter::Color);
    paginate(printer);
    // A printer that makes copies itself gets whole sets; otherwise each copy is a pass here.
    const bool printerCopies = printer.supportsMultipleCopies();
    // With Copies = 3 and a printer that cannot copy, the count sent is 1 and the page list is
    // painted in three passes instead.
    printer.setCopyCount(printerCopies ? std::max(1, Copies) : 1);
    printer.setCollateCopies(true);
    const int passes = printerCopies ? 1 : std::max(1, Copies);

    // The pages the print dialog chose, in the order it chose: page numbers are those of the
    // preview.
    QList<std::pair<int, int>> ranges;
    if (printer.printRange() == QPrinter::PageRange) {
        for (const QPageRanges::Range& r : printer.pageRanges().toRangeList())
            ranges.append({r.from, r.to});
        // When the dialog left the range list empty, its from/to pair is used as a single range.
        if (ranges.isEmpty() && printer.fromPage() > 0)
            ranges.append({printer.fromPage(), printer.toPage()});
    }
    const std::vector<int> pages =
        pagesToPrint(m_layout->pageCount(), ranges, printer.pageOrder() == QPrinter::LastPageFirst);
    if (pages.empty()) fail(QStringLiteral("印刷するページがありません。"));

    QPainter p;
    if (!p.begin(&printer)) {
        const QString target =
            printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
        fail(QStringLiteral("印刷を開始できません。\n") + target);
    }
    bool first = true;
    for (int pass = 0; pass < passes; ++pass) {
        for (const int page : pages) {
            // newPage comes before every page but the very first, including across passes, so no
            // blank page is emitted at the start.
            if (!first && !printer.newPage()) {
                p.end();
                fail(QStringLiteral("印刷中にエラーが発生しました。"));
            }
            first = false;
            paintPage(p, page);
        }
    }
    // A failed end or a printer left in its error state counts as a failed print even though every
    // page was painted.
    if (!p.end() || printer.printerState() == QPrinter::Error)
        fail(QStringLiteral("印刷中にエラーが発生しました。"));
}

} // namespace qn
