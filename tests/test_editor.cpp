// SPDX-License-Identifier: GPL-3.0-or-later
// The memo editor: byte positions over Japanese text, the text model, links, End in an empty
// memo.

#include "edit/synedit.h"
#include "edit/urihighlighter.h"
#include "platform/shell.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QTextCharFormat>
#include <gtest/gtest.h>
#include <random>

#include "testsupport.h"

using namespace qn;
using qn::test::SeamGuard;

TEST(Editor, PositionsCountCodePage932BytesWithLineBreaksAsTwo)
{
    TSynEdit ed;
    // "あい" CR LF "x" half-width "ｱ" and an invalid byte.
    ed.setMemoText("\x82\xa0\x82\xa2\r\nx\xb1\xa0\r\n");
    EXPECT_EQ(ed.memoText(), "\x82\xa0\x82\xa2\r\nx\xb1\xa0");
    EXPECT_EQ(ed.memoLength(), 9);
    const struct {
        int offset;
        int line;
        int column;
    } rows[] = {{0, 0, 1}, {2, 0, 3}, {4, 0, 5}, {6, 1, 1}, {7, 1, 2}, {8, 1, 3}, {9, 1, 4}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.offset);
        ed.setCaretOffset(r.offset);
        EXPECT_EQ(ed.caretOffset(), r.offset);
        EXPECT_EQ(ed.caretLine(), r.line);
        EXPECT_EQ(ed.caretByteColumn(), r.column);
    }
    ed.setCaretOffset(3); // inside "い": stands before it
    EXPECT_EQ(ed.caretOffset(), 2);
    ed.setSelection(2, 5);
    EXPECT_EQ(ed.selStart(), 2);
    EXPECT_EQ(ed.selLength(), 5);
    EXPECT_EQ(ed.selectedMemoText(), "\x82\xa2\r\nx");
}

