// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The parts of printing that need no printer: the page settings of a run, the breaking of
// memo lines into printed rows and pages, the preview's scale commands, its page buttons and
// status line, and the default file of a print into PDF.

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace qn
{

// Margins in millimetres and the line-number switch. They live for one run only: every start
// begins again from these values.
struct TPrintSettings {
    int Left = 15;
    int Right = 15;
    int Top = 15;
    int Bottom = 15;
    int Header = 15;
    int Footer = 15;
    bool LineNumbers = false;
    // The header (file name and date) and the footer (page numbers).
    bool PrintHeader = true;
    bool PrintFooter = true;
};

inline constexpr int kMinMargin = 0;
inline constexpr int kMaxMargin = 100;

// A run of a printed line with a look of its own (a link), in QString indices of the line.
struct StyledSpan {
    int start = 0;
    int length = 0;
    int style = 0; // index into PrintLook::styles
};

struct PrintStyle {
    QFont font;
    QColor color;
    QColor back; // invalid: nothing painted behind the text
};

// What the editor hands to printing: its lines, their links, its fonts, colours and tab width.
struct PrintSource {
    QStringList lines;
    std::vector<QList<StyledSpan>> spans; // one list per line, sorted, not overlapping
    std::vector<PrintStyle> styles;       // [0] is the plain text
    int tabWidth = 8;
    QString title;
};

// One printed row: the characters [start, end) of a memo line.
struct TextRow {
    int line = 0;
    int start = 0;
    int end = 0;
    bool operator==(const TextRow&) const = default;
};

// Where things go on a page, in device pixels of the paper.
struct PageFrame {
    QRectF body;       // the text, line numbers included
    qreal numberWidth; // the line-number column at the body's left, 0 without numbers
    qreal lineHeight;
};

// Margins in device pixels on a paper of that size; the body lies inside left, top, right
// and bottom. The header and footer lie inside the top and bottom margins and do not move it.
QRectF bodyRect(const QSizeF& paper, qreal dotsPerInch, const TPrintSettings& settings);

// Where the header and footer lines go, in device pixels; an empty rectangle for a line that
// is switched off or has no room.
struct MarginLines {
    QRectF header;
    QRectF footer;
};
// The header line stands in the band from the paper's top edge down to the header margin, but
// never lower than the top margin, so that it stays off the text; it is centred in the band
// with half a millimetre to spare above and below, and a band too low for it leaves it out.
// The footer likewise between the footer margin (or the bottom margin) and the bottom edge.
// Both run from 2 mm inside the left margin to 2 mm inside the right margin.
MarginLines marginLineRects(const QSizeF& paper, qreal dotsPerInch, const TPrintSettings& settings,
                            qreal lineHeight);

// The footer's page line: "2 / 5".
QString pageNumberText(int page, int count);

// Advance widths of characters, cached; tabs are handled by the layout.
class CharWidths
{
public:
    explicit CharWidths(std::function<qreal(const QString&)> measure);
    qreal of(char32_t c);

private:
    std::function<qreal(const QString&)> m_measure;
    std::vector<qreal> m_bmp;
};

struct PrintLayout {
    PageFrame frame;
    std::vector<TextRow> rows;
    int rowsPerPage = 1;
    bool wrapped = false;
    int pageCount() const;
    // The rows of a 1-based page.
    std::pair<size_t, size_t> pageRows(int page) const;
};

// Breaks the lines into rows that fit the text width of the frame and pages of whole rows.
// With wrap, a line longer than the width goes on in the next row; without, it is cut at the
// right margin. An empty last line (the editor's line after a final line break) never starts
// a page of its own. Fails (returns the reason) when the page has no room for one row, or when
// wrapping meets a character wider than the whole text width.
struct LayoutResult {
    std::optional<PrintLayout> layout;
    QString error;
};
LayoutResult layoutRows(const QStringList& lines, int tabWidth, CharWidths& widths,
                        const PageFrame& frame, bool wrap);

// The x positions of the characters of a row (one more than the characters: the end), from
// the left of the text column; tabs jump to the next multiple of tabWidth spaces.
std::vector<qreal> rowPositions(QStringView line, int start, int end, int tabWidth,
                                CharWidths& widths);

// The 1-based pages a job prints, in order: all of them, or those of ranges (a page chosen
// twice prints once) that exist; last page first when reverse.
std::vector<int> pagesToPrint(int pageCount, const QList<std::pair<int, int>>& ranges,
                              bool reverse);

// Number of decimal digits of n (at least 1).
int decimalDigits(int n);

// ---- preview ----

enum class ScaleMode { PageWidth, WholePage, User };

// The preview's scale: a fit mode or a user percentage. The fit modes keep the stored
// percentage, so zooming after them goes on from it.
struct PreviewScale {
    ScaleMode mode = ScaleMode::PageWidth;
    int percent = 100;

    void zoomIn();
    void zoomOut();
    void pageWidth() { mode = ScaleMode::PageWidth; }
    void wholePage() { mode = ScaleMode::WholePage; }
    bool operator==(const PreviewScale&) const = default;
};
inline constexpr int kMinZoom = 25;
inline constexpr int kMaxZoom = 400;

bool nextPageEnabled(int current, int count);
bool previousPageEnabled(int current, int count);
// "ページ ： 2 / 5"
QString previewStatusText(int current, int count);

// The file a print into PDF writes by default: the memo's name with ".pdf" in place of its
// extension, in folder; empty when there is no memo.
QString defaultPdfPath(const QString& curFile, const QString& folder);

} // namespace qn
