// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's status bar: six panels (clock, caret position, selection mode, insert mode,
// file count, selection size), all rewritten by the idle refresh, and a timer that keeps the
// clock moving once a second while the program sits idle.

#include "platform/memoencoding.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <array>
#include <optional>

class QLabel;
class QStatusBar;

namespace qn
{

class TSynEdit;
struct Settings;

enum StatusPanel {
    kPanelClock = 0,
    kPanelCaret = 1,
    kPanelSelMode = 2,
    kPanelInsMode = 3,
    kPanelFileCount = 4,
    kPanelSelection = 5,
    kStatusPanelCount = 6
};

// "12行　5桁".
QString lineColumnText(int line, int column);

// Width of the clock panel: the font size in points times the code page 932 byte length of the
// clock at its widest sample moment (12 December 2005 23:59:59) times 0.75, truncated.
int clockPanelWidth(const QString& clockFormat, int pointSize);

// The count the selection panel shows for the selected text (code page 932 bytes). Line breaks
// (CR LF pairs, also those that only meet once inner pairs are gone) count nothing. With
// countMultiByte a character counts its bytes; without, every character counts 1, except
// characters without a full-width form (tabs and other control bytes), which count one half
// each before the total is truncated. A half-width kana and its following voiced or
// semi-voiced mark count 1 together when they make one full-width kana (ｶﾞ is ガ). Without
// countMultiByte the count ends at the first NUL byte. In a UTF-8 memo the bytes counted are
// UTF-8 bytes; the character count is the same as for code page 932 text.
qint64 selectionCount(QByteArrayView memoBytes, bool countMultiByte,
                      MemoEncoding encoding = MemoEncoding::Cp932);

class TStatusBarController : public QObject
{
    Q_OBJECT
public:
    // Adds the six panels to the bar. The controller is a child of the bar and goes with it.
    explicit TStatusBarController(QStatusBar& bar);

    QStatusBar& bar() const { return m_bar; }
    QLabel* panel(int index) const { return m_panels.at(size_t(index)); }

    // The idle refresh: every panel, in the order clock width, clock, caret, selection mode,
    // insert mode, file count, selection size. Does nothing while the bar is hidden. With a
    // shown count (the memo filter is on) the file count reads "shown / total".
    void refresh(const TSynEdit& editor, const QString& clockFormat, const Settings& s,
                 qsizetype fileCount, qsizetype shownCount = -1);

    // Clock width and text only, with the last clock format refresh() was given; nothing
    // before the first refresh().
    void refreshClock();

    // Writes "line行　column桁" into the given panel.
    void SetLineColumnPanel(int index, int line, int column);

    QTimer& clockTimer() { return m_clockTimer; }

    // A short notice (a memo read again after another program changed it) shown in the last
    // panel for a few seconds instead of the selection count.
    void showNotice(const QString& text, int msec = 5000);
    QString notice() const { return m_noticeTimer.isActive() ? m_notice : QString(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutPanels();
    void setPanelText(int index, const QString& text);
    void fitPanel(int index);
    void setPanelWidth(int index, int width);
    void scheduleClockTick();
    void clockTick();
    QString selectionText(const TSynEdit& editor, bool countMultiByte);

    QStatusBar& m_bar;
    QWidget* m_row = nullptr;
    std::array<QLabel*, kStatusPanelCount> m_panels{};
    std::optional<QString> m_clockFormat;
    bool m_clockDue = false; // a tick came while the bar was hidden
    QTimer m_clockTimer;
    QTimer m_noticeTimer;
    QString m_notice;

    // The clock width changes only with the format and the font size.
    QString m_widthFormat;
    int m_widthPointSize = -1;
    QFont m_widthFont;
    int m_clockWidth = 0;

    // Counting a large selection is the one costly step of the refresh, so its result is kept
    // until the text, the selection or the counting rule changes.
    struct SelectionKey {
        quint64 textGeneration = 0;
        int length = -1;
        int lineFrom = -1, indexFrom = -1, lineTo = -1, indexTo = -1;
        bool countMultiByte = false;
        bool operator==(const SelectionKey&) const = default;
    };
    QPointer<const TSynEdit> m_editor;
    QMetaObject::Connection m_textChanged;
    quint64 m_textGeneration = 0;
    bool m_selectionValid = false;
    SelectionKey m_selectionKey;
    QString m_selectionText;
};

} // namespace qn
