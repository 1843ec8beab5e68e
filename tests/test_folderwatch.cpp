// SPDX-License-Identifier: GPL-3.0-or-later
// The list follows the memo folder while other processes change it: real files in a temporary
// folder, changed by separate processes, and every wait is on the list itself.

#include "apphelpers.h"
#include "core/memolines.h"

#include "platform/filename.h"
#include "platform/secret.h"
#include "store/changebar.h"
#include "store/folderfollow.h"
#include "store/recovery.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace qn;
using namespace qn::test;

namespace
{

// Runs a shell command as another process and waits for it without running the event loop,
// so everything it does reaches the program as one burst.
void runOther(const QString& script, const QString& dir)
{
    QProcess sh;
    sh.setWorkingDirectory(dir);
    sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
    ASSERT_TRUE(sh.waitForFinished(30000)) << script.toStdString();
    ASSERT_EQ(sh.exitCode(), 0) << script.toStdString() << sh.readAllStandardError().toStdString();
}

struct Watched {
    ProgramFixture p;
    int passes = 0;

    explicit Watched(const QStringList& memos, const QString& current = "b.txt")
    {
        QDir().mkpath(p.usr());
        for (const QString& m : memos)
            writeBytes(p.usr() + "/" + m, m.toUtf8() + "\r\n");
        writeBytes(p.ini(), "[Quellnote2]\r\nCurDir=" + p.usr().toUtf8() + "\r\nCurFile=" +
                                p.usr().toUtf8() + "/" + current.toUtf8() + "\r\n");
        p.start();
        QObject::connect(p.form->folderFollow(), &TFolderFollow::passDone, [this] { ++passes; });
    }
    bool waitRows(const std::function<bool(const QStringList&)>& ok, int ms = 5000)
    {
        return QTest::qWaitFor([&] { return ok(p.rowNames()); }, ms);
    }
    TChangeBar& bar() { return *p.form->ChangeBar(); }
    bool waitBar(const QString& topic = QString())
    {
        return QTest::qWaitFor(
            [&] { return !bar().topic().isEmpty() && (topic.isEmpty() || bar().topic() == topic); },
            5000);
    }
    QString status() const { return p.form->findChild<QLabel*>("StatusPanel5")->text(); }
    // The window shown and active with the keys in the editor, as the user has it.
    void showActive()
    {
        p.form->show();
        QApplication::setActiveWindow(p.form.get());
        p.form->activateWindow();
        p.editor().setFocus();
        QApplication::processEvents();
    }
    QString rowText(const QString& name, int column)
    {
        const int r = p.rowOf(name);
        if (r < 0) return QStringLiteral("<no row>");
        const RowTexts& t = p.form->ListModel()->row(r);
        return column == 1 ? t.time : t.size;
    }
};

} // namespace

TEST(FolderWatch, ListFollowsCreateDeleteRenameAndRewriteByAnotherProcess)
{
    Watched w({"a.txt", "b.txt", "c.txt", "d.txt"});
    ASSERT_EQ(w.p.rowNames(), (QStringList{"a.txt", "b.txt", "c.txt", "d.txt"}));

    struct Step {
        const char* name;
        const char* script;
        QStringList rows;
    };
    const Step steps[] = {
        {"create", "printf 'new' > aa.txt", {"a.txt", "aa.txt", "b.txt", "c.txt", "d.txt"}},
        {"delete", "rm c.txt", {"a.txt", "aa.txt", "b.txt", "d.txt"}},
        {"rename", "mv d.txt 0.txt", {"0.txt", "a.txt", "aa.txt", "b.txt"}},
        {"not a memo any more", "mv aa.txt aa.doc", {"0.txt", "a.txt", "b.txt"}},
        {"becomes a memo", "mv aa.doc z.dat", {"0.txt", "a.txt", "b.txt", "z.dat"}},
    };
    for (const Step& s : steps) {
        runOther(QString::fromUtf8(s.script), w.p.usr());
        EXPECT_TRUE(w.waitRows([&](const QStringList& r) { return r == s.rows; }))
            << s.name << ": " << w.p.rowNames().join(',').toStdString();
        // The lists behind the rows follow too, and the open memo stays selected.
        QStringList names = w.p.dm->Memos.names();
        names.sort();
        EXPECT_EQ(names, s.rows) << s.name;
        for (const MemoEntry& e : w.p.dm->Memos)
            EXPECT_EQ(e.path, w.p.usr() + "/" + e.name) << s.name;
        EXPECT_EQ(w.p.selectedName(), "b.txt") << s.name;
        EXPECT_EQ(w.p.dm->S.CurFile, w.p.usr() + "/b.txt");
    }

    // A rewrite in place refreshes the row's size.
    EXPECT_EQ(w.rowText("a.txt", 3), "1KB");
    runOther("head -c 5000 /dev/zero | tr '\\0' x > a.txt", w.p.usr());
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.rowText("a.txt", 3) == "5KB"; }, 5000));
}