TEST(Editor, TextModelKeepsNulsAndDropsOneFinalBreak)
{
    const struct {
        const char* name;
        QByteArray in;
        QByteArray text;
        int lines;
        bool modified;
    } rows[] = {
        {"empty", "", "", 0, false},
        {"one final break", "a\r\n", "a", 1, false},
        {"extra empty line kept", "a\r\n\r\n", "a\r\n", 2, false},
        {"nul bytes", QByteArray("a\0b", 3), QByteArray("a\0b", 3), 1, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        TSynEdit ed;
        ed.setMemoText(r.in);
        EXPECT_EQ(ed.memoText(), r.text);
        EXPECT_EQ(ed.memoLineCount(), r.lines);
        EXPECT_EQ(ed.memoModified(), r.modified);
        EXPECT_FALSE(ed.isUndoAvailable());
    }
}

TEST(Editor, EndActsAsHomeOnlyInAnEmptyUntouchedMemo)
{
    TSynEdit ed;
    ed.setMemoText("");
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    ed.setFocus();
    QCoreApplication::sendEvent(&ed, &end);
    EXPECT_EQ(ed.caretOffset(), 0);
    EXPECT_FALSE(ed.memoModified());
    ed.setMemoText("abc");
    QCoreApplication::sendEvent(&ed, &end);
    EXPECT_EQ(ed.caretOffset(), 3);
}

TEST(Editor, FindsLinks)
{
    const struct {
        const char* name;
        QByteArray line;
        QList<QPair<int, int>> spans;
    } rows[] = {
        {"plain", "see https://example.org/a?b=1 now", {{4, 25}}},
        {"trailing period", "go to www.example.com.", {{6, 15}}},
        {"two links", "http://a.jp mailto:x@y.jp", {{0, 11}, {12, 13}}},
        {"inside a word is not a link", "xhttp://a.jp", {}},
        {"scheme alone", "http:// ", {}},
        {"ends at non-ASCII", "http://a.jp\xe3\x81\x82", {{0, 11}}},
        {"in brackets", "(http://a.jp)", {{1, 11}}},
        {"after Japanese", "\xe3\x81\x82http://a.jp\xe3\x81\x82", {{3, 11}}},
        {"letter case ignored", "HTTP://A.JP wWw.b.jp", {{0, 11}, {12, 8}}},
        {"later scheme of the same letter", "ftp://a file://b", {{0, 7}, {8, 8}}},
        {"control byte is no colon", "news\x1ax mailto\x1ay", {}},
        {"cut at the end", "a http", {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(findLinks(r.line), r.spans);
    }
}

// The plain way to find links: every scheme tried at every byte. The editor's scanner must
// find the same spans on any text.
static QList<QPair<int, int>> linksTheSlowWay(const QByteArray& line)
{
    static const char* const schemes[] = {"http://",   "https://", "ftp://",  "file://",
                                          "mailto:",   "news:",    "nntp://", "telnet://",
                                          "gopher://", "www."};
    const auto linkByte = [](unsigned char c) {
        return c > 0x20 && c < 0x7F && !QByteArrayView("\"<>`{}|\\^").contains(char(c));
    };
    QList<QPair<int, int>> out;
    for (int i = 0; i < line.size();) {
        int len = 0;
        if (i == 0 || !linkByte(uchar(line[i - 1])) || line[i - 1] == '(' || line[i - 1] == '\'')
            for (const char* s : schemes)
                if (line.mid(i, int(qstrlen(s))).toLower() == s) {
                    len = int(qstrlen(s));
                    break;
                }
        if (len == 0) {
            ++i;
            continue;
        }
        int j = i + len;
        while (j < line.size() && linkByte(uchar(line[j])))
            ++j;
        while (j > i + len && QByteArrayView(".,;:!?)'").contains(line[j - 1]))
            --j;
        if (j > i + len) out.append({i, j - i});
        i = std::max(j, i + 1);
    }
    return out;
}

TEST(Editor, FindsTheSameLinksAsTryingEverySchemeAtEveryByte)
{
    // Pieces that meet in every order: schemes in both cases, Japanese, punctuation, blanks.
    const QByteArray pieces[] = {"http://",
                                 "HTTPS://",
                                 "www.",
                                 "mailto:",
                                 "news:",
                                 "ftp://",
                                 "a",
                                 "b.jp",
                                 ".",
                                 ")",
                                 "(",
                                 "'",
                                 " ",
                                 "\t",
                                 "\"",
                                 "\x1a",
                                 "\xe3\x81\x82",
                                 "\xef\xbd\xb1",
                                 "h",
                                 "t",
                                 "p",
                                 ":",
                                 "/",
                                 "\r\n",
                                 "x?y=1"};
    quint32 seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (int round = 0; round < 2000; ++round) {
        QByteArray line;
        const int count = int(next() % 12);
        for (int k = 0; k < count; ++k)
            line += pieces[next() % std::size(pieces)];
        SCOPED_TRACE(line.toStdString());
        ASSERT_EQ(findLinks(line), linksTheSlowWay(line));
    }
}

// Typing styles the edited stretch and what is shown, never the rest of a big memo, and the
// links it makes or breaks are coloured right at once.
TEST(Editor, TypingRestylesTheEditedStretchOnly)
{
    TSynEdit ed;
    ed.setWrapMode(QsciScintilla::WrapNone);
    ed.resize(600, 300);
    ed.show();
    QByteArray memo;
    for (int i = 0; i < 20000; ++i)
        memo += "\x93\xfa\x96\x7b\x8c\xea http://example.jp/" + QByteArray::number(i) +
                " \x82\xa0\x82\xa2\r\n";
    ed.setMemoText(memo);
    const auto settle = [] {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    };
    const auto styleAt = [&ed](int pos) {
        return int(ed.SendScintilla(QsciScintilla::SCI_GETSTYLEAT, pos));
    };
    settle();
    const int length = int(ed.SendScintilla(QsciScintilla::SCI_GETLENGTH));
    ASSERT_GT(length, 600 * 1024);
    // Line 1 reads "日本語 http://example.jp/1 あい"; the link starts at byte 10 of it.
    const int line1 = int(ed.SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, 1));
    EXPECT_EQ(styleAt(line1 + 10), int(TSynURISyn::Link));

    // A blank typed inside the link cuts it there.
    ed.SendScintilla(QsciScintilla::SCI_GOTOPOS, line1 + 14);
    ed.SendScintilla(QsciScintilla::SCI_ADDTEXT, 1UL, " ");
    settle();
    EXPECT_EQ(styleAt(line1 + 10), int(TSynURISyn::Default)); // "http" alone is no link
    EXPECT_EQ(styleAt(line1 + 20), int(TSynURISyn::Default));
    // Taking it out again makes the link whole.
    ed.SendScintilla(QsciScintilla::SCI_DELETEBACK);
    settle();
    EXPECT_EQ(styleAt(line1 + 10), int(TSynURISyn::Link));
    EXPECT_EQ(styleAt(line1 + 24), int(TSynURISyn::Link));
    // A scheme typed at the start of a word makes a link of the text after it.
    ed.SendScintilla(QsciScintilla::SCI_GOTOPOS, line1);
    ed.SendScintilla(QsciScintilla::SCI_ADDTEXT, 11UL, "www.a.jp/b ");
    settle();
    EXPECT_EQ(styleAt(line1 + 3), int(TSynURISyn::Link));
    EXPECT_EQ(styleAt(line1 + 10), int(TSynURISyn::Default));
    // None of this styled the memo beyond what is shown.
    EXPECT_LT(int(ed.SendScintilla(QsciScintilla::SCI_GETENDSTYLED)), 64 * 1024);
}

// The editor component keeps styles as runs: after any mix of styling, insertions and
// deletions each byte has the style a byte-per-byte record would give it (inserted text
// unstyled, also inside a styled run).
TEST(Editor, StylesFollowInsertionsAndDeletionsByteForByte)
{
    QsciScintilla sci; // no highlighter: the styles are the test's alone
    std::mt19937 random(7);
    const auto below = [&random](int n) { return n <= 0 ? 0 : int(random() % unsigned(n)); };
    std::vector<char> model;
    const auto check = [&](const char* what, int step) {
        const int length = int(sci.SendScintilla(QsciScintilla::SCI_GETLENGTH));
        ASSERT_EQ(size_t(length), model.size()) << what << " " << step;
        for (int i = 0; i < length; ++i)
            ASSERT_EQ(char(sci.SendScintilla(QsciScintilla::SCI_GETSTYLEAT, i)), model[size_t(i)])
                << what << " " << step << " at " << i;
        EXPECT_EQ(sci.SendScintilla(QsciScintilla::SCI_GETSTYLEAT, length), 0) << what;
    };
    const QByteArray start = QByteArray("abcdefghij\n").repeated(200);
    sci.SendScintilla(QsciScintilla::SCI_SETTEXT, start.constData());
    model.assign(size_t(start.size()), 0);
    for (int step = 0; step < 600; ++step) {
        const int length = int(model.size());
        switch (below(3)) {
        case 0: { // style a stretch with runs of a few styles
            const int from = below(length), n = below(std::min(200, length - from) + 1);
            QByteArray styles(n, 0);
            for (int i = 0; i < n;) {
                const int run = 1 + below(40);
                const char value = char(below(4));
                for (int k = 0; k < run && i < n; ++k, ++i)
                    styles[i] = value;
            }
            sci.SendScintilla(QsciScintilla::SCI_STARTSTYLING, from);
            sci.SendScintilla(QsciScintilla::SCI_SETSTYLINGEX, static_cast<unsigned long>(n),
                              styles.constData());
            std::copy(styles.begin(), styles.end(), model.begin() + from);
            check("styled", step);
            break;
        }
        case 1: { // insert, often inside or at the edge of a styled run
            const int at = below(length + 1), n = 1 + below(30);
            const QByteArray text(n, 'x');
            sci.SendScintilla(QsciScintilla::SCI_INSERTTEXT, at, text.constData());
            model.insert(model.begin() + at, size_t(n), char(0));
            check("inserted", step);
            break;
        }
        default: { // delete, across run boundaries
            const int at = below(length), n = below(std::min(60, length - at) + 1);
            sci.SendScintilla(QsciScintilla::SCI_DELETERANGE, at, n);
            model.erase(model.begin() + at, model.begin() + at + n);
            check("deleted", step);
            break;
        }
        }
        if (testing::Test::HasFatalFailure()) return;
    }
    // A style set on one byte, and the whole text set to one style.
    sci.SendScintilla(QsciScintilla::SCI_STARTSTYLING, 5);
    sci.SendScintilla(QsciScintilla::SCI_SETSTYLING, 1UL, 3);
    model[5] = 3;
    check("one byte", 0);
    sci.SendScintilla(QsciScintilla::SCI_STARTSTYLING, 0);
    sci.SendScintilla(QsciScintilla::SCI_SETSTYLING, static_cast<unsigned long>(model.size()), 2);
    std::fill(model.begin(), model.end(), char(2));
    check("all", 0);

    // Drawing reads a line's styles as a range: red where style 1 is, nowhere else.
    sci.SendScintilla(QsciScintilla::SCI_SETTEXT, "abcdefghijklmnop");
    for (int margin = 0; margin < 5; ++margin)
        sci.SendScintilla(QsciScintilla::SCI_SETMARGINWIDTHN, margin, 0L);
    sci.SendScintilla(QsciScintilla::SCI_STYLESETFORE, 0, 0x000000L);
    sci.SendScintilla(QsciScintilla::SCI_STYLESETFORE, 1, 0x0000FFL); // BGR: red
    const QByteArray styles("\0\0\0\0\1\1\1\1\0\0\0\0\1\1\1\1", 16);
    sci.SendScintilla(QsciScintilla::SCI_STARTSTYLING, 0);
    sci.SendScintilla(QsciScintilla::SCI_SETSTYLINGEX, 16UL, styles.constData());
    sci.resize(400, 100);
    sci.show();
    QCoreApplication::processEvents();
    const int rowHeight = int(sci.SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 0));
    const auto redIn = [&](const QImage& image, int group) {
        const int x0 = int(sci.SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0, group * 4));
        const int x1 =
            int(sci.SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0, group * 4 + 4));
        int red = 0;
        for (int x = x0; x < x1; ++x)
            for (int y = 0; y < rowHeight; ++y) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 150 && c.green() < 100 && c.blue() < 100) ++red;
            }
        return red > 0;
    };
    const QImage image = sci.viewport()->grab().toImage();
    for (int group = 0; group < 4; ++group)
        EXPECT_EQ(redIn(image, group), styles[group * 4] == 1)
            << "letters " << group * 4 << " to " << group * 4 + 3;
    // Styled again once shown: the stretch that changed is told (the view repaints what it is
    // told of), and drawn with its new style.
    int toldFrom = -1, toldLength = -1;
    QObject::connect(&sci, &QsciScintillaBase::SCN_MODIFIED,
                     [&](int pos, int type, const char*, int length, int, int, int, int, int, int) {
                         if (type & QsciScintillaBase::SC_MOD_CHANGESTYLE) {
                             toldFrom = pos;
                             toldLength = length;
                         }
                     });
    sci.SendScintilla(QsciScintilla::SCI_STARTSTYLING, 0);
    sci.SendScintilla(QsciScintilla::SCI_SETSTYLINGEX, 16UL,
                      QByteArray("\1\1\1\1\1\1\1\1\0\0\0\0\1\1\1\1", 16).constData());
    // At least letters 0 to 3, at most what was styled.
    EXPECT_EQ(toldFrom, 0);
    EXPECT_GE(toldLength, 4);
    EXPECT_LE(toldLength, 16);
    QCoreApplication::processEvents();
    const QImage again = sci.viewport()->grab().toImage();
    EXPECT_TRUE(redIn(again, 1)) << "letters 4 to 7, red before";
    EXPECT_TRUE(redIn(again, 0)) << "letters 0 to 3, made red";
    EXPECT_FALSE(redIn(again, 2)) << "letters 8 to 11";
}

