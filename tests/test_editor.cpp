// The memo editor: byte positions over Japanese text, the text model, links, End in an empty
// memo.

#include "edit/synedit.h"
#include "edit/urihighlighter.h"
#include "platform/shell.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

using namespace qn;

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
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(findLinks(r.line), r.spans);
    }
}

TEST(Editor, PlainClickOnALinkOpensIt)
{
    QList<QStringList> launched;
    const auto old = setLaunchHandler([&](const Launch& l) {
        launched << (QStringList{l.program} + l.arguments);
        return true;
    });
    TSynEdit ed;
    ed.setMemoText("see https://example.org/x here");
    ed.SynURISyn1->styleText(0, int(ed.SendScintilla(QsciScintilla::SCI_GETLENGTH)));
    Q_EMIT ed.SCN_HOTSPOTRELEASECLICK(8, 0);
    Q_EMIT ed.SCN_HOTSPOTRELEASECLICK(1, 0); // not on a link
    setLaunchHandler(old);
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
