// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The print component: takes the editor's text and looks, breaks them into pages for a
// printer and paints the pages. The preview and the printer both paint through paintPage, so
// what the preview shows is what comes out of the printer.

#include "print/printlayout.h"

#include <optional>

class QPainter;
class QPrinter;

namespace qn
{

class TSynEdit;

// The editor's lines (without line breaks), links with their looks, fonts, colours and tab
// width. Fonts sized in screen pixels are carried over to points, so they print at the size
// they show.
PrintSource sourceFromEditor(TSynEdit& editor);

class TMemoPrint
{
public:
    TPrintSettings Margins; // margins and the line-number switch
    bool Wrap = true;
    int Copies = 1;
    QString Title;
    QString DocTitle;  // the print job's name
    QString PrintDate; // shown at the right of the header

    // Hands over the editor's text and looks; later edits are not seen until the next link.
    void linkTo(TSynEdit& editor) { m_source = sourceFromEditor(editor); }
    void setSource(PrintSource source) { m_source = std::move(source); }
    const PrintSource& source() const { return m_source; }

    // Breaks the text into pages of the printer's paper; throws std::runtime_error with the
    // reason when that cannot be done. The result stays until the next pagination.
    const PrintLayout& paginate(QPrinter& printer);
    const PrintLayout* layout() const { return m_layout ? &*m_layout : nullptr; }

    // Paints a 1-based page of the last pagination with the painter's origin at the paper's
    // corner: its rows, and the header (the file name of Title at the left, PrintDate at the
    // right) and footer (page of pages) in grey, in the text font at 80 % of its size.
    void paintPage(QPainter& painter, int page) const;

    // Paginates and prints the pages the printer's range chooses (all by default), in its page
    // order, the whole set once per copy (unless the printer makes the copies itself). Throws
    // std::runtime_error when it cannot print.
    void print(QPrinter& printer);

private:
    PrintSource m_source;
    std::optional<PrintLayout> m_layout;
    qreal m_ascent = 0;
    qreal m_digitWidth = 0;
    QFont m_marginFont;
    MarginLines m_marginLines;

    void paintMarginLines(QPainter& painter, int page) const;
};

} // namespace qn
