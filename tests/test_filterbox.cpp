// SPDX-License-Identifier: GPL-3.0-or-later
// The memo filter in the real window: typing narrows the list, Enter opens the first row with
// its first match selected, F3 walks the matches, Esc brings every row back; memos added and
// changed while the filter is on.

#include "apphelpers.h"

#include "app/memofilter.h"
#include "platform/cp932.h"
#include "platform/memoencoding.h"
#include "store/memoindex.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace qn::test;

using namespace qn;
using namespace qn::test;

// Readable names in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << s.toStdString();
}
QT_END_NAMESPACE

namespace
{

class FilterBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(p.usr()));
        ASSERT_TRUE(writeBytes(p.usr() + "/memo.txt", ""));
        ASSERT_TRUE(
            writeBytes(p.usr() + "/alpha.txt", sj("東京タワー\r\nＡＢＣの歌\r\nまたabc\r\n")));
        ASSERT_TRUE(writeBytes(p.usr() + "/beta.txt", sj("大阪")));
        ASSERT_TRUE(writeBytes(p.usr() + "/gamma.txt", sj("ABC def")));
        p.start();
        p.form->show();
        QApplication::setActiveWindow(p.form.get());
        p.dm->MemoIndex->waitUntilRead();
        QApplication::processEvents();
    }

    TMemoFilter& filter() { return *p.form->MemoFilter(); }
    QLineEdit& box() { return *filter().FilterBox(); }
    void type(const QString& text)
    {
        box().clear();
        // Keys for ASCII; Japanese arrives whole, as an input method commits it.
        bool ascii = true;
        for (QChar c : text)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii)
            QTest::keyClicks(&box(), text);
        else
            box().insert(text);
        filter().finishSearch();
    }
    QStringList shownNames()
    {
        QStringList names;
        for (int r = 0; r < p.form->ListModel()->rowCount(); ++r)
            if (!p.form->ListView1()->isRowHidden(r)) names << p.form->ListModel()->row(r).name;
        return names;
    }
    QString fileCountPanel()
    {
        p.form->idleUpdate();
        for (QLabel* l : p.form->StatusBar1()->findChildren<QLabel*>())
            if (l->text().startsWith(QStringLiteral("ファイル数"))) return l->text();
        return {};
    }

    ProgramFixture p;
};

// Start-up leaves the memos' text unread; the filter's first use reads it at once, without
// waiting for the program to get round to it.
TEST(FilterBoxAtStart, FirstUseReadsTheMemosText)
{
    ProgramFixture p;
    ASSERT_TRUE(QDir().mkpath(p.usr()));
    ASSERT_TRUE(writeBytes(p.usr() + "/memo.txt", ""));
    ASSERT_TRUE(writeBytes(p.usr() + "/alpha.txt", sj("東京タワー")));
    ASSERT_TRUE(writeBytes(p.usr() + "/beta.txt", sj("大阪")));
    p.start();
    TMemoIndex& index = *p.dm->MemoIndex;
    EXPECT_TRUE(index.readsHeld());
    EXPECT_EQ(index.size(), 0);

    p.form->action("actFilterMemos")->trigger();
    EXPECT_FALSE(index.readsHeld());
    EXPECT_EQ(index.size(), 3);
    ASSERT_TRUE(QTest::qWaitFor([&index] { return index.pending() == 0; }, 20000));
    QLineEdit& box = *p.form->MemoFilter()->FilterBox();
    box.insert(QStringLiteral("タワー"));
    p.form->MemoFilter()->finishSearch();
    QStringList shown;
    for (int r = 0; r < p.form->ListModel()->rowCount(); ++r)
        if (!p.form->ListView1()->isRowHidden(r)) shown << p.form->ListModel()->row(r).name;
    EXPECT_EQ(shown, QStringList{"alpha.txt"});
}

