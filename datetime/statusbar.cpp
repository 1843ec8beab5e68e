// SPDX-License-Identifier: GPL-3.0-or-later
#include "datetime/statusbar.h"

#include "core/memolines.h"
#include "core/settings.h"
#include "datetime/datetimeformat.h"
#include "edit/synedit.h"
#include "platform/cp932.h"
#include "platform/seams.h"

#include <QEvent>
#include <QFontInfo>
#include <QLabel>
#include <QStatusBar>
#include <QTime>

namespace qn
{
namespace
{

constexpr std::array<int, kStatusPanelCount> kInitialWidths = {140, 90, 60, 35, 80, 150};

bool isTrailByte(unsigned char b)
{
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// A half-width kana followed by this mark becomes one full-width kana.
bool composesWithVoicedMark(unsigned char kana)
{
    return kana == 0xB3 /* ｳ */ || (kana >= 0xB6 && kana <= 0xC4) /* ｶ..ﾄ */ ||
           (kana >= 0xCA && kana <= 0xCE) /* ﾊ..ﾎ */;
}

bool composesWithSemiVoicedMark(unsigned char kana)
{
    return kana >= 0xCA && kana <= 0xCE;
}

// Hidden on purpose (the print preview puts its own bar in its place), as opposed to not shown
// yet because the window is not.
bool hiddenByCall(const QWidget& w)
{
    return w.isHidden() && w.testAttribute(Qt::WA_WState_ExplicitShowHide);
}

// Bytes left once every CR LF pair is deleted, and deleted again where the deletion brings a
// CR next to an LF ("\r\r\n\n" vanishes whole). Each unit is a character of the text as
// counted, with its width in bytes.
class BreakFreeCounter
{
public:
    void cr()
    {
        m_bytes += 1;
        ++m_openCr;
    }
    void lf()
    {
        if (m_openCr > 0) {
            --m_openCr;
            m_bytes -= 1;
        } else {
            m_bytes += 1;
        }
    }
    void other(int width)
    {
        m_bytes += width;
        m_openCr = 0;
    }
    qint64 bytes() const { return m_bytes; }

private:
    qint64 m_bytes = 0;
    qint64 m_openCr = 0; // CRs at the end of what is left, each waiting for an LF
};

} // namespace

QString lineColumnText(int line, int column)
{
    return QString::number(line) + QStringLiteral("行　") + QString::number(column) +
           QStringLiteral("桁");
}

int clockPanelWidth(const QString& clockFormat, int pointSize)
{
    const QDateTime sample(QDate(2005, 12, 12), QTime(23, 59, 59));
    const qsizetype bytes = cp932::encode(FormatDateTime(clockFormat, sample)).size();
    return int(double(pointSize) * double(bytes) * 0.75);
}

qint64 selectionCount(QByteArrayView text, bool countMultiByte, MemoEncoding encoding)
{
    // A UTF-8 memo's line breaks may be LF or CR alone; they count nothing either. Characters
    // count alike in either encoding; the full-width rule is code page 932's.
    if (encoding == MemoEncoding::Utf8) {
        const QByteArray breaksAsPairs = normalizeLineBreaks(text);
        return selectionCount(countMultiByte ? breaksAsPairs : cp932::fromUtf8(breaksAsPairs),
                              countMultiByte);
    }
    BreakFreeCounter counter;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const qsizetype n = text.size();
    if (countMultiByte) {
        // Only the breaks need a look; everything else counts its bytes.
        qsizetype run = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const unsigned char b = p[i];
            if (b != '\r' && b != '\n') {
                ++run;
                continue;
            }
            if (run > 0) {
                counter.other(int(run));
                run = 0;
            }
            b == '\r' ? counter.cr() : counter.lf();
        }
        if (run > 0) counter.other(int(run));
        return counter.bytes();
    }

