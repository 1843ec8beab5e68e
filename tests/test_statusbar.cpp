// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings.h"
#include "datetime/datetimeformat.h"
#include "datetime/statusbar.h"
#include "edit/synedit.h"
#include "platform/cp932.h"
#include "platform/seams.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QInputMethodEvent>
#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

using namespace qn;

// Failures show the text, not its UTF-16 units.
void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace
{

// Encodes a UTF-8 literal as code page 932 bytes, so cases can be written as readable text while
// the code under test sees the memo's byte form.
QByteArray sjis(const char* utf8)
{
    return cp932::encode(QString::fromUtf8(utf8));
}

// Turns on every date and time field, including the zero character, so that only the clock type
// changes the format between cases. The fixture starts from type 0, and the width tests compare
// type 0 with type 5.
Settings statusFieldsOn(int type)
{
    Settings s;
    s.ShowStatusYear = s.ShowStatusMonth = s.ShowStatusDay = s.ShowStatusDayOfWeek = true;
    s.ShowStatusHour = s.ShowStatusMin = s.ShowStatusSec = true;
    s.ShowStatusZeroChar = true;
    s.ShowStatusType = type;
    return s;
}

// Replaces the clock handler with one that always returns t for as long as the object lives, and
// puts the earlier handler back when it is destroyed. Guards must therefore be undone in reverse
// order of creation.
class FrozenClock
{
public:
    explicit FrozenClock(const QDateTime& t) : m_old(setClockHandler([t] { return t; })) {}
    ~FrozenClock() { setClockHandler(m_old); }

private:
    // The handler that was active when this guard was built; the destructor restores it.
    ClockHandler m_old;
};

// A status bar with its controller and an editor, as the main window holds them.
class StatusBarTest : public ::testing::Test
{
protected:
    // The controller is built on bar before the font is set, because members are built in
    // declaration order. The bar is then pinned at 10 points, so the width expectations hold
    // whatever the platform's default font is. Those expectations come from the point size, for
    // example 172 for the default clock.
    StatusBarTest() : status(bar)
    {
        QFont f = bar.font();
        f.setPointSize(10);
        bar.setFont(f);
    }

    // Reads a panel's current label text; the argument is one of the kPanel indexes.
    QString text(int panel) const { return status.panel(panel)->text(); }

    // Rebuilds the clock format from settings on each call, so a change to settings between calls
    // takes effect on the next refresh. files is the number shown in the file-count panel.
    void refresh(qsizetype files = 0)
    {
        status.refresh(editor, BuildStatusFormat(settings), settings, files);
    }

    QStatusBar bar;
    TStatusBarController status;
    TSynEdit editor;
    // Every field is shown with clock type 0, which gives the default clock that the width
    // expectations assume.
    Settings settings = statusFieldsOn(0);
};

} // namespace

// With true the count is in bytes, and with false it is in characters. A CR LF pair counts in
// neither. A half-width kana followed by a voiced or semi-voiced mark that composes counts as one
// character. The per-character count stops at a NUL.
TEST(SelectionCount, CountsWithAndWithoutMultiByte)
{
    struct Case {
        const char* name;
        QByteArray text;
        qint64 multiByte;
        qint64 perCharacter;
    };
    // Trace of "nested breaks vanish whole": in "\r\r\n\n" the inner CR LF is dropped, the outer
    // CR and LF then meet and are dropped too, and 0 is left in both counts. In "a\r\n\r" only the
    // pair goes, leaving "a\r": 2 bytes and 1 character.
    const Case cases[] = {
        {"three ASCII letters", "abc", 3, 3},
        {"one full-width character", sjis("あ"), 2, 1},
        {"mixed", sjis("aあｱ"), 4, 3},
        {"across a line break", sjis("ab\r\nあ"), 4, 3},
        {"only a line break", "\r\n", 0, 0},
        {"a tab", "\t", 1, 0},
        {"a tab and a letter", "\ta", 2, 1},
        {"two tabs", "\t\t", 2, 1},
        {"half-width kana", sjis("ｱｲ"), 2, 2},
        {"voiced kana makes one character", sjis("ｶﾞ"), 2, 1},
        {"semi-voiced kana makes one character", sjis("ﾊﾟ"), 2, 1},
        {"ｳ with the voiced mark", sjis("ｳﾞ"), 2, 1},
        {"mark that does not compose", sjis("ｱﾞ"), 2, 2},
        {"lone voiced mark", sjis("ﾞ"), 1, 1},
        {"nested breaks vanish whole", "\r\r\n\n", 0, 0},
        {"break then CR", "a\r\n\r", 2, 1},
        {"lone LF", "a\n", 2, 1},
        {"LF before CR is no break", "\n\r", 2, 1},
        {"break inside a kanji run", sjis("漢\r\n字"), 4, 2},
        {"NUL ends the count per character", QByteArray("ab\0cd", 5), 5, 2},
        {"empty", "", 0, 0},
    };
    // Each case checks both modes on the same bytes, so a failure names the case and shows which
    // mode disagreed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(selectionCount(c.text, true), c.multiByte);
        EXPECT_EQ(selectionCount(c.text, false), c.perCharacter);
    }
}