// The rule under the caret's row: drawn under the row the caret is in and gone from the one
// it left; a key typed on the row repaints the row, not the whole view.
TEST(Editor, RuleFollowsTheCaretAndTypingRepaintsOnlyItsRow)
{
    TSynEdit ed;
    ed.setWrapMode(QsciScintilla::WrapNone);
    ed.setMemoText(QByteArray("first line\r\n").repeated(30));
    ed.resize(500, 400);
    ed.show();
    const auto settle = [] {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    };
    const int rowHeight = int(ed.SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 0));
    // Blue pixels in the row of pixels just above the next line.
    const auto ruleUnder = [&](int line) {
        const QImage image = ed.viewport()->grab().toImage();
        const int y = (line + 1) * rowHeight - 1;
        int blue = 0;
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.blue() > 200 && c.red() < 80 && c.green() < 80) ++blue;
        }
        return blue > image.width() / 4;
    };
    settle();
    EXPECT_TRUE(ruleUnder(0));
    ed.SendScintilla(QsciScintilla::SCI_GOTOLINE, 3);
    settle();
    EXPECT_TRUE(ruleUnder(3));
    EXPECT_FALSE(ruleUnder(0));

    struct Painted : QObject {
        QRegion region;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(e)->region();
            return false;
        }
    } painted;
    ed.viewport()->installEventFilter(&painted);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QCoreApplication::sendEvent(&ed, &press);
    settle();
    ed.viewport()->removeEventFilter(&painted);
    EXPECT_FALSE(painted.region.isEmpty());
    EXPECT_LE(painted.region.boundingRect().height(), 2 * rowHeight);
    EXPECT_TRUE(ruleUnder(3));
}

TEST(Editor, PlainClickOnALinkOpensIt)
{
    QList<QStringList> launched;
    SeamGuard launches(setLaunchHandler, [&](const Launch& l) {
        launched << (QStringList{l.program} + l.arguments);
        return true;
    });
    TSynEdit ed;
    ed.setMemoText("see https://example.org/x here");
    ed.SynURISyn1->styleText(0, int(ed.SendScintilla(QsciScintilla::SCI_GETLENGTH)));
    Q_EMIT ed.SCN_HOTSPOTRELEASECLICK(8, 0);
    Q_EMIT ed.SCN_HOTSPOTRELEASECLICK(1, 0); // not on a link
    ASSERT_EQ(launched.size(), 1);
    EXPECT_TRUE(launched[0].contains("https://example.org/x"));
}

TEST(Editor, TrailingBlanksOfAnEditedLineGoWhenTheCaretLeavesIt)
{
    TSynEdit ed;
    ed.show();
    const auto moveTo = [&](int offset) {
        ed.setCaretOffset(offset);
        QCoreApplication::processEvents();
    };
    ed.setMemoText("keep  \r\nabc\r\n");
    moveTo(8);
    moveTo(0); // moving over an unedited line changes nothing
    EXPECT_EQ(ed.memoText(), "keep  \r\nabc");
    moveTo(11);
    ed.replaceSelectedMemoText(" \t ");
    QCoreApplication::processEvents();
    EXPECT_EQ(ed.memoText(), "keep  \r\nabc \t ");
    moveTo(0);
    EXPECT_EQ(ed.memoText(), "keep  \r\nabc");
}