    // Widths after mapping to full width: two bytes for every character that has a full-width
    // form or is one already, one byte for the rest.
    qsizetype i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b == 0) break; // the mapped text ends at its first NUL
        if (b == '\r') {
            counter.cr();
            ++i;
        } else if (b == '\n') {
            counter.lf();
            ++i;
        } else if (cp932::isLeadByte(b) && i + 1 < n && isTrailByte(p[i + 1])) {
            counter.other(2);
            i += 2;
        } else if (b >= 0x20 && b <= 0x7E) {
            counter.other(2);
            ++i;
        } else if (b >= 0xA1 && b <= 0xDF) {
            const unsigned char next = i + 1 < n ? p[i + 1] : 0;
            const bool composes = (next == 0xDE && composesWithVoicedMark(b)) ||
                                  (next == 0xDF && composesWithSemiVoicedMark(b));
            counter.other(2);
            i += composes ? 2 : 1;
        } else {
            counter.other(1);
            ++i;
        }
    }
    return counter.bytes() / 2;
}

// ---- controller ----

TStatusBarController::TStatusBarController(QStatusBar& bar) : QObject(&bar), m_bar(bar)
{
    // The panels sit side by side at their own widths in a row that a narrow window cuts off
    // at the right, as a status bar of fixed panels does; a box layout would squeeze them on
    // top of each other instead.
    m_row = new QWidget(&m_bar);
    m_row->setObjectName(QStringLiteral("StatusPanels"));
    m_bar.addPermanentWidget(m_row, 1);
    for (int i = 0; i < kStatusPanelCount; ++i) {
        auto* label = new QLabel(m_row);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        label->setTextFormat(Qt::PlainText);
        // The last panel takes whatever width is left, as the last panel of a status bar does.
        const bool last = i == kStatusPanelCount - 1;
        if (last)
            label->setMinimumWidth(kInitialWidths[size_t(i)]);
        else
            label->setFixedWidth(kInitialWidths[size_t(i)]);
        m_panels[size_t(i)] = label;
    }
    m_row->setMinimumSize(1, m_panels[0]->sizeHint().height());
    m_row->installEventFilter(this);
    layoutPanels();
    m_clockTimer.setSingleShot(true);
    m_clockTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_clockTimer, &QTimer::timeout, this, &TStatusBarController::clockTick);
    scheduleClockTick();
}

void TStatusBarController::setPanelText(int index, const QString& text)
{
    QLabel* label = m_panels[size_t(index)];
    if (label->text() == text) return;
    label->setText(text);
    fitPanel(index);
}

void TStatusBarController::fitPanel(int index)
{
    // The widths were chosen for the Windows status font; a wider font here must not cut off
    // a fixed panel's text (the clock panel keeps its computed width).
    if (index == kPanelClock || index == kStatusPanelCount - 1) return;
    QLabel* label = m_panels[size_t(index)];
    const int needed = label->fontMetrics().horizontalAdvance(label->text()) + 8;
    const int width = std::max(kInitialWidths[size_t(index)], needed);
    if (label->width() != width) setPanelWidth(index, width);
}

bool TStatusBarController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_row && event->type() == QEvent::FontChange) {
        // The panels' texts stay as they are, so their widths follow the new font here, not
        // at the next change of text.
        for (int i = 0; i < kStatusPanelCount; ++i)
            fitPanel(i);
        refreshClock();
    }
    if (watched == m_row &&
        (event->type() == QEvent::Resize || event->type() == QEvent::FontChange))
        layoutPanels();
    return QObject::eventFilter(watched, event);
}

void TStatusBarController::layoutPanels()
{
    const int gap = 6;
    const int height = m_row->height();
    int x = 0;
    for (int i = 0; i < kStatusPanelCount; ++i) {
        QLabel* label = m_panels[size_t(i)];
        const bool last = i == kStatusPanelCount - 1;
        const int width =
            last ? std::max(label->minimumWidth(), m_row->width() - x) : label->minimumWidth();
        label->setGeometry(x, 0, width, height);
        x += width + gap;
    }
}

void TStatusBarController::setPanelWidth(int index, int width)
{
    QLabel* label = m_panels[size_t(index)];
    if (label->width() == width && label->minimumWidth() == width && label->maximumWidth() == width)
        return;
    label->setFixedWidth(width);
    layoutPanels();
}

void TStatusBarController::SetLineColumnPanel(int index, int line, int column)
{
    setPanelText(index, lineColumnText(line, column));
}