// For one blank at 10 points the width is 10 × 1 × 3/4 = 7.5, truncated to 7; at 9 points it is
// 6.75, giving 6. The default sample "2005/10/10(月) 13:30:10" is 23 bytes in code page 932, so 23
// × 10 × 3/4 = 172.5 gives 172, and at 12 points it gives 207.
TEST(ClockWidth, FontSizeTimesSampleBytesTimesThreeQuarters)
{
    struct Case {
        const char* name;
        QString format;
        int pointSize;
        int width;
    };
    const Case cases[] = {
        {"default clock", BuildStatusFormat(statusFieldsOn(0)), 10, 172},
        {"12-hour clock with the era", BuildStatusFormat(statusFieldsOn(5)), 10, 277},
        {"one blank", QStringLiteral(" "), 10, 7},
        {"one blank at 9 points", QStringLiteral(" "), 9, 6},
        {"default clock at 12 points", BuildStatusFormat(statusFieldsOn(0)), 12, 207},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(clockPanelWidth(c.format, c.pointSize), c.width);
    }
}

TEST_F(StatusBarTest, PanelsAtTheStartOfAnEmptyMemo)
{
    FrozenClock clock(QDateTime(QDate(2005, 10, 10), QTime(13, 30, 10)));
    refresh(0);
    EXPECT_EQ(text(kPanelClock), QStringLiteral("2005/10/10(月) 13:30:10"));
    EXPECT_EQ(text(kPanelCaret), QStringLiteral("1行　1桁"));
    EXPECT_EQ(text(kPanelSelMode), QStringLiteral("通常選択"));
    EXPECT_EQ(text(kPanelInsMode), QStringLiteral("挿入"));
    EXPECT_EQ(text(kPanelFileCount), QStringLiteral("ファイル数: 0"));
    EXPECT_EQ(text(kPanelSelection), QString());
    // The fixture pins the bar at 10 points, so the clock panel gets the same 172 that
    // clockPanelWidth gives for the default format.
    EXPECT_EQ(status.panel(kPanelClock)->width(), 172);
}

// The clock shows each second by its own tick, not by the refreshes that follow every key; a
// tick while the bar is hidden (the print preview's bar in its place) is caught up when the bar
// is next refreshed.
TEST_F(StatusBarTest, ClockFollowsItsTickAndIsRightAgainOnceTheBarIsBack)
{
    // The clock is held in an optional so the frozen time can be replaced partway through. emplace
    // destroys the old guard first, which restores the earlier handler, and only then installs the
    // new one.
    std::optional<FrozenClock> clock(std::in_place, QDateTime(QDate(2005, 10, 10), QTime(9, 0)));
    refresh();
    EXPECT_EQ(text(kPanelClock), QStringLiteral("2005/10/10(月) 09:00:00"));
    clock.emplace(QDateTime(QDate(2005, 10, 10), QTime(9, 0, 1)));
    // No refresh is called here: only the controller's own timer can change the text, so the wait
    // succeeds only if a tick repaints the clock within 2.5 seconds.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return text(kPanelClock) == QStringLiteral("2005/10/10(月) 09:00:01"); }, 2500));

    bar.hide();
    clock.emplace(QDateTime(QDate(2005, 10, 10), QTime(9, 0, 2)));
    QTest::qWait(2100); // a tick or two, while hidden
    // The ticks that ran while the bar was hidden must have left the text at the last shown
    // second.
    EXPECT_EQ(text(kPanelClock), QStringLiteral("2005/10/10(月) 09:00:01"));
    bar.show();
    // The first refresh after the bar is shown again must pick up the current frozen time.
    refresh();
    EXPECT_EQ(text(kPanelClock), QStringLiteral("2005/10/10(月) 09:00:02"));
}

