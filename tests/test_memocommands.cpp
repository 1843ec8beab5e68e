// SPDX-License-Identifier: GPL-3.0-or-later
// The commands on memo files in a real window: new, rename, delete, add, change folder and
// the rename from the first line.

#include "apphelpers.h"

#include "edit/drops.h"
#include "store/memocommands.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTableView>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <unistd.h>

using namespace qn;
using namespace qn::test;

namespace
{

// Builds the starting state for a test: the user folder, one file per name whose content is its
// own name (so later checks can tell memos apart by their text), and a settings file that names
// the folder and the current memo. Every test calls it before p.start(), so the program opens
// `current` when it starts.
void prepare(ProgramFixture& p, const QStringList& names, const QString& current)
{
    QDir().mkpath(p.usr());
    for (const QString& n : names)
        writeBytes(p.usr() + "/" + n, n.toUtf8());
    // The settings lines end in CRLF, and CurFile is the full path of `current` inside the user
    // folder, not a bare name.
    writeBytes(p.ini(), "[Quellnote2]\r\nCurDir=" + p.usr().toUtf8() +
                            "\r\nCurFile=" + (p.usr() + "/" + current).toUtf8() + "\r\n");
}

// Commits a caption as the list's in-place editor would, through the model's setData with the edit
// role on the selected row. It does this without opening an editor widget, so the rename runs
// synchronously.
void editName(ProgramFixture& p, const QString& typed)
{
    p.form->ListModel()->setData(p.form->ListModel()->index(p.form->selectedRow(), 0), typed,
                                 Qt::EditRole);
}

// Texts of every recorded message box, in the order they were shown. Tests compare the whole
// sequence at once and print it when a check fails.
QStringList boxTexts(const ProgramFixture& p)
{
    QStringList t;
    for (const auto& b : p.boxes)
        t << b.text;
    return t;
}

// "メモ.txt" in code page 932, as a Windows archive unpacks it: not valid UTF-8.
const QByteArray kSjisMemo("\x83\x81\x83\x82.txt");

// The names in a folder as the kernel spells them.
std::set<QByteArray> namesIn(const QString& dir)
{
    // Lists the folder with opendir/readdir rather than QDir so names that are not valid UTF-8
    // come back as their exact bytes. An unreadable folder gives an empty set, and "." and ".."
    // are left out.
    std::set<QByteArray> names;
    DIR* d = ::opendir(QFile::encodeName(dir).constData());
    if (!d) return names;
    while (const dirent* e = ::readdir(d)) {
        const QByteArray n(e->d_name);
        if (n != "." && n != "..") names.insert(n);
    }
    ::closedir(d);
    return names;
}

// Files named by raw bytes, which QFile cannot name when they are not UTF-8.
bool writeRaw(const QString& dir, const QByteArray& name, const QByteArray& bytes)
{
    // The raw name bytes are joined to the encoded folder path without any conversion. O_TRUNC
    // overwrites an existing file.
    const QByteArray path = QFile::encodeName(dir) + "/" + name;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    // A short write counts as failure. close still runs afterwards, and both results must be good
    // for true.
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && ok;
}

QByteArray readRaw(const QString& dir, const QByteArray& name)
{
    const QByteArray path = QFile::encodeName(dir) + "/" + name;
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0) return "<none>";
    QByteArray out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        out.append(buf, n);
    ::close(fd);
    return out;
}

// The caption the list shows for a row.
QString shownName(const ProgramFixture& p, int row)
{
    // The display role gives the caption the list shows. For a name that is not UTF-8 this differs
    // from the bytes on disk.
    return p.form->ListModel()
        ->data(p.form->ListModel()->index(row, 0), Qt::DisplayRole)
        .toString();
}

// Linear search for the first row whose caption matches exactly. It returns -1 when none does,
// which callers check with ASSERT_GE or pass straight to selectRow.
int rowShowing(const ProgramFixture& p, const QString& shown)
{
    for (int r = 0; r < p.form->ListModel()->rowCount(); ++r)
        if (shownName(p, r) == shown) return r;
    return -1;
}

} // namespace

// memo.txt and memo(1).txt are taken, so the new memo becomes memo(2).txt. The text typed into
// z.txt must be saved before the switch, and the new memo opens empty and unmodified.
TEST(MemoCommands, NewMemoTakesTheNextFreeName)
{
    ProgramFixture p;
    prepare(p, {"memo.txt", "memo(1).txt", "z.txt"}, "z.txt");
    p.start();
    p.editor().replaceSelectedMemoText("typed");
    p.form->action("actNewMemo")->trigger();
    // The typed text lands in front of the old content "z.txt", and the save appends a CRLF.
    EXPECT_EQ(readBytes(p.usr() + "/z.txt"), "typedz.txt\r\n");
    EXPECT_EQ(p.dm->S.CurFile, p.usr() + "/memo(2).txt");
    EXPECT_EQ(p.selectedName(), "memo(2).txt");
    EXPECT_TRUE(QFileInfo::exists(p.usr() + "/memo(2).txt"));
    EXPECT_EQ(p.editor().memoText(), "");
    EXPECT_FALSE(p.editor().memoModified());
    // Rows sort by name bytes, so "memo(1).txt" and "memo(2).txt" precede "memo.txt": '(' is 0x28
    // and sorts before '.', which is 0x2E.
    EXPECT_EQ(p.rowNames(), (QStringList{"memo(1).txt", "memo(2).txt", "memo.txt", "z.txt"}));
}

