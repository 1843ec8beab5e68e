// SPDX-License-Identifier: GPL-3.0-or-later
// The memo store in a real window: start-up, switching memos, the caret memory, the closing
// sequence and the roads where files refuse.

#include "apphelpers.h"

#include "core/inifile.h"
#include "edit/busycursor.h"
#include "platform/memofile.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QTableView>
#include <QToolTip>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qn;
using namespace qn::test;

namespace
{

QByteArray iniValue(const QString& iniPath, const char* key)
{
    const IniFile ini = IniFile::parse(readBytes(iniPath));
    return ini.value("Quellnote2", key).value_or(QByteArray("<missing>"));
}

// A folder with memos a.txt, b.txt, c.txt and the settings pointing at a.txt.
void prepareThreeMemos(ProgramFixture& p, const QByteArray& a, const QByteArray& b,
                       const QByteArray& c)
{
    // The memo folder has to exist before the three files can be written into it.
    QDir().mkpath(p.usr());
    writeBytes(p.usr() + "/a.txt", a);
    writeBytes(p.usr() + "/b.txt", b);
    writeBytes(p.usr() + "/c.txt", c);
    // The settings name both the folder and a.txt by absolute path with CRLF line ends, so the
    // program starts with a.txt current and selected.
    writeBytes(p.ini(), "[Quellnote2]\r\nCurDir=" + p.usr().toUtf8() +
                            "\r\nCurFile=" + p.usr().toUtf8() + "/a.txt\r\n");
}

} // namespace

TEST(MemoStore, FirstStartInEmptyFolderCreatesSettingsFolderAndMemo)
{
    // Nothing is written before start, so neither the user folder nor the settings file exists
    // when the program comes up.
    ProgramFixture p;
    p.start();

    ASSERT_EQ(p.boxes.size(), 1u);
    EXPECT_EQ(p.boxes[0].text,
              QStringLiteral("以下のパスにユーザディレクトリを作成します\n") + p.usr());
    EXPECT_EQ(p.boxes[0].caption, QStringLiteral("インフォメーション"));
    EXPECT_TRUE(QFileInfo(p.usr()).isDir());
    // The memo made on first start is an empty file, zero bytes long.
    EXPECT_EQ(QFileInfo(p.usr() + "/memo.txt").size(), 0);
    EXPECT_EQ(p.rowNames(), QStringList{"memo.txt"});
    EXPECT_EQ(p.selectedName(), "memo.txt");
    EXPECT_EQ(p.dm->S.CurFile, p.usr() + "/memo.txt");
    EXPECT_TRUE(p.dm->Memo.file.isOpen());

    const QByteArray ini = readBytes(p.ini());
    // The settings file is already written during start-up, with the section header first and the
    // version line directly after it, both ending in CRLF.
    EXPECT_TRUE(ini.startsWith("[Quellnote2]\r\nVersion=2.09\r\n"));
    // 200, 200 and 100 are the column widths written when no settings existed.
    EXPECT_EQ(iniValue(p.ini(), "ListViewColumn1"), "200");
    EXPECT_EQ(iniValue(p.ini(), "ListViewColumn2"), "200");
    EXPECT_EQ(iniValue(p.ini(), "ListViewColumn3"), "100");
    EXPECT_EQ(iniValue(p.ini(), "CurFile"), (p.usr() + "/memo.txt").toUtf8());
    // The label shows the current path with one leading space and a trailing newline; later checks
    // of the label compare against the same form.
    EXPECT_EQ(p.form->Label1()->text(), " " + p.usr() + "/memo.txt\n");
}

