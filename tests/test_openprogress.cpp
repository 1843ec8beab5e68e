// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a memo so big that it takes seconds: it is read and made ready on another thread
// under a progress dialog with Cancel, and the editor takes it in one step. Cancelled, the
// program stays where it was and nothing is written.

#include "apphelpers.h"
#include "core/memolines.h"

#include "edit/progress.h"
#include "edit/urihighlighter.h"
#include "platform/cp932.h"
#include "store/folderfollow.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace qn;
using namespace qn::test;

namespace
{

// The file size from which opening shows its progress, for the length of a scope: a test
// needs no memo of tens of MB.
class ProgressFrom
{
public:
    explicit ProgressFrom(qsizetype bytes) : m_old(TDataModule1::setOpenProgressBytes(bytes)) {}
    ~ProgressFrom() { TDataModule1::setOpenProgressBytes(m_old); }

private:
    qsizetype m_old;
};

enum class Answer { CancelAtOnce, CancelWhileWorking, RunToTheEnd };

// Answers the progress dialogs of opening as told and counts them; other dialogs are rejected.
class ProgressAnswers
{
public:
    explicit ProgressAnswers(Answer answer)
        : answer(answer), m_old(setModalHandler([this](QDialog& d) { return run(d); }))
    {
    }
    ~ProgressAnswers() { setModalHandler(m_old); }

    Answer answer;
    int dialogs = 0;
    int stepsBeforeShown = -1;
    int barWhenCancelled = -1;
    QString label;

private:
    int run(QDialog& d)
    {
        auto* progress = qobject_cast<TProgressDialog*>(&d);
        if (!progress) return QDialog::Rejected;
        ++dialogs;
        stepsBeforeShown = progress->steps();
        label = progress->Label->text();
        if (answer == Answer::CancelAtOnce) return QDialog::Rejected;
        if (answer == Answer::CancelWhileWorking)
            QObject::connect(progress->Bar, &QProgressBar::valueChanged, progress,
                             [this, progress](int value) {
                                 if (barWhenCancelled >= 0 || value >= progress->Bar->maximum())
                                     return;
                                 // The work is under way on its thread.
                                 barWhenCancelled = value;
                                 progress->CancelButton->click();
                             });
        return d.exec();
    }
    ModalHandler m_old;
};

// Japanese lines in code page 932, about `bytes` of them, a link now and then.
QByteArray japaneseLines(qsizetype bytes, const char* lineBreak = "\r\n")
{
    const QByteArray lines[] = {
        sj("今日の予定：会議資料をまとめる。"), sj("ｶﾀｶﾅとかなの混じった行"),
        "http://example.jp/page?id=42 " + sj("を見る"), QByteArray(), sj("①Ⅲ髙")};
    QByteArray out;
    out.reserve(bytes + 64);
    for (int i = 0; out.size() < bytes; ++i)
        out += lines[i % std::size(lines)] + lineBreak;
    return out;
}

void writeSettings(ProgramFixture& p, const QString& curName)
{
    writeBytes(p.ini(), "[Quellnote2]\r\nCurDir=" + p.usr().toUtf8() +
                            "\r\nCurFile=" + p.usr().toUtf8() + "/" + curName.toUtf8() + "\r\n");
}

} // namespace