TEST(FolderWatch, NameStartingWithAByteOrderMarkIsAnotherMemo)
{
    Watched w({"a.txt", "b.txt"});
    // Another program makes "<BOM>b.txt" beside "b.txt": two files, two rows, two paths.
    runOther("printf 'other' > \"$(printf '\\357\\273\\277')b.txt\"", w.p.usr());
    const QString bomName = QStringLiteral("\uFEFFb.txt");
    EXPECT_TRUE(w.waitRows([&](const QStringList& r) { return r.contains(bomName); }))
        << w.p.rowNames().join(',').toStdString();
    EXPECT_EQ(w.p.rowNames().count("b.txt"), 1);
    const qsizetype at = w.p.dm->Memos.names().indexOf(bomName);
    ASSERT_GE(at, 0);
    EXPECT_EQ(fileNameBytes(w.p.dm->Memos.paths()[at]), fileNameBytes(w.p.usr()) + "/\xEF\xBB\xBF"
                                                                                   "b.txt");
}

TEST(FolderWatch, SortOrderAndSelectionKeptWhenRowsComeAndGo)
{
    Watched w({"a.txt", "b.txt", "c.txt"});
    // Sorted by size, largest first.
    w.p.form->ListView1ColumnClick(2);
    w.p.form->ListView1ColumnClick(2);
    ASSERT_EQ(w.p.form->SortColumn, -3);
    runOther("head -c 3000 /dev/zero > big.txt; head -c 9000 /dev/zero > c.txt; rm a.txt",
             w.p.usr());
    EXPECT_TRUE(w.waitRows([](const QStringList& r) {
        return r == QStringList{"c.txt", "big.txt", "b.txt"};
    })) << w.p.rowNames().join(',').toStdString();
    EXPECT_EQ(w.p.selectedName(), "b.txt");
    EXPECT_EQ(w.rowText("c.txt", 3), "9KB");
    // Nothing was switched: the open memo is the same and nothing asked.
    EXPECT_EQ(w.p.dm->S.CurFile, w.p.usr() + "/b.txt");
    EXPECT_TRUE(w.p.boxes.empty());
}

TEST(FolderWatch, TemporaryAndHiddenFilesNeverAppear)
{
    Watched w({"a.txt", "b.txt"});
    // Names the scan refuses: hidden, a foreign extension, a folder, a sync tool's part file.
    runOther("printf x > .hidden.txt; printf x > '.syncthing.a.txt.tmp'; printf x > a.txt.part;"
             " printf x > '.~lock.b.txt#'; mkdir sub.txt; printf x > last.txt",
             w.p.usr());
    EXPECT_TRUE(w.waitRows([](const QStringList& r) { return r.contains("last.txt"); }));
    EXPECT_EQ(w.p.rowNames(), (QStringList{"a.txt", "b.txt", "last.txt"}));
    EXPECT_EQ(w.p.dm->Memos.size(), 3);
}

TEST(FolderWatch, OwnSaveAndRenameCauseNoSecondRefresh)
{
    Watched w({"a.txt", "b.txt"});
    const QString sizeBefore = w.rowText("b.txt", 3);
    ASSERT_EQ(sizeBefore, "1KB");
    // Our own save makes the memo 3KB; if the watcher took it for an outside change, the row
    // would show that at once instead of at the next switch.
    ASSERT_TRUE(w.p.dm->SaveCurFile(QByteArray(3000, 'y') + "\r\n", MemoEncoding::Cp932));
    runOther("printf x > sentinel1.txt", w.p.usr());
    EXPECT_TRUE(w.waitRows([](const QStringList& r) { return r.contains("sentinel1.txt"); }));
    EXPECT_EQ(w.rowText("b.txt", 3), sizeBefore);
    EXPECT_TRUE(w.p.boxes.empty());

    // Our own rename: the list already shows the new name, and the watcher adds nothing.
    ASSERT_TRUE(w.p.dm->RenameCurFile("renamed.txt"));
    w.p.form->ListModel()->setCaption(w.p.rowOf("b.txt"), "renamed.txt");
    const int passesBefore = w.passes;
    runOther("printf x > sentinel2.txt", w.p.usr());
    EXPECT_TRUE(w.waitRows([](const QStringList& r) { return r.contains("sentinel2.txt"); }));
    EXPECT_EQ(w.p.rowNames(),
              (QStringList{"a.txt", "renamed.txt", "sentinel1.txt", "sentinel2.txt"}));
    EXPECT_EQ(w.passes, passesBefore + 1);
    EXPECT_EQ(w.p.selectedName(), "renamed.txt");
}

TEST(FolderWatch, FiveHundredFilesChangedAtOnceRefreshInOnePass)
{
    Watched w({"a.txt", "b.txt"});
    // One burst: the program does not run while the other process writes.
    runOther("i=0; while [ $i -lt 500 ]; do printf 'x' > n$i.txt; i=$((i+1)); done; "
             "printf 'changed' > a.txt",
             w.p.usr());
    EXPECT_TRUE(w.waitRows([](const QStringList& r) { return r.size() == 502; }));
    EXPECT_EQ(w.passes, 1);
    EXPECT_EQ(w.p.dm->Memos.size(), 502);
    EXPECT_EQ(w.p.selectedName(), "b.txt");
}