// Before any refresh, the five fixed panels keep their starting widths, and the selection panel
// only has a minimum width.
TEST_F(StatusBarTest, InitialWidthsBeforeTheFirstRefresh)
{
    const int widths[] = {140, 90, 60, 35, 80};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(status.panel(i)->width(), widths[i]) << "panel " << i;
    EXPECT_GE(status.panel(kPanelSelection)->minimumWidth(), 150);
}

// The clock width is worked out again on every refresh from the format of the current clock type
// and the bar's current point size. Switching back and forth, and then changing the font, must
// each take effect on the next refresh.
TEST_F(StatusBarTest, ClockWidthFollowsTheClockType)
{
    settings = statusFieldsOn(5);
    refresh();
    EXPECT_EQ(status.panel(kPanelClock)->width(), 277);
    settings = statusFieldsOn(0);
    refresh();
    EXPECT_EQ(status.panel(kPanelClock)->width(), 172);
    QFont f = bar.font();
    f.setPointSize(12);
    bar.setFont(f);
    refresh();
    EXPECT_EQ(status.panel(kPanelClock)->width(), 207);
}

// Letter spacing widens the text without changing the point size, so the point-size rule alone
// would still give 172. The panel must grow to the text's measured advance instead.
TEST_F(StatusBarTest, ClockPanelIsNeverNarrowerThanItsText)
{
    FrozenClock clock(QDateTime(QDate(2005, 12, 12), QTime(23, 59, 59)));
    QFont f = bar.font();
    f.setPointSize(10);
    bar.setFont(f);
    refresh();
    // The same size in a wider face, as when the window's font changes.
    f.setLetterSpacing(QFont::AbsoluteSpacing, 4); // far wider than the rule expects
    bar.setFont(f);
    refresh();
    QLabel* clockPanel = status.panel(kPanelClock);
    EXPECT_GT(clockPanel->width(), 172);
    EXPECT_GE(clockPanel->width(), clockPanel->fontMetrics().horizontalAdvance(text(kPanelClock)));
    // No two neighbouring panels may overlap: each one must start right of the previous panel's
    // right edge.
    for (int i = 0; i + 1 < kStatusPanelCount; ++i)
        EXPECT_GT(status.panel(i + 1)->x(), status.panel(i)->geometry().right()) << "panel " << i;
}

// A memo and a three-digit file count give the caret through file-count panels real text to
// measure before the font is changed.
TEST_F(StatusBarTest, FixedPanelsFollowAFontChangeAtOnce)
{
    editor.setMemoText("x");
    refresh(201);
    const auto fits = [this](int panel) {
        QLabel* l = status.panel(panel);
        return l->width() >= l->fontMetrics().horizontalAdvance(l->text());
    };
    // The font is first grown to 24 points and then shrunk back to 10, so both widening and
    // narrowing are checked with no refresh in between.
    for (const int size : {24, 10}) {
        SCOPED_TRACE(size);
        QFont f = bar.font();
        f.setPointSize(size);
        bar.setFont(f); // no refresh: the texts stay the same
        for (int i = kPanelCaret; i <= kPanelFileCount; ++i)
            EXPECT_TRUE(fits(i)) << "panel " << i << " " << text(i).toStdString() << " "
                                 << status.panel(i)->width();
        for (int i = 0; i + 1 < kStatusPanelCount; ++i)
            EXPECT_GT(status.panel(i + 1)->x(), status.panel(i)->geometry().right())
                << "panel " << i;
    }
    // Back at the first size, the panels are no wider than the text or their first widths
    // need.
    EXPECT_EQ(
        status.panel(kPanelInsMode)->width(),
        std::max(35,
                 status.panel(kPanelInsMode)->fontMetrics().horizontalAdvance(text(kPanelInsMode)) +
                     8));
}