// A load puts its text in without the editor's notice of each insertion, yet whoever follows
// the text hears of the new text and lines, and edits made afterwards are noticed again (the
// blanks an edit leaves at the end of its line go when the caret leaves it).
TEST(Editor, LoadedTextIsHeardOfAndLaterEditsAreNoticed)
{
    QByteArray big;
    while (big.size() < (2 << 20))
        big += "\x93\xfa\x96\x7b abc\r\n";
    for (const QByteArray& memo : {QByteArray("keep  \r\nabc\r\n"), big + "keep  \r\nabc\r\n"}) {
        SCOPED_TRACE(memo.size());
        TSynEdit ed; // empty: clearing it tells nobody anything
        ed.show();
        const long mask = ed.SendScintilla(QsciScintilla::SCI_GETMODEVENTMASK);
        int texts = 0, lines = 0, modified = 0;
        QObject::connect(&ed, &QsciScintilla::textChanged, [&texts] { ++texts; });
        QObject::connect(&ed, &QsciScintilla::linesChanged, [&lines] { ++lines; });
        QObject::connect(&ed, &QsciScintillaBase::SCN_MODIFIED, [&modified] { ++modified; });
        ed.loadMemoFile(memo);
        EXPECT_GT(texts, 0);
        EXPECT_GT(lines, 0);
        EXPECT_EQ(ed.SendScintilla(QsciScintilla::SCI_GETMODEVENTMASK), mask);
        EXPECT_TRUE(ed.memoText() == memo);

        const int keep = int(memo.size()) - 13; // "keep" begins the last line but one
        ed.setCaretOffset(keep + 4);
        QCoreApplication::processEvents();
        texts = 0;
        ed.replaceSelectedMemoText(" \t");
        EXPECT_GT(modified, 0);
        EXPECT_GT(texts, 0);
        ed.SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
        QCoreApplication::processEvents();
        EXPECT_TRUE(ed.memoText() == memo.chopped(13) + "keep\r\nabc\r\n");
    }
}

// The selected pieces (one per line of a rectangle), joined by line breaks.
static QByteArray selectedPieces(TSynEdit& ed)
{
    QByteArray selected;
    const int n = int(ed.SendScintilla(QsciScintilla::SCI_GETSELECTIONS));
    for (int i = 0; i < n; ++i) {
        const int a = int(ed.SendScintilla(QsciScintilla::SCI_GETSELECTIONNSTART, i));
        const int b = int(ed.SendScintilla(QsciScintilla::SCI_GETSELECTIONNEND, i));
        if (!selected.isEmpty()) selected += "\r\n";
        selected += ed.text().toUtf8().mid(a, b - a);
    }
    return selected;
}

TEST(Editor, SelectionModeSwitchLeavesCaretMovesPlain)
{
    TSynEdit ed;
    ed.setMemoText("abc\r\ndef\r\nghi");
    for (const bool column : {true, false}) {
        SCOPED_TRACE(column);
        ed.setCaretOffset(0);
        ed.setColumnSelect(column);
        ed.SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
        EXPECT_EQ(ed.selLength(), 0) << "a caret move extended the selection";
        EXPECT_EQ(ed.caretOffset(), 13);
    }
}

TEST(Editor, ColumnSelectMakesShiftWithArrowsARectangle)
{
    const struct {
        const char* name;
        bool column;
        bool rectangle;
        QByteArray selected;
    } rows[] = {
        {"column mode", true, true, "a\r\nd"},
        {"normal mode", false, false, "abc\r\nd"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        TSynEdit ed;
        ed.setMemoText("abc\r\ndef\r\nghi");
        ed.setColumnSelect(r.column);
        ed.setCaretOffset(0);
        for (int key : {Qt::Key_Down, Qt::Key_Right}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::ShiftModifier);
            QCoreApplication::sendEvent(&ed, &press);
        }
        EXPECT_EQ(ed.SendScintilla(QsciScintilla::SCI_SELECTIONISRECTANGLE) != 0, r.rectangle);
        EXPECT_EQ(selectedPieces(ed), r.selected);
    }
}