TEST(FolderWatch, WholeFolderDeletedEmptiesListAndKeepsText)
{
    Watched w({"a.txt", "b.txt"});
    w.p.editor().setMemoText("typed but not saved");
    runOther("rm -rf usr", w.p.dir);
    EXPECT_TRUE(w.waitRows([](const QStringList& r) { return r.isEmpty(); }));
    EXPECT_TRUE(w.p.dm->Memos.isEmpty());
    // Told in the bar, not in a box that would take the keys.
    EXPECT_TRUE(w.p.boxes.empty());
    ASSERT_TRUE(w.waitBar());
    EXPECT_TRUE(w.bar().text().contains(w.p.usr()));
    EXPECT_EQ(w.p.editor().memoText(), "typed but not saved");

    // The folder comes back: the list follows it again, and the bar goes.
    runOther("mkdir usr && printf x > usr/back.txt", w.p.dir);
    EXPECT_TRUE(w.waitRows([](const QStringList& r) { return r == QStringList{"back.txt"}; }));
    EXPECT_TRUE(w.bar().topic().isEmpty());
}

// ---- the open memo changed, replaced or removed by another program ----

namespace
{

const QByteArray kOurs = "line one\r\nline two\r\nline three";

struct OpenMemo : Watched {
    OpenMemo() : Watched({"a.txt", "b.txt"})
    {
        writeBytes(p.usr() + "/b.txt", kOurs + "\r\n");
        // Reopen b.txt so the editor holds the text above.
        p.form->selectRow(p.rowOf("a.txt"));
        p.form->selectRow(p.rowOf("b.txt"));
    }
    bool waitEditor(const QByteArray& text)
    {
        return QTest::qWaitFor([&] { return p.editor().memoText() == text; }, 5000);
    }
    // Types at the end of the memo as the user does: one undoable edit.
    void type(const QByteArray& text)
    {
        p.editor().setCaretOffset(p.editor().memoLength());
        p.editor().replaceSelectedMemoText(text);
    }
};

} // namespace

TEST(OpenMemoChanged, WithoutEditsReloadsAtOnceKeepingTheCaret)
{
    struct Case {
        const char* name;
        const char* script;
        QByteArray expect;
        int caretBefore, caretAfter;
    };
    // The caret keeps its line and column (held inside the new text), not its byte offset.
    const Case cases[] = {
        {"rewritten in place", "printf 'LINE ONE\\r\\nline two\\r\\nline three more\\r\\n' > b.txt",
         "LINE ONE\r\nline two\r\nline three more\r\n", 12, 12},
        {"a line added above", "printf 'new first\\r\\nline one\\r\\nline two\\r\\n' > b.txt",
         "new first\r\nline one\r\nline two\r\n", 12, 11 + 2},
        {"replaced by rename", "printf 'x\\r\\ny\\r\\n' > .b.tmp && mv .b.tmp b.txt", "x\r\ny\r\n",
         2, 1},
        {"shorter than the caret", "printf 'ab' > b.txt", "ab\r\n", 25, 4},
        {"emptied", ": > b.txt", "", 12, 0},
    };
    for (const Case& c : cases) {
        OpenMemo m;
        ASSERT_EQ(m.p.editor().memoText(), kOurs + "\r\n") << c.name;
        m.p.editor().setCaretOffset(c.caretBefore);
        runOther(QString::fromUtf8(c.script), m.p.usr());
        EXPECT_TRUE(m.waitEditor(c.expect)) << c.name << ": " << m.p.editor().memoText().data();
        EXPECT_EQ(m.p.editor().caretOffset(), c.caretAfter) << c.name;
        EXPECT_FALSE(m.p.editor().memoModified()) << c.name;
        EXPECT_TRUE(m.p.boxes.empty()) << c.name;
        EXPECT_FALSE(m.p.dm->CurFileChangedOnDisk()) << c.name;
        // Said briefly in the status bar.
        EXPECT_TRUE(m.p.form->findChild<QLabel*>("StatusPanel5")
                        ->text()
                        .contains(QStringLiteral("読み込みました")))
            << c.name;
        // Closing now writes the loaded text, not the old one; unedited, byte for byte.
        const QByteArray loaded = readBytes(m.p.usr() + "/b.txt");
        ASSERT_TRUE(m.p.close());
        EXPECT_EQ(readBytes(m.p.usr() + "/b.txt"), loaded) << c.name;
        EXPECT_EQ(normalizeLineBreaks(loaded), normalizeLineBreaks(c.expect)) << c.name;
    }
}

