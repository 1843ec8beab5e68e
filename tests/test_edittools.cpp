// SPDX-License-Identifier: GPL-3.0-or-later
// The editing tools in a real window: clipboard watching, dropped files, the completion popup
// and the plain editing commands.

#include "apphelpers.h"

#include "edit/clipwatch.h"
#include "edit/completion.h"
#include "edit/drops.h"
#include "edit/editcommands.h"
#include "platform/cp932.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>

using namespace qn;
using namespace qn::test;

namespace
{

// A program with the editing tools connected whose current memo holds the given text.
struct Program {
    explicit Program(const QByteArray& memoUtf8 = "m", const QByteArray& extraIni = {},
                     const QByteArray& otherMemoUtf8 = {})
    {
        // The user folder has to exist before the memo files are written into it.
        QDir().mkpath(p.usr());
        // The memo is stored as code page 932 bytes, so the UTF-8 literals in the cases become the
        // Shift_JIS text that the program reads from disk.
        writeBytes(p.usr() + "/a.txt", cp932::fromUtf8(memoUtf8));
        // A second memo file b.txt is written only when a second text is given;
        // JoinedTextIsSavedWhenTheMemoIsLeft uses it as the row to switch to.
        if (!otherMemoUtf8.isNull()) writeBytes(p.usr() + "/b.txt", cp932::fromUtf8(otherMemoUtf8));
        // CurFile names a.txt, so a.txt is the memo opened at start-up. extraIni is appended after
        // the CurFile line, so it must itself be complete key=value lines ending in CRLF, as in
        // "WordWrap=1\r\n".
        writeBytes(p.ini(), "[Quellnote2]\r\nCurDir=" + p.usr().toUtf8() +
                                "\r\nCurFile=" + (p.usr() + "/a.txt").toUtf8() + "\r\n" + extraIni);
        p.start(); // start-up connects the editing tools
        // installOk is true only when start-up showed no box with the error caption; other boxes
        // do not count.
        installOk = std::none_of(p.boxes.begin(), p.boxes.end(), [](const MessageBoxRequest& b) {
            return b.caption == kCaptionError;
        });
        // Loading a memo adds an empty last line; the cases state the editor's text exactly.
        ed().setMemoText(cp932::fromUtf8(memoUtf8));
    }

    TSynEdit& ed() { return p.editor(); }
    QAction* act(const char* name) { return p.form->action(name); }
    // Converts the editor's code page 932 text back to UTF-8 so the cases can compare it with
    // UTF-8 literals.
    QByteArray text() { return cp932::toUtf8(ed().memoText()); }
    // findChild returns the first match and the result is dereferenced unchecked, so these
    // accessors rely on start-up having installed each tool.
    TClipWatch& watch() { return *p.form->findChild<TClipWatch*>(); }
    TDropHandler& drops() { return *p.form->findChild<TDropHandler*>(); }
    TCompletionProposal& completion() { return *p.form->findChild<TCompletionProposal*>(); }
    // Key clicks, popup and menu checks need a shown, active window with the editor focused;
    // processEvents lets the activation take effect before the test goes on.
    void showActive()
    {
        p.form->show();
        QApplication::setActiveWindow(p.form.get());
        p.form->activateWindow();
        ed().setFocus();
        QApplication::processEvents();
    }