TEST_F(StatusBarTest, CaretLineAndByteColumn)
{
    editor.setMemoText(sjis("abc\r\nあいう\r\nx"));
    struct Case {
        const char* name;
        int offset;
        const char* text;
    };
    const Case cases[] = {
        {"start", 0, "1行　1桁"},          {"end of first line", 3, "1行　4桁"},
        {"after two kana", 9, "2行　5桁"}, {"last line", 13, "3行　1桁"},
        {"end of memo", 14, "3行　2桁"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor.setCaretOffset(c.offset);
        refresh();
        EXPECT_EQ(text(kPanelCaret), QString::fromUtf8(c.text));
    }
}

// While an input method composes, its preedit stands in the text at the caret; the caret's
// place is where the preedit begins until the text is committed, in bytes of the memo's
// encoding.
TEST_F(StatusBarTest, CaretPlaceStaysAtTheInsertionPointWhileComposing)
{
    struct Step {
        const char* preedit;
        int cursor; // the input method's cursor, in characters into the preedit
        const char* commit;
        const char* text;
    };
    struct Case {
        const char* name;
        QByteArray memo;
        MemoEncoding encoding;
        int caret;
        int rightPastTheEnd; // Right pressed this many times then, into the blanks past the end
        const char* before;  // the caret's place before composing
        std::vector<Step> steps;
        // The caret's byte offset in the memo once every step has been sent.
        int caretAfter;
        QByteArray lineAfter; // the caret's line once committed
    };
    // Trace for code page 932: caret 7 is past "abc\r\n" and one kana, so the column is 3.
    // Committing 日本 adds 4 bytes, giving 7, and 語 adds 2 more, giving 9; the caret ends at 7 + 6 =
    // 13. In UTF-8, "abc\n" plus あ is 7 bytes, giving column 4, and each kanji adds 3. Moving the
    // input method's cursor (4, 2, 0) never changes the reported place.
    const Case cases[] = {
        {"code page 932, after a kana on the second line",
         sjis("abc\r\nあいう\r\nx"),
         MemoEncoding::Cp932,
         7,
         0,
         "2行　3桁",
         {{"に", 1, "", "2行　3桁"},
          {"にほんご", 4, "", "2行　3桁"},
          {"にほんご", 2, "", "2行　3桁"},
          {"ご", 1, "日本", "2行　7桁"},
          {"", 0, "語", "2行　9桁"}},
         13,
         sjis("あ日本語いう")},
        {"UTF-8, after a kana on the second line",
         "abc\nあいう\nx",
         MemoEncoding::Utf8,
         7,
         0,
         "2行　4桁",
         {{"に", 1, "", "2行　4桁"},
          {"にほんご", 4, "", "2行　4桁"},
          {"にほんご", 0, "", "2行　4桁"},
          {"ご", 1, "日本", "2行　10桁"},
          {"", 0, "語", "2行　13桁"}},
         16,
         "あ日本語いう"},
        {"code page 932, an empty memo",
         "",
         MemoEncoding::Cp932,
         0,
         0,
         "1行　1桁",
         {{"かん", 2, "", "1行　1桁"}, {"", 0, "漢", "1行　3桁"}},
         2,
         sjis("漢")},
        // The blanks past the end are filled when the preedit goes in.
        {"code page 932, past the end of the line",
         sjis("aあ\r\nb"),
         MemoEncoding::Cp932,
         3,
         2,
         "1行　6桁",
         {{"かん", 2, "", "1行　6桁"}, {"", 0, "漢", "1行　8桁"}},
         7,
         sjis("aあ  漢")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The encoding decides the byte units used for columns, which is why the same text gives
        // column 3 in one case and column 4 in the other.
        editor.loadMemoFile(c.memo, c.encoding);
        editor.setCaretOffset(c.caret);
        // Each Right press here moves the caret one blank past the line's end. In the past-the-end
        // case, two presses after column 4 give column 6. Committing 漢 then fills the two blanks
        // and adds 2 bytes, giving column 8 and offset 3 + 2 + 2 = 7.
        for (int i = 0; i < c.rightPastTheEnd; ++i)
            QTest::keyClick(&editor, Qt::Key_Right);
        refresh();
        EXPECT_EQ(text(kPanelCaret), QString::fromUtf8(c.before));
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.preedit);
            const QString preedit = QString::fromUtf8(s.preedit);
            // The cursor attribute is sent only with a non-empty preedit. The final step sends an
            // empty preedit together with a commit, which ends the composition.
            QList<QInputMethodEvent::Attribute> attrs;
            if (!preedit.isEmpty())
                attrs << QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, s.cursor, 1);
            QInputMethodEvent e(preedit, attrs);
            // A step can commit and keep composing in the same event: the "ご" step commits 日本 and
            // leaves ご as the new preedit.
            e.setCommitString(QString::fromUtf8(s.commit));
            QCoreApplication::sendEvent(&editor, &e);
            refresh();
            EXPECT_EQ(text(kPanelCaret), QString::fromUtf8(s.text));
            // The preedit is not selected text.
            EXPECT_EQ(text(kPanelSelection), QString());
        }
        // After the last commit, the caret offset and the bytes of its line show what the
        // composition inserted, including any blanks filled past the end.
        EXPECT_EQ(editor.caretOffset(), c.caretAfter);
        EXPECT_EQ(editor.memoLine(editor.caretLine()), c.lineAfter);
    }
}