// The change is told in a bar that never takes the keys: typing goes on into the memo, no
// letter, Enter or Space answers, and reading the change in is one step that undo takes back.
TEST(OpenMemoChanged, WithEditsTheBarAsksWhileTypingGoesOn)
{
    OpenMemo m;
    m.showActive();
    m.p.editor().setCaretOffset(m.p.editor().memoLength());
    QTest::keyClicks(&m.p.editor(), "mine ");
    runOther("printf 'theirs\\r\\n' > b.txt", m.p.usr());
    ASSERT_TRUE(m.waitBar());
    EXPECT_TRUE(m.p.boxes.empty());
    EXPECT_EQ(QApplication::focusWidget(), &m.p.editor());
    for (QPushButton* b : m.bar().findChildren<QPushButton*>())
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus) << b->text().toStdString();
    // Romaji holding the letters of yes and no, Enter and Space: all of it is text.
    QTest::keyClicks(&m.p.editor(), "youkoso yn");
    QTest::keyClick(&m.p.editor(), Qt::Key_Return);
    QTest::keyClick(&m.p.editor(), Qt::Key_Space);
    const QByteArray typed = kOurs + "\r\nmine youkoso yn\r\n ";
    EXPECT_EQ(m.p.editor().memoText(), typed);
    EXPECT_FALSE(m.bar().topic().isEmpty()) << "no key typed into the memo answers the bar";
    EXPECT_TRUE(m.p.editor().memoModified());

    // Alt+R reads the change in.
    QTest::keyClick(&m.p.editor(), Qt::Key_R, Qt::AltModifier);
    EXPECT_TRUE(m.waitEditor("theirs\r\n"));
    EXPECT_TRUE(m.bar().topic().isEmpty());
    EXPECT_FALSE(m.p.editor().memoModified());
    EXPECT_TRUE(m.p.boxes.empty());
    // The typed text is one undo away, and in the recovery copy until the memo is saved.
    const QString copy = recoveryCopyPath(m.p.usr() + "/b.txt");
    QTest::qWait(1500); // the recovery timer has run since
    ASSERT_TRUE(QFileInfo::exists(copy));
    const SecretBox ownKey(SecretBox::defaultKeyPath());
    EXPECT_EQ(decodeRecoveryCopy(copy, readBytes(copy), &ownKey).text,
              typed); // ASCII: the same bytes
    m.p.editor().undo();
    EXPECT_EQ(m.p.editor().memoText(), typed);
    EXPECT_TRUE(m.p.editor().memoModified());
    m.p.editor().redo();
    EXPECT_EQ(m.p.editor().memoText(), "theirs\r\n");
    ASSERT_TRUE(m.p.close());
    EXPECT_EQ(readBytes(m.p.usr() + "/b.txt"), "theirs\r\n");
    EXPECT_FALSE(QFileInfo::exists(m.p.usr() + "/b(1).txt"));
    EXPECT_FALSE(QFileInfo::exists(copy)) << "the save ends the copy";
}

TEST(OpenMemoChanged, KeptEditsGoToANewMemoBesideTheChangedOne)
{
    OpenMemo m;
    m.showActive();
    m.type("mine");
    writeBytes(m.p.usr() + "/b(1).txt", "taken\r\n"); // the first free name is b(2).txt
    runOther("printf 'theirs\\r\\n' > b.txt", m.p.usr());
    ASSERT_TRUE(m.waitBar());
    // Alt+K keeps the edits.
    QTest::keyClick(&m.p.editor(), Qt::Key_K, Qt::AltModifier);
    EXPECT_TRUE(m.bar().topic().isEmpty());
    EXPECT_EQ(m.p.editor().memoText(), kOurs + "\r\nmine");
    EXPECT_TRUE(m.p.editor().memoModified());

    // The next save (leaving the memo) writes the edits beside the changed memo.
    m.p.form->selectRow(m.p.rowOf("a.txt"));
    EXPECT_EQ(readBytes(m.p.usr() + "/b.txt"), "theirs\r\n");
    EXPECT_EQ(readBytes(m.p.usr() + "/b(1).txt"), "taken\r\n");
    EXPECT_EQ(readBytes(m.p.usr() + "/b(2).txt"), kOurs + "\r\nmine\r\n");
    ASSERT_EQ(m.p.boxes.size(), 1u);
    EXPECT_EQ(m.p.boxes[0].caption, kCaptionInfo);
    EXPECT_TRUE(m.p.boxes[0].text.contains(m.p.usr() + "/b(2).txt"));
    EXPECT_TRUE(m.waitRows([](const QStringList& r) { return r.contains("b(2).txt"); }));
    EXPECT_GE(m.p.dm->Memos.indexOfPath(m.p.usr() + "/b(2).txt"), 0);
    // The memo left was the new one; going back opens it with the kept text.
    m.p.form->selectRow(m.p.rowOf("b(2).txt"));
    EXPECT_EQ(m.p.editor().memoText(), kOurs + "\r\nmine\r\n");
}