TEST(MemoStore, CurrentFileNotListedGivesMessageAndNewMemo)
{
    struct Case {
        const char* name;
        const char* curName;
        bool readOnly;
        bool memoTaken;
        const char* expectNew;
    };
    // Each case makes the stored CurFile unusable in a different way; the replacement is memo.txt,
    // or memo(1).txt when memo.txt already exists.
    const Case cases[] = {
        {"extension not permitted", "note.doc", false, false, "memo.txt"},
        {"read-only with mask 15", "ro.txt", true, false, "memo.txt"},
        {"memo.txt taken", "note.doc", false, true, "memo(1).txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFixture p;
        QDir().mkpath(p.usr());
        const QString cur = p.usr() + "/" + c.curName;
        writeBytes(cur, "keep me");
        // Mode 0444 clears every write bit, so the file can still be read but not written.
        if (c.readOnly) ::chmod(QFile::encodeName(cur).constData(), 0444);
        // An existing memo.txt forces the next free name for the new memo.
        if (c.memoTaken) writeBytes(p.usr() + "/memo.txt", "other");
        writeBytes(p.ini(), "[Quellnote2]\r\nCurDir=" + p.usr().toUtf8() +
                                "\r\nCurFile=" + cur.toUtf8() + "\r\n");
        p.start();

        ASSERT_FALSE(p.boxes.empty());
        // The message is a header, a blank line, the path indented by one space and another blank
        // line, followed by text that ends with the line checked below.
        EXPECT_TRUE(p.boxes[0].text.startsWith(
            QStringLiteral("次のファイルを読み込むことができません。\n\n ") + cur + "\n\n"));
        EXPECT_TRUE(p.boxes[0].text.endsWith(QStringLiteral("新規にファイルを作成します。")));
        EXPECT_EQ(p.boxes[0].caption, QStringLiteral("エラー"));
        EXPECT_EQ(p.dm->S.CurFile, p.usr() + "/" + c.expectNew);
        EXPECT_EQ(p.selectedName(), c.expectNew);
        // The unusable file keeps its bytes, and a memo.txt that was already there is not
        // overwritten.
        EXPECT_EQ(readBytes(cur), "keep me");
        if (c.memoTaken) {
            EXPECT_EQ(readBytes(p.usr() + "/memo.txt"), "other");
        }
    }
}

TEST(MemoStore, SwitchingWithoutEditsLeavesTheFileAlone)
{
    ProgramFixture p;
    prepareThreeMemos(p, "alpha\r\n", "beta\nline2", "");
    p.start();
    ASSERT_EQ(p.selectedName(), "a.txt");
    EXPECT_EQ(p.editor().memoText(), "alpha\r\n");
    // The modification time of a.txt is taken before the switch; an equal time afterwards shows
    // that the switch wrote nothing to it.
    const auto inodeBefore = QFileInfo(p.usr() + "/a.txt").fileTime(QFile::FileModificationTime);

    // Selecting a row is the switching path: the memo of the selected row becomes current.
    p.form->selectRow(p.rowOf("b.txt"));
    EXPECT_EQ(p.dm->S.CurFile, p.usr() + "/b.txt");
    // One empty line after the last one, where the caret can stand.
    EXPECT_EQ(p.editor().memoText(), "beta\r\nline2\r\n");
    // b.txt uses LF breaks and has no final break; the editor shows CRLF breaks plus one empty
    // last line, giving three lines: "beta", "line2" and the empty one.
    EXPECT_EQ(p.editor().memoLineCount(), 3);
    // Converting the line breaks on load does not count as an edit.
    EXPECT_FALSE(p.editor().memoModified());
    EXPECT_EQ(readBytes(p.usr() + "/a.txt"), "alpha\r\n");
    EXPECT_EQ(QFileInfo(p.usr() + "/a.txt").fileTime(QFile::FileModificationTime), inodeBefore);
}

TEST(MemoStore, SwitchingSavesAnEditedMemoAndClearsTheMark)
{
    ProgramFixture p;
    prepareThreeMemos(p, "alpha", "beta", "gamma");
    p.start();
    // Offset 0 puts the inserted bytes in front of "alpha".
    p.editor().setCaretOffset(0);
    p.editor().replaceSelectedMemoText("\x82\xa0"); // あ
    EXPECT_TRUE(p.form->Label1()->text().contains(QStringLiteral("(更新)")));

    p.form->selectRow(p.rowOf("c.txt"));
    // The save writes the editor's text: the two inserted bytes, "alpha", then a CRLF for the
    // editor's empty last line, 9 bytes in all.
    EXPECT_EQ(readBytes(p.usr() + "/a.txt"), "\x82\xa0"
                                             "alpha\r\n");
    // Once the save succeeds, the modified mark is gone from the label, which now names c.txt.
    EXPECT_FALSE(p.form->Label1()->text().contains(QStringLiteral("(更新)")));
    EXPECT_EQ(p.form->Label1()->text(), " " + p.usr() + "/c.txt\n");
    // The row of the saved memo shows its new size.
    EXPECT_EQ(p.form->ListModel()->row(p.rowOf("a.txt")).size, "1KB");
}

TEST(MemoStore, CaretIsRememberedPerMemoForTheRun)
{
    ProgramFixture p;
    // Every line of a.txt is 3 bytes ("1", CR, LF), so offset 12 = 4 × 3 is the first byte of line
    // index 4.
    prepareThreeMemos(p, "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n", "b1\r\nb2\r\n", "c");
    p.start();
    p.editor().setCaretOffset(12); // start of line 5
    ASSERT_EQ(p.editor().caretLine(), 4);

    p.form->selectRow(p.rowOf("b.txt"));
    EXPECT_EQ(p.editor().caretOffset(), 0); // first visit starts at the top
    // In b.txt, "b1" plus CR LF is 4 bytes, so offset 4 is the start of "b2".
    p.editor().setCaretOffset(4);
    p.form->selectRow(p.rowOf("a.txt"));
    // Going back to a.txt restores the caret that was left there: line index 4.
    EXPECT_EQ(p.editor().caretLine(), 4);
    p.form->selectRow(p.rowOf("b.txt"));
    EXPECT_EQ(p.editor().caretOffset(), 4);
    EXPECT_EQ(p.dm->CaretMemory.size(), 4); // one pair per memo left
}

TEST(MemoStore, StartUpPutsTheCaretAtTheStoredOffsetClamped)
{
    ProgramFixture p;
    prepareThreeMemos(p, "abc\r\ndef\r\n", "", "");
    QByteArray ini = readBytes(p.ini());
    // The key is appended after CurDir and CurFile in the same section; the offset counts bytes.
    ini.append("EditorSelStart=7\r\n");
    writeBytes(p.ini(), ini);
    p.start();
    EXPECT_EQ(p.editor().caretOffset(), 7);
    // "abc" plus CR LF is 5 bytes, and 2 more bytes of "def" give offset 7, which lies on line
    // index 1.
    EXPECT_EQ(p.editor().caretLine(), 1);
}

TEST(MemoStore, NextAndPreviousWrapAround)
{
    ProgramFixture p;
    prepareThreeMemos(p, "a", "b", "c");
    p.start();
    // At start the rows are in ascending name order.
    ASSERT_EQ(p.rowNames(), (QStringList{"a.txt", "b.txt", "c.txt"}));
    // Starting from the last row, so the next step has to wrap around.
    p.form->selectRow(2);
    // Next from the last row goes to row 0 and also opens that row's memo.
    p.form->action("actNextEdit")->trigger();
    EXPECT_EQ(p.selectedName(), "a.txt");
    EXPECT_EQ(p.dm->S.CurFile, p.usr() + "/a.txt");
    // Previous from row 0 wraps to the last row; a second Previous then steps back normally to
    // b.txt.
    p.form->action("actPrevEdit")->trigger();
    EXPECT_EQ(p.selectedName(), "c.txt");
    EXPECT_EQ(p.editor().memoText(), "c\r\n");
    p.form->action("actPrevEdit")->trigger();
    EXPECT_EQ(p.selectedName(), "b.txt");
}

TEST(MemoStore, ClosingWritesSettingsThenTheMemo)
{
    struct Case {
        const char* name;
        QByteArray onDisk;
        QByteArray afterClose;
    };
    // A memo that was only opened is written back byte for byte.
    const Case cases[] = {
        {"lf without final break", "one\ntwo", "one\ntwo"},
        {"empty memo stays empty", "", ""},
        {"cr line breaks", "a\rb\r", "a\rb\r"},
        {"nul and invalid bytes survive", QByteArray("x\0y\xa0\xfd\x81\r\n\x87\x90\xff", 11),
         QByteArray("x\0y\xa0\xfd\x81\r\n\x87\x90\xff", 11)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFixture p;
        // Only a.txt changes from case to case; it is open at start and left unedited, so closing
        // must write back exactly the bytes it read, whether they hold LF or CR breaks, no final
        // break, NUL or invalid bytes.
        prepareThreeMemos(p, c.onDisk, "b", "c");
        p.start();
        // The resize comes before the close, so the stored window size must be 700 by 500.
        p.form->resize(700, 500);
        // The close reports whether the window actually closed.
        ASSERT_TRUE(p.close());
        EXPECT_EQ(readBytes(p.usr() + "/a.txt"), c.afterClose);
        EXPECT_EQ(iniValue(p.ini(), "WindowWidth"), "700");
        EXPECT_EQ(iniValue(p.ini(), "WindowHeight"), "500");
        EXPECT_EQ(iniValue(p.ini(), "CurFile"), (p.usr() + "/a.txt").toUtf8());
        // FileListHeight is checked against the list view's current height, not against a fixed
        // number.
        EXPECT_EQ(iniValue(p.ini(), "FileListHeight"),
                  QByteArray::number(p.form->ListView1()->height()));
    }
}

TEST(MemoStore, ClosingStoresTheCaretOffset)
{
    ProgramFixture p;
    prepareThreeMemos(p, "\x82\xa0\x82\xa2\r\nxyz", "b", "c");
    p.start();
    // The offset counts bytes: 2 + 2 for the two characters, 2 for CR LF and 1 for "x" make 7.
    p.editor().setCaretOffset(7); // after "あい", CR LF and "x"
    ASSERT_TRUE(p.close());
    EXPECT_EQ(iniValue(p.ini(), "EditorSelStart"), "7");
}

TEST(MemoStore, FailedSaveKeepsTheTextAndTheCurrentMemo)
{
    ProgramFixture p;
    prepareThreeMemos(p, "alpha", "beta", "gamma");
    p.start();
    p.editor().setCaretOffset(5);
    // Offset 5 is the end of "alpha", so "!" is appended to it.
    p.editor().replaceSelectedMemoText("!");
    // The memo's folder is gone, so nothing can be written there. (Something that is not a
    // regular file in the memo's place is never saved over either: the edits go to a new memo
    // beside it, see the folder watch tests.)
    ASSERT_TRUE(QDir().rename(p.usr(), p.dir + "usr.moved"));
    // Earlier messages are cleared so the counts below cover only the switch.
    p.boxes.clear();

    // The switch first tries to save a.txt; when that save fails it goes no further, so the
    // current memo, the selection and the unsaved text stay as they were.
    p.form->selectRow(p.rowOf("b.txt"));
    ASSERT_EQ(p.boxes.size(), 1u);
    EXPECT_EQ(p.boxes[0].text,
              QStringLiteral("以下のファイルに出力できません。\n"
                             "別のアプリケーションで使用されていないか確認して下さい。\n") +
                  p.usr() + "/a.txt");
    EXPECT_EQ(p.dm->S.CurFile, p.usr() + "/a.txt");
    EXPECT_EQ(p.selectedName(), "a.txt");
    EXPECT_TRUE(p.editor().memoModified());
    EXPECT_EQ(p.editor().memoText(), "alpha!\r\n");
    // A failed save does not end the program.
    EXPECT_FALSE(p.dm->terminated());

    // Closing asks; "No" keeps the window and the text.
    p.boxes.clear();
    // The answers are used in order: Ok for the save error shown on closing, then the reply to the
    // Yes/No question.
    p.answers = {MsgResult::Ok, MsgResult::No};
    // The window is shown so that isVisible can tell whether the close went through.
    p.form->show();
    EXPECT_FALSE(p.form->close());
    ASSERT_EQ(p.boxes.size(), 2u);
    EXPECT_EQ(p.boxes[1].buttons, MsgButtons::YesNo);
    EXPECT_TRUE(p.form->isVisible());
    EXPECT_EQ(p.editor().memoText(), "alpha!\r\n");
    // "Yes" lets it go.
    p.answers = {MsgResult::Ok, MsgResult::Yes};
    // After Yes the window closes even though the memo still cannot be saved.
    EXPECT_TRUE(p.form->close());
}

TEST(MemoStore, AMemoThatCannotBeOpenedLeavesTheOpenOneCurrent)
{
    ProgramFixture p;
    prepareThreeMemos(p, "a", "b", "c");
    // A MemoFile outside the program holds b.txt open for the whole test; the program's own
    // attempt to open b.txt is then expected to fail.
    MemoFile other;
    ASSERT_TRUE(other.open(p.usr() + "/b.txt"));
    p.start();
    p.editor().setCaretOffset(1);
    // Offset 1 is after "a", so the saved text becomes "a!" plus the final CRLF.
    p.editor().replaceSelectedMemoText("!");
    p.boxes.clear();
    // The switch saves a.txt before it tries to open b.txt, so the save happens even though the
    // open fails.
    p.form->selectRow(p.rowOf("b.txt"));
    ASSERT_EQ(p.boxes.size(), 1u);
    EXPECT_EQ(p.boxes[0].text,
              QStringLiteral("以下のファイルをオープンできません。\n"
                             "別のアプリケーションで使用されていないか確認して下さい。\n") +
                  p.usr() + "/b.txt");
    EXPECT_FALSE(p.dm->terminated());
    // The memo being left was saved and stays open, current and selected.
    EXPECT_EQ(readBytes(p.usr() + "/a.txt"), "a!\r\n");
    EXPECT_EQ(p.dm->S.CurFile, p.usr() + "/a.txt");
    EXPECT_EQ(p.selectedName(), "a.txt");
    EXPECT_EQ(p.editor().memoText(), "a!\r\n");
    EXPECT_TRUE(p.dm->Memo.file.isOpen());
    EXPECT_EQ(p.dm->Memo.file.path(), p.usr() + "/a.txt");
    EXPECT_TRUE(p.form->Label1()->text().startsWith(" " + p.usr() + "/a.txt"));
    // The program goes on as usual: other memos open and closing writes everything.
    p.form->selectRow(p.rowOf("c.txt"));
    EXPECT_EQ(p.editor().memoText(), "c\r\n");
    // c.txt is visited for the first time, so the caret is at offset 0 and "more " goes in front
    // of "c".
    p.editor().replaceSelectedMemoText("more ");
    EXPECT_TRUE(p.close());
    EXPECT_EQ(readBytes(p.usr() + "/c.txt"), "more c\r\n");
    EXPECT_EQ(iniValue(p.ini(), "CurFile"), (p.usr() + "/c.txt").toUtf8());
    // b.txt, which could not be opened, keeps its original bytes even through the close.
    EXPECT_EQ(readBytes(p.usr() + "/b.txt"), "b");
}

TEST(MemoStore, AtStartUpAMemoThatCannotBeOpenedGivesWayToOneThatCan)
{
    ProgramFixture p;
    prepareThreeMemos(p, "a", "b", "c");
    MemoFile other;
    // Here a.txt, the memo named in the settings, is the one held open, so start-up cannot open
    // it.
    ASSERT_TRUE(other.open(p.usr() + "/a.txt"));
    p.start();
    ASSERT_FALSE(p.boxes.empty());
    EXPECT_TRUE(p.boxes[0].text.startsWith(QStringLiteral("以下のファイルをオープンできません。")));
    EXPECT_FALSE(p.dm->terminated());
    // Start-up falls back to the next listed memo, b.txt, instead of making a new one.
    EXPECT_EQ(p.dm->S.CurFile, p.usr() + "/b.txt");
    EXPECT_EQ(p.selectedName(), "b.txt");
    EXPECT_EQ(p.editor().memoText(), "b\r\n");
    EXPECT_EQ(p.dm->Memo.file.path(), p.usr() + "/b.txt");
    // Still exactly three files, so no replacement memo was created.
    EXPECT_EQ(QDir(p.usr()).entryList(QDir::Files).size(), 3);
}

TEST(MemoStore, AMemoThatIsALinkSavesThroughToItsTarget)
{
    ProgramFixture p;
    prepareThreeMemos(p, "a", "b", "c");
    const QString elsewhere = p.dir + "elsewhere";
    QDir().mkpath(elsewhere);
    writeBytes(elsewhere + "/target.txt", "linked");
    // The relative target is resolved from the user folder, so the link points at target.txt in
    // the elsewhere folder; p.dir ends in a separator, as the concatenations show.
    ASSERT_EQ(
        ::symlink("../elsewhere/target.txt", QFile::encodeName(p.usr() + "/link.txt").constData()),
        0);
    p.start();
    p.boxes.clear();
    p.form->selectRow(p.rowOf("link.txt"));
    EXPECT_TRUE(p.boxes.empty());
    EXPECT_FALSE(p.dm->terminated());
    EXPECT_EQ(p.dm->S.CurFile, p.usr() + "/link.txt");
    EXPECT_EQ(p.editor().memoText(), "linked\r\n");
    // On the first visit the caret is at offset 0, so "via " goes in front of "linked".
    p.editor().replaceSelectedMemoText("via ");
    p.form->selectRow(p.rowOf("a.txt"));
    EXPECT_TRUE(p.boxes.empty());
    EXPECT_EQ(readBytes(elsewhere + "/target.txt"), "via linked\r\n");
    // After the save, link.txt is still a link and still points at the same target.
    EXPECT_TRUE(QFileInfo(p.usr() + "/link.txt").isSymLink());
    EXPECT_EQ(QFileInfo(p.usr() + "/link.txt").symLinkTarget(), elsewhere + "/target.txt");
    // The new file was made beside the target and renamed over it: nothing is left behind.
    const auto all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    // Listing hidden and system entries as well shows that no leftover file remains beside the
    // target.
    EXPECT_EQ(QDir(elsewhere).entryList(all), QStringList{"target.txt"});
    EXPECT_EQ(QDir(p.usr()).entryList(all, QDir::Name),
              (QStringList{"a.txt", "b.txt", "c.txt", "link.txt"}));
    // Closing while the link is open saves through it as well.
    p.form->selectRow(p.rowOf("link.txt"));
    p.editor().setCaretOffset(0);
    p.editor().replaceSelectedMemoText("again ");
    EXPECT_TRUE(p.close());
    EXPECT_EQ(readBytes(elsewhere + "/target.txt"), "again via linked\r\n");
    EXPECT_TRUE(QFileInfo(p.usr() + "/link.txt").isSymLink());
}

TEST(MemoStore, LinksToNothingOrToAFolderAreNotListed)
{
    ProgramFixture p;
    prepareThreeMemos(p, "a", "b", "c");
    QDir().mkpath(p.usr() + "/sub");
    // One link points at a missing file, the other, folder.txt, at a folder, although both names
    // end in .txt.
    ASSERT_EQ(::symlink("gone.txt", QFile::encodeName(p.usr() + "/dangling.txt").constData()), 0);
    ASSERT_EQ(::symlink("sub", QFile::encodeName(p.usr() + "/folder.txt").constData()), 0);
    QByteArray ini = readBytes(p.ini());
    writeBytes(p.ini(), ini + "NoPermitAttr=0\r\n");
    p.start();
    EXPECT_EQ(p.rowNames(), (QStringList{"a.txt", "b.txt", "c.txt"}));
    // Building the list does not create the missing target of the dangling link.
    EXPECT_FALSE(QFileInfo::exists(p.usr() + "/gone.txt"));
}

TEST(MemoStore, MemosDeletedByAnotherProgram)
{
    {
        SCOPED_TRACE("the open memo is written anew with what the editor holds");
        ProgramFixture p;
        prepareThreeMemos(p, "a", "b", "c");
        p.start();
        // The open memo is deleted behind the program's back before any edit is made.
        ASSERT_TRUE(QFile::remove(p.usr() + "/a.txt"));
        // The caret is still at offset 0, so "kept " goes in front of "a".
        p.editor().replaceSelectedMemoText("kept ");
        p.form->selectRow(p.rowOf("b.txt"));
        EXPECT_FALSE(p.dm->terminated());
        // The save on switching writes the file anew from the editor's text.
        EXPECT_EQ(readBytes(p.usr() + "/a.txt"), "kept a\r\n");
    }
    {
        SCOPED_TRACE("a listed memo that vanished is reported, not made again");
        ProgramFixture p;
        prepareThreeMemos(p, "a", "b", "c");
        p.start();
        // This time the deleted file is b.txt, which is listed but not open.
        ASSERT_TRUE(QFile::remove(p.usr() + "/b.txt"));
        p.boxes.clear();
        p.form->selectRow(p.rowOf("b.txt"));
        ASSERT_EQ(p.boxes.size(), 1u);
        EXPECT_TRUE(p.boxes[0].text.endsWith(p.usr() + "/b.txt"));
        EXPECT_FALSE(p.dm->terminated());
        EXPECT_FALSE(QFileInfo::exists(p.usr() + "/b.txt"));
        // The failed open leaves a.txt as the current memo, just as when a file is held open
        // elsewhere.
        EXPECT_EQ(p.dm->S.CurFile, p.usr() + "/a.txt");
        EXPECT_EQ(p.selectedName(), "a.txt");
        EXPECT_TRUE(p.close());
        // Closing does not create b.txt either.
        EXPECT_FALSE(QFileInfo::exists(p.usr() + "/b.txt"));
    }
}

TEST(MemoStore, StartUpRemovesStaleSaveFilesOnly)
{
    ProgramFixture p;
    prepareThreeMemos(p, "a", "b", "c");
    // Save files have the form dot, memo name, ".qnsave-" and six characters; the file named mine
    // lacks ".qnsave-", so it does not match that form.
    const QString stale = p.usr() + "/.a.txt.qnsave-Ab12Cd";
    // Left by a machine whose clock runs an hour ahead, in a folder shared with it.
    const QString staleAhead = p.usr() + "/.b.txt.qnsave-Zz98Yx";
    const QString mine = p.usr() + "/.a.txt.Ab12Cd";
    writeBytes(stale, "half");
    writeBytes(staleAhead, "half");
    writeBytes(mine, "a user's hidden file");
    // All three files get old times: stale and mine one hour back, staleAhead one hour ahead
    // (hourAgo plus 7200 seconds).
    const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);
    for (const QString& f : {stale, mine, staleAhead}) {
        QFile file(f);
        // The file is opened first so setFileTime can be called on it.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(f == staleAhead ? hourAgo.addSecs(7200) : hourAgo,
                                     QFileDevice::FileModificationTime));
    }
    p.start();
    // Both matching files are removed, the one dated in the future as well.
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_FALSE(QFileInfo::exists(staleAhead));
    // The hidden file that does not match keeps its content.
    EXPECT_EQ(readBytes(mine), "a user's hidden file");
}