// The selection mode comes from the ColumnSelect setting and the insert mode from the editor's
// overwrite state. The file count is passed straight through, and each pair of values is checked
// in both directions.
TEST_F(StatusBarTest, ModesAndFileCount)
{
    settings.ColumnSelect = true;
    editor.setOverwriteMode(true);
    refresh(1234);
    EXPECT_EQ(text(kPanelSelMode), QStringLiteral("矩形選択"));
    EXPECT_EQ(text(kPanelInsMode), QStringLiteral("上書"));
    EXPECT_EQ(text(kPanelFileCount), QStringLiteral("ファイル数: 1234"));
    settings.ColumnSelect = false;
    editor.setOverwriteMode(false);
    refresh(0);
    EXPECT_EQ(text(kPanelSelMode), QStringLiteral("通常選択"));
    EXPECT_EQ(text(kPanelInsMode), QStringLiteral("挿入"));
    EXPECT_EQ(text(kPanelFileCount), QStringLiteral("ファイル数: 0"));
}

// Memo byte offsets: a is 0, あ is 1–2, CR LF is 3–4, the tab is 5 and b is 6. Selecting 0–7 gives
// 1 + 2 + 1 + 1 = 5 bytes, or 3 characters. A selected lone tab still shows "選択: 0", while an
// empty selection shows no text at all.
TEST_F(StatusBarTest, SelectionSizeFollowsSelectionTextAndSetting)
{
    editor.setMemoText(sjis("aあ\r\n\tb"));
    struct Case {
        const char* name;
        int start, length;
        bool multiByte;
        const char* text;
    };
    const Case cases[] = {
        {"nothing selected", 2, 0, true, ""},
        {"full-width, bytes", 1, 2, true, "選択: 2"},
        {"full-width, characters", 1, 2, false, "選択: 1"},
        {"across the break, bytes", 0, 7, true, "選択: 5"},
        {"across the break, characters", 0, 7, false, "選択: 3"},
        {"a tab, characters", 5, 1, false, "選択: 0"},
        {"a tab, bytes", 5, 1, true, "選択: 1"},
        {"nothing selected again", 0, 0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor.setSelection(c.start, c.length);
        // CountMultiByte chooses bytes (true) or characters (false) for the selection panel; it is
        // changed per case before the refresh.
        settings.CountMultiByte = c.multiByte;
        refresh();
        EXPECT_EQ(text(kPanelSelection), QString::fromUtf8(c.text));
    }
}

// The selection range stays the same while the text under it changes. The count must therefore
// come from the selected bytes on each refresh: 2 for "ab", 1 character for two tabs, 2 for "xy",
// back to 1 after undo, and 2 once bytes are counted.
TEST_F(StatusBarTest, SelectionCountSeesTextChangesUnderTheSameSelection)
{
    // Same length, same selection: only the text differs, so a count kept from before would
    // be wrong.
    editor.setMemoText("ab");
    editor.setSelection(0, 2);
    refresh();
    EXPECT_EQ(text(kPanelSelection), QStringLiteral("選択: 2"));
    editor.setMemoText("\t\t");
    editor.setSelection(0, 2);
    refresh();
    EXPECT_EQ(text(kPanelSelection), QStringLiteral("選択: 1"));
    editor.selectAll();
    editor.replaceSelectedMemoText("xy");
    editor.setSelection(0, 2);
    refresh();
    EXPECT_EQ(text(kPanelSelection), QStringLiteral("選択: 2"));
    editor.undo();
    editor.setSelection(0, 2);
    refresh();
    EXPECT_EQ(text(kPanelSelection), QStringLiteral("選択: 1"));
    settings.CountMultiByte = true;
    refresh();
    EXPECT_EQ(text(kPanelSelection), QStringLiteral("選択: 2"));
}

// The fixture's settings count characters, so two bytes of one kana in the other editor must give
// 1 and not reuse the first editor's 3.
TEST_F(StatusBarTest, AnotherEditorIsCountedAfresh)
{
    editor.setMemoText("abc");
    editor.setSelection(0, 3);
    refresh();
    EXPECT_EQ(text(kPanelSelection), QStringLiteral("選択: 3"));
    TSynEdit other;
    other.setMemoText(sjis("あいう"));
    other.setSelection(0, 2);
    status.refresh(other, BuildStatusFormat(settings), settings, 0);
    EXPECT_EQ(text(kPanelSelection), QStringLiteral("選択: 1"));
}

// A refresh while the bar is hidden changes nothing. The first refresh after it is shown again
// brings the panels up to date.
TEST_F(StatusBarTest, HiddenBarIsLeftAlone)
{
    refresh(1);
    bar.hide();
    refresh(2);
    EXPECT_EQ(text(kPanelFileCount), QStringLiteral("ファイル数: 1"));
    bar.show();
    refresh(2);
    EXPECT_EQ(text(kPanelFileCount), QStringLiteral("ファイル数: 2"));
}

// The line-and-column text can be written straight into any panel by index, with no refresh and
// without the editor.
TEST_F(StatusBarTest, LineColumnIntoAnyPanel)
{
    status.SetLineColumnPanel(kPanelSelection, 12, 5);
    EXPECT_EQ(text(kPanelSelection), QStringLiteral("12行　5桁"));
}

// Unlike the earlier clock tests, nothing at all calls the controller here: only the event loop
// runs. The text can therefore change only through the controller's own timer.
TEST_F(StatusBarTest, ClockMovesOnceASecondWithoutARefresh)
{
    std::optional<FrozenClock> clock;
    clock.emplace(QDateTime(QDate(2005, 10, 10), QTime(13, 30, 10)));
    refresh();
    ASSERT_EQ(text(kPanelClock), QStringLiteral("2005/10/10(月) 13:30:10"));
    // Resetting first restores the earlier handler before the new frozen time is installed, so the
    // guards unwind in order.
    clock.reset();
    clock.emplace(QDateTime(QDate(2005, 10, 10), QTime(13, 30, 11)));
    // Nothing but the event loop runs from here on.
    QEventLoop loop;
    // A loop of 1.3 seconds covers at least one one-second tick.
    QTimer::singleShot(1300, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(text(kPanelClock), QStringLiteral("2005/10/10(月) 13:30:11"));
    // The timer must still be running after it has ticked, so the clock keeps moving.
    EXPECT_TRUE(status.clockTimer().isActive());
}