// A sync tool or another copy of the program that writes the memo again with the bytes it
// had changes nothing here: no question, no reload, and the edits still save under its name
// into the file that is there now.
TEST(OpenMemoChanged, WrittenAgainWithTheSameBytesAsksNothing)
{
    struct Case {
        const char* name;
        const char* script;
    };
    const Case cases[] = {
        {"replaced by rename", "cp b.txt .b.tmp && mv .b.tmp b.txt"},
        {"rewritten in place",
         "cat b.txt > .b.tmp && cat .b.tmp > b.txt && touch -d '+1 hour' b.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenMemo m;
        m.type("mine");
        int reloads = 0;
        QObject::connect(m.p.form->folderFollow(), &TFolderFollow::reloaded, [&] { ++reloads; });
        runOther(QString::fromUtf8(c.script), m.p.usr());
        // The watcher has reported it once a name written after it shows in the list.
        runOther("printf x > sentinel.txt", m.p.usr());
        ASSERT_TRUE(m.waitRows([](const QStringList& r) { return r.contains("sentinel.txt"); }));
        QTest::qWait(100);
        EXPECT_TRUE(m.bar().topic().isEmpty());
        EXPECT_EQ(reloads, 0);
        EXPECT_FALSE(m.p.dm->CurFileChangedOnDisk());
        EXPECT_EQ(m.p.editor().memoText(), kOurs + "\r\nmine");
        // Held again: another holder cannot take the file that is there now.
        MemoFile other;
        EXPECT_FALSE(other.open(m.p.usr() + "/b.txt"));
        m.p.form->selectRow(m.p.rowOf("a.txt"));
        EXPECT_EQ(readBytes(m.p.usr() + "/b.txt"), kOurs + "\r\nmine\r\n");
        EXPECT_FALSE(QFileInfo::exists(m.p.usr() + "/b(1).txt"));
        EXPECT_TRUE(m.p.boxes.empty());
    }
}

TEST(OpenMemoChanged, SwitchGoesToTheChosenMemoWhenTheListChangesUnderTheBox)
{
    Watched w({"b.txt", "c.txt"});
    QTest::qWait(50);
    w.p.editor().setCaretOffset(0);
    w.p.editor().replaceSelectedMemoText("mine");
    runOther("printf 'theirs\\r\\n' > b.txt", w.p.usr());
    ASSERT_TRUE(w.waitBar());
    ASSERT_TRUE(w.bar().choose(QStringLiteral("編集を残す")));
    // A real box runs the event loop while it is open: the folder watch adds the new memo's
    // row above the one the user chose.
    const MessageBoxHandler recorder = setMessageBoxHandler([&](const MessageBoxRequest& r) {
        w.p.boxes.push_back(r);
        EXPECT_TRUE(w.waitRows([](const QStringList& rows) {
            return rows == QStringList{"b(1).txt", "b.txt", "c.txt"};
        }));
        return MsgResult::Ok;
    });
    w.p.form->selectRow(w.p.rowOf("c.txt"));
    setMessageBoxHandler(recorder);
    ASSERT_EQ(w.p.boxes.size(), 1u);
    EXPECT_EQ(readBytes(w.p.usr() + "/b(1).txt"), "mineb.txt\r\n");
    EXPECT_EQ(w.p.dm->S.CurFile, w.p.usr() + "/c.txt");
    EXPECT_EQ(w.p.editor().memoText(), "c.txt\r\n");
    EXPECT_EQ(w.p.form->selectedRow(), w.p.rowOf("c.txt"));
}

TEST(OpenMemoChanged, ChangeMissedByTheWatcherIsCaughtBeforeTheSave)
{
    OpenMemo m;
    // As on a network file system: no event arrives.
    m.p.form->folderFollow()->watcher().stop();
    runOther("printf 'theirs\\r\\n' > b.txt", m.p.usr());
    m.type("mine");
    m.p.form->selectRow(m.p.rowOf("a.txt"));
    EXPECT_EQ(readBytes(m.p.usr() + "/b.txt"), "theirs\r\n");
    EXPECT_EQ(readBytes(m.p.usr() + "/b(1).txt"), kOurs + "\r\nmine\r\n");
    ASSERT_EQ(m.p.boxes.size(), 1u);
    EXPECT_TRUE(m.p.boxes[0].text.contains(m.p.usr() + "/b(1).txt"));
}

TEST(OpenMemoChanged, UnchangedTextIsNotWrittenOverANewerFileAtClose)
{
    OpenMemo m;
    m.p.form->folderFollow()->watcher().stop();
    runOther("printf 'theirs\\r\\n' > b.txt", m.p.usr());
    ASSERT_TRUE(m.p.close());
    EXPECT_EQ(readBytes(m.p.usr() + "/b.txt"), "theirs\r\n");
    EXPECT_FALSE(QFileInfo::exists(m.p.usr() + "/b(1).txt"));
}

// Deleted elsewhere with nothing unsaved here: the memo goes here too, the memo after it opens,
// and nothing is written back.
TEST(OpenMemoGone, DeletedWithoutEditsOpensTheNextMemoAndWritesNothing)
{
    struct Case {
        const char* name;
        QStringList memos;
        QString open;
        const char* script;
        QString next;
        QStringList rows;
    };
    const Case cases[] = {
        {"in the middle",
         {"a.txt", "b.txt", "c.txt"},
         "b.txt",
         "rm b.txt",
         "c.txt",
         {"a.txt", "c.txt"}},
        {"the last row",
         {"a.txt", "b.txt", "c.txt"},
         "c.txt",
         "rm c.txt",
         "b.txt",
         {"a.txt", "b.txt"}},
        {"replaced by a folder",
         {"a.txt", "b.txt"},
         "b.txt",
         "rm b.txt && mkdir b.txt",
         "a.txt",
         {"a.txt"}},
        {"the only memo", {"b.txt"}, "b.txt", "rm b.txt", "memo.txt", {"memo.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Watched w(c.memos, c.open);
        ASSERT_EQ(w.p.dm->S.CurFile, w.p.usr() + "/" + c.open);
        runOther(QString::fromUtf8(c.script), w.p.usr());
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return w.p.dm->S.CurFile == w.p.usr() + "/" + c.next; }, 5000))
            << w.p.dm->S.CurFile.toStdString();
        EXPECT_TRUE(w.waitRows([&](const QStringList& r) { return r == c.rows; }))
            << w.p.rowNames().join(',').toStdString();
        EXPECT_EQ(w.p.selectedName(), c.next);
        EXPECT_EQ(normalizeLineBreaks(w.p.editor().memoText()),
                  normalizeLineBreaks(readBytes(w.p.usr() + "/" + c.next)));
        EXPECT_FALSE(w.p.editor().memoModified());
        EXPECT_FALSE(w.p.form->Label1()->text().contains(QStringLiteral("見つかりません")));
        EXPECT_TRUE(w.status().contains(QStringLiteral("削除されました")));
        EXPECT_TRUE(w.bar().topic().isEmpty());
        EXPECT_TRUE(w.p.boxes.empty());
        ASSERT_TRUE(w.p.close());
        EXPECT_FALSE(QFileInfo(w.p.usr() + "/" + c.open).isFile());
        EXPECT_FALSE(QFileInfo::exists(w.p.usr() + "/b(1).txt"));
    }
}