// The document filled off the main thread is the memo loadMemoFile makes of the same bytes:
// text, encoding, line breaks, the bytes written back, links coloured, no undo, not modified.
// The memos are big enough to be filled in several pieces of 1 MB, with piece ends inside
// characters and between CR and LF.
TEST(OpenProgress, DocumentFilledOffTheMainThreadIsTheMemoLoadMemoFileMakes)
{
    const qsizetype big = qsizetype(5) << 19;
    const QByteArray cp = japaneseLines(big) + sj("おわり");
    const QByteArray utf8 = cp932::toUtf8(cp);
    QByteArray mixed;
    for (const char* brk : {"\r\n", "\n", "\r"})
        mixed += japaneseLines(big / 3, brk);
    // A CR LF at 1 MB, where a piece would end: one byte, then lines of 64 bytes; UTF-8 after.
    const QByteArray crLfAtPiece = "b" + (QByteArray(62, 'a') + "\r\n").repeated(1 << 14) +
                                   cp932::toUtf8(japaneseLines(1 << 20));
    // Lines of 61 bytes: 1 MB falls inside a character.
    const QByteArray threeByteLines = (QString(20, QChar(0x3042)) + "\n").toUtf8().repeated(20000);
    const struct {
        const char* name;
        QByteArray bytes;
        std::optional<MemoEncoding> as;
        MemoEncoding encoding;
    } cases[] = {
        {"code page 932, CR LF, no break at the end", cp, std::nullopt, MemoEncoding::Cp932},
        {"code page 932, LF, CR and CR LF", mixed, std::nullopt, MemoEncoding::Cp932},
        {"code page 932, only CR: one piece", japaneseLines(big / 2, "\r"), std::nullopt,
         MemoEncoding::Cp932},
        {"UTF-8", utf8, std::nullopt, MemoEncoding::Utf8},
        {"UTF-8 with its mark, LF", QByteArray(kUtf8Bom) + QByteArray(utf8).replace("\r\n", "\n"),
         std::nullopt, MemoEncoding::Utf8},
        {"UTF-8, a piece ending inside a character", threeByteLines, std::nullopt,
         MemoEncoding::Utf8},
        {"UTF-8, CR LF where a piece ends", crLfAtPiece, std::nullopt, MemoEncoding::Utf8},
        {"UTF-8 up to a stray byte past the first piece", utf8 + "\x82", std::nullopt,
         MemoEncoding::Cp932},
        {"code page 932 read as UTF-8", cp, MemoEncoding::Utf8, MemoEncoding::Utf8},
        {"UTF-8 read as code page 932", utf8.left(1 << 20), MemoEncoding::Cp932,
         MemoEncoding::Cp932},
        {"empty", QByteArray(), std::nullopt, MemoEncoding::Cp932},
    };
    // One editor takes them all in turn, a small memo loaded between: each take lets go of the
    // document before.
    TSynEdit taken;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSynEdit loaded;
        loaded.loadMemoFile(c.bytes, c.as);
        std::unique_ptr<TSynEdit::MemoDocument> doc = taken.beginMemoDocument(c.bytes.size());
        std::vector<double> reports;
        ASSERT_TRUE(doc->fill(c.bytes, c.as, [&](double f) {
            reports.push_back(f);
            return true;
        }));
        EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
        if (!c.bytes.isEmpty()) {
            EXPECT_DOUBLE_EQ(reports.back(), 1.0);
        }
        taken.takeMemoDocument(std::move(doc));

        EXPECT_EQ(taken.memoEncoding(), c.encoding);
        EXPECT_EQ(taken.memoFormat(), loaded.memoFormat());
        EXPECT_EQ(taken.lineBreak(), loaded.lineBreak());
        EXPECT_TRUE(taken.editorText() == loaded.editorText());
        EXPECT_TRUE(taken.memoText() == loaded.memoText());
        EXPECT_TRUE(taken.memoFileBytes() == c.bytes);
        EXPECT_EQ(taken.lines(), loaded.lines());
        EXPECT_FALSE(taken.memoModified());
        EXPECT_EQ(taken.caretOffset(), 0);
        EXPECT_EQ(taken.SendScintilla(QsciScintillaBase::SCI_CANUNDO), 0);
        // Typing is one undo step, as in any memo.
        taken.replaceSelectedMemoText("x");
        EXPECT_TRUE(taken.memoModified());
        taken.undo();
        EXPECT_FALSE(taken.memoModified());
        EXPECT_TRUE(taken.memoText() == loaded.memoText());
        taken.loadMemoFile("small\r\n");
        EXPECT_EQ(taken.memoText(), "small\r\n");
    }
    // The links of a memo taken so are coloured as in any other.
    std::unique_ptr<TSynEdit::MemoDocument> doc = taken.beginMemoDocument(cp.size());
    ASSERT_TRUE(doc->fill(cp, std::nullopt, [](double) { return true; }));
    taken.takeMemoDocument(std::move(doc));
    taken.styleAll();
    EXPECT_EQ(taken.styleAt(2, 0), TSynURISyn::Link);
    EXPECT_EQ(taken.styleAt(0, 0), TSynURISyn::Default);
}

// Asked to stop, filling stops at once; the document is dropped untouched by the editor.
TEST(OpenProgress, FillingStopsWhenAskedTo)
{
    const QByteArray cp = japaneseLines(qsizetype(3) << 20);
    TSynEdit editor;
    editor.loadMemoFile("before\r\n");
    for (const int stopAfter : {1, 3}) {
        SCOPED_TRACE(stopAfter);
        std::unique_ptr<TSynEdit::MemoDocument> doc = editor.beginMemoDocument(cp.size());
        int reports = 0;
        EXPECT_FALSE(doc->fill(cp, std::nullopt, [&](double) { return ++reports < stopAfter; }));
        EXPECT_EQ(reports, stopAfter);
        doc.reset();
        EXPECT_EQ(editor.memoText(), "before\r\n");
    }
}

