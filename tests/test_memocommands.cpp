// The commands on memo files in a real window: new, rename, delete, add, change folder and
// the rename from the first line.

#include "apphelpers.h"

#include "store/memocommands.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTableView>
#include <gtest/gtest.h>

using namespace qn;
using namespace qn::test;

namespace {

void prepare(ProgramFixture& p, const QStringList& names, const QString& current)
{
    QDir().mkpath(p.usr());
    for (const QString& n : names)
        writeBytes(p.usr() + "/" + n, n.toUtf8());
    writeBytes(p.ini(), "[Quellnote2]\r\nCurDir=" + p.usr().toUtf8() + "\r\nCurFile=" +
                            (p.usr() + "/" + current).toUtf8() + "\r\n");
}

void editName(ProgramFixture& p, const QString& typed)
{
    p.form->ListModel->setData(p.form->ListModel->index(p.form->selectedRow(), 0), typed,
                               Qt::EditRole);
}

QStringList boxTexts(const ProgramFixture& p)
{
    QStringList t;
    for (const auto& b : p.boxes)
        t << b.text;
    return t;
}

} // namespace

TEST(MemoCommands, NewMemoTakesTheNextFreeName)
{
    ProgramFixture p;
    prepare(p, {"memo.txt", "memo(1).txt", "z.txt"}, "z.txt");
    p.start();
    p.editor().replaceSelectedMemoText("typed");
    p.form->action("actNewMemo")->trigger();
    EXPECT_EQ(readBytes(p.usr() + "/z.txt"), "typedz.txt\r\n");
    EXPECT_EQ(p.dm->S.CurFile, p.usr() + "/memo(2).txt");
    EXPECT_EQ(p.selectedName(), "memo(2).txt");
    EXPECT_TRUE(QFileInfo::exists(p.usr() + "/memo(2).txt"));
    EXPECT_EQ(p.editor().memoText(), "");
    EXPECT_FALSE(p.editor().memoModified());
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
        QDir().mkpath(p.usr() + "/sub");
        p.start();
        p.editor().replaceSelectedMemoText("edit ");
        p.boxes.clear();
        editName(p, c.typed);
        EXPECT_EQ(p.dm->S.CurFile, p.usr() + "/" + c.expectFile);
        EXPECT_TRUE(QFileInfo::exists(p.usr() + "/" + c.expectFile));
        EXPECT_EQ(p.selectedName(), c.expectFile);
        EXPECT_TRUE(p.form->Label1->text().startsWith(" " + p.usr() + "/" + c.expectFile));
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
        EXPECT_EQ(readBytes(p.usr() + "/" + c.expectFile), "edit a.txt\r\n");
        EXPECT_EQ(readBytes(p.usr() + "/b.txt"), "b.txt");
    }
}

TEST(MemoCommands, RenameRefusedByTheFileSystemPutsTheCaptionBack)
{
    ProgramFixture p;
    prepare(p, {"a.txt", "b.txt"}, "a.txt");
    QDir().mkpath(p.usr() + "/hidden.txt");  // not listed, but the name is taken on disk
    p.start();
    p.boxes.clear();
    editName(p, "hidden.txt");
    EXPECT_EQ(boxTexts(p), (QStringList{QStringLiteral("ファイル名の変更に失敗しました(1)"),
                                        QStringLiteral("ファイル名の変更に失敗しました")}));
    EXPECT_EQ(p.selectedName(), "a.txt");
    EXPECT_EQ(p.dm->S.CurFile, p.usr() + "/a.txt");
    EXPECT_TRUE(p.dm->MemoStream.isOpen());
}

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
        EXPECT_EQ(p.dm->FilePaths.size(), deleted ? 2 : 3);
        EXPECT_EQ(p.rowNames().contains(c.current), !deleted);
    }
}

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
    p.form->ListView1->setFocus();
    QApplication::processEvents();
    p.form->idleUpdate();
    EXPECT_TRUE(p.form->action("actDelFile")->isEnabled());
    p.answers = {MsgResult::Yes};
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(p.form->ListView1, &del);
    EXPECT_FALSE(QFileInfo::exists(p.usr() + "/a.txt"));
    EXPECT_EQ(p.selectedName(), "b.txt");
}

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
    EXPECT_EQ(p.boxes[0].text, QStringLiteral("以下のファイルは追加できません。\n"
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
        ini += QByteArray("AutoFileMake=") + (c.autoFileMake ? "1" : "0") + "\r\n";
        writeBytes(p.ini(), ini);
        const QString other = p.dir + "other";
        QDir().mkpath(other);
        for (const QString& f : c.files)
            writeBytes(other + "/" + f, f.toUtf8());
        p.start();
        p.form->ListView1ColumnClick(2); // sorted by size: the change resets it to names
        p.editor().replaceSelectedMemoText("x");
        QString asked;
        const auto old = setFolderBrowserHandler(
            [&](QWidget*, const QString& title, const QString& start) {
                asked = title + "|" + start;
                return other;
            });
        p.form->action("actChangeUsrDir")->trigger();
        setFolderBrowserHandler(old);
        EXPECT_EQ(asked, QStringLiteral("ユーザディレクトリを選択して下さい|") + p.usr());
        EXPECT_EQ(readBytes(p.usr() + "/old.txt"), "xold.txt\r\n");
        EXPECT_EQ(p.dm->S.CurDir, other);
        EXPECT_EQ(p.dm->S.CurFile, other + "/" + c.expectOpen);
        EXPECT_EQ(p.rowNames(), c.expectRows);
        EXPECT_EQ(p.form->SortColumn, 1);
        EXPECT_EQ(p.selectedName(), c.expectOpen);
    }
}