// Renamed elsewhere: the memo is open under its new name, with or without edits, and a later
// save goes there; the old name never comes back.
TEST(OpenMemoGone, RenamedElsewhereIsFollowed)
{
    struct Case {
        const char* name;
        const char* script;
        const char* later; // run after the program had a moment to see the first part
        bool edits;
        int laterAfterMs = 300;
    };
    const char* syncTool = "cp b.txt .moved.tmp && mv .moved.tmp moved.txt && rm b.txt";
    const Case cases[] = {
        {"mv", "mv b.txt moved.txt", nullptr, false},
        {"mv with edits", "mv b.txt moved.txt", nullptr, true},
        {"as a sync tool: new file, then the old one goes", syncTool, nullptr, false},
        {"as a sync tool, with edits", syncTool, nullptr, true},
        {"the old one goes first, the new one comes a moment later",
         "cp b.txt ../held.txt && rm b.txt", "mv ../held.txt moved.txt", false},
        {"the same with edits", "cp b.txt ../held.txt && rm b.txt", "mv ../held.txt moved.txt",
         true},
        // Taken for deleted by then: the bar stood, and goes once the memo turns up renamed.
        {"the new one comes after the memo was taken for deleted",
         "cp b.txt ../held.txt && rm b.txt", "mv ../held.txt moved.txt", true,
         TFolderFollow::kRenameWaitMs + 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenMemo m;
        if (c.edits) m.type("mine");
        const QByteArray text = m.p.editor().memoText();
        runOther(QString::fromUtf8(c.script), m.p.usr());
        if (c.later) {
            QTest::qWait(c.laterAfterMs);
            if (c.laterAfterMs > TFolderFollow::kRenameWaitMs) {
                EXPECT_FALSE(m.bar().topic().isEmpty());
                EXPECT_TRUE(m.p.dm->Memo.gone);
            }
            runOther(QString::fromUtf8(c.later), m.p.usr());
        }
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return m.p.dm->S.CurFile == m.p.usr() + "/moved.txt"; }, 5000))
            << m.p.dm->S.CurFile.toStdString();
        EXPECT_TRUE(m.waitRows([](const QStringList& r) {
            return r == QStringList{"a.txt", "moved.txt"};
        })) << m.p.rowNames().join(',').toStdString();
        EXPECT_EQ(m.p.selectedName(), "moved.txt");
        EXPECT_EQ(m.p.editor().memoText(), text);
        EXPECT_EQ(m.p.editor().memoModified(), c.edits);
        EXPECT_FALSE(m.p.form->Label1()->text().contains(QStringLiteral("見つかりません")));
        EXPECT_TRUE(m.p.form->Label1()->text().contains(QStringLiteral("moved.txt")));
        EXPECT_TRUE(m.bar().topic().isEmpty());
        // Held as the open memo: another holder cannot take it.
        MemoFile other;
        EXPECT_FALSE(other.open(m.p.usr() + "/moved.txt"));
        QTest::qWait(TFolderFollow::kRenameWaitMs + 200); // nothing changes its mind later
        EXPECT_EQ(m.p.dm->S.CurFile, m.p.usr() + "/moved.txt");
        // Switching away and closing write the edits under the new name, nothing under the old.
        m.p.form->selectRow(m.p.rowOf("a.txt"));
        ASSERT_TRUE(m.p.close());
        EXPECT_EQ(readBytes(m.p.usr() + "/moved.txt"),
                  c.edits ? kOurs + "\r\nmine\r\n" : kOurs + "\r\n");
        EXPECT_FALSE(QFileInfo::exists(m.p.usr() + "/b.txt"));
        EXPECT_FALSE(QFileInfo::exists(m.p.usr() + "/moved(1).txt"));
        EXPECT_TRUE(m.p.boxes.empty());
    }
}