// A memo from the size on opens under the progress dialog; Cancel, at once or while the work
// runs, leaves the memo open before shown, current and selected, and writes nothing. Run to
// its end, the big memo is shown.
TEST(OpenProgress, BigMemoOpensUnderProgressAndCancelStaysOnTheMemoBefore)
{
    const ProgressFrom from(256 * 1024);
    const QByteArray bigBytes = japaneseLines(600 * 1024);
    for (const Answer answer :
         {Answer::CancelAtOnce, Answer::CancelWhileWorking, Answer::RunToTheEnd}) {
        SCOPED_TRACE(int(answer));
        ProgramFixture p;
        QDir().mkpath(p.usr());
        writeBytes(p.usr() + "/a.txt", "alpha\r\n");
        writeBytes(p.usr() + "/big.txt", bigBytes);
        writeBytes(p.usr() + "/small.txt", japaneseLines(100 * 1024));
        writeSettings(p, "a.txt");
        ProgressAnswers answers(answer);
        p.start();
        ASSERT_EQ(p.selectedName(), "a.txt");
        // A small memo opens as ever.
        p.form->selectRow(p.rowOf("small.txt"));
        EXPECT_EQ(answers.dialogs, 0);
        ASSERT_EQ(p.selectedName(), "small.txt");
        p.form->selectRow(p.rowOf("a.txt"));
        // An edit of the memo being left is saved on the way, as with any switch.
        p.editor().setCaretOffset(5);
        p.editor().replaceSelectedMemoText("!");
        const QFileInfo before(p.usr() + "/big.txt");

        p.form->selectRow(p.rowOf("big.txt"));
        EXPECT_EQ(answers.dialogs, 1);
        EXPECT_EQ(answers.stepsBeforeShown, 0) << "nothing runs before the dialog is up";
        EXPECT_TRUE(answers.label.contains("big.txt"));
        EXPECT_EQ(readBytes(p.usr() + "/a.txt"), "alpha!\r\n");
        EXPECT_TRUE(readBytes(p.usr() + "/big.txt") == bigBytes);
        EXPECT_EQ(QFileInfo(p.usr() + "/big.txt").lastModified(), before.lastModified());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        if (answer == Answer::RunToTheEnd) {
            EXPECT_EQ(p.dm->S.CurFile, p.usr() + "/big.txt");
            EXPECT_EQ(p.selectedName(), "big.txt");
            EXPECT_TRUE(p.editor().memoFileBytes() == bigBytes);
            EXPECT_EQ(p.editor().memoLine(2), "http://example.jp/page?id=42 " + sj("を見る"));
            EXPECT_FALSE(p.editor().memoModified());
            EXPECT_EQ(p.dm->Memo.file.path(), p.usr() + "/big.txt");
            EXPECT_TRUE(p.form->Label1()->text().startsWith(" " + p.usr() + "/big.txt"));
        } else {
            if (answer == Answer::CancelWhileWorking) {
                EXPECT_GT(answers.barWhenCancelled, 0);
            }
            EXPECT_EQ(p.dm->S.CurFile, p.usr() + "/a.txt");
            EXPECT_EQ(p.selectedName(), "a.txt");
            EXPECT_EQ(p.editor().memoText(), "alpha!\r\n");
            EXPECT_FALSE(p.editor().memoModified());
            EXPECT_EQ(p.dm->Memo.file.path(), p.usr() + "/a.txt");
            EXPECT_TRUE(p.form->Label1()->text().startsWith(" " + p.usr() + "/a.txt"));
        }
        EXPECT_TRUE(p.boxes.empty());
        // The program goes on as usual: an edit is saved to the memo shown on closing.
        p.editor().setCaretOffset(0);
        p.editor().replaceSelectedMemoText("+");
        const QString shown = p.dm->S.CurFile;
        const QByteArray expected = "+" + p.editor().memoText().mid(1);
        ASSERT_TRUE(p.close());
        EXPECT_TRUE(normalizeLineBreaks(readBytes(shown)) == normalizeLineBreaks(expected));
        if (answer != Answer::RunToTheEnd) {
            EXPECT_TRUE(readBytes(p.usr() + "/big.txt") == bigBytes);
        }
    }
}