TEST(MemoCommands, RenameInTheList)
{
    struct Case {
        const char* name;
        const char* typed;
        const char* expectFile;
        bool expectFailure;
    };
    // The first case traces as follows: b.txt is listed, so typing it yields b(1).txt. A change of
    // letter case alone is a real rename to A.txt, while a typed separator leaves a.txt in place
    // with two failure boxes.
    const Case cases[] = {
        {"clash with a listed memo", "b.txt", "b(1).txt", false},
        {"only the letter case changes", "A.txt", "A.txt", false},
        {"plain new name", "c.txt", "c.txt", false},
        {"a separator is refused", "sub/x.txt", "a.txt", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFixture p;
        prepare(p, {"a.txt", "b.txt"}, "a.txt");
        // The sub folder exists, so "sub/x.txt" would name a reachable path. Its refusal therefore
        // comes from the separator itself.
        QDir().mkpath(p.usr() + "/sub");
        p.start();
        // The edit is inserted at the start of the memo; after close the file must read "edit
        // a.txt" plus CRLF.
        p.editor().replaceSelectedMemoText("edit ");
        // Clears earlier boxes so that only boxes raised by the rename are checked.
        p.boxes.clear();
        editName(p, c.typed);
        EXPECT_EQ(p.dm->S.CurFile, p.usr() + "/" + c.expectFile);
        EXPECT_TRUE(QFileInfo::exists(p.usr() + "/" + c.expectFile));
        EXPECT_EQ(p.selectedName(), c.expectFile);
        // The label shows the full path after a leading blank. startsWith allows for any text
        // after the path.
        EXPECT_TRUE(p.form->Label1()->text().startsWith(" " + p.usr() + "/" + c.expectFile));
        // The rename does not save: the edit is still pending.
        EXPECT_TRUE(p.editor().memoModified());
        if (c.expectFailure) {
            EXPECT_EQ(boxTexts(p), (QStringList{QStringLiteral("ファイル名の変更に失敗しました(1)"),
                                                QStringLiteral("ファイル名の変更に失敗しました")}));
        } else {
            EXPECT_TRUE(p.boxes.empty());
            EXPECT_FALSE(QFileInfo::exists(p.usr() + "/a.txt"));
        }
        // The memo stays open and saves into its (new) name.
        ASSERT_TRUE(p.close());
        // The pending edit is written into whichever name the rename produced. b.txt still holding
        // its own name shows that the clash case never wrote into it.
        EXPECT_EQ(readBytes(p.usr() + "/" + c.expectFile), "edit a.txt\r\n");
        EXPECT_EQ(readBytes(p.usr() + "/b.txt"), "b.txt");
    }
}

TEST(MemoCommands, ListedNameForATypedName)
{
    // listedNameFor takes the typed name, the current memo's name, the listed extensions and
    // noPermitAttr. A listed extension in any letter case is kept; a missing or foreign one gets
    // the memo's ".txt", so "notes.md" becomes "notes.md.txt" and ".txt" alone becomes "txt.txt".
    // The leading dot of ".secret.txt" is dropped with 15 but kept with 13. Those two values
    // differ only in the bit of value 2. A name of only dots gives an empty result.
    const QStringList exts{".txt", ".dat"};
    const struct {
        const char* name;
        const char* typed;
        quint32 noPermitAttr;
        const char* expect;
    } cases[] = {
        {"listed extension", "希望.txt", 15, "希望.txt"},
        {"other listed extension, any case", "a.DAT", 15, "a.DAT"},
        {"no extension keeps the memo's", "希望", 15, "希望.txt"},
        {"foreign extension keeps the memo's", "notes.md", 15, "notes.md.txt"},
        {"only an extension", ".txt", 15, "txt.txt"},
        {"hidden name", ".secret.txt", 15, "secret.txt"},
        {"hidden names allowed", ".secret.txt", 13, ".secret.txt"},
        {"only dots", "..", 15, ""},
        {"blank stays as typed", " a .txt", 15, " a .txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(listedNameFor(QString::fromUtf8(c.typed), "memo.txt", exts, c.noPermitAttr),
                  QString::fromUtf8(c.expect));
    }
    // A memo whose own extension is no longer listed gains nothing it could not show.
    EXPECT_EQ(listedNameFor("x", "old.log", exts, 15), "x");
}

// A typed name without a listed extension is given ".txt" so the memo stays visible in the list. A
// box reports the adjusted name, and only b.txt and the new name exist on disk.
TEST(MemoCommands, RenameToANameTheListWouldNotShowKeepsTheMemoListed)
{
    ProgramFixture p;
    prepare(p, {"a.txt", "b.txt"}, "a.txt");
    p.start();
    p.boxes.clear();
    editName(p, QStringLiteral("希望"));
    EXPECT_EQ(p.dm->S.CurFile, p.usr() + QStringLiteral("/希望.txt"));
    EXPECT_EQ(p.selectedName(), QStringLiteral("希望.txt"));
    EXPECT_EQ(boxTexts(p),
              QStringList{QStringLiteral(
                  "「希望」は一覧に表示されない名前のため、「希望.txt」としました。")});
    EXPECT_EQ(namesIn(p.usr()),
              (std::set<QByteArray>{"b.txt", QStringLiteral("希望.txt").toUtf8()}));
    ASSERT_TRUE(p.close());
    // After a restart the memo is still there to choose.
    p.stop();
    p.start();
    EXPECT_EQ(p.rowNames(), (QStringList{"b.txt", QStringLiteral("希望.txt")}));
}

// The rename editor opens with the full name but selects only the part before the last dot. For
// a.txt that part is "a", and for the name with two dots it keeps the inner dot and "2026".
TEST(MemoCommands, RenameEditorSelectsTheBaseNameOnly)
{
    ProgramFixture p;
    prepare(p, {"a.txt", QStringLiteral("議事録.2026.txt")}, "a.txt");
    p.start();
    p.form->show();
    for (const QString& name : {QStringLiteral("a.txt"), QStringLiteral("議事録.2026.txt")}) {
        SCOPED_TRACE(name.toStdString());
        p.form->selectRow(p.rowOf(name));
        p.form->action("actRename")->trigger();
        QLineEdit* edit = nullptr;
        // The wait ends only once the selection differs from the whole text. This way the checks
        // below see the base-name selection, not an earlier full selection.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            edit = p.form->ListView1()->findChild<QLineEdit*>();
            return edit && edit->isVisible() && edit->selectedText() != edit->text();
        }));
        EXPECT_EQ(edit->text(), name);
        EXPECT_EQ(edit->selectedText(), name.left(name.lastIndexOf('.')));
        // Escape cancels the edit so nothing is renamed. The one-millisecond wait lets the editor
        // close before the next row is opened.
        QTest::keyClick(edit, Qt::Key_Escape);
        QTest::qWait(1);
    }
}