// Deleted elsewhere while edits wait here: they stay, the bar says where they will go, and
// they are never written silently under the old name.
TEST(OpenMemoGone, DeletedWithEditsKeepsThemAndNeverWritesTheOldName)
{
    struct Case {
        const char* name;
        const char* choice; // the bar's button pressed, or none
        const char* savedAs;
    };
    const Case cases[] = {
        {"left standing", nullptr, "b(1).txt"},
        {"kept", "編集を残す", "b(1).txt"},
        {"saved under the old name on purpose", "元の名前で保存", "b.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenMemo m;
        m.showActive();
        m.type("mine");
        runOther("rm b.txt", m.p.usr());
        ASSERT_TRUE(m.waitBar());
        EXPECT_TRUE(m.p.boxes.empty());
        EXPECT_EQ(m.p.dm->S.CurFile, m.p.usr() + "/b.txt");
        EXPECT_EQ(m.p.editor().memoText(), kOurs + "\r\nmine");
        EXPECT_TRUE(m.p.editor().memoModified());
        EXPECT_TRUE(
            m.p.form->Label1()->text().contains(QStringLiteral("ファイルが見つかりません")));
        // The text lives only in the editor now, so a recovery copy holds it at once.
        EXPECT_TRUE(QFileInfo::exists(recoveryCopyPath(m.p.usr() + "/b.txt")));
        // Typing goes on.
        QTest::keyClicks(&m.p.editor(), "yes");
        if (c.choice) {
            ASSERT_TRUE(m.bar().choose(QString::fromUtf8(c.choice)));
        }
        ASSERT_TRUE(m.p.close());
        EXPECT_EQ(readBytes(m.p.usr() + "/" + c.savedAs), kOurs + "\r\nmineyes\r\n");
        if (QByteArray(c.savedAs) != "b.txt") {
            EXPECT_FALSE(QFileInfo::exists(m.p.usr() + "/b.txt"));
            // Said once, when the edits went to the new memo.
            ASSERT_EQ(m.p.boxes.size(), 1u);
            EXPECT_TRUE(m.p.boxes[0].text.contains(QStringLiteral("削除")));
            EXPECT_TRUE(m.p.boxes[0].text.contains(m.p.usr() + "/" + c.savedAs));
        } else {
            EXPECT_TRUE(m.p.boxes.empty());
        }
    }
}

TEST(OpenMemoGone, ReplacedByFolderOrLinkIsNeverWrittenThrough)
{
    struct Case {
        const char* name;
        const char* script;
    };
    const Case cases[] = {
        {"folder", "rm b.txt && mkdir b.txt"},
        {"dangling link", "rm b.txt && ln -s nowhere.txt b.txt"},
    };
    for (const Case& c : cases) {
        OpenMemo m;
        m.type("mine");
        const QByteArray a = readBytes(m.p.usr() + "/a.txt");
        runOther(QString::fromUtf8(c.script), m.p.usr());
        EXPECT_TRUE(QTest::qWaitFor([&] { return m.p.dm->Memo.gone; }, 5000)) << c.name;
        EXPECT_TRUE(m.p.editor().memoModified());
        ASSERT_TRUE(m.p.close()) << c.name;
        EXPECT_EQ(readBytes(m.p.usr() + "/a.txt"), a) << c.name;
        EXPECT_FALSE(QFileInfo::exists(m.p.usr() + "/nowhere.txt")) << c.name;
        EXPECT_EQ(readBytes(m.p.usr() + "/b(1).txt"), kOurs + "\r\nmine\r\n") << c.name;
    }
}

// A memo that is a link is the file it points to: one replaced by a link to another memo
// reads that memo, and nothing is written anywhere.
TEST(OpenMemoGone, ReplacedByALinkReadsWhatItPointsTo)
{
    OpenMemo m;
    const QByteArray a = readBytes(m.p.usr() + "/a.txt");
    runOther("rm b.txt && ln -s a.txt b.txt", m.p.usr());
    EXPECT_TRUE(QTest::qWaitFor([&] { return m.p.editor().memoText().startsWith(a); }, 5000));
    ASSERT_TRUE(m.p.close());
    EXPECT_EQ(readBytes(m.p.usr() + "/a.txt"), a);
    EXPECT_TRUE(QFileInfo(m.p.usr() + "/b.txt").isSymLink());
    EXPECT_FALSE(QFileInfo::exists(m.p.usr() + "/b(1).txt"));
}

TEST(OpenMemoChanged, HugeReplacementWithEditsKeptIsNotLoaded)
{
    OpenMemo m;
    m.type("mine");
    runOther("head -c 104857600 /dev/zero | tr '\\0' a > b.txt", m.p.usr());
    ASSERT_TRUE(m.waitBar());
    ASSERT_TRUE(m.bar().choose(QStringLiteral("編集を残す")));
    EXPECT_EQ(m.p.editor().memoText(), kOurs + "\r\nmine");
    EXPECT_EQ(QFileInfo(m.p.usr() + "/b.txt").size(), 104857600);
    EXPECT_TRUE(
        m.waitRows([&](const QStringList&) { return m.rowText("b.txt", 3) == "102400KB"; }));
}

TEST(FolderWatch, SyncConflictCopiesAppearAsMemos)
{
    OpenMemo m;
    runOther("printf 'one' > 'b.sync-conflict-20240102-030405-ABCDEFG.txt';"
             " printf 'two' > 'b (conflicted copy 2024-01-02 030405).txt'",
             m.p.usr());
    EXPECT_TRUE(m.waitRows([](const QStringList& r) { return r.size() == 4; }))
        << m.p.rowNames().join(',').toStdString();
    EXPECT_GE(m.p.rowOf("b.sync-conflict-20240102-030405-ABCDEFG.txt"), 0);
    EXPECT_GE(m.p.rowOf("b (conflicted copy 2024-01-02 030405).txt"), 0);
    EXPECT_EQ(m.p.selectedName(), "b.txt")
        << m.p.selectedName().toStdString() << " in " << m.p.rowNames().join(',').toStdString();
    EXPECT_EQ(m.p.editor().memoText(), kOurs + "\r\n");
    m.p.form->selectRow(m.p.rowOf("b.sync-conflict-20240102-030405-ABCDEFG.txt"));
    EXPECT_EQ(m.p.editor().memoText(), "one\r\n");
}

// The watcher tells which names changed since it was last asked, events the program has not
// taken in yet included, and still reports them to the list as usual.
TEST(DirWatchChanges, NamesSinceTheLastTake)
{
    QTemporaryDir tmp;
    DirWatch watch;
    std::set<QByteArray> names{"stale"};
    EXPECT_FALSE(watch.takeChangedSinceLastTake(names)) << "not watching";
    EXPECT_TRUE(names.empty());
    ASSERT_TRUE(watch.watch(tmp.path()));
    EXPECT_FALSE(watch.takeChangedSinceLastTake(names)) << "nothing is known before the first";
    EXPECT_TRUE(watch.takeChangedSinceLastTake(names));
    EXPECT_TRUE(names.empty());

    std::set<QByteArray> reported;
    QObject::connect(&watch, &DirWatch::changed, [&reported](const std::set<QByteArray>& n, bool) {
        reported.insert(n.begin(), n.end());
    });
    runOther("printf x > a.txt; printf y > 'メモ.txt'; printf z > a.txt", tmp.path());
    EXPECT_TRUE(watch.takeChangedSinceLastTake(names));
    EXPECT_EQ(names, (std::set<QByteArray>{"a.txt", QByteArray("メモ.txt")}));
    EXPECT_TRUE(watch.takeChangedSinceLastTake(names));
    EXPECT_TRUE(names.empty()) << "each change is told once";
    EXPECT_TRUE(QTest::qWaitFor([&] { return reported.size() == 2; }, 5000));

    watch.stop();
    EXPECT_FALSE(watch.takeChangedSinceLastTake(names));
}

// After the first switch only the files the watcher named are read again; the rows still show
// what is on disk right after the next switch: the memo left (saved with its edits) and a
// memo another program rewrote a moment before, with the event loop not run in between.
TEST(FolderWatch, SwitchShowsChangedRowsWithoutReadingEveryFile)
{
    Watched w({"a.txt", "b.txt", "c.txt", "d.txt"});
    QCoreApplication::processEvents(); // the start-up's rows are no longer fresh
    w.p.form->selectRow(w.p.rowOf("c.txt"));
    ASSERT_EQ(w.p.dm->S.CurFile, w.p.usr() + "/c.txt");
    QCoreApplication::processEvents();
    w.p.editor().setCaretOffset(w.p.editor().memoLength());
    w.p.editor().replaceSelectedString(QString(3000, QLatin1Char('q')));
    ASSERT_TRUE(w.p.editor().memoModified());
    runOther("head -c 5000 /dev/zero > d.txt", w.p.usr());
    w.p.form->selectRow(w.p.rowOf("a.txt"));
    ASSERT_EQ(w.p.dm->S.CurFile, w.p.usr() + "/a.txt");
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) {
        SCOPED_TRACE(name);
        const auto disk = rowTextsFor(w.p.usr() + "/" + name);
        ASSERT_TRUE(disk);
        EXPECT_EQ(w.rowText(name, 3), disk->size);
        EXPECT_EQ(w.rowText(name, 1), disk->time);
    }
    EXPECT_EQ(w.rowText("c.txt", 3), "3KB");
    EXPECT_EQ(w.rowText("d.txt", 3), "5KB");
    EXPECT_TRUE(w.p.boxes.empty());
}