TEST(MemoStore, BrokenSettingsFilesStartWithDefaults)
{
    struct Case {
        const char* name;
        QByteArray ini;
    };
    QByteArray junk;
    // This gives 4096 bytes that vary with their position and are the same on every run.
    for (int i = 0; i < 4096; ++i)
        junk.append(char((i * 7919) & 0xFF));
    const Case cases[] = {
        {"binary junk", junk},
        {"missing section", "[Other]\r\nWindowWidth=900\r\n"},
        {"values that do not convert", "[Quellnote2]\r\nWindowWidth=abc\r\nTabWidth=\r\n"},
        {"very long line", "[Quellnote2]\r\nMailName=" + QByteArray(1 << 20, 'x') + "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFixture p;
        writeBytes(p.ini(), c.ini);
        p.start();
        // 640 and 4 are the defaults used when the settings give no usable value.
        EXPECT_EQ(p.dm->S.WindowWidth, 640);
        EXPECT_EQ(p.dm->S.TabWidth, 4);
        // No usable CurFile is found, so start-up falls back to memo.txt.
        EXPECT_EQ(p.selectedName(), "memo.txt");
        EXPECT_TRUE(p.close());
        // After the close the settings file again holds a WindowWidth value.
        EXPECT_EQ(iniValue(p.ini(), "WindowWidth").isEmpty(), false);
    }
}

TEST(MemoStore, ColumnClicksSortAndKeepTheSelection)
{
    ProgramFixture p;
    // The three memos are 3000, 10 and 1500 bytes, so the order by size is b, c, a.
    prepareThreeMemos(p, QByteArray(3000, 'a'), QByteArray(10, 'b'), QByteArray(1500, 'c'));
    p.start();
    // The first click on the size column sorts ascending, and a second click on it reverses the
    // order.
    p.form->ListView1ColumnClick(2);
    EXPECT_EQ(p.rowNames(), (QStringList{"b.txt", "c.txt", "a.txt"}));
    p.form->ListView1ColumnClick(2);
    EXPECT_EQ(p.rowNames(), (QStringList{"a.txt", "c.txt", "b.txt"}));
    // A click on the name column sorts by name in ascending order.
    p.form->ListView1ColumnClick(0);
    EXPECT_EQ(p.rowNames(), (QStringList{"a.txt", "b.txt", "c.txt"}));
    // Sorting moves neither the selection nor the current memo.
    EXPECT_EQ(p.selectedName(), "a.txt");
    EXPECT_EQ(p.dm->S.CurFile, p.usr() + "/a.txt");
}

// After a switch every row shows its own file's time and size again, found by its exact name
// even beside a name that differs only in letter case; the rows keep their places and the
// list hears of the change once, not once per row.
TEST(MemoStore, SwitchRefreshesEveryRowInPlaceWithOneChangeReport)
{
    ProgramFixture p;
    QDir().mkpath(p.usr());
    QStringList names;
    // The numbers are padded to three digits, so the names sort in the same order as the numbers.
    for (int i = 0; i < 300; ++i)
        names << QStringLiteral("メモ%1.txt").arg(i, 3, 10, QLatin1Char('0'));
    // Two names that differ only in letter case, both kept as files of their own.
    names << "Note.txt"
          << "note.txt";
    for (int i = 0; i < names.size(); ++i)
        ASSERT_TRUE(writeBytes(p.usr() + "/" + names[i], QByteArray(i * 7, 'x')));
    writeBytes(p.ini(), "[Quellnote2]\r\nCurDir=" + p.usr().toUtf8() +
                            "\r\nCurFile=" + p.usr().toUtf8() + "/note.txt\r\n");
    p.start();
    p.form->ListView1ColumnClick(2); // by size
    const QStringList order = p.rowNames();
    ASSERT_EQ(order.size(), names.size());

    // Other programs change files behind the list's back; sizes now run the other way.
    for (int i = 0; i < names.size(); ++i)
        ASSERT_TRUE(writeBytes(p.usr() + "/" + names[i], QByteArray((400 - i) * 2600, 'y')));
    int reports = 0;
    // From here on, every dataChanged signal of the list model is counted.
    QObject::connect(p.form->ListModel(), &QAbstractItemModel::dataChanged,
                     [&reports] { ++reports; });
    p.form->selectRow(p.rowOf("Note.txt"));
    ASSERT_EQ(p.dm->S.CurFile, p.usr() + "/Note.txt");

    EXPECT_EQ(p.rowNames(), order);
    EXPECT_EQ(reports, 1);
    for (int r = 0; r < p.form->ListModel()->rowCount(); ++r) {
        const RowTexts& row = p.form->ListModel()->row(r);
        // rowTextsFor builds the expected row texts from the file on disk and gives nothing if the
        // file cannot be read.
        const auto disk = rowTextsFor(p.usr() + "/" + row.name);
        ASSERT_TRUE(disk);
        EXPECT_EQ(row.size, disk->size) << row.name.toStdString();
        EXPECT_EQ(row.time, disk->time) << row.name.toStdString();
    }
    // Note.txt (index 300) is now 100 × 2600 = 260000 bytes and note.txt (index 301) is 99 × 2600
    // = 257400 bytes, so mixing up their rows would show here.
    EXPECT_NE(p.form->ListModel()->row(p.rowOf("Note.txt")).size,
              p.form->ListModel()->row(p.rowOf("note.txt")).size);
}

TEST(FileList, HomeAndEndGoToTheFirstAndLastRow)
{
    ProgramFixture p;
    prepareThreeMemos(p, "alpha", "beta", "gamma");
    p.start();
    // The window is shown and the list has focus so that the key events are handled as they would
    // be for a user.
    p.form->show();
    p.form->ListView1()->setFocus();
    p.form->selectRow(p.rowOf("b.txt"));
    const struct {
        Qt::Key key;
        const char* name;
    } rows[] = {{Qt::Key_End, "c.txt"}, {Qt::Key_Home, "a.txt"}, {Qt::Key_End, "c.txt"}};
    for (const auto& r : rows) {
        // Each key press goes straight to the list view: End selects the last row and Home the
        // first, and either one opens that row's memo.
        QKeyEvent press(QEvent::KeyPress, r.key, Qt::NoModifier);
        QApplication::sendEvent(p.form->ListView1(), &press);
        EXPECT_EQ(p.selectedName(), r.name);
        EXPECT_EQ(p.dm->S.CurFile, p.usr() + "/" + r.name) << "the memo of the row is open";
    }
    // The last key is End, so the editor holds c.txt.
    EXPECT_EQ(p.editor().memoText(), "gamma\r\n");
}

TEST(FileList, SortedColumnShowsTheArrow)
{
    ProgramFixture p;
    prepareThreeMemos(p, "alpha", "beta", "gamma");
    p.start();
    QHeaderView* header = p.form->ListView1()->horizontalHeader();
    // The arrow is shown from start-up, before any column has been clicked.
    EXPECT_TRUE(header->isSortIndicatorShown());
    const struct {
        int click; // -1: none
        int section;
        Qt::SortOrder order;
    } rows[] = {
        {-1, 0, Qt::AscendingOrder}, {2, 2, Qt::AscendingOrder}, {2, 2, Qt::DescendingOrder},
        {1, 1, Qt::AscendingOrder},  {0, 0, Qt::AscendingOrder}, {0, 0, Qt::DescendingOrder},
    };
    for (const auto& r : rows) {
        if (r.click >= 0) p.form->ListView1ColumnClick(r.click);
        EXPECT_EQ(header->sortIndicatorSection(), r.section) << "click " << r.click;
        EXPECT_EQ(header->sortIndicatorOrder(), r.order) << "click " << r.click;
    }
}

TEST(FileList, NameCutOffByItsColumnShowsWholeInATooltip)
{
    ProgramFixture p;
    prepareThreeMemos(p, "alpha", "beta", "gamma");
    const QString longName = QStringLiteral("とても長い名前のメモで列に入りきらない.txt");
    writeBytes(p.usr() + "/" + longName, "x");
    p.start();
    p.form->resize(800, 600);
    p.form->show();
    QTableView* list = p.form->ListView1();
    // At 600 pixels the whole name fits; at 60 pixels it is cut off.
    list->setColumnWidth(0, 600);
    // tipAt sends a tooltip help event to the centre of the name cell and returns the tooltip text
    // if one is shown, otherwise an empty string.
    const auto tipAt = [list](int row) {
        const QRect cell = list->visualRect(list->model()->index(row, 0));
        QHelpEvent help(QEvent::ToolTip, cell.center(),
                        list->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(list->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tipAt(p.rowOf(longName)), QString()) << "the whole name fits";
    list->setColumnWidth(0, 60);
    EXPECT_EQ(tipAt(p.rowOf(longName)), longName);
    // The tooltip is hidden so that it does not stay on screen after the test.
    QToolTip::hideText();
}

// Opening a memo of several MB holds the window for a moment: the cursor says it is busy while
// the memo goes into the editor, and a small memo never changes it.
TEST(MemoStore, BigMemoOpensUnderTheBusyCursor)
{
    ProgramFixture p;
    QDir().mkpath(p.usr());
    const QByteArray line = sj("今日の予定：会議資料をまとめる。\r\n");
    ASSERT_TRUE(writeBytes(p.usr() + "/a.txt", line));
    ASSERT_TRUE(
        writeBytes(p.usr() + "/big.txt", line.repeated(BusyCursor::kBusyBytes / line.size() + 2)));
    ASSERT_TRUE(writeBytes(p.usr() + "/small.txt", line.repeated(100)));
    writeBytes(p.ini(), "[Quellnote2]\r\nCurDir=" + p.usr().toUtf8() +
                            "\r\nCurFile=" + p.usr().toUtf8() + "/a.txt\r\n");
    p.start();
    bool sawBusy = false;
    // textChanged fires while the memo is being loaded into the editor, so the override cursor is
    // checked at that moment.
    QObject::connect(&p.editor(), &QsciScintilla::textChanged, [&sawBusy] {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        sawBusy = sawBusy || (cursor && cursor->shape() == Qt::WaitCursor);
    });
    const struct {
        const char* name;
        bool busy;
    } cases[] = {{"small.txt", false}, {"big.txt", true}, {"a.txt", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag is reset so that each switch is judged on its own.
        sawBusy = false;
        p.form->selectRow(p.rowOf(c.name));
        ASSERT_EQ(p.dm->S.CurFile, p.usr() + "/" + c.name);
        EXPECT_EQ(sawBusy, c.busy);
        // After every switch the override cursor has been removed again.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}
