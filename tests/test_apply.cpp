// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/apply.h"

#include "apphelpers.h"
#include "core/pzconv.h"
#include "edit/fontcolor.h"
#include "edit/urihighlighter.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTableView>
#include <gtest/gtest.h>

using namespace qn;
using namespace qn::test;

namespace
{

class Apply : public ::testing::Test
{
protected:
    // Boxes raised during start-up are cleared so expectations see only what the test itself
    // causes.
    void SetUp() override
    {
        program.start();
        program.boxes.clear();
    }
    Settings& s() { return program.dm->S; }
    // As an ASSERT inside a helper this returns only from apply(), so a failed ApplySettings is
    // reported but the test body goes on.
    void apply() { ASSERT_TRUE(ApplySettings(*program.form, *program.dm)); }
    TMainForm& form() { return *program.form; }
    TSynEdit& ed() { return program.editor(); }

    ProgramFixture program;
};

// Each row first applies 100 to set a known opacity of about 0.39 (100 / 255); for 300 the window
// keeps that opacity, while a negative value is rewritten to 255 in the record as well as made
// opaque.
TEST_F(Apply, OpacityRules)
{
    struct Row {
        const char* name;
        int value;
        int stored;     // the record afterwards
        double opacity; // -1: the opacity set before stays
    } rows[] = {
        {"below zero becomes opaque and is stored as 255", -5, 255, 1.0},
        {"254 blends", 254, 254, 254 / 255.0},
        {"zero blends fully", 0, 0, 0.0},
        {"255 is opaque", 255, 255, 1.0},
        {"above 255 changes nothing", 300, 300, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        s().AlphaBlend = 100;
        apply();
        const double before = form().windowOpacity();
        s().AlphaBlend = r.value;
        apply();
        EXPECT_EQ(s().AlphaBlend, r.stored);
        EXPECT_NEAR(form().windowOpacity(), r.opacity < 0 ? before : r.opacity, 0.01);
    }
}

// Zero lines still take one digit, and each power of ten adds one: 99 needs 2 and 100 needs 3.
TEST(ApplyGutter, DigitCountFollowsTheLineCount)
{
    const struct {
        int lines, digits;
    } rows[] = {{0, 1}, {1, 1}, {9, 1}, {10, 2}, {99, 2}, {100, 3}, {123456, 6}};
    for (const auto& r : rows)
        EXPECT_EQ(gutterDigits(r.lines), r.digits) << r.lines << " lines";
}

// Hiding sets the margin to 0 but keeps GutterWidth in the record, so showing the gutter again
// restores the width; with GutterWidth 1, the 1000 CR LF pairs give 1001 lines, so the margin must
// still fit four digits of the gutter font's '0'.
TEST_F(Apply, HiddenGutterComesBackWithItsWidth)
{
    s().GutterVisible = true;
    s().GutterWidth = 40;
    apply();
    EXPECT_GE(ed().marginWidth(0), 40);

    s().GutterVisible = false;
    apply();
    EXPECT_EQ(ed().marginWidth(0), 0);
    EXPECT_EQ(s().GutterWidth, 40);

    // A thousand lines need more room than a narrow width gives.
    s().GutterVisible = true;
    s().GutterWidth = 1;
    ed().setMemoText(QByteArray("x\r\n").repeated(1000));
    apply();
    const int digit = QFontMetrics(toQFont(s().GutterFont)).horizontalAdvance(QLatin1Char('0'));
    EXPECT_GE(ed().marginWidth(0), 4 * digit);
}

// The margin is held against what Scintilla itself measures for the widest number in the
// line-number style, and it only needs to be at least that wide; after the first apply,
// setMemoText and typing must resize it with no further apply.
TEST_F(Apply, GutterWidensWhenTheLineCountGainsADigit)
{
    s().GutterVisible = true;
    s().GutterWidth = 1;
    apply(); // sized for the empty editor, as at start-up
    const auto needed = [this](const char* number) {
        return int(ed().SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH,
                                      QsciScintillaBase::STYLE_LINENUMBER, number));
    };
    const struct {
        const char* name;
        QByteArray text;
        const char* widest;
    } rows[] = {
        {"a memo of 1,000 lines", QByteArray("x\r\n").repeated(999) + "x", "1000"},
        {"a memo of 12,345 lines", QByteArray("x\r\n").repeated(12344) + "x", "12345"},
        {"back to a short memo", "a\r\nb", "99"},
    };
    // The short memo is held only against "99", so this does not require the margin to shrink.
    for (const auto& r : rows) {
        ed().setMemoText(r.text);
        EXPECT_GE(ed().marginWidth(0), needed(r.widest)) << r.name;
    }
    // Typing the hundredth line widens it too.
    ed().setMemoText(QByteArray("x\r\n").repeated(98) + "x");
    const int before = ed().marginWidth(0);
    ed().setCaretOffset(ed().memoLength());
    ed().replaceSelectedMemoText("\r\ny");
    EXPECT_GE(ed().marginWidth(0), needed("100"));
    EXPECT_GT(ed().marginWidth(0), before);
    // A hidden gutter stays hidden whatever the memo.
    s().GutterVisible = false;
    apply();
    ed().setMemoText(QByteArray("x\r\n").repeated(2000));
    EXPECT_EQ(ed().marginWidth(0), 0);
}

// Turning the edge off leaves RightEdge at 72 in the record, so the same column comes back when
// the edge is shown again.
TEST_F(Apply, RightEdgeOffKeepsTheColumnInTheRecord)
{
    s().ShowRightEdge = true;
    s().RightEdge = 72;
    apply();
    EXPECT_EQ(ed().edgeMode(), QsciScintilla::EdgeLine);
    EXPECT_EQ(ed().edgeColumn(), 72);

    s().ShowRightEdge = false;
    apply();
    EXPECT_EQ(ed().edgeMode(), QsciScintilla::EdgeNone);
    EXPECT_EQ(s().RightEdge, 72);
}

TEST_F(Apply, WrapPairsWithTheScrollBarAndTheCheck)
{
    // On, off, then on again checks both transitions; wrapping hides the horizontal scroll bar and
    // checks the actTurnBack action.
    for (const bool wrap : {true, false, true}) {
        SCOPED_TRACE(wrap);
        s().WordWrap = wrap;
        apply();
        EXPECT_EQ(ed().wrapMode() != QsciScintilla::WrapNone, wrap);
        EXPECT_EQ(ed().horizontalScrollBarPolicy(),
                  wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
        EXPECT_EQ(form().action("actTurnBack")->isChecked(), wrap);
    }
}

// The 640 by 400 window is pulled back so it fits on the right and bottom of the primary screen;
// on the left it is moved only when all of it is off the screen, so -700 becomes 0 while -600
// stays.
TEST_F(Apply, WindowPositionIsClampedToThePrimaryScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    s().WindowWidth = 640;
    s().WindowHeight = 400;
    const struct {
        const char* name;
        int x, y, wantX, wantY;
    } rows[] = {
        {"past the right edge", screen.width() + 5000, 10, screen.width() - 640, 10},
        {"more than a window left", -700, 20, 0, 20},
        {"partly left", -600, 30, -600, 30},
        {"below the bottom", 40, screen.height() + 1, 40, screen.height() - 400},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        s().MainFormPosX = r.x;
        s().MainFormPosY = r.y;
        apply();
        EXPECT_EQ(form().width(), 640);
        EXPECT_EQ(form().pos(), QPoint(r.wantX, r.wantY));
    }

    // Either coordinate at -1 leaves the window where it is.
    const QPoint before = form().pos();
    s().MainFormPosX = 100;
    s().MainFormPosY = -1;
    apply();
    EXPECT_EQ(form().pos(), before);
}

// A list font below ten points is raised to 10 while 12 is kept; the application font is put back
// at the end so later tests see the old one.
TEST_F(Apply, SmallListFontIsRaisedToTenPoints)
{
    const QFont old = QApplication::font();
    QFont small = old;
    small.setPointSize(8);
    QApplication::setFont(small);
    apply();
    EXPECT_EQ(form().ListView1()->font().pointSize(), 10);

    small.setPointSize(12);
    QApplication::setFont(small);
    apply();
    EXPECT_EQ(form().ListView1()->font().pointSize(), 12);
    QApplication::setFont(old);
}

// The rows show 1 and 2 choosing the two conversion modes and 0 choosing none, while out-of-range
// values differ: 7 gives ktNone but -1 gives ktZenWithDaku.
TEST_F(Apply, KanaModeOfTheConverter)
{
    const struct {
        int value;
        TJisKanaConvType mode;
    } rows[] = {
        {2, ktZenSepaDaku}, {0, ktNone}, {7, ktNone}, {1, ktZenWithDaku}, {-1, ktZenWithDaku}};
    for (const auto& r : rows) {
        s().KanaConvType = r.value;
        apply();
        EXPECT_EQ(program.dm->PzConv1.JisKanaConvType, r.mode) << r.value;
    }
}

// An offset past the end of the memo is clamped to its length: 999 on the ten-byte memo puts the
// caret at 10.
TEST_F(Apply, CaretComesFromTheRecordWithinTheText)
{
    ed().setMemoText("abc\r\ndef\r\n");
    s().EditorSelStart = 5;
    apply();
    EXPECT_EQ(ed().caretOffset(), 5);
    s().EditorSelStart = 999;
    apply();
    EXPECT_EQ(ed().caretOffset(), ed().memoText().size());
}

} // namespace

// Applying the same settings again leaves the editor's looks alone (each look set, even to
// what it was, makes the editor lay out and wrap the whole memo again, seconds in a big memo),
// while a changed look or tab width still takes effect.
TEST_F(Apply, SameLooksAgainLeaveTheEditorAloneChangedOnesApply)
{
    // The first apply brings the editor to the record's looks; the counters are connected only
    // afterwards, so they catch any look being set again, even to the same value.
    apply();
    int lookChanges = 0;
    TSynURISyn* lexer = ed().SynURISyn1;
    QObject::connect(lexer, &QsciLexer::colorChanged, [&lookChanges] { ++lookChanges; });
    QObject::connect(lexer, &QsciLexer::fontChanged, [&lookChanges] { ++lookChanges; });
    QObject::connect(lexer, &QsciLexer::paperChanged, [&lookChanges] { ++lookChanges; });

    apply();
    EXPECT_EQ(lookChanges, 0);

    s().URIColor = 0x0000FF; // red
    s().TabWidth = s().TabWidth + 3;
    apply();
    EXPECT_GT(lookChanges, 0);
    EXPECT_EQ(lexer->color(TSynURISyn::Link), QColor(255, 0, 0));
    EXPECT_EQ(ed().tabWidth(), s().TabWidth);
}
