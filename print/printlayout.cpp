// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/printlayout.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <string_view>

namespace qn
{

namespace
{

constexpr qreal kMillimetresPerInch = 25.4;
// Room kept above and below a header or footer line, and its indent from the side margins.
constexpr qreal kMarginLineSpare = 0.5;
constexpr qreal kMarginLineIndent = 2.0;
// Widths are sums of fractions; a row that overshoots by less than this still fits.
constexpr qreal kFitSlack = 1e-6;

// The code point at i and how many UTF-16 units it takes.
std::pair<char32_t, int> codePointAt(QStringView s, qsizetype i)
{
    const QChar c = s[i];
    if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
        return {QChar::surrogateToUcs4(c, s[i + 1]), 2};
    return {c.unicode(), 1};
}

// Characters a row must not start with: closing brackets and quotes, small kana, the prolonged
// sound mark, full stops, commas, middle dots, exclamation and question marks, full and half
// width.
bool noRowStart(char32_t c)
{
    static constexpr std::u32string_view marks =
        U")]}!?\u00BB\u2019\u201D"
        U"、。〉》」』】〕〗〙〛〟"
        U"ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶ・ー"
        U"！），．：；？］｝｠｡｣､･ｰ";
    // Small katakana for Ainu, and the half-width small kana ｧ to ｯ.
    return marks.find(c) != std::u32string_view::npos || (c >= 0x31F0 && c <= 0x31FF) ||
           (c >= 0xFF67 && c <= 0xFF6F);
}

// Opening brackets and quotes: a row must not end with one.
bool noRowEnd(char32_t c)
{
    static constexpr std::u32string_view brackets =
        U"([{\u00AB\u2018\u201C〈《「『【〔〖〘〚〝（［｛｟｢";
    return brackets.find(c) != std::u32string_view::npos;
}

// Letters, digits and signs of Latin (Greek, Cyrillic) text: a run of them is a word that
// moves to the next row whole when the row has a space to break at.
bool inLatinWord(char32_t c)
{
    return (c > 0x20 && c < 0x7F) || (c >= 0xA1 && c < 0x0530) || (c >= 0x1E00 && c < 0x2000) ||
           c == 0x2019;
}

// Whether a row may end before index b and the next begin there; with words, Latin words are
// kept whole as well.
bool mayBreakAt(QStringView s, int b, bool words)
{
    const QChar at = s[b];
    if (at.isLowSurrogate() && s[b - 1].isHighSurrogate()) return false; // inside a character
    const char32_t next = codePointAt(s, b).first;
    const QChar last = s[b - 1];
    const char32_t prev = last.isLowSurrogate() && b >= 2 && s[b - 2].isHighSurrogate()
                              ? QChar::surrogateToUcs4(s[b - 2], last)
                              : char32_t(last.unicode());
    if (noRowStart(next) || noRowEnd(prev)) return false;
    return !words || !(inLatinWord(prev) && inLatinWord(next));
}

// The start of the next row when the character at i no longer fits the row begun at
// rowStart: the last place in the row that keeps every rule, else the last that keeps the
// line-start and line-end rules, else i itself (a row of nothing but such characters).
int breakBefore(QStringView s, int rowStart, int i)
{
    for (const bool words : {true, false})
        for (int b = i; b > rowStart; --b)
            if (mayBreakAt(s, b, words)) return b;
    return i;
}

qreal tabStop(int tabWidth, CharWidths& widths)
{
    return std::max(1, tabWidth) * widths.of(U' ');
}

} // namespace

QRectF bodyRect(const QSizeF& paper, qreal dotsPerInch, const TPrintSettings& s)
{
    const auto px = [dotsPerInch](int mm) { return mm * dotsPerInch / kMillimetresPerInch; };
    const qreal left = px(s.Left);
    const qreal top = px(s.Top);
    return QRectF(left, top, paper.width() - left - px(s.Right),
                  paper.height() - top - px(s.Bottom));
}

MarginLines marginLineRects(const QSizeF& paper, qreal dotsPerInch, const TPrintSettings& s,
                            qreal lineHeight)
{
    const auto px = [dotsPerInch](qreal mm) { return mm * dotsPerInch / kMillimetresPerInch; };
    const qreal spare = px(kMarginLineSpare);
    const qreal left = px(s.Left) + px(kMarginLineIndent);
    const qreal right = paper.width() - px(s.Right) - px(kMarginLineIndent);
    MarginLines out;
    if (right <= left || lineHeight <= 0) return out;
    const auto place = [&](qreal bandTop, qreal bandHeight) {
        if (bandHeight < lineHeight + 2 * spare) return QRectF();
        return QRectF(left, bandTop + (bandHeight - lineHeight) / 2, right - left, lineHeight);
    };
    if (s.PrintHeader) out.header = place(0, px(std::min(s.Header, s.Top)));
    if (s.PrintFooter) {
        const qreal band = px(std::min(s.Footer, s.Bottom));
        out.footer = place(paper.height() - band, band);
    }
    return out;
}

QString pageNumberText(int page, int count)
{
    return QStringLiteral("%1 / %2").arg(page).arg(count);
}

CharWidths::CharWidths(std::function<qreal(const QString&)> measure)
    : m_measure(std::move(measure)), m_bmp(0x10000, -1.0)
{
}

qreal CharWidths::of(char32_t c)
{
    if (c < 0x10000) {
        qreal& w = m_bmp[c];
        if (w < 0) w = m_measure(QString(QChar(char16_t(c))));
        return w;
    }
    const char32_t one[] = {c};
    return m_measure(QString::fromUcs4(one, 1));
}

int PrintLayout::pageCount() const
{
    const int n = int(rows.size());
    return std::max(1, (n + rowsPerPage - 1) / rowsPerPage);
}

std::pair<size_t, size_t> PrintLayout::pageRows(int page) const
{
    const size_t first = std::min(rows.size(), size_t(std::max(0, page - 1)) * rowsPerPage);
    const size_t last = std::min(rows.size(), first + size_t(rowsPerPage));
    return {first, last};
}

int decimalDigits(int n)
{
    int d = 1;
    for (; n >= 10; n /= 10)
        ++d;
    return d;
}

std::vector<qreal> rowPositions(QStringView line, int start, int end, int tabWidth,
                                CharWidths& widths)
{
    std::vector<qreal> pos(size_t(end - start) + 1, 0.0);
    const qreal stop = tabStop(tabWidth, widths);
    qreal x = 0;
    for (int i = start; i < end;) {
        const auto [c, n] = codePointAt(line, i);
        const qreal w = c == U'\t' ? stop - std::fmod(x, stop) : widths.of(c);
        for (int k = 0; k < n; ++k)
            pos[size_t(i - start + k)] = x;
        x += w;
        i += n;
    }
    pos.back() = x;
    return pos;
}

LayoutResult layoutRows(const QStringList& lines, int tabWidth, CharWidths& widths,
                        const PageFrame& frame, bool wrap)
{
    const qreal width = frame.body.width() - frame.numberWidth;
    if (width <= 0 || frame.lineHeight <= 0 || frame.body.height() < frame.lineHeight)
        return {std::nullopt, QStringLiteral("余白が大きすぎて、ページに文字を配置できません。")};

    PrintLayout out;
    out.frame = frame;
    out.wrapped = wrap;
    out.rowsPerPage = std::max(1, int(std::floor(frame.body.height() / frame.lineHeight)));
    out.rows.reserve(size_t(lines.size()));
    const qreal stop = tabStop(tabWidth, widths);

    for (int li = 0; li < lines.size(); ++li) {
        const QString& line = lines[li];
        const int len = int(line.size());
        if (!wrap || len == 0) {
            out.rows.push_back({li, 0, len});
            continue;
        }
        int rowStart = 0;
        qreal x = 0;
        for (int i = 0; i < len;) {
            const auto [c, n] = codePointAt(line, i);
            qreal w;
            if (c == U'\t') {
                w = stop - std::fmod(x, stop);
            } else {
                w = widths.of(c);
                if (w > width + kFitSlack)
                    return {std::nullopt,
                            QStringLiteral("印刷する幅が狭すぎて、行を折り返せません。")};
            }
            // Blanks at the end of a row may run past the margin: they print nothing, and
            // the next row then starts with the word after them.
            if (i > rowStart && x + w > width + kFitSlack && c != U' ') {
                const int b = breakBefore(line, rowStart, i);
                out.rows.push_back({li, rowStart, b});
                rowStart = b;
                // The characters carried over are measured again from the row's start.
                i = b;
                x = 0;
                continue;
            }
            x += w;
            i += n;
        }
        out.rows.push_back({li, rowStart, len});
    }
    // The editor shows a line after a memo's last line break; on paper it would be a page of
    // nothing.
    const size_t n = out.rows.size();
    if (n > 1 && lines.last().isEmpty() && (n - 1) % size_t(out.rowsPerPage) == 0)
        out.rows.pop_back();
    return {std::move(out), {}};
}

void PreviewScale::zoomIn()
{
    // From the whole page the next step is the real size, whatever size fitted the page.
    percent = mode == ScaleMode::WholePage ? 100 : std::min(percent * 2, kMaxZoom);
    mode = ScaleMode::User;
}

void PreviewScale::zoomOut()
{
    percent = std::max(percent / 2, kMinZoom);
    mode = ScaleMode::User;
}

std::vector<int> pagesToPrint(int pageCount, const QList<std::pair<int, int>>& ranges, bool reverse)
{
    std::vector<int> pages;
    if (ranges.isEmpty()) {
        for (int p = 1; p <= pageCount; ++p)
            pages.push_back(p);
    } else {
        std::vector<bool> chosen(size_t(std::max(0, pageCount)) + 1, false);
        for (const auto& [from, to] : ranges)
            for (int p = std::max(1, from); p <= std::min(to, pageCount); ++p)
                chosen[size_t(p)] = true;
        for (int p = 1; p <= pageCount; ++p)
            if (chosen[size_t(p)]) pages.push_back(p);
    }
    if (reverse) std::reverse(pages.begin(), pages.end());
    return pages;
}

bool nextPageEnabled(int current, int count)
{
    return current != count;
}

bool previousPageEnabled(int current, int)
{
    return current != 1;
}

QString previewStatusText(int current, int count)
{
    return QStringLiteral("ページ ： %1 / %2").arg(current).arg(count);
}

QString defaultPdfPath(const QString& curFile, const QString& folder)
{
    if (curFile.isEmpty()) return {};
    const QFileInfo fi(curFile);
    QString base = fi.completeBaseName();
    if (base.isEmpty()) // ".memo": the dot starts the name, not an extension
        base = fi.fileName();
    QString dir = folder;
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    return dir + base + QStringLiteral(".pdf");
}

} // namespace qn