// Cancelled at start-up, when no memo was open yet: the first other memo of the list opens, as
// when the memo to start with cannot be opened, and nothing is made. With no other memo, a box
// says so before a new memo is made.
TEST(OpenProgress, CancelledAtStartUpOpensTheFirstOtherMemo)
{
    const ProgressFrom from(256 * 1024);
    const QByteArray bigBytes = japaneseLines(300 * 1024);
    const struct {
        const char* name;
        QStringList others;
        const char* opened;
        bool box;
    } cases[] = {
        {"other memos", {"m.txt", "b.txt"}, nullptr, false},
        {"the big memo alone", {}, "memo.txt", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFixture p;
        QDir().mkpath(p.usr());
        writeBytes(p.usr() + "/big.txt", bigBytes);
        for (const QString& name : c.others)
            writeBytes(p.usr() + "/" + name, name.toUtf8() + "\r\n");
        writeSettings(p, "big.txt");
        ProgressAnswers answers(Answer::CancelAtOnce);
        p.start();
        EXPECT_EQ(answers.dialogs, 1);
        EXPECT_FALSE(p.dm->terminated());
        const QStringList rows = p.rowNames();
        QString expected = c.opened ? QString::fromLatin1(c.opened) : QString();
        if (!c.opened)
            for (const QString& r : rows)
                if (r != "big.txt" && expected.isEmpty()) expected = r;
        EXPECT_EQ(p.selectedName(), expected);
        EXPECT_EQ(p.dm->S.CurFile, p.usr() + "/" + expected);
        EXPECT_EQ(p.dm->Memo.file.path(), p.usr() + "/" + expected);
        if (!c.opened) {
            EXPECT_EQ(p.editor().memoText(), expected.toUtf8() + "\r\n");
        }
        EXPECT_EQ(QDir(p.usr()).entryList(QDir::Files).size(), c.others.size() + (c.box ? 2 : 1));
        ASSERT_EQ(p.boxes.size(), c.box ? 1u : 0u);
        if (c.box) {
            EXPECT_EQ(p.boxes[0].caption, kCaptionInfo);
        }
        EXPECT_TRUE(readBytes(p.usr() + "/big.txt") == bigBytes);
    }
}

// Reopening in another encoding and reading a memo again after another program changed it go
// the same way: cancelled, the editor keeps what it shows, the memo stays open, and a later save
// never goes over the other program's change.
TEST(OpenProgress, CancelledReopenAndReloadKeepTheTextShown)
{
    const ProgressFrom from(256 * 1024);
    ProgramFixture p;
    QDir().mkpath(p.usr());
    const QByteArray first = japaneseLines(300 * 1024);
    writeBytes(p.usr() + "/big.txt", first);
    writeSettings(p, "big.txt");
    {
        ProgressAnswers run(Answer::RunToTheEnd);
        p.start();
        ASSERT_EQ(run.dialogs, 1);
    }
    ASSERT_TRUE(p.editor().memoFileBytes() == first);
    ProgressAnswers cancel(Answer::CancelAtOnce);

    // Reopened as UTF-8, cancelled.
    p.editor().setCaretOffset(0);
    p.editor().replaceSelectedMemoText("edit ");
    // Asked first whether the edit may go: yes.
    p.form->action("actReopenUtf8")->trigger();
    EXPECT_EQ(cancel.dialogs, 1);
    EXPECT_EQ(p.editor().memoEncoding(), MemoEncoding::Cp932);
    EXPECT_TRUE(p.editor().memoText().startsWith("edit "));
    EXPECT_TRUE(p.editor().memoModified());
    EXPECT_EQ(p.dm->Memo.file.path(), p.usr() + "/big.txt");
    // Its lock is held again: another holder cannot take the file.
    MemoFile other;
    EXPECT_FALSE(other.open(p.usr() + "/big.txt"));
    p.editor().undo();
    ASSERT_FALSE(p.editor().memoModified());

    // Another program rewrites the memo; reading it again is cancelled.
    const QByteArray second = japaneseLines(400 * 1024, "\n");
    ASSERT_TRUE(writeBytes(p.usr() + "/big.txt", second));
    p.form->folderFollow()->checkCurrent();
    EXPECT_EQ(cancel.dialogs, 2);
    EXPECT_TRUE(p.editor().memoFileBytes() == first);
    EXPECT_TRUE(p.dm->Memo.divert);
    p.editor().setCaretOffset(0);
    p.editor().replaceSelectedMemoText("mine ");
    ASSERT_TRUE(p.close());
    EXPECT_TRUE(readBytes(p.usr() + "/big.txt") == second);
    EXPECT_TRUE(readBytes(p.usr() + "/big(1).txt").startsWith("mine "));
}

// Text that comes on the clipboard while a memo opens under its progress dialog goes into the
// memo shown once the opening is over, in the mode it came in; it is never left in the text
// being replaced.
TEST(OpenProgress, ClipboardTextWatchedWhileAMemoOpensGoesIntoTheMemoShownAfter)
{
    const ProgressFrom from(256 * 1024);
    const QByteArray bigBytes = japaneseLines(600 * 1024);
    struct Case {
        const char* watch;
        const char* clip;
        QByteArray expectEnd; // what the memo shown gains
    };
    const Case cases[] = {
        {"actWatchAddClipBrd", "copied\nline", "\r\ncopied\r\nline"},
        {"actWatchClipBrd", "copied\nline\n", "copied\r\nline\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.watch);
        ProgramFixture p;
        QDir().mkpath(p.usr());
        writeBytes(p.usr() + "/a.txt", "alpha\r\n");
        writeBytes(p.usr() + "/big.txt", bigBytes);
        writeSettings(p, "a.txt");
        p.start();
        ASSERT_EQ(p.selectedName(), "a.txt");
        p.form->action(c.watch)->trigger();
        bool copied = false;
        const ModalHandler answer = setModalHandler([&](QDialog& d) {
            auto* progress = qobject_cast<TProgressDialog*>(&d);
            if (!progress) return int(QDialog::Rejected);
            QObject::connect(progress->Bar, &QProgressBar::valueChanged, progress, [&](int) {
                if (std::exchange(copied, true)) return;
                QGuiApplication::clipboard()->setText(QString::fromUtf8(c.clip));
            });
            return d.exec();
        });
        p.form->selectRow(p.rowOf("big.txt"));
        setModalHandler(answer);
        ASSERT_TRUE(copied);
        ASSERT_EQ(p.selectedName(), "big.txt");
        // The opening is over; the waiting text goes in when the event loop turns.
        QElapsedTimer waited;
        waited.start();
        while (!p.editor().memoModified() && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const QByteArray text = p.editor().memoText();
        if (c.expectEnd.startsWith("\r\n")) {
            EXPECT_TRUE(text == bigBytes + c.expectEnd);
        } else {
            // Inserted at the caret, which a new memo puts at its start.
            EXPECT_TRUE(text.contains(c.expectEnd));
            EXPECT_EQ(text.size(), bigBytes.size() + c.expectEnd.size());
        }
        EXPECT_EQ(readBytes(p.usr() + "/a.txt"), "alpha\r\n");
        EXPECT_TRUE(readBytes(p.usr() + "/big.txt") == bigBytes);
        p.form->action(c.watch)->trigger(); // off again
    }
}

// The room made for a big memo's document, judged from the file's first 64 KB, holds the text
// the editor ends up with (a document made short grows in steps, each copying all the text
// before it), without asking for much more than that.
TEST(OpenProgress, RoomForTheDocumentHoldsTheEditorsText)
{
    const QByteArray kanji = japaneseLines(qsizetype(1) << 20);
    QByteArray halfWidth;
    while (halfWidth.size() < (1 << 20))
        halfWidth += "\xb6\xc0\xb6\xc5 \xca\xdd\xb6\xb8 abc\r\n";
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"code page 932 kana and kanji", kanji},
        {"code page 932 half-width kana", halfWidth},
        {"code page 932 letters only", QByteArray("plain text line\r\n").repeated(1 << 16)},
        {"UTF-8", cp932::toUtf8(kanji)},
        {"UTF-8 with its mark", QByteArray(kUtf8Bom) + cp932::toUtf8(kanji)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSynEdit ed;
        ed.loadMemoFile(c.bytes);
        const qsizetype held = ed.editorText().size();
        const qsizetype room =
            TSynEdit::editorBytesFor(QByteArrayView(c.bytes).first(64 << 10), c.bytes.size());
        EXPECT_GE(room, held);
        EXPECT_LE(room, held * 5 / 4 + 65536);
    }
}