TEST(MemoCommands, CancelledFolderDialogChangesNothing)
{
    ProgramFixture p;
    prepare(p, {"a.txt"}, "a.txt");
    p.start();
    const auto old = setFolderBrowserHandler([](QWidget*, const QString&, const QString&) {
        return QString();
    });
    p.form->action("actChangeUsrDir")->trigger();
    setFolderBrowserHandler(old);
    EXPECT_EQ(p.dm->S.CurDir, p.usr());
    EXPECT_EQ(p.rowNames(), QStringList{"a.txt"});
}

TEST(MemoCommands, UnsafeCharactersBecomeFullWidth)
{
    const struct {
        const char* name;
        QString in;
        QString out;
    } cases[] = {
        {"slashes", "議事録 2007/02/16.txt", QStringLiteral("議事録 2007／02／16.txt")},
        {"a run takes one pass per character", "a??b", QStringLiteral("a？？b")},
        {"all eleven", "\\/:,;*?\"<>|", QStringLiteral("￥／：，；＊？”＜＞｜")},
        {"double-byte 0x5C trail kept", QStringLiteral("表示ソ"), QStringLiteral("表示ソ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(replaceUnsafeFileNameChars(c.in), c.out);
    }
}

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
    const QString question = QStringLiteral(
        "1行目は空白のためファイル名を変更できません。\n2行目以降で、最初に文字列が存在する行をファイル名にしますか？");
    const QString allBlank = QStringLiteral("終端まで検索しましたが、全て空白行でした。");
    const Case cases[] = {
        {"trimmed with inner blank and slashes",
         "  \x8b\x63\x8e\x96\x98\x5e 2007/02/16  \r\nbody", ".txt,.dat", {},
         QStringLiteral("議事録 2007／02／16.txt"), {}},
        {"first extension of the list", "a:b?c", ".dat,.txt", {}, QStringLiteral("a：b？c.dat"), {}},
        {"double quote", "say \"hi\"", ".txt,.dat", {}, QStringLiteral("say ”hi”.txt"), {}},
        {"blank first line, yes", " \t\r\nabc", ".txt,.dat", {MsgResult::Yes},
         QStringLiteral("abc.txt"), {question}},
        {"blank first line, no", "\r\nabc", ".txt,.dat", {MsgResult::No}, QStringLiteral("m.txt"),
         {question}},
        {"all blank", "  \r\n\t\r\n", ".txt,.dat", {MsgResult::Yes}, QStringLiteral("m.txt"),
         {question, allBlank}},
        {"same name does nothing", "m", ".txt,.dat", {}, QStringLiteral("m.txt"), {}},
        {"listed name gets a number", "other", ".txt,.dat", {}, QStringLiteral("other(1).txt"), {}},
        {"full-width blanks are a name", "\x81\x40\x81\x40", ".txt,.dat", {},
         QStringLiteral("　　.txt"), {}},
        {"hyo and so kept", "\x95\x5c\x83\x5c", ".txt,.dat", {}, QStringLiteral("表ソ.txt"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFixture p;
        prepare(p, {"m.txt", "other.txt"}, "m.txt");
        writeBytes(p.usr() + "/m.txt", c.text);
        QByteArray ini = readBytes(p.ini());
        ini += QByteArray("PermitFileExt=") + c.permit + "\r\n";
        writeBytes(p.ini(), ini);
        p.start();
        p.boxes.clear();
        p.answers.assign(c.answers.begin(), c.answers.end());
        p.form->action("actRenameFirstLine")->trigger();
        EXPECT_EQ(boxTexts(p), c.expectBoxes);
        EXPECT_EQ(p.dm->S.CurFile, p.usr() + "/" + c.expectName);
        EXPECT_EQ(p.selectedName(), c.expectName);
        EXPECT_TRUE(QFileInfo::exists(p.usr() + "/" + c.expectName));
    }
}