TEST(Editor, ColumnSelectMakesAMouseDragARectangle)
{
    for (const bool column : {true, false}) {
        SCOPED_TRACE(column);
        TSynEdit ed;
        ed.resize(400, 300);
        ed.setMemoText("abc\r\ndef\r\nghi");
        ed.setColumnSelect(column);
        const auto point = [&ed](int pos) {
            return QPointF(ed.SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0, pos),
                           ed.SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0, pos) + 2);
        };
        const QPointF from = point(0), to = point(6); // line 2, after "d"
        QMouseEvent press(QEvent::MouseButtonPress, from, ed.viewport()->mapToGlobal(from),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(ed.viewport(), &press);
        QMouseEvent move(QEvent::MouseMove, to, ed.viewport()->mapToGlobal(to), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(ed.viewport(), &move);
        QMouseEvent release(QEvent::MouseButtonRelease, to, ed.viewport()->mapToGlobal(to),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(ed.viewport(), &release);
        EXPECT_EQ(ed.SendScintilla(QsciScintilla::SCI_SELECTIONISRECTANGLE) != 0, column);
        EXPECT_EQ(selectedPieces(ed), column ? QByteArray("a\r\nd") : QByteArray("abc\r\nd"));
    }
}

// Ctrl+End, page moves and Ctrl+Home in a big wrapped memo show what a full layout shows,
// wrapping only the lines they show, and idle time leaves the rest alone.
TEST(Editor, MovesInABigWrappedMemoShowTheViewOfAFullLayout)
{
    QByteArray memo;
    const QByteArray words[] = {"\x93\xfa\x96\x7b\x8c\xea", "abc ", "\x82\xa0\x82\xa2\x82\xa4",
                                "http://example.jp/x ", "\xb6\xc0\xb6\xc5"};
    quint32 seed = 7;
    while (memo.size() < int(TSynEdit::kLazyLayoutBytes) * 8) {
        seed = seed * 1103515245u + 12345u;
        const int count = 1 + int(seed >> 16) % 40; // some lines wrap several times
        for (int k = 0; k < count; ++k)
            memo += words[(seed >> (k % 16)) % std::size(words)];
        memo += "\r\n";
    }
    const auto make = [&memo](TSynEdit& ed) {
        ed.resize(420, 300);
        ed.show();
        ed.setMemoText(memo);
        QCoreApplication::processEvents();
    };
    const auto send = [](TSynEdit& ed, int key, Qt::KeyboardModifiers mods) {
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QCoreApplication::sendEvent(&ed, &press);
        QCoreApplication::processEvents();
    };
    const auto displayLines = [](TSynEdit& ed) {
        const long last = ed.SendScintilla(QsciScintilla::SCI_GETLINECOUNT) - 1;
        return ed.SendScintilla(QsciScintilla::SCI_VISIBLEFROMDOCLINE, last) +
               ed.SendScintilla(QsciScintilla::SCI_WRAPCOUNT, last);
    };
    // What the user sees at the top: a line of the memo, and which of its rows.
    const auto top = [](TSynEdit& ed) {
        const long first = ed.SendScintilla(QsciScintilla::SCI_GETFIRSTVISIBLELINE);
        const long line = ed.SendScintilla(QsciScintilla::SCI_DOCLINEFROMVISIBLE, first);
        return std::pair{line,
                         first - ed.SendScintilla(QsciScintilla::SCI_VISIBLEFROMDOCLINE, line)};
    };
    const auto caret = [](TSynEdit& ed) {
        return ed.SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
    };

    TSynEdit full; // wraps the whole memo, as the editor does for small ones
    full.SendScintilla(QsciScintilla::SCI_SETWRAPSHOWNONLY, 0UL);
    make(full);
    ASSERT_GT(full.SendScintilla(QsciScintilla::SCI_GETLENGTH), TSynEdit::kLazyLayoutBytes);
    full.SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
    QCoreApplication::processEvents();
    const long fullLines = displayLines(full);
    ASSERT_GT(fullLines, full.SendScintilla(QsciScintilla::SCI_GETLINECOUNT) + 100);

    TSynEdit lazy;
    make(lazy);
    send(lazy, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(caret(lazy), caret(full));
    EXPECT_EQ(top(lazy), top(full));
    // The jump wrapped only what it shows, and idle time wraps nothing more.
    const long shownLines = displayLines(lazy);
    EXPECT_LT(shownLines, fullLines);
    QTest::qWait(300);
    EXPECT_EQ(displayLines(lazy), shownLines);
    EXPECT_EQ(top(lazy), top(full));

    // Pages up as the editor pages, and Shift+Ctrl+Home selects back to the top.
    for (int page = 0; page < 3; ++page) {
        full.SendScintilla(QsciScintilla::SCI_PAGEUP);
        send(lazy, Qt::Key_PageUp, Qt::NoModifier);
        EXPECT_EQ(caret(lazy), caret(full)) << page;
        EXPECT_EQ(top(lazy), top(full)) << page;
    }
    const long before = caret(lazy);
    send(lazy, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(caret(lazy), 0);
    EXPECT_EQ(lazy.SendScintilla(QsciScintilla::SCI_GETANCHOR), before);
    EXPECT_EQ(lazy.SendScintilla(QsciScintilla::SCI_GETFIRSTVISIBLELINE), 0);
}

// Loading over a big memo puts the new text into a fresh document: what the settings made of
// the document stays, links are coloured, undo starts afresh, and the text's followers hear
// of the change even when the new memo is empty.
TEST(Editor, LoadingOverABigMemoKeepsTheDocumentsSettings)
{
    TSynEdit ed;
    ed.resize(600, 300);
    ed.show();
    ed.setTabWidth(5);
    ed.setIndentationsUseTabs(false);
    ed.setTabIndents(true);
    ed.setBackspaceUnindents(true);
    QByteArray big;
    while (big.size() < (2 << 20))
        big += "\x93\xfa\x96\x7b abc\r\n";
    const QByteArray memo = "see http://example.jp/x\r\n" + big;
    for (int round = 0; round < 2; ++round) { // the second load replaces a big wrapped memo
        ed.loadMemoFile(memo);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    EXPECT_TRUE(ed.memoFileBytes() == memo);
    EXPECT_EQ(ed.tabWidth(), 5);
    EXPECT_FALSE(ed.indentationsUseTabs());
    EXPECT_TRUE(ed.tabIndents());
    EXPECT_TRUE(ed.backspaceUnindents());
    EXPECT_EQ(ed.SendScintilla(QsciScintilla::SCI_GETCODEPAGE), QsciScintilla::SC_CP_UTF8);
    EXPECT_EQ(ed.eolMode(), QsciScintilla::EolWindows);
    EXPECT_EQ(ed.wrapMode(), QsciScintilla::WrapCharacter);
    EXPECT_EQ(int(ed.SendScintilla(QsciScintilla::SCI_GETSTYLEAT, 6)), int(TSynURISyn::Link));
    EXPECT_FALSE(ed.isUndoAvailable());

    ed.SendScintilla(QsciScintilla::SCI_ADDTEXT, 1UL, "x");
    EXPECT_TRUE(ed.memoModified());
    ed.undo();
    EXPECT_FALSE(ed.isUndoAvailable());
    EXPECT_TRUE(ed.memoFileBytes() == memo);

    int changes = 0;
    QObject::connect(&ed, &QsciScintilla::textChanged, [&changes] { ++changes; });
    ed.loadMemoFile("");
    EXPECT_GT(changes, 0);
    EXPECT_EQ(ed.lines(), 1);
    EXPECT_EQ(ed.editorText(), "");
}

namespace
{

// The indicator value at a QScintilla position (0 when the indicator is not there).
long indicatorAt(TSynEdit& ed, int indicator, int pos)
{
    return long(ed.SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, indicator, pos));
}

QInputMethodEvent::Attribute format(int start, int length, const QTextCharFormat& f)
{
    return {QInputMethodEvent::TextFormat, start, length, f};
}

} // namespace

// 私は|日本語を|話す being converted, as fcitx5 and IBus send it: the segment the candidates
// belong to highlighted, the others underlined.
TEST(Editor, PreeditShowsTheSegmentBeingConverted)
{
    TSynEdit ed;
    ed.setMemoText("ab\r\n");
    ed.setCaretOffset(1);
    QTextCharFormat plain;
    plain.setUnderlineStyle(QTextCharFormat::DashUnderline);
    QTextCharFormat target;
    target.setUnderlineStyle(QTextCharFormat::DashUnderline);
    target.setBackground(QColor(0x30, 0x60, 0xC0));
    target.setForeground(QColor(Qt::white));
    const QString preedit = QStringLiteral("私は日本語を話す");
    // Each character is three bytes; the text starts after "a".
    const auto at = [](int ch) { return 1 + 3 * ch; };
    const auto send = [&](int targetFrom, int targetLength, int cursor) {
        QList<QInputMethodEvent::Attribute> attrs;
        if (targetFrom > 0) attrs << format(0, targetFrom, plain);
        attrs << format(targetFrom, targetLength, target);
        const int rest = targetFrom + targetLength;
        if (rest < preedit.size()) attrs << format(rest, int(preedit.size()) - rest, plain);
        attrs << QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, cursor, 1);
        QInputMethodEvent e(preedit, attrs);
        QCoreApplication::sendEvent(&ed, &e);
    };
    const int background = 16, foreground = 17, dashed = 19;
    const long blue = QsciScintillaBase::SC_INDICVALUEBIT | 0xC06030;
    const struct {
        const char* name;
        int from, length;
    } steps[] = {{"first segment", 0, 2}, {"Right: the next one", 2, 4}, {"last", 6, 2}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        send(s.from, s.length, s.from);
        EXPECT_EQ(ed.text(), QStringLiteral("a") + preedit + QStringLiteral("b"));
        for (int ch = 0; ch < int(preedit.size()); ++ch) {
            const bool inTarget = ch >= s.from && ch < s.from + s.length;
            EXPECT_EQ(indicatorAt(ed, background, at(ch)), inTarget ? blue : 0) << ch;
            EXPECT_EQ(indicatorAt(ed, foreground, at(ch)) != 0, inTarget) << ch;
            EXPECT_NE(indicatorAt(ed, dashed, at(ch)), 0) << ch;
        }
        // Nothing outside the preedit is marked.
        EXPECT_EQ(indicatorAt(ed, background, 0), 0);
        EXPECT_EQ(indicatorAt(ed, dashed, at(int(preedit.size()))), 0);
        // Composing is no edit of the memo.
        EXPECT_FALSE(ed.memoModified());
    }
    // Committed: the text is the memo's now, with no marks left on it.
    QInputMethodEvent commit;
    commit.setCommitString(preedit);
    QCoreApplication::sendEvent(&ed, &commit);
    EXPECT_EQ(ed.text(), QStringLiteral("a") + preedit + QStringLiteral("b"));
    EXPECT_TRUE(ed.memoModified());
    for (int ch = 0; ch < int(preedit.size()); ++ch) {
        EXPECT_EQ(indicatorAt(ed, background, at(ch)), 0);
        EXPECT_EQ(indicatorAt(ed, dashed, at(ch)), 0);
    }
    ed.undo();
    EXPECT_EQ(ed.text(), QStringLiteral("ab"));
}

TEST(Editor, CancelledCompositionLeavesTheMemoAsItWas)
{
    TSynEdit ed;
    ed.setMemoText("ab\r\n");
    ed.setCaretOffset(2);
    QInputMethodEvent composing(QStringLiteral("にほん"), {});
    QCoreApplication::sendEvent(&ed, &composing);
    EXPECT_FALSE(ed.memoModified());
    // An input method that sends no format still marks its text.
    EXPECT_NE(indicatorAt(ed, 18, 3), 0);
    QInputMethodEvent cancel(QString(), {});
    QCoreApplication::sendEvent(&ed, &cancel);
    EXPECT_EQ(ed.text(), QStringLiteral("ab"));
    EXPECT_FALSE(ed.memoModified());

    // Composing in a memo already edited keeps it edited.
    QTest::keyClicks(&ed, "x");
    ASSERT_TRUE(ed.memoModified());
    QInputMethodEvent again(QStringLiteral("か"), {});
    QCoreApplication::sendEvent(&ed, &again);
    EXPECT_TRUE(ed.memoModified());
}

// Reading the memo's file again after another program changed it: one undo step, the text
// counted as saved, the caret on its line and column.
TEST(Editor, ReloadIsOneUndoStepAndKeepsLineAndColumn)
{
    const QByteArray aiu = "\x82\xa0\x82\xa2\x82\xa4"; // あいう in code page 932
    struct Case {
        const char* name;
        QByteArray before; // the file first loaded
        QByteArray typed;  // typed at the top, unsaved
        int line, column;  // caret before
        QByteArray after;  // the file read again
        QByteArray text;   // the editor's text then
        int caretOffset;   // where the caret stands then
    };
    const Case cases[] = {
        {"line added above", "one\r\ntwo\r\n", "", 1, 2, "zero\r\none\r\ntwo\r\n",
         "zero\r\none\r\ntwo\r\n", 6 + 2},
        {"with edits", "one\r\ntwo\r\n", "typed ", 1, 2, "one\r\nTWO\r\n", "one\r\nTWO\r\n", 7},
        {"column past the new line's end", "long line\r\nx\r\n", "", 0, 8, "ab\r\nx\r\n",
         "ab\r\nx\r\n", 2},
        {"line gone", "a\r\nb\r\nc\r\n", "", 2, 1, "a\r\n", "a\r\n", 3},
        {"change inside a run of kana", aiu + "\r\n", "", 0, 3, "\x82\xa0\x82\xa2\x82\xa6\r\n",
         "\x82\xa0\x82\xa2\x82\xa6\r\n", 6},
        {"line break turns from LF to CR LF", "a\nb\n", "", 1, 1, "a\r\nb\r\n", "a\r\nb\r\n", 4},
        {"unchanged text", "same\r\n", "", 0, 2, "same\r\n", "same\r\n", 2},
        {"UTF-8, LF becomes CR", "\xe3\x81\x82\na\n", "", 1, 1, "\xe3\x81\x82\ra\r",
         "\xe3\x81\x82\ra\r", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSynEdit ed;
        ed.loadMemoFile(c.before);
        ed.setCaretOffset(0);
        ed.replaceSelectedMemoText(c.typed);
        const QByteArray held = ed.memoText();
        ed.setCaretPlace({c.line, c.column});
        ASSERT_TRUE(ed.reloadMemoFile(c.after));
        EXPECT_EQ(ed.memoText(), c.text);
        EXPECT_EQ(ed.caretOffset(), c.caretOffset);
        EXPECT_FALSE(ed.memoModified());
        // Unedited, the memo saves as the bytes read.
        EXPECT_EQ(ed.memoFileBytes(), c.after);
        if (held == c.text) continue; // nothing to undo
        ed.undo();
        EXPECT_EQ(ed.memoText(), held) << "undo gives back what the editor held";
        EXPECT_TRUE(ed.memoModified());
        ed.redo();
        EXPECT_EQ(ed.memoText(), c.text);
        EXPECT_FALSE(ed.memoModified());
    }
}

TEST(Editor, ReloadInAnotherEncodingIsRefusedAndChangesNothing)
{
    TSynEdit ed;
    ed.loadMemoFile("\x82\xa0\r\n"); // code page 932
    ed.setCaretOffset(0);
    ed.replaceSelectedMemoText("x");
    EXPECT_FALSE(ed.reloadMemoFile("\xe3\x81\x82\r\n")); // now UTF-8
    EXPECT_EQ(ed.memoText(), "x\x82\xa0\r\n");
    EXPECT_TRUE(ed.memoModified());
    EXPECT_EQ(ed.memoEncoding(), MemoEncoding::Cp932);
}

// Keys, undo and input method text tell whoever follows the text of each insertion and
// deletion as the editor component does (position, text, lines added, in order), however the
// editor gets those notices, and the editor's own notice settings are as they were after.
TEST(Editor, EditsByKeysAreToldInOrderWithTheirText)
{
    struct Notice {
        bool insert;
        int pos;
        QByteArray text;
        int linesAdded;
        bool operator==(const Notice&) const = default;
    };
    const auto key = [](TSynEdit& ed, int k, Qt::KeyboardModifiers mods = Qt::NoModifier,
                        const QString& text = QString()) {
        QKeyEvent press(QEvent::KeyPress, k, mods, text);
        QCoreApplication::sendEvent(&ed, &press);
    };
    struct Row {
        const char* name;
        int selFrom, selTo; // QScintilla positions in "ab  \r\ncd"
        std::function<void(TSynEdit&)> act;
        std::vector<Notice> notices;
        QByteArray text; // the editor's text after
    };
    const Row rows[] = {
        {"letter",
         2,
         2,
         [&](TSynEdit& ed) { key(ed, Qt::Key_X, {}, "x"); },
         {{true, 2, "x", 0}},
         "abx  \r\ncd"},
        {"kana",
         2,
         2,
         [&](TSynEdit& ed) { key(ed, 0, {}, QStringLiteral("あ")); },
         {{true, 2, "\xE3\x81\x82", 0}},
         "ab\xE3\x81\x82  \r\ncd"},
        {"enter",
         2,
         2,
         [&](TSynEdit& ed) { key(ed, Qt::Key_Return); },
         {{true, 2, "\r\n", 1}},
         "ab\r\n  \r\ncd"},
        {"backspace",
         2,
         2,
         [&](TSynEdit& ed) { key(ed, Qt::Key_Backspace); },
         {{false, 1, "b", 0}},
         "a  \r\ncd"},
        {"delete joins lines",
         4,
         4,
         [&](TSynEdit& ed) { key(ed, Qt::Key_Delete); },
         {{false, 4, "\r\n", -1}},
         "ab  cd"},
        {"over a selection",
         0,
         2,
         [&](TSynEdit& ed) { key(ed, Qt::Key_X, {}, "x"); },
         {{false, 0, "ab", 0}, {true, 0, "x", 0}},
         "x  \r\ncd"},
        {"undo key",
         2,
         2,
         [&](TSynEdit& ed) {
             key(ed, Qt::Key_X, {}, "x");
             key(ed, Qt::Key_Z, Qt::ControlModifier);
         },
         {{true, 2, "x", 0}, {false, 2, "x", 0}},
         "ab  \r\ncd"},
        {"undo and redo",
         2,
         2,
         [&](TSynEdit& ed) {
             key(ed, Qt::Key_Return);
             ed.undo();
             ed.redo();
         },
         {{true, 2, "\r\n", 1}, {false, 2, "\r\n", -1}, {true, 2, "\r\n", 1}},
         "ab\r\n  \r\ncd"},
        {"input method",
         2,
         2,
         [&](TSynEdit& ed) {
             QInputMethodEvent compose(QStringLiteral("か"), {});
             QCoreApplication::sendEvent(&ed, &compose);
             QInputMethodEvent commit;
             commit.setCommitString(QStringLiteral("漢"));
             QCoreApplication::sendEvent(&ed, &commit);
         },
         {},
         "ab\xE6\xBC\xA2  \r\ncd"},
        // The blanks typed at a line's end go once the caret leaves the line.
        {"blanks left behind",
         4,
         4,
         [&](TSynEdit& ed) {
             key(ed, Qt::Key_Space, {}, " ");
             key(ed, Qt::Key_Down);
             QCoreApplication::processEvents();
         },
         {{true, 4, " ", 0}, {false, 2, "   ", 0}},
         "ab\r\ncd"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TSynEdit ed;
        ed.show();
        ed.setFocus();
        ed.setMemoText("ab  \r\ncd");
        ed.SendScintilla(QsciScintilla::SCI_SETSEL, row.selFrom, row.selTo);
        QCoreApplication::processEvents();
        const long mask = ed.SendScintilla(QsciScintilla::SCI_GETMODEVENTMASK);
        std::vector<Notice> seen;
        int texts = 0, lines = 0;
        QObject::connect(&ed, &QsciScintillaBase::SCN_MODIFIED,
                         [&seen](int pos, int type, const char* text, int length, int added, int,
                                 int, int, int, int) {
                             if (type & (QsciScintillaBase::SC_MOD_INSERTTEXT |
                                         QsciScintillaBase::SC_MOD_DELETETEXT))
                                 seen.push_back({bool(type & QsciScintillaBase::SC_MOD_INSERTTEXT),
                                                 pos, QByteArray(text, length), added});
                         });
        QObject::connect(&ed, &QsciScintilla::textChanged, [&texts] { ++texts; });
        QObject::connect(&ed, &QsciScintilla::linesChanged, [&lines] { ++lines; });
        // The text rebuilt from the edits the editor tells of, as the recovery copy is.
        QByteArray replica = ed.editorText();
        QObject::connect(&ed, &TSynEdit::textEdited,
                         [&replica](int pos, int removed, QByteArrayView inserted) {
                             replica.replace(pos, removed, inserted);
                         });
        row.act(ed);
        EXPECT_EQ(ed.editorText(), row.text);
        EXPECT_EQ(replica, row.text);
        EXPECT_EQ(ed.SendScintilla(QsciScintilla::SCI_GETMODEVENTMASK), mask);
        if (std::string(row.name) == "input method") {
            // The preedit comes and goes; what stays is the committed text, told last.
            ASSERT_FALSE(seen.empty());
            EXPECT_EQ(seen.back(), (Notice{true, 2, "\xE6\xBC\xA2", 0}));
        } else {
            EXPECT_EQ(seen, row.notices);
        }
        int linesAdded = 0;
        for (const Notice& n : seen)
            linesAdded += n.linesAdded != 0;
        EXPECT_EQ(texts, int(seen.size()));
        EXPECT_EQ(lines, linesAdded);
    }
}

// A memo big enough for the editor's set-up for big memos (its layout cache, wrapping what is
// shown first): with word wrap on, the text, the caret and undo come out of keys that move
// through the memo and edit it exactly as with wrap off.
TEST(Editor, BigWrappedMemoKeepsTextCaretAndUndo)
{
    QByteArray memo;
    for (int i = 0; memo.size() < 2 * TSynEdit::kLazyLayoutBytes; ++i)
        memo += "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x81\x83\x82 line " + QByteArray::number(i) +
                QByteArray(i % 7 * 9, 'w') + "\r\n";
    memo += "last";
    const auto key = [](TSynEdit& ed, int k, Qt::KeyboardModifiers mods = Qt::NoModifier,
                        const QString& text = QString()) {
        QKeyEvent press(QEvent::KeyPress, k, mods, text);
        QCoreApplication::sendEvent(&ed, &press);
        QCoreApplication::processEvents();
    };
    struct Seen {
        std::vector<int> carets;
        std::vector<QByteArray> texts;
    };
    const auto run = [&](bool wrap) {
        Seen s;
        TSynEdit ed;
        ed.setWordWrap(wrap);
        ed.resize(500, 300);
        ed.show();
        ed.setMemoText(memo);
        QCoreApplication::processEvents();
        key(ed, Qt::Key_End, Qt::ControlModifier);
        s.carets.push_back(ed.caretOffset());
        key(ed, Qt::Key_Return);
        key(ed, Qt::Key_A, {}, "a");
        s.texts.push_back(ed.memoText());
        s.carets.push_back(ed.caretOffset());
        key(ed, Qt::Key_Home, Qt::ControlModifier);
        s.carets.push_back(ed.caretOffset());
        key(ed, Qt::Key_X, {}, "x");
        key(ed, Qt::Key_End, Qt::ControlModifier);
        s.carets.push_back(ed.caretOffset());
        key(ed, Qt::Key_Z, Qt::ControlModifier);
        s.texts.push_back(ed.memoText());
        s.carets.push_back(ed.caretOffset());
        ed.undo();
        ed.undo();
        s.texts.push_back(ed.memoText());
        s.carets.push_back(ed.caretOffset());
        ed.redo();
        s.texts.push_back(ed.memoText());
        return s;
    };
    const Seen off = run(false), on = run(true);
    const int end = int(memo.size());
    EXPECT_EQ(off.carets, (std::vector<int>{end, end + 3, 0, end + 4, 0, end}));
    ASSERT_EQ(off.texts.size(), 4u);
    EXPECT_TRUE(off.texts[0] == memo + "\r\na");
    EXPECT_TRUE(off.texts[1] == memo + "\r\na");
    EXPECT_TRUE(off.texts[2] == memo);
    // The line break and the letter typed after it are one step to undo and redo.
    EXPECT_TRUE(off.texts[3] == memo + "\r\na");
    EXPECT_EQ(on.carets, off.carets);
    EXPECT_TRUE(on.texts == off.texts);
}

// A small memo is wrapped to its end while the program is idle; a big one only where it is
// shown or the caret goes. Either way the text, the caret and undo are as they were.
// A big text put in over the memo (a paste, a restored copy) is wrapped where it is shown, as
// an opened one is, not line by line as it goes in; text and undo as ever.
TEST(Editor, ABigTextPutInIsWrappedOnlyWhereShown)
{
    QByteArray big;
    for (int i = 0; big.size() < 4 * TSynEdit::kLazyLayoutBytes; ++i)
        big += QString::fromUtf8("日本語のメモ ").toUtf8() + QByteArray(40 + i % 50, 'w') + "\r\n";
    TSynEdit ed;
    ed.setWordWrap(true);
    ed.resize(300, 200);
    ed.show();
    ed.setMemoText("first\r\n");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ed));
    QTest::qWait(50); // painted: the wrapping width is the window's
    const QByteArray before = ed.editorText();
    ed.SendScintilla(QsciScintilla::SCI_SELECTALL);
    ed.replaceSelectedEditorText(big);
    const long lastLine = ed.SendScintilla(QsciScintilla::SCI_GETLINECOUNT) - 1;
    const auto rows = [&](long line) {
        return ed.SendScintilla(QsciScintilla::SCI_VISIBLEFROMDOCLINE, line + 1) -
               ed.SendScintilla(QsciScintilla::SCI_VISIBLEFROMDOCLINE, line);
    };
    // Every line is wider than the window: one far from the caret still counts one row.
    EXPECT_EQ(rows(lastLine / 2), 1);
    ed.SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
    EXPECT_GE(rows(lastLine - 1), 2);
    EXPECT_TRUE(ed.editorText() == big);
    ed.undo();
    EXPECT_TRUE(ed.editorText() == before);
}

TEST(Editor, IdleTimeWrapsASmallMemoWhollyAndABigOneWhereShown)
{
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "big" : "small");
        QByteArray memo;
        for (int i = 0;
             memo.size() < (big ? 4 * TSynEdit::kLazyLayoutBytes : TSynEdit::kLazyLayoutBytes / 2);
             ++i)
            memo += "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x81\x83\x82 " +
                    QByteArray(40 + i % 50, 'w') + "\r\n";
        TSynEdit ed;
        ed.setWordWrap(true);
        ed.resize(300, 200);
        ed.show();
        ed.setMemoText(memo);
        ed.setCaretOffset(1000);
        ed.replaceSelectedMemoText("typed");
        const QByteArray text = ed.memoText();
        const int caret = ed.caretOffset();
        const long lastLine = ed.SendScintilla(QsciScintilla::SCI_GETLINECOUNT) - 1;
        // The rows the view gives a line: one until the line is wrapped.
        const auto rows = [&](long line) {
            return ed.SendScintilla(QsciScintilla::SCI_VISIBLEFROMDOCLINE, line + 1) -
                   ed.SendScintilla(QsciScintilla::SCI_VISIBLEFROMDOCLINE, line);
        };
        // Every line is wider than the window: once all are wrapped, the last line is shown
        // at twice its number at least.
        const auto displayOfLast = [&] {
            return ed.SendScintilla(QsciScintilla::SCI_VISIBLEFROMDOCLINE, lastLine);
        };
        if (big) {
            QTest::qWait(500);
            EXPECT_GE(rows(1), 2);
            EXPECT_EQ(rows(lastLine / 2), 1);
            EXPECT_LT(displayOfLast(), 2 * lastLine);
            ed.SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
            EXPECT_GE(rows(lastLine - 1), 2);
            EXPECT_EQ(rows(lastLine / 2), 1);
            ed.setCaretOffset(caret);
        } else {
            EXPECT_TRUE(QTest::qWaitFor([&] { return displayOfLast() >= 2 * lastLine; }, 60000))
                << displayOfLast() << " of " << lastLine;
        }
        EXPECT_TRUE(ed.memoText() == text);
        EXPECT_EQ(ed.caretOffset(), caret);
        ed.undo();
        EXPECT_TRUE(ed.memoText() == memo.chopped(2));
        EXPECT_FALSE(ed.isUndoAvailable());
        ed.redo();
        EXPECT_TRUE(ed.memoText() == text);
    }
}
