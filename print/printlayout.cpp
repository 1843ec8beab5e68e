#include "print/printlayout.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace qn {

namespace {

constexpr qreal kMillimetresPerInch = 25.4;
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

CharWidths::CharWidths(std::function<qreal(const QString&)> measure)
    : m_measure(std::move(measure)), m_bmp(0x10000, -1.0)
{
}

qreal CharWidths::of(char32_t c)
{
    if (c < 0x10000) {
        qreal& w = m_bmp[c];
        if (w < 0)
            w = m_measure(QString(QChar(char16_t(c))));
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
        return {std::nullopt,
                QStringLiteral("余白が大きすぎて、ページに文字を配置できません。")};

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
            if (i > rowStart && x + w > width + kFitSlack) {
                out.rows.push_back({li, rowStart, i});
                rowStart = i;
                x = 0;
                if (c == U'\t')
                    w = stop;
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

std::vector<int> pagesToPrint(int pageCount, const QList<std::pair<int, int>>& ranges,
                              bool reverse)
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
            if (chosen[size_t(p)])
                pages.push_back(p);
    }
    if (reverse)
        std::reverse(pages.begin(), pages.end());
    return pages;
}

bool nextPageEnabled(int current, int count) { return current != count; }

bool previousPageEnabled(int current, int) { return current != 1; }

QString previewStatusText(int current, int count)
{
    return QStringLiteral("ページ ： %1 / %2").arg(current).arg(count);
}

QString defaultPdfPath(const QString& curFile)
{
    if (curFile.isEmpty())
        return {};
    const QFileInfo fi(curFile);
    QString base = fi.completeBaseName();
    if (base.isEmpty()) // ".memo": the dot starts the name, not an extension
        base = fi.fileName();
    return fi.path() + QLatin1Char('/') + base + QStringLiteral(".pdf");
}

} // namespace qn