    // Holds the fixture's folders, form, data module and the recorded message boxes that the cases
    // inspect through pr.p.
    ProgramFixture p;
    bool installOk = false;
};

// Triggers one command per character: 'I' triggers the insert-watch action and any other character
// triggers the append-watch action; an empty string triggers nothing.
void runCommands(Program& pr, const char* commands)
{
    for (const char* c = commands; *c; ++c)
        pr.act(*c == 'I' ? "actWatchClipBrd" : "actWatchAddClipBrd")->trigger();
}

QByteArray builtInFileBytes()
{
    // The built-in list as users know it, kept as a reference file beside the tests.
    return readBytes(QStringLiteral(QN_TEST_DATA "/Complist.dat"));
}

// Builds a URL list of local files, as a file manager drag carries it. The caller owns the
// returned object, and the tests hold it in a unique_ptr.
QMimeData* fileDrag(const QStringList& paths)
{
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

// Drags the data over a widget and drops it there; returns whether the drop was taken.
bool dragAndDrop(QWidget* target, QMimeData* data)
{
    // The enter event goes first; if the target rejects it, no drop is sent and false is returned,
    // as in a real drag.
    const QPoint at(10, 10);
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // Lets queued work from the drop, such as showing the drop menu, run before acceptance and
    // visibility are checked.
    QApplication::processEvents();
    return drop.isAccepted();
}

} // namespace

// ---- clipboard watching ----

TEST(ClipWatch, TheTwoCommandsAsRadioItemsThatCanBothBeOff)
{
    // Each case starts a fresh program and runs the command string from there, so watching starts
    // off in every case.
    struct Case {
        const char* name;
        const char* commands; // I = actWatchClipBrd, A = actWatchAddClipBrd
        bool monitor, insertChecked, appendChecked;
        int mode;
    };
    const Case cases[] = {
        {"starts off", "", false, false, false, 0},
        {"insert on", "I", true, true, false, 0},
        {"append on", "A", true, false, true, 1},
        {"insert again switches off", "II", false, false, false, 0},
        {"append again switches off", "AA", false, false, false, 1},
        {"insert to append", "IA", true, false, true, 1},
        {"append to insert", "AI", true, true, false, 0},
        {"insert, append, append switches off", "IAA", false, false, false, 1},
        {"off and on again", "III", true, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program pr;
        runCommands(pr, c.commands);
        EXPECT_EQ(pr.watch().monitorEnabled(), c.monitor);
        EXPECT_EQ(pr.act("actWatchClipBrd")->isChecked(), c.insertChecked);
        EXPECT_EQ(pr.act("actWatchAddClipBrd")->isChecked(), c.appendChecked);
        EXPECT_EQ(pr.watch().ClipWatchMode, c.mode);
    }
}

TEST(ClipWatch, NewClipboardTextGoesIntoTheMemo)
{
    struct Case {
        const char* name;
        const char* memo;
        int selStart, selLength;
        const char* commands;
        const char* clip;
        const char* expect;
        int expectCaret;
    };
    // Example for "insert replaces the selection": the selection 6+5 covers "world", "there"
    // replaces it, and the caret ends at 6+5 = 11. In the append cases the caret stays where it
    // was, for example 0 or 1, and a final line break adds no empty line.
    const Case cases[] = {
        {"text already there is not taken, the next is", "m", 1, 0, "I", "new", "mnew", 4},
        {"insert replaces the selection", "hello world", 6, 5, "I", "there", "hello there", 11},
        {"append adds lines after the last line", "m", 0, 0, "A", "a\nb\r\n", "m\r\na\r\nb", 0},
        {"append splits at a lone CR", "m", 1, 0, "A", "a\rb", "m\r\na\r\nb", 1},
        {"append to an empty memo", "", 0, 0, "A", "x", "x", 0},
        {"append of a line break adds one empty line", "m", 0, 0, "A", "\r\n", "m\r\n", 0},
        {"append keeps Japanese text", "m", 0, 0, "A", "あい\nう", "m\r\nあい\r\nう", 0},
        {"insert to append swallows nothing", "m", 0, 0, "IA", "z", "m\r\nz", 0},
        {"append to insert", "m", 1, 0, "AI", "z", "mz", 2},
        {"switched off takes nothing", "m", 1, 0, "II", "q", "m", 1},
        {"append switched off takes nothing", "m", 1, 0, "AA", "q", "m", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program pr(c.memo);
        // The clipboard holds text before watching is switched on, so the check after the commands
        // shows that switching does not take in text already there.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        pr.ed().setSelection(c.selStart, c.selLength);
        runCommands(pr, c.commands);
        EXPECT_EQ(pr.text(), QByteArray(c.memo)) << "switching must not take the present text";
        // The text checks follow directly, without an event loop turn, so the new clipboard text
        // must reach the memo during this call.
        QApplication::clipboard()->setText(QString::fromUtf8(c.clip));
        EXPECT_EQ(pr.text(), QByteArray(c.expect));
        EXPECT_EQ(pr.ed().caretOffset(), c.expectCaret);
    }
}

TEST(ClipWatch, AChangeWithoutTextIsIgnored)
{
    Program pr("m");
    pr.ed().setCaretOffset(1);
    runCommands(pr, "I");
    // An image-only clipboard change carries no text; the memo must stay "m" and watching must
    // stay on for the later text change.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QApplication::clipboard()->setImage(image);
    EXPECT_EQ(pr.text(), "m");
    QApplication::clipboard()->setText(QStringLiteral("t"));
    EXPECT_EQ(pr.text(), "mt") << "watching stays on after a change without text";
}

TEST(ClipWatch, TheProgramsOwnCopyIsTakenInLikeAnyOther)
{
    struct Case {
        const char* name;
        const char* commands;
        const char* expect;
    };
    // Copying "ab" from "abc" lets the watcher see the program's own copy. In insert mode it
    // pastes "ab" over the same "ab", so the text is unchanged and the caret is at 2. In append
    // mode it adds a line.
    const Case cases[] = {
        {"insert mode pastes over the copied selection", "I", "abc"},
        {"append mode appends the copied text", "A", "abc\r\nab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program pr("abc");
        runCommands(pr, c.commands);
        pr.ed().setSelection(0, 2);
        pr.act("actCopy")->trigger();
        // The clipboard change from the copy is given an event loop turn before the memo is
        // checked.
        QApplication::processEvents();
        EXPECT_EQ(pr.text(), QByteArray(c.expect));
        EXPECT_EQ(pr.ed().selLength(), 0);
        EXPECT_EQ(pr.ed().caretOffset(), 2);
    }
}

// ---- dropped files ----

TEST(Drops, JoinToTheEnd)
{
    struct Case {
        const char* name;
        const char* memo;
        // Raw file bytes, written unconverted, so the zero-byte and Shift_JIS cases reach the join
        // code exactly.
        std::vector<QByteArray> files; // code page 932 bytes
        const char* expect;
    };
    // The first file joins onto the end of the last line with no break in between, as "mx" shows.
    // Each file's lines then end in CRLF, whether they ended in CR, LF or nothing: "a\rb\nc"
    // becomes "a\r\nb\r\nc\r\n". A zero byte ends a file's text.
    const Case cases[] = {
        {"two files of one line each", "m", {"x", "y"}, "mx\r\ny\r\n"},
        {"CR, LF and a missing last break", "m", {"a\rb\nc"}, "ma\r\nb\r\nc\r\n"},
        {"an empty file adds nothing", "m", {""}, "m"},
        // Setting a text drops one break at its very end, so this memo ends with an empty line.
        {"a memo that ends with an empty line", "m\r\n\r\n", {"x", "y"}, "m\r\nx\r\ny\r\n"},
        {"the text ends at a zero byte", "m", {QByteArray("ab\0cd\r\n", 7)}, "mab\r\n"},
        {"an empty memo", "", {"x\r\n"}, "x\r\n"},
        {"code page 932 text", "m", {cp932::fromUtf8("あ\r\nい")}, "mあ\r\nい\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program pr(c.memo);
        QStringList paths;
        for (size_t i = 0; i < c.files.size(); ++i) {
            // Files are named drop0.txt, drop1.txt and so on in the fixture folder, in the order
            // of the case list.
            paths << pr.p.dir + QStringLiteral("drop%1.txt").arg(i);
            writeBytes(paths.back(), c.files[i]);
        }
        // The paths are set on the data module directly instead of by a drag, since
        // actPaste2EndLine joins whatever DroppedFiles holds.
        pr.p.dm->DroppedFiles = paths;
        const QByteArray before = pr.text();
        pr.act("actPaste2EndLine")->trigger();
        EXPECT_EQ(pr.text(), QByteArray(c.expect));
        EXPECT_EQ(pr.ed().caretOffset(), pr.ed().memoLength());
        // The memo counts as modified only when the join changed the text, so an empty file leaves
        // it unmodified.
        EXPECT_EQ(pr.ed().memoModified(), pr.text() != before);
        EXPECT_TRUE(pr.p.boxes.empty());
    }
}

TEST(Drops, JoinedTextIsSavedWhenTheMemoIsLeft)
{
    Program pr("m", {}, "other");
    writeBytes(pr.p.dir + "x.txt", "x");
    pr.p.dm->DroppedFiles = {pr.p.dir + "x.txt"};
    pr.act("actPaste2EndLine")->trigger();
    // Selecting the other memo's row leaves a.txt; the joined text must be on disk afterwards.
    pr.p.form->selectRow(pr.p.rowOf("b.txt"));
    EXPECT_EQ(readBytes(pr.p.usr() + "/a.txt"), "mx\r\n");
}

TEST(Drops, AFileThatCannotBeReadStopsTheJoinThere)
{
    struct Case {
        const char* name;
        bool folder; // else a file that is gone
    };
    const Case cases[] = {{"a folder", true}, {"a vanished file", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program pr("m");
        // The bad path sits between two readable files, so the case shows what happens before and
        // after the failure.
        const QString bad = pr.p.dir + "bad";
        if (c.folder) QDir().mkpath(bad);
        writeBytes(pr.p.dir + "x.txt", "x");
        writeBytes(pr.p.dir + "y.txt", "y");
        pr.ed().setCaretOffset(0);
        pr.p.dm->DroppedFiles = {pr.p.dir + "x.txt", bad, pr.p.dir + "y.txt"};
        pr.act("actPaste2EndLine")->trigger();
        // After a failed read, unlike a full join, the caret stays at 0. The error box must name
        // the bad path.
        EXPECT_EQ(pr.text(), "mx\r\n") << "the file before stays joined, the one after is not read";
        EXPECT_EQ(pr.ed().caretOffset(), 0);
        EXPECT_TRUE(pr.ed().memoModified());
        ASSERT_EQ(pr.p.boxes.size(), 1u);
        EXPECT_EQ(pr.p.boxes[0].caption, kCaptionError);
        EXPECT_TRUE(pr.p.boxes[0].text.contains(bad)) << pr.p.boxes[0].text.toStdString();
    }
}

TEST(Drops, DroppedFilesOpenTheDropMenu)
{
    struct Case {
        const char* name;
        bool onEditor;
    };
    const Case cases[] = {{"on the editor", true}, {"on the window outside the editor", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program pr("m");
        pr.showActive();
        writeBytes(pr.p.dir + "x.txt", "x");
        writeBytes(pr.p.dir + "y.txt", "y");
        const QStringList paths = {pr.p.dir + "x.txt", pr.p.dir + "y.txt"};
        // The cast gives both operands of the conditional the same pointer type.
        QWidget* target = c.onEditor ? pr.ed().viewport() : static_cast<QWidget*>(pr.p.form.get());
        std::unique_ptr<QMimeData> data(fileDrag(paths));
        EXPECT_TRUE(dragAndDrop(target, data.get()));
        EXPECT_EQ(pr.p.dm->DroppedFiles, paths);
        QMenu* menu = pr.drops().PopupMenu3;
        ASSERT_TRUE(menu->isVisible());
        QStringList shown;
        for (QAction* a : menu->actions()) {
            // Hidden actions are skipped and separators are recorded as "-", so the list shows the
            // menu as the user sees it.
            if (a->isVisible()) shown << (a->isSeparator() ? QStringLiteral("-") : a->text());
        }
        EXPECT_EQ(shown, (QStringList{"文末に結合", "ファイルをユーザディレクトリに追加", "-",
                                      "キャンセル"}));
        // Choosing the join item joins the files.
        menu->actions()[1]->trigger();
        menu->close();
        EXPECT_EQ(pr.text(), "mx\r\ny\r\n");
    }
}

// The last action in the menu is cancel; it leaves the memo untouched but DroppedFiles still holds
// the dropped paths.
TEST(Drops, CancelChangesNothingButThePathsAreKept)
{
    Program pr("m");
    pr.showActive();
    writeBytes(pr.p.dir + "x.txt", "x");
    std::unique_ptr<QMimeData> data(fileDrag({pr.p.dir + "x.txt"}));
    ASSERT_TRUE(dragAndDrop(pr.ed().viewport(), data.get()));
    QMenu* menu = pr.drops().PopupMenu3;
    ASSERT_TRUE(menu->isVisible());
    menu->actions().back()->trigger();
    menu->close();
    EXPECT_EQ(pr.text(), "m");
    EXPECT_FALSE(pr.ed().memoModified());
    EXPECT_EQ(pr.p.dm->DroppedFiles, QStringList{pr.p.dir + "x.txt"});
}

TEST(Drops, ADragWithoutLocalFilesIsLeftToTheEditor)
{
    Program pr("m");
    pr.showActive();
    // A marker path shows whether the drag overwrote DroppedFiles.
    pr.p.dm->DroppedFiles = {"earlier"};
    auto* data = new QMimeData;
    data->setUrls({QUrl("http://example.com/")});
    std::unique_ptr<QMimeData> owner(data);
    // The return value is ignored because the editor may take or refuse a drag with only web
    // links; only the drop tools' reaction is checked.
    dragAndDrop(pr.ed().viewport(), data);
    EXPECT_EQ(pr.p.dm->DroppedFiles, QStringList{"earlier"});
    EXPECT_FALSE(pr.drops().PopupMenu3->isVisible());
}

// ---- completion ----

TEST(Completion, FirstStartWritesTheBuiltInListOnce)
{
    Program pr;
    ASSERT_TRUE(pr.installOk);
    // The first start writes the list into the fixture folder, and it must match the reference
    // file byte for byte.
    const QByteArray written = readBytes(pr.p.dir + "Complist.dat");
    EXPECT_EQ(written, builtInFileBytes());
    // "ありがとうございます" in Shift_JIS starts with あ 82 A0 and り 82 E8.
    EXPECT_TRUE(written.contains("\r\n\x82\xA0\x82\xE8")) << "not code page 932";
    // 45 CRLF line ends mean 45 entries. Joining the loaded items with CRLF plus a final CRLF must
    // give the file again, so order and blank entries are kept.
    EXPECT_EQ(written.count("\r\n"), 45);
    EXPECT_EQ(pr.completion().items().join("\r\n") + "\r\n", written);
}

TEST(Completion, AnExistingFileIsReadAndNeverRewritten)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QByteArrayList expect;
    };
    // Examples: "a\r\n\r\nb\r\n" gives three entries with an empty middle one, while a final break
    // adds no entry. "\r\n" alone gives one empty entry. Text after a zero byte is dropped, so
    // "b\0c" loads as "b".
    const Case cases[] = {
        {"empty file stays empty", "", {}},
        {"LF breaks", "a\nb\n", {"a", "b"}},
        {"lone CR breaks", "a\rb", {"a", "b"}},
        {"an empty line is an entry", "a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"only a line break", "\r\n", {""}},
        {"text ends at a zero byte", QByteArray("a\r\nb\0c\r\n", 8), {"a", "b"}},
        {"Japanese entry", "\x82\xA0\r\n", {"\x82\xA0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFixture p;
        writeBytes(p.dir + "Complist.dat", c.bytes);
        QString error;
        const auto entries = LoadCompletionList(p.dir, &error);
        ASSERT_TRUE(entries.has_value()) << error.toStdString();
        EXPECT_EQ(*entries, c.expect);
        // Loading must leave the file's bytes as they were, even for the empty file.
        EXPECT_EQ(readBytes(p.dir + "Complist.dat"), c.bytes);
    }
}

TEST(Completion, AFolderInPlaceOfTheFileIsReported)
{
    ProgramFixture p;
    // A folder named like the list file makes loading fail; the error text must contain its path.
    QDir().mkpath(p.dir + "Complist.dat");
    QString error;
    EXPECT_FALSE(LoadCompletionList(p.dir, &error).has_value());
    EXPECT_TRUE(error.contains(p.dir + "Complist.dat")) << error.toStdString();
}

TEST(Completion, CtrlSpaceSelectsTheFirstEntryThatBeginsWithTheToken)
{
    struct Case {
        const char* name;
        const char* typed;
        int expectIndex;
    };
    // Indices are zero-based, so "entry 6" is index 5. When nothing matches, index 0 is selected.
    // Matching is by prefix and is case-sensitive: "ok" misses "OK!" at 29. In "x(Tha" the token
    // starts after "(", so "Tha" selects 26.
    const Case cases[] = {
        {"あり selects entry 6 although entry 28 matches too", "あり", 5},
        {"ok matches nothing: case counts", "ok", 0},
        {"O selects OK!", "O", 29},
        {"nothing before the caret", "", 0},
        {"after a blank the token is empty", "あり ", 0},
        {"the token starts after an end character", "x(Tha", 26},
        {"a dot is an end character", "a.co", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program pr("");
        pr.showActive();
        // In the empty memo the typed text is inserted at the caret, which then sits after it, so
        // the token is read from everything typed.
        pr.ed().replaceSelectedMemoText(cp932::fromUtf8(c.typed));
        QTest::keyClick(&pr.ed(), Qt::Key_Space, Qt::ControlModifier);
        TCompletionProposal& cp = pr.completion();
        ASSERT_TRUE(cp.isActive());
        EXPECT_EQ(cp.currentIndex(), c.expectIndex);
        QListWidget* list = cp.popupList();
        ASSERT_NE(list, nullptr);
        // The popup keeps all 45 entries instead of filtering them; the token only moves the
        // selection.
        ASSERT_EQ(list->count(), 45) << "all entries stay in the list";
        EXPECT_EQ(list->item(c.expectIndex)->text(),
                  cp932::decode(builtInCompletionEntries()[c.expectIndex]));
        EXPECT_EQ(list->item(12)->text(), "Happy barthday!") << "file order, blanks kept";
        EXPECT_EQ(list->width(), 300);
        EXPECT_EQ(pr.text(), QByteArray(c.typed)) << "opening changes no text";
    }
}

TEST(Completion, AltSlashOpensThePopupToo)
{
    // For users whose input method takes Ctrl+Space.
    Program pr("");
    pr.showActive();
    pr.ed().replaceSelectedMemoText(cp932::fromUtf8("あり"));
    QTest::keyClick(&pr.ed(), Qt::Key_Slash, Qt::AltModifier);
    ASSERT_TRUE(pr.completion().isActive());
    // Same token and same index 5 as with Ctrl+Space, so both keys open the same popup.
    EXPECT_EQ(pr.completion().currentIndex(), 5);
    EXPECT_EQ(pr.text(), QByteArray("あり")) << "opening changes no text";
}

TEST(Completion, AcceptingCompletesTheToken)
{
    struct Case {
        const char* name;
        int key;
        const char* expect;
    };
    // Tab and Enter replace the token "あり" with entry 5. An end character completes first and is
    // then inserted after the entry. Escape closes the popup and keeps the token as typed. Each
    // key must also close the popup.
    const Case cases[] = {
        {"Tab", Qt::Key_Tab, "ありがとうございます"},
        {"Enter", Qt::Key_Return, "ありがとうございます"},
        {"end character (", Qt::Key_ParenLeft, "ありがとうございます("},
        {"end character blank", Qt::Key_Space, "ありがとうございます "},
        {"Escape cancels", Qt::Key_Escape, "あり"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program pr("");
        pr.showActive();
        pr.ed().replaceSelectedMemoText(cp932::fromUtf8("あり"));
        // The menu command opens the popup the same way as the shortcut keys.
        pr.act("actCompPro")->trigger();
        ASSERT_TRUE(pr.completion().isActive());
        QTest::keyClick(&pr.ed(), Qt::Key(c.key), Qt::NoModifier);
        EXPECT_EQ(pr.text(), QByteArray(c.expect));
        EXPECT_FALSE(pr.completion().isActive());
    }
}

TEST(Completion, TypingOnKeepsASelectionAndNeverOpensThePopup)
{
    Program pr("");
    pr.showActive();
    // Plain typing is checked first so that only the explicit command can have opened the popup.
    QTest::keyClicks(&pr.ed(), "OK");
    EXPECT_FALSE(pr.completion().isActive()) << "typing alone must not open it";
    pr.act("actCompPro")->trigger();
    ASSERT_TRUE(pr.completion().isActive());
    EXPECT_EQ(pr.completion().currentIndex(), 29);
    QTest::keyClick(&pr.ed(), Qt::Key_X);
    // Lets the popup react to the typed key before its selection is read; it stays open with the
    // token now "OKx".
    QApplication::processEvents();
    ASSERT_TRUE(pr.completion().isActive());
    EXPECT_EQ(pr.completion().currentIndex(), 0) << "nothing matches OKx: the first entry";
}

// ---- editor commands ----

TEST(EditCommands, CopyLeavesTheCaretAtTheEndOfTheSelection)
{
    struct Case {
        const char* name;
        // Example for "right to left": anchor 5 and caret 2 select "cde". After the copy the caret
        // is at 5, the end of the selection, whichever way it was made.
        int anchor, caret; // positions in "abcdefg"
        bool byKey;
        const char* expectClip;
        int expectCaret;
    };
    const Case cases[] = {
        {"right to left", 5, 2, false, "cde", 5},
        {"left to right", 2, 5, false, "cde", 5},
        {"right to left with Ctrl+C", 6, 1, true, "bcdef", 6},
        {"nothing selected", 3, 3, false, "untouched", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program pr("abcdefg");
        pr.showActive();
        // The clipboard is primed, so the "nothing selected" case can show that copying an empty
        // selection leaves it untouched.
        QApplication::clipboard()->setText(QStringLiteral("untouched"));
        // The base class's four-argument form takes the anchor's line and index and then the
        // caret's, so the selection's direction can be set; the two-argument calls elsewhere take
        // a start and a length.
        pr.ed().QsciScintilla::setSelection(0, c.anchor, 0, c.caret);
        ASSERT_EQ(pr.ed().caretOffset(), c.caret);
        if (c.byKey)
            QTest::keyClick(&pr.ed(), Qt::Key_C, Qt::ControlModifier);
        else
            pr.act("actCopy")->trigger();
        EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8(c.expectClip));
        EXPECT_EQ(pr.ed().selLength(), 0);
        EXPECT_EQ(pr.ed().caretOffset(), c.expectCaret);
        EXPECT_EQ(pr.text(), "abcdefg");
    }
}

TEST(EditCommands, CutPasteAndSelectAll)
{
    Program pr("abc");
    pr.showActive();
    // Cutting the first character "a" leaves "bc"; the caret at 2 is then the end of the memo, so
    // the paste gives "bca".
    pr.ed().setSelection(0, 1);
    pr.act("actCut")->trigger();
    EXPECT_EQ(pr.text(), "bc");
    EXPECT_EQ(QApplication::clipboard()->text(), "a");
    pr.ed().setCaretOffset(2);
    pr.act("actPaste")->trigger();
    EXPECT_EQ(pr.text(), "bca");
    pr.act("actSelectAll")->trigger();
    EXPECT_EQ(pr.ed().selStart(), 0);
    EXPECT_EQ(pr.ed().selLength(), 3);
}

TEST(EditCommands, UndoAndRedoEnabling)
{
    struct Case {
        const char* name;
        int edits;
        int undos;
        bool undoOn, redoOn;
    };
    const Case cases[] = {
        {"one edit", 1, 0, true, false},
        {"the last undo", 1, 1, false, true},
        {"one of two edits undone", 2, 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The constructor's setMemoText must not leave an undo step, as the first checks expect.
        Program pr("");
        QAction* undo = pr.act("actUndo");
        QAction* redo = pr.act("actRedo");
        // The enabling is refreshed here on purpose; after the undos below, it must come from the
        // commands alone.
        editingToolsUpdate(*pr.p.form);
        EXPECT_FALSE(undo->isEnabled()) << "nothing to undo after the memo was loaded";
        EXPECT_FALSE(redo->isEnabled());
        for (int i = 0; i < c.edits; ++i) {
            // Each edit inserts "x\r\n" at the start, so two edits give "x\r\nx\r\n" and one redo
            // after one undo restores exactly that.
            pr.ed().setCaretOffset(0);
            pr.ed().replaceSelectedMemoText("x\r\n");
        }
        editingToolsUpdate(*pr.p.form);
        EXPECT_TRUE(undo->isEnabled());
        EXPECT_FALSE(redo->isEnabled());
        // No update in between: the commands set the enabling themselves.
        for (int i = 0; i < c.undos; ++i)
            undo->trigger();
        EXPECT_EQ(undo->isEnabled(), c.undoOn);
        EXPECT_EQ(redo->isEnabled(), c.redoOn);
        if (c.undos > 0) {
            redo->trigger();
            EXPECT_TRUE(undo->isEnabled());
            EXPECT_FALSE(redo->isEnabled()) << "after the last possible redo";
            EXPECT_EQ(pr.text(), QByteArray("x\r\n").repeated(c.edits));
        }
    }
}

TEST(EditCommands, WrapSwitchUsedTwiceRestoresTheStart)
{
    struct Case {
        const char* name;
        const char* ini;
        bool wrapAtStart;
    };
    const Case cases[] = {
        {"starting wrapped", "WordWrap=1\r\n", true},
        {"starting unwrapped", "WordWrap=0\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program pr("m", c.ini);
        QAction* turnBack = pr.act("actTurnBack");
        // Five views of one wrap state must agree: wrapping at window width, no horizontal scroll
        // bar while wrapping, the editor's wrap mode, the command's check mark and the saved
        // WordWrap setting.
        const auto expectState = [&](bool wrap) {
            EXPECT_EQ(wrapsAtWindowWidth(pr.ed()), wrap);
            EXPECT_EQ(pr.ed().horizontalScrollBarPolicy(),
                      wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
            EXPECT_EQ(pr.ed().wrapMode() != QsciScintilla::WrapNone, wrap);
            EXPECT_EQ(turnBack->isChecked(), wrap);
            EXPECT_EQ(pr.p.dm->S.WordWrap, wrap);
        };
        expectState(c.wrapAtStart);
        // Two triggers must bring every one of the five back to the start, in both starting
        // states.
        turnBack->trigger();
        expectState(!c.wrapAtStart);
        turnBack->trigger();
        expectState(c.wrapAtStart);
    }
}

TEST(EditCommands, ASecondInstallConnectsNothingTwice)
{
    Program pr("abcdefg");
    // The second install must succeed and must not connect the commands again.
    EXPECT_TRUE(installEditingTools(*pr.p.form, *pr.p.dm));
    // One trigger must leave WordWrap false. If the handler were connected twice, the two toggles
    // would cancel out, and only one clipboard watcher may exist.
    pr.act("actTurnBack")->trigger();
    EXPECT_EQ(pr.p.dm->S.WordWrap, false) << "a second handler would switch it back";
    EXPECT_EQ(pr.p.form->findChildren<TClipWatch*>().size(), 1);
}