TEST_F(FilterBoxTest, TypeOpenStepAndRestore)
{
    ASSERT_EQ(p.selectedName(), "memo.txt");
    p.form->action("actFilterMemos")->trigger();
    EXPECT_TRUE(box().isVisible());
    EXPECT_EQ(QApplication::focusWidget(), &box());

    type("abc");
    EXPECT_EQ(shownNames(), (QStringList{"alpha.txt", "gamma.txt"}));
    EXPECT_EQ(fileCountPanel(), QStringLiteral("ファイル数: 2 / 4"));
    EXPECT_EQ(filter().contextLine(p.rowOf("alpha.txt")), QStringLiteral("ＡＢＣの歌"));
    EXPECT_EQ(filter().contextLine(p.rowOf("gamma.txt")), QStringLiteral("ABC def"));

    // Enter opens the first row with its first match selected; typing would replace it.
    QTest::keyClick(&box(), Qt::Key_Return);
    EXPECT_EQ(p.selectedName(), "alpha.txt");
    EXPECT_EQ(p.editor().selectedMemoText(), sj("ＡＢＣ"));
    EXPECT_EQ(p.editor().selStart(), int(sj("東京タワー\r\n").size()));
    EXPECT_EQ(p.editor().caretOffset(), p.editor().selStart() + p.editor().selLength());
    EXPECT_EQ(QApplication::focusWidget(), &p.editor());

    // F3 and Shift+F3 walk the matches, wrapping around.
    p.form->action("actNextMatch")->trigger();
    EXPECT_EQ(p.editor().selectedMemoText(), "abc");
    p.form->action("actNextMatch")->trigger();
    EXPECT_EQ(p.editor().selectedMemoText(), sj("ＡＢＣ"));
    p.form->action("actPrevMatch")->trigger();
    EXPECT_EQ(p.editor().selectedMemoText(), "abc");
    p.form->action("actPrevMatch")->trigger();
    EXPECT_EQ(p.editor().selectedMemoText(), sj("ＡＢＣ"));

    // Words, and the next memo passes over hidden rows.
    type(QStringLiteral("ＡＢＣ　ｄｅｆ"));
    EXPECT_EQ(shownNames(), (QStringList{"gamma.txt"}));
    type("abc");
    p.form->action("actNextEdit")->trigger();
    EXPECT_EQ(p.selectedName(), "gamma.txt");
    EXPECT_EQ(p.editor().selectedMemoText(), "ABC");

    // A box of blanks shows every memo.
    type(QStringLiteral(" 　 "));
    EXPECT_EQ(shownNames().size(), 4);
    EXPECT_EQ(fileCountPanel(), QStringLiteral("ファイル数: 4"));

    // Down moves into the list.
    type(QStringLiteral("たわー"));
    EXPECT_EQ(shownNames(), (QStringList{"alpha.txt"}));
    box().setFocus();
    QTest::keyClick(&box(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), p.form->ListView1());
    EXPECT_EQ(p.selectedName(), "alpha.txt");
    EXPECT_EQ(p.editor().selectedMemoText(), sj("タワー"));

    // Esc clears and hides the box; every row is back and the open memo stays selected.
    box().setFocus();
    QTest::keyClick(&box(), Qt::Key_Escape);
    EXPECT_FALSE(box().isVisible());
    EXPECT_TRUE(box().text().isEmpty());
    EXPECT_EQ(shownNames(), (QStringList{"alpha.txt", "beta.txt", "gamma.txt", "memo.txt"}));
    EXPECT_EQ(p.selectedName(), "alpha.txt");
    EXPECT_EQ(fileCountPanel(), QStringLiteral("ファイル数: 4"));
    EXPECT_FALSE(filter().active());
}