// A folder called hidden.txt is not listed but occupies the name, so the rename fails in the file
// system itself. The caption, the current path and the open memo must all stay on a.txt.
TEST(MemoCommands, RenameRefusedByTheFileSystemPutsTheCaptionBack)
{
    ProgramFixture p;
    prepare(p, {"a.txt", "b.txt"}, "a.txt");
    QDir().mkpath(p.usr() + "/hidden.txt"); // not listed, but the name is taken on disk
    p.start();
    p.boxes.clear();
    editName(p, "hidden.txt");
    EXPECT_EQ(boxTexts(p), (QStringList{QStringLiteral("ファイル名の変更に失敗しました(1)"),
                                        QStringLiteral("ファイル名の変更に失敗しました")}));
    EXPECT_EQ(p.selectedName(), "a.txt");
    EXPECT_EQ(p.dm->S.CurFile, p.usr() + "/a.txt");
    // The memo's file handle is still open after the failed rename, so later saves still reach
    // a.txt.
    EXPECT_TRUE(p.dm->Memo.file.isOpen());
}

// The first block shows that a single remaining row cannot be deleted: a warning box appears and
// the file stays. The cases then check which memo opens after a delete: the row that moves up into
// the deleted row's place, else the one above it. Answering No keeps everything.
TEST(MemoCommands, DeleteRules)
{
    {
        SCOPED_TRACE("one row is refused");
        ProgramFixture p;
        prepare(p, {"a.txt"}, "a.txt");
        p.start();
        p.boxes.clear();
        p.form->action("actDelFile")->trigger();
        ASSERT_EQ(p.boxes.size(), 1u);
        EXPECT_EQ(p.boxes[0].text,
                  QStringLiteral("ファイル一覧にファイルが1つしか無い場合は削除できません。"));
        EXPECT_EQ(p.boxes[0].caption, QStringLiteral("警告"));
        EXPECT_TRUE(QFileInfo::exists(p.usr() + "/a.txt"));
    }
    struct Case {
        const char* name;
        const char* current;
        MsgResult answer;
        const char* expectOpen;
    };
    const Case cases[] = {
        {"first row opens the new first row", "a.txt", MsgResult::Yes, "b.txt"},
        {"third row opens the second", "c.txt", MsgResult::Yes, "b.txt"},
        {"declined question keeps it", "c.txt", MsgResult::No, "c.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFixture p;
        prepare(p, {"a.txt", "b.txt", "c.txt"}, c.current);
        p.start();
        p.editor().replaceSelectedMemoText("unsaved ");
        p.boxes.clear();
        // Queued answers are consumed by the boxes in order; the first box is the Yes/No question
        // about deleting.
        p.answers = {c.answer};
        p.form->action("actDelFile")->trigger();
        ASSERT_FALSE(p.boxes.empty());
        EXPECT_EQ(p.boxes[0].text,
                  p.usr() + "/" + c.current + QStringLiteral("を削除してもよろしいですか？"));
        EXPECT_EQ(p.boxes[0].buttons, MsgButtons::YesNo);
        EXPECT_EQ(p.dm->S.CurFile, p.usr() + "/" + c.expectOpen);
        EXPECT_EQ(p.selectedName(), c.expectOpen);
        const bool deleted = c.answer == MsgResult::Yes;
        // A deleted memo is never written again, even with edits pending.
        EXPECT_EQ(QFileInfo::exists(p.usr() + "/" + c.current), !deleted);
        // Memos holds one entry per file, so a delete must drop exactly one of the three.
        EXPECT_EQ(p.dm->Memos.size(), deleted ? 2 : 3);
        EXPECT_EQ(p.rowNames().contains(c.current), !deleted);
    }
}

// The memo's first line holds a NUL byte, here 9 bytes of content: "x", NUL, "y", CRLF, "body".
// Renaming from the first line turns the NUL into a full-width blank, so the path never contains a
// NUL. The memo must then save, and reopen after a restart, under that name.
TEST(MemoCommands, AMemoNamedFromALineWithANulKeepsWorking)
{
    ProgramFixture p;
    prepare(p, {"m.txt", "other.txt"}, "m.txt");
    writeBytes(p.usr() + "/m.txt", QByteArray("x\0y\r\nbody", 9));
    p.start();
    p.boxes.clear();
    p.form->action("actRenameFirstLine")->trigger();
    EXPECT_TRUE(p.boxes.empty()) << boxTexts(p).join("|").toStdString();
    const QString name = QStringLiteral("x　y.txt");
    EXPECT_EQ(p.dm->S.CurFile, p.usr() + "/" + name);
    EXPECT_EQ(namesIn(p.usr()), (std::set<QByteArray>{name.toUtf8(), "other.txt"}));
    EXPECT_FALSE(p.dm->S.CurFile.contains(QChar(0)));
    p.editor().setCaretOffset(0);
    p.editor().replaceSelectedMemoText("saved ");
    // Selecting another row saves the current memo. The content check below relies on that save.
    p.form->selectRow(p.rowOf("other.txt"));
    EXPECT_TRUE(p.boxes.empty()) << boxTexts(p).join("|").toStdString();
    // The expected 17 bytes are "saved " (6), the original 9 bytes and the CRLF (2) appended on
    // save.
    EXPECT_EQ(readBytes(p.usr() + "/" + name), QByteArray("saved x\0y\r\nbody\r\n", 17));
    // The next start finds it again.
    p.form->selectRow(p.rowOf(name));
    ASSERT_TRUE(p.close());
    p.stop();
    p.boxes.clear();
    p.start();
    // The restart must raise no box and reopen the renamed memo as current, since the settings
    // hold its path.
    EXPECT_TRUE(p.boxes.empty()) << boxTexts(p).join("|").toStdString();
    EXPECT_EQ(p.dm->S.CurFile, p.usr() + "/" + name);
    EXPECT_EQ(namesIn(p.usr()), (std::set<QByteArray>{name.toUtf8(), "other.txt"}));
}

// Clearing the selection leaves the current memo b.txt open with no row selected. The delete must
// still remove b.txt, its row and its Memos entry, and open a.txt.
TEST(MemoCommands, DeletingWithNoRowSelectedStillRemovesTheRow)
{
    ProgramFixture p;
    prepare(p, {"a.txt", "b.txt", "c.txt"}, "b.txt");
    p.start();
    // What a click on the empty area below the rows does: no row is selected any more.
    p.form->ListView1()->selectionModel()->clearSelection();
    ASSERT_EQ(p.form->selectedRow(), -1);
    p.answers = {MsgResult::Yes};
    p.form->action("actDelFile")->trigger();
    EXPECT_FALSE(QFileInfo::exists(p.usr() + "/b.txt"));
    EXPECT_EQ(p.rowNames(), (QStringList{"a.txt", "c.txt"}));
    EXPECT_EQ(p.dm->Memos.size(), 2);
    EXPECT_FALSE(p.dm->Memos.names().contains("b.txt"));
    EXPECT_EQ(p.dm->S.CurFile, p.usr() + "/a.txt");
    // Every row leads to its own memo.
    for (const char* n : {"c.txt", "a.txt"}) {
        const QString name = QString::fromLatin1(n);
        p.form->selectRow(p.rowOf(name));
        EXPECT_EQ(p.dm->S.CurFile, p.usr() + "/" + name);
        EXPECT_EQ(p.editor().memoText(), name.toUtf8() + "\r\n");
    }
    EXPECT_FALSE(QFileInfo::exists(p.usr() + "/b.txt"));
}

TEST(MemoCommands, NamesThatDifferInLetterCaseAreDifferentMemos)
{
    // Each case is run for both names, so whichever the folder lists first, a look-up that
    // ignores case picks the wrong one in one of the two runs.
    for (const char* target : {"a.txt", "A.txt"}) {
        // `other` is the name that differs from `target` only in letter case.
        const QString other = QString::fromLatin1(target) == "a.txt" ? "A.txt" : "a.txt";
        {
            SCOPED_TRACE(std::string("delete ") + target);
            ProgramFixture p;
            prepare(p, {"a.txt", "A.txt", "b.txt"}, target);
            p.start();
            p.answers = {MsgResult::Yes};
            p.form->action("actDelFile")->trigger();
            // Only the target file may disappear; the file with the other letter case must
            // survive.
            EXPECT_EQ(namesIn(p.usr()), (std::set<QByteArray>{other.toUtf8(), "b.txt"}));
            p.form->selectRow(p.rowOf(other));
            EXPECT_EQ(p.dm->S.CurFile, p.usr() + "/" + other);
            EXPECT_EQ(p.editor().memoText(), other.toUtf8() + "\r\n");
            EXPECT_EQ(namesIn(p.usr()), (std::set<QByteArray>{other.toUtf8(), "b.txt"}));
            // Memos keeps names and paths in parallel lists. The same index for `other` in both
            // shows the delete removed matching entries.
            EXPECT_EQ(p.dm->Memos.names().indexOf(other),
                      p.dm->Memos.paths().indexOf(p.usr() + "/" + other));
        }
        {
            SCOPED_TRACE(std::string("rename ") + target);
            ProgramFixture p;
            prepare(p, {"a.txt", "A.txt", "b.txt"}, target);
            p.start();
            p.boxes.clear();
            // Renaming the target must move that file only, and leave both lists aligned for the
            // new name and for `other`.
            editName(p, "c.txt");
            EXPECT_TRUE(p.boxes.empty());
            EXPECT_EQ(namesIn(p.usr()), (std::set<QByteArray>{other.toUtf8(), "b.txt", "c.txt"}));
            EXPECT_EQ(p.dm->Memos.names().indexOf("c.txt"),
                      p.dm->Memos.paths().indexOf(p.usr() + "/c.txt"));
            EXPECT_EQ(p.dm->Memos.names().indexOf(other),
                      p.dm->Memos.paths().indexOf(p.usr() + "/" + other));
            p.form->selectRow(p.rowOf(other));
            EXPECT_EQ(p.editor().memoText(), other.toUtf8() + "\r\n");
        }
    }
    {
        // Starting from b.txt while a.txt exists, "A.TXT" is taken as free. It gets no number, and
        // b.txt is renamed to it.
        SCOPED_TRACE("a name free but for its letter case is free");
        ProgramFixture p;
        prepare(p, {"a.txt", "b.txt"}, "b.txt");
        p.start();
        editName(p, "A.TXT");
        EXPECT_EQ(p.dm->S.CurFile, p.usr() + "/A.TXT");
        EXPECT_EQ(namesIn(p.usr()), (std::set<QByteArray>{"a.txt", "A.TXT"}));
    }
    {
        // The caret offset is kept per memo: 3 in a.txt, 0 in the newly opened A.txt, and 3 again
        // on return. A shared caret entry would give 3 for both.
        SCOPED_TRACE("each memo has its own caret");
        ProgramFixture p;
        prepare(p, {"a.txt", "A.txt"}, "a.txt");
        p.start();
        p.editor().setCaretOffset(3);
        p.form->selectRow(p.rowOf("A.txt"));
        EXPECT_EQ(p.editor().caretOffset(), 0);
        p.form->selectRow(p.rowOf("a.txt"));
        EXPECT_EQ(p.editor().caretOffset(), 3);
    }
}

TEST(MemoCommands, ANameThatIsNotUtf8IsShownAsCodePage932AndUsedByItsBytes)
{
    ProgramFixture p;
    prepare(p, {"a.txt"}, "a.txt");
    ASSERT_TRUE(writeRaw(p.usr(), kSjisMemo, "sjis"));
    // A snapshot of the raw names, used to show that opening and saving create no second file.
    const std::set<QByteArray> before = namesIn(p.usr());
    p.start();
    const int row = rowShowing(p, QStringLiteral("メモ.txt"));
    // The failure message prints the captions of both rows to show how the name was decoded.
    ASSERT_GE(row, 0) << shownName(p, 0).toStdString() << " " << shownName(p, 1).toStdString();

    // Opening it reads it and creates nothing.
    p.form->selectRow(row);
    EXPECT_TRUE(p.boxes.empty());
    EXPECT_EQ(p.editor().memoText(), "sjis\r\n");
    EXPECT_EQ(namesIn(p.usr()), before);
    // The label is a blank, the folder path, the decoded caption and a line break.
    EXPECT_EQ(p.form->Label1()->text(), " " + p.usr() + QStringLiteral("/メモ.txt\n"));

    // Saving writes it, and only it.
    p.editor().setCaretOffset(0);
    p.editor().replaceSelectedMemoText("edit ");
    p.form->selectRow(p.rowOf("a.txt"));
    // The save goes to the original bytes of the name, not to a UTF-8 re-encoding of its caption.
    EXPECT_EQ(readRaw(p.usr(), kSjisMemo), "edit sjis\r\n");
    EXPECT_EQ(namesIn(p.usr()), before);

    // Committing the caption unchanged renames nothing; a new name renames the real file.
    p.form->selectRow(rowShowing(p, QStringLiteral("メモ.txt")));
    // The unchanged caption must not trigger a rename, even though its UTF-8 bytes differ from the
    // file's name.
    editName(p, QStringLiteral("メモ.txt"));
    EXPECT_EQ(namesIn(p.usr()), before);
    editName(p, QStringLiteral("新.txt"));
    EXPECT_TRUE(p.boxes.empty());
    // The source is UTF-8, so this literal is the UTF-8 bytes of the new name. The renamed file is
    // stored under UTF-8.
    EXPECT_EQ(namesIn(p.usr()), (std::set<QByteArray>{"a.txt", QByteArray("新.txt")}));
    EXPECT_EQ(readBytes(p.usr() + QStringLiteral("/新.txt")), "edit sjis\r\n");
}

TEST(MemoCommands, DeletingAndAddingUseTheRealBytesOfTheName)
{
    {
        SCOPED_TRACE("delete");
        ProgramFixture p;
        prepare(p, {"a.txt"}, "a.txt");
        // A name a lossy decoding would confuse with kSjisMemo.
        const QByteArray twin("\x83\x82\x83\x81.txt");
        ASSERT_TRUE(writeRaw(p.usr(), kSjisMemo, "sjis"));
        ASSERT_TRUE(writeRaw(p.usr(), twin, "twin"));
        p.start();
        p.form->selectRow(rowShowing(p, QStringLiteral("メモ.txt")));
        p.answers = {MsgResult::Yes};
        p.form->action("actDelFile")->trigger();
        ASSERT_FALSE(p.boxes.empty());
        EXPECT_EQ(p.boxes[0].text, p.usr() + QStringLiteral("/メモ.txt") +
                                       QStringLiteral("を削除してもよろしいですか？"));
        EXPECT_EQ(namesIn(p.usr()), (std::set<QByteArray>{"a.txt", twin}));
        EXPECT_EQ(readRaw(p.usr(), twin), "twin");
        EXPECT_EQ(p.form->ListModel()->rowCount(), 2);
    }
    {
        SCOPED_TRACE("add");
        ProgramFixture p;
        prepare(p, {"a.txt"}, "a.txt");
        // A folder outside the user folder, so the add has to copy the file in.
        const QString out = p.dir + "outside";
        QDir().mkpath(out);
        ASSERT_TRUE(writeRaw(out, kSjisMemo, "one\ntwo"));
        p.start();
        p.boxes.clear();
        // Dropped file URLs carry the name's bytes percent-encoded.
        QMimeData mime;
        mime.setUrls(
            {QUrl(QStringLiteral("file://") +
                  QString::fromLatin1(
                      (QFile::encodeName(out) + "/" + kSjisMemo).toPercentEncoding("/")))});
        p.dm->DroppedFiles = droppedLocalFiles(&mime);
        p.form->action("actAddFile")->trigger();
        EXPECT_TRUE(p.boxes.empty()) << boxTexts(p).join("|").toStdString();
        // The copy converts LF to CRLF and appends a final CRLF, as in the other add test.
        EXPECT_EQ(readRaw(p.usr(), kSjisMemo), "one\r\ntwo\r\n");
        EXPECT_EQ(namesIn(p.usr()), (std::set<QByteArray>{"a.txt", kSjisMemo}));
        EXPECT_GE(rowShowing(p, QStringLiteral("メモ.txt")), 0);
    }
}

TEST(MemoCommands, AwkwardNamesWorkLikeAnyOther)
{
    // Each odd name goes through open, save, rename and delete. The long case is 251 bytes plus
    // ".txt", 255 bytes in all.
    const struct {
        const char* name;
        QByteArray file;
    } cases[] = {
        {"line break", "new\nline.txt"},
        {"leading dash", "-rf.txt"},
        {"255 bytes", QByteArray(251, 'n') + ".txt"},
        {"not UTF-8", kSjisMemo},
        {"tab and blanks", " a\tb .txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFixture p;
        prepare(p, {"a.txt"}, "a.txt");
        ASSERT_TRUE(writeRaw(p.usr(), c.file, "odd"));
        p.start();
        ASSERT_EQ(p.form->ListModel()->rowCount(), 2);
        // With two rows and a.txt in one of them, the odd file is in the other row, whatever its
        // sort position.
        const int row = p.rowOf("a.txt") == 0 ? 1 : 0;
        p.form->selectRow(row);
        EXPECT_TRUE(p.boxes.empty()) << boxTexts(p).join("|").toStdString();
        EXPECT_EQ(p.editor().memoText(), "odd\r\n");
        p.editor().setCaretOffset(0);
        p.editor().replaceSelectedMemoText("1");
        // Switching back to a.txt saves the edit into the odd file.
        p.form->selectRow(p.rowOf("a.txt"));
        EXPECT_EQ(readRaw(p.usr(), c.file), "1odd\r\n");
        EXPECT_EQ(namesIn(p.usr()), (std::set<QByteArray>{"a.txt", c.file}));
        p.form->selectRow(p.rowOf("a.txt") == 0 ? 1 : 0);
        editName(p, "renamed.txt");
        EXPECT_EQ(namesIn(p.usr()), (std::set<QByteArray>{"a.txt", "renamed.txt"}));
        EXPECT_EQ(readRaw(p.usr(), "renamed.txt"), "1odd\r\n");
        p.answers = {MsgResult::Yes};
        // The delete targets the memo just renamed, leaving only a.txt on disk and in the list.
        p.form->action("actDelFile")->trigger();
        EXPECT_EQ(namesIn(p.usr()), (std::set<QByteArray>{"a.txt"}));
        EXPECT_EQ(p.rowNames(), QStringList{"a.txt"});
    }
}

// The delete command is enabled only while the list has focus. processEvents lets each focus
// change arrive, and idleUpdate recomputes the action state.
TEST(MemoCommands, DeleteKeyAndFocusRule)
{
    ProgramFixture p;
    prepare(p, {"a.txt", "b.txt"}, "a.txt");
    p.start();
    p.form->show();
    p.form->activateWindow();
    p.editor().setFocus();
    QApplication::processEvents();
    p.form->idleUpdate();
    EXPECT_FALSE(p.form->action("actDelFile")->isEnabled());
    p.form->ListView1()->setFocus();
    QApplication::processEvents();
    p.form->idleUpdate();
    EXPECT_TRUE(p.form->action("actDelFile")->isEnabled());
    p.answers = {MsgResult::Yes};
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // A Delete key press sent to the list runs the same delete: the answer Yes removes a.txt and
    // selects the remaining b.txt.
    QApplication::sendEvent(p.form->ListView1(), &del);
    EXPECT_FALSE(QFileInfo::exists(p.usr() + "/a.txt"));
    EXPECT_EQ(p.selectedName(), "b.txt");
}

// Of the four drops, x.doc is refused because its extension is not listed, and missing.txt is
// reported in a second box. x.txt is added twice, the second copy as x(1).txt. Both copies get
// CRLF endings, and the selection stays on a.txt.
TEST(MemoCommands, AddingDroppedFiles)
{
    ProgramFixture p;
    prepare(p, {"a.txt"}, "a.txt");
    const QString out = p.dir + "outside";
    QDir().mkpath(out);
    writeBytes(out + "/x.doc", "doc");
    writeBytes(out + "/x.txt", "one\ntwo");
    p.start();
    p.boxes.clear();
    p.dm->DroppedFiles = {out + "/x.doc", out + "/x.txt", out + "/missing.txt", out + "/x.txt"};
    p.form->action("actAddFile")->trigger();
    ASSERT_EQ(p.boxes.size(), 2u);
    EXPECT_EQ(
        p.boxes[0].text,
        QStringLiteral("以下のファイルは追加できません。\n"
                       "「設定」->「ファイル一覧に表示する拡張子」に拡張子を登録して下さい。\n") +
            out + "/x.doc");
    EXPECT_TRUE(p.boxes[1].text.endsWith(out + "/missing.txt"));
    EXPECT_FALSE(QFileInfo::exists(p.usr() + "/x.doc"));
    EXPECT_FALSE(QFileInfo::exists(p.usr() + "/missing.txt"));
    EXPECT_EQ(readBytes(p.usr() + "/x.txt"), "one\r\ntwo\r\n");
    EXPECT_EQ(readBytes(p.usr() + "/x(1).txt"), "one\r\ntwo\r\n");
    EXPECT_EQ(p.rowNames(), (QStringList{"a.txt", "x(1).txt", "x.txt"}));
    EXPECT_EQ(p.selectedName(), "a.txt");
}

TEST(MemoCommands, ChangingTheUserDirectory)
{
    struct Case {
        const char* name;
        QStringList files;
        bool autoFileMake;
        const char* expectOpen;
        QStringList expectRows;
    };
    const Case cases[] = {
        {"empty folder", {}, false, "memo.txt", {"memo.txt"}},
        {"folder with files, no auto memo", {"b.txt", "a.txt"}, false, "a.txt", {"a.txt", "b.txt"}},
        {"folder with files, auto memo", {"b.txt"}, true, "memo.txt", {"b.txt", "memo.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFixture p;
        prepare(p, {"old.txt"}, "old.txt");
        QByteArray ini = readBytes(p.ini());
        // The AutoFileMake setting is appended to the settings file before start, so it is read at
        // start.
        ini += QByteArray("AutoFileMake=") + (c.autoFileMake ? "1" : "0") + "\r\n";
        writeBytes(p.ini(), ini);
        const QString other = p.dir + "other";
        QDir().mkpath(other);
        for (const QString& f : c.files)
            writeBytes(other + "/" + f, f.toUtf8());
        p.start();
        // Sorting by column 2 first shows that the folder change resets the sort to column 1.
        p.form->ListView1ColumnClick(2); // sorted by size: the change resets it to names
        // A pending edit in old.txt, which must be saved into the old folder before the switch.
        p.editor().replaceSelectedMemoText("x");
        QString asked;
        // setFolderBrowserHandler routes the folder choice to this lambda. It records the title
        // and starting folder it is given and answers with `other`.
        SeamGuard browser(setFolderBrowserHandler,
                          [&](QWidget*, const QString& title, const QString& start) {
                              asked = title + "|" + start;
                              return other;
                          });
        p.form->action("actChangeUsrDir")->trigger();
        EXPECT_EQ(asked, QStringLiteral("ユーザディレクトリを選択して下さい|") + p.usr());
        EXPECT_EQ(readBytes(p.usr() + "/old.txt"), "xold.txt\r\n");
        EXPECT_EQ(p.dm->S.CurDir, other);
        // After the switch, an empty folder gets memo.txt. A folder with files opens its first
        // name, unless AutoFileMake is on, in which case memo.txt is created next to the files.
        EXPECT_EQ(p.dm->S.CurFile, other + "/" + c.expectOpen);
        EXPECT_EQ(p.rowNames(), c.expectRows);
        EXPECT_EQ(p.form->SortColumn, 1);
        EXPECT_EQ(p.selectedName(), c.expectOpen);
    }
}

// The settings file drops blanks around a value and turns line breaks into blanks: a folder
// it cannot give back is refused when chosen, never lost at the next start.
TEST(MemoCommands, ChosenFolderComesBackAfterARestartOrIsRefused)
{
    // Trailing blanks, a line break and a trailing tab cannot come back from the settings file, so
    // they are refused. A blank inside the name or after the absolute path's start is kept. A
    // leading blank at the start of a relative path is refused.
    const struct {
        const char* name;
        const char* folder;
        bool relative;
        bool kept;
    } cases[] = {
        {"trailing blank", "memo dir ", false, false},
        {"line break", "memo\ndir", false, false},
        {"tab at the end", "memo\t", false, false},
        {"blank inside", "memo dir", false, true},
        {"leading blank inside an absolute path", " memo", false, true},
        {"leading blank at the start of a relative path", " memo", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFixture p;
        prepare(p, {"old.txt"}, "old.txt");
        // RelativePath=1 makes the folder be stored relative, so its first character is the
        // leading blank.
        if (c.relative) writeBytes(p.ini(), readBytes(p.ini()) + "RelativePath=1\r\n");
        const QString other = p.dir + QString::fromUtf8(c.folder);
        QDir().mkpath(other);
        writeBytes(other + "/a.txt", "a");
        p.start();
        // The folder before the change, which a refusal must leave in place.
        const QString before = p.dm->S.CurDir;
        p.boxes.clear();
        SeamGuard browser(setFolderBrowserHandler,
                          [&](QWidget*, const QString&, const QString&) { return other; });
        p.form->action("actChangeUsrDir")->trigger();
        if (c.kept) {
            EXPECT_TRUE(p.boxes.empty());
            EXPECT_EQ(p.dm->S.CurDir, other);
        } else {
            ASSERT_EQ(p.boxes.size(), 1u);
            EXPECT_TRUE(
                p.boxes[0].text.startsWith(QStringLiteral("このフォルダは名前の先頭か末尾に")));
            EXPECT_EQ(p.dm->S.CurDir, before);
        }
        // Relative paths are read against the folder the program starts in; that rule is
        // another test's.
        if (c.relative) continue;
        // The folder in effect, whether `other` or the previous one, must be the one read back
        // after a restart.
        const QString expected = p.dm->S.CurDir;
        ASSERT_TRUE(p.close());
        p.stop();
        p.start();
        EXPECT_EQ(p.dm->S.CurDir, expected);
    }
}

TEST(MemoCommands, CancelledFolderDialogChangesNothing)
{
    ProgramFixture p;
    prepare(p, {"a.txt"}, "a.txt");
    p.start();
    SeamGuard browser(setFolderBrowserHandler,
                      [](QWidget*, const QString&, const QString&) { return QString(); });
    p.form->action("actChangeUsrDir")->trigger();
    EXPECT_EQ(p.dm->S.CurDir, p.usr());
    EXPECT_EQ(p.rowNames(), QStringList{"a.txt"});
}

TEST(MemoCommands, UnsafeCharactersBecomeFullWidth)
{
    // Each of the eleven characters maps to its full-width form. Control characters, including NUL
    // (kept by the explicit length 7), tab, 0x1F and 0x7F, become full-width blanks. A character
    // whose code page 932 form holds the backslash byte as its second byte stays as it is. The
    // 4,000-character cases check that long runs convert completely.
    const struct {
        const char* name;
        QString in;
        QString out;
    } cases[] = {
        {"slashes", "議事録 2007/02/16.txt", QStringLiteral("議事録 2007／02／16.txt")},
        {"a run takes one pass per character", "a??b", QStringLiteral("a？？b")},
        {"all eleven", "\\/:,;*?\"<>|", QStringLiteral("￥／：，；＊？”＜＞｜")},
        {"double-byte 0x5C trail kept", QStringLiteral("表示ソ"), QStringLiteral("表示ソ")},
        {"control characters", QString::fromLatin1("a\0b\tc\x1f\x7f", 7),
         QStringLiteral("a　b　c　　")},
        {"4,000 in a row", QString(4000, u'?'), QString(4000, u'？')},
        {"4,000 between others", QStringLiteral("表:").repeated(2000),
         QStringLiteral("表：").repeated(2000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(replaceUnsafeFileNameChars(c.in), c.out);
    }
}

// m.txt is written as raw code page 932 bytes. The first line is trimmed, unsafe characters become
// full-width, and the first extension of PermitFileExt is appended. A blank first line asks before
// using the first non-blank line; all blank lines add a second box. A name already listed gets a
// number, and the current name changes nothing.
TEST(MemoCommands, RenameFromFirstLine)
{
    struct Case {
        const char* name;
        QByteArray text;
        const char* permit;
        std::vector<MsgResult> answers;
        QString expectName;
        QStringList expectBoxes;
    };
    const QString question =
        QStringLiteral("1行目は空白のためファイル名を変更できません。\n2行目以降で、最初に文字列が"
                       "存在する行をファイル名にしますか？");
    const QString allBlank = QStringLiteral("終端まで検索しましたが、全て空白行でした。");
    const Case cases[] = {
        {"trimmed with inner blank and slashes",
         "  \x8b\x63\x8e\x96\x98\x5e 2007/02/16  \r\nbody",
         ".txt,.dat",
         {},
         QStringLiteral("議事録 2007／02／16.txt"),
         {}},
        {"first extension of the list",
         "a:b?c",
         ".dat,.txt",
         {},
         QStringLiteral("a：b？c.dat"),
         {}},
        {"double quote", "say \"hi\"", ".txt,.dat", {}, QStringLiteral("say ”hi”.txt"), {}},
        {"blank first line, yes",
         " \t\r\nabc",
         ".txt,.dat",
         {MsgResult::Yes},
         QStringLiteral("abc.txt"),
         {question}},
        {"blank first line, no",
         "\r\nabc",
         ".txt,.dat",
         {MsgResult::No},
         QStringLiteral("m.txt"),
         {question}},
        {"all blank",
         "  \r\n\t\r\n",
         ".txt,.dat",
         {MsgResult::Yes},
         QStringLiteral("m.txt"),
         {question, allBlank}},
        {"same name does nothing", "m", ".txt,.dat", {}, QStringLiteral("m.txt"), {}},
        {"listed name gets a number", "other", ".txt,.dat", {}, QStringLiteral("other(1).txt"), {}},
        {"full-width blanks are a name",
         "\x81\x40\x81\x40",
         ".txt,.dat",
         {},
         QStringLiteral("　　.txt"),
         {}},
        {"hyo and so kept", "\x95\x5c\x83\x5c", ".txt,.dat", {}, QStringLiteral("表ソ.txt"), {}},
        {"nul inside", QByteArray("a\0b", 3), ".txt,.dat", {}, QStringLiteral("a　b.txt"), {}},
        {"tab inside", "a\tb", ".txt,.dat", {}, QStringLiteral("a　b.txt"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFixture p;
        prepare(p, {"m.txt", "other.txt"}, "m.txt");
        writeBytes(p.usr() + "/m.txt", c.text);
        QByteArray ini = readBytes(p.ini());
        // The order of PermitFileExt decides the extension: ".dat,.txt" yields ".dat".
        ini += QByteArray("PermitFileExt=") + c.permit + "\r\n";
        writeBytes(p.ini(), ini);
        p.start();
        p.boxes.clear();
        // Answers are queued for the question box; cases without a question leave the queue empty.
        p.answers.assign(c.answers.begin(), c.answers.end());
        p.form->action("actRenameFirstLine")->trigger();
        EXPECT_EQ(boxTexts(p), c.expectBoxes);
        EXPECT_EQ(p.dm->S.CurFile, p.usr() + "/" + c.expectName);
        EXPECT_EQ(p.selectedName(), c.expectName);
        EXPECT_TRUE(QFileInfo::exists(p.usr() + "/" + c.expectName));
    }
}