void TStatusBarController::refreshClock()
{
    if (!m_clockFormat) return;
    m_clockDue = false;
    const QString& format = *m_clockFormat;
    int pointSize = m_bar.font().pointSize();
    if (pointSize <= 0) // a font sized in pixels
        pointSize = QFontInfo(m_bar.font()).pointSize();
    const QFont& panelFont = m_panels[size_t(kPanelClock)]->font();
    if (pointSize != m_widthPointSize || format != m_widthFormat || panelFont != m_widthFont) {
        // The rule was made for the Windows status font; a wider font here must not push the
        // clock under the next panel.
        const QString sample =
            FormatDateTime(format, QDateTime(QDate(2005, 12, 12), QTime(23, 59, 59)));
        const int needed =
            m_panels[size_t(kPanelClock)]->fontMetrics().horizontalAdvance(sample) + 8;
        m_clockWidth = std::max(clockPanelWidth(format, pointSize), needed);
        m_widthPointSize = pointSize;
        m_widthFont = panelFont;
        m_widthFormat = format;
    }
    setPanelWidth(kPanelClock, m_clockWidth);
    setPanelText(kPanelClock, FormatDateTime(format, Now()));
}

void TStatusBarController::refresh(const TSynEdit& editor, const QString& clockFormat,
                                   const Settings& s, qsizetype fileCount, qsizetype shownCount)
{
    if (hiddenByCall(m_bar)) return;
    // The clock's own tick shows each new second; reading the time here as well, at every idle
    // moment, cost a tenth of a millisecond a key (the local time zone is looked up afresh).
    const bool newFormat = m_clockFormat != clockFormat;
    m_clockFormat = clockFormat;
    if (newFormat || m_clockDue || !m_clockTimer.isActive()) refreshClock();
    SetLineColumnPanel(kPanelCaret, editor.caretLine() + 1, editor.caretByteColumn());
    setPanelText(kPanelSelMode,
                 s.ColumnSelect ? QStringLiteral("矩形選択") : QStringLiteral("通常選択"));
    setPanelText(kPanelInsMode,
                 editor.overwriteMode() ? QStringLiteral("上書") : QStringLiteral("挿入"));
    setPanelText(kPanelFileCount,
                 QStringLiteral("ファイル数: ") +
                     (shownCount >= 0 ? QString::number(shownCount) + QStringLiteral(" / ") +
                                            QString::number(fileCount)
                                      : QString::number(fileCount)));
    setPanelText(kPanelSelection,
                 m_noticeTimer.isActive() ? m_notice : selectionText(editor, s.CountMultiByte));
}

void TStatusBarController::showNotice(const QString& text, int msec)
{
    m_notice = text;
    m_noticeTimer.setSingleShot(true);
    m_noticeTimer.start(msec);
    if (!hiddenByCall(m_bar)) setPanelText(kPanelSelection, text);
}

QString TStatusBarController::selectionText(const TSynEdit& editor, bool countMultiByte)
{
    if (m_editor != &editor) {
        disconnect(m_textChanged);
        m_editor = &editor;
        m_textChanged =
            connect(&editor, &QsciScintilla::textChanged, this, [this] { ++m_textGeneration; });
        m_selectionValid = false;
    }
    SelectionKey key;
    editor.getSelection(&key.lineFrom, &key.indexFrom, &key.lineTo, &key.indexTo);
    if (key.lineFrom < 0) return {}; // nothing selected: no count, not even 0
    key.textGeneration = m_textGeneration;
    key.length = editor.length();
    key.countMultiByte = countMultiByte;
    if (!m_selectionValid || !(key == m_selectionKey)) {
        const qint64 count =
            selectionCount(editor.selectedMemoText(), countMultiByte, editor.memoEncoding());
        m_selectionText = QStringLiteral("選択: ") + QString::number(count);
        m_selectionKey = key;
        m_selectionValid = true;
    }
    return m_selectionText;
}

void TStatusBarController::scheduleClockTick()
{
    // Aim just past the next full second so the seconds shown change with the wall clock.
    const int msec = QTime::currentTime().msec();
    m_clockTimer.start(1000 - msec + 5);
}

void TStatusBarController::clockTick()
{
    // Hidden, the clock is put right when the bar is next refreshed.
    if (hiddenByCall(m_bar))
        m_clockDue = true;
    else
        refreshClock();
    scheduleClockTick();
}

} // namespace qn