TEST_F(FilterBoxTest, MemosAddedAndChangedWhileOn)
{
    p.form->action("actFilterMemos")->trigger();
    type("memo");
    EXPECT_EQ(shownNames(), (QStringList{"memo.txt"}));

    // A new memo whose name holds the word.
    p.form->action("actNewMemo")->trigger();
    QApplication::processEvents();
    filter().finishSearch();
    EXPECT_EQ(shownNames(), (QStringList{"memo(1).txt", "memo.txt"}));

    // A memo changed on disk, as the folder watching reports it.
    ASSERT_TRUE(writeBytes(p.usr() + "/beta.txt", sj("大阪のMEMO")));
    p.dm->MemoIndex->memoChanged(p.usr() + "/beta.txt");
    p.dm->MemoIndex->waitUntilRead();
    filter().finishSearch();
    EXPECT_EQ(shownNames(), (QStringList{"beta.txt", "memo(1).txt", "memo.txt"}));

    // The program's own save: the new memo gets text and is left, which saves it.
    ASSERT_EQ(p.selectedName(), "memo(1).txt");
    p.editor().replaceSelectedMemoText(sj("京都の旅"));
    p.form->action("actNextEdit")->trigger();
    type(QStringLiteral("きょうと"));
    EXPECT_EQ(shownNames(), (QStringList{}));
    type(QStringLiteral("京都"));
    EXPECT_EQ(shownNames(), (QStringList{"memo(1).txt"}));
}

// UTF-8 memos among code page 932 ones: the index reads them by the editor's rule, the match
// is selected by the memo's own bytes, and a save tells the index the memo's encoding.
class FilterUtf8Test : public FilterBoxTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(p.usr()));
        // Multi-byte text before the word, so byte places differ between the encodings.
        ASSERT_TRUE(writeBytes(p.usr() + "/utf8.txt", "前置きの行\nここに日本語と書く\n"));
        ASSERT_TRUE(writeBytes(p.usr() + "/bom.txt", "\xEF\xBB\xBFｶﾀｶﾅ\n"));
        FilterBoxTest::SetUp();
    }
};

TEST_F(FilterUtf8Test, Utf8MemoIsFoundAndItsMatchSelected)
{
    p.form->action("actFilterMemos")->trigger();
    type(QStringLiteral("日本語"));
    EXPECT_EQ(shownNames(), (QStringList{"utf8.txt"}));
    EXPECT_EQ(filter().contextLine(p.rowOf("utf8.txt")), QStringLiteral("ここに日本語と書く"));
    QTest::keyClick(&box(), Qt::Key_Return);
    ASSERT_EQ(p.selectedName(), "utf8.txt");
    ASSERT_EQ(p.editor().memoEncoding(), MemoEncoding::Utf8);
    EXPECT_EQ(p.editor().selectedMemoText(), QByteArray("日本語"));
    EXPECT_EQ(p.editor().selStart(), int(QByteArray("前置きの行\nここに").size()));
    EXPECT_EQ(p.editor().selectedText(), QStringLiteral("日本語"));

    // Width and kana are folded in a UTF-8 memo with a byte-order mark too.
    type(QStringLiteral("かたかな"));
    EXPECT_EQ(shownNames(), (QStringList{"bom.txt"}));
    QTest::keyClick(&box(), Qt::Key_Return);
    ASSERT_EQ(p.selectedName(), "bom.txt");
    EXPECT_EQ(p.editor().selectedText(), QStringLiteral("ｶﾀｶﾅ"));

    // The program's own save of a UTF-8 memo: the index folds the new text as UTF-8.
    p.editor().setCaretOffset(p.editor().memoLength());
    p.editor().replaceSelectedString(QStringLiteral("ﾐﾄﾞﾘ色"));
    box().setFocus();
    QTest::keyClick(&box(), Qt::Key_Escape);
    p.form->action("actNextEdit")->trigger();
    ASSERT_NE(p.selectedName(), "bom.txt");
    ASSERT_EQ(readBytes(p.usr() + "/bom.txt"), QByteArray("\xEF\xBB\xBFｶﾀｶﾅ\nﾐﾄﾞﾘ色"));
    p.form->action("actFilterMemos")->trigger();
    type(QStringLiteral("みどり色"));
    EXPECT_EQ(shownNames(), (QStringList{"bom.txt"}));
    QTest::keyClick(&box(), Qt::Key_Return);
    ASSERT_EQ(p.selectedName(), "bom.txt");
    EXPECT_EQ(p.editor().selectedText(), QStringLiteral("ﾐﾄﾞﾘ色"));
    EXPECT_EQ(p.editor().selStart(), int(QByteArray("ｶﾀｶﾅ\n").size()));
}

} // namespace
