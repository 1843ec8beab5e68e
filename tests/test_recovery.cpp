// SPDX-License-Identifier: GPL-3.0-or-later
// Recovery copies: written while unsaved edits exist, removed by a save, offered at the next
// start; damaged copies, memos that are gone and a recovery folder that cannot be written.

#include "apphelpers.h"

#include "platform/filename.h"
#include "platform/secret.h"
#include "store/changebar.h"
#include "store/recovery.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <iostream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utime.h>

using namespace qn;
using namespace qn::test;

namespace
{

struct Fixture {
    ProgramFixture p;

    Fixture()
    {
        QDir().mkpath(p.usr());
        writeBytes(p.usr() + "/a.txt", "alpha\r\n");
        writeBytes(p.usr() + "/b.txt", "bravo\r\n");
        writeBytes(p.ini(), "[Quellnote2]\r\nCurDir=" + p.usr().toUtf8() +
                                "\r\nCurFile=" + p.usr().toUtf8() + "/b.txt\r\n");
    }
    QString memo(const char* name) const { return p.usr() + "/" + name; }
    // A copy left by an earlier run, written a minute after its memo.
    void leaveCopy(const QString& memoPath, const QByteArray& text)
    {
        ASSERT_TRUE(writeRecoveryCopy(memoPath, text));
        ageMemo(memoPath);
    }
    void ageMemo(const QString& memoPath)
    {
        struct utimbuf old = {1000000000, 1000000000};
        ::utime(QFile::encodeName(memoPath).constData(), &old);
    }
    QStringList recoveryFiles() const
    {
        return QDir(recoveryDir()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

unsigned modeOf(const QString& path)
{
    struct stat st = {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

} // namespace

TEST(RecoveryFormat, RoundTripAndDamage)
{
    const QString path = QString::fromUtf8("/tmp/メモ/a\nb.txt");
    const QByteArray text("\x82\xa0\r\n\0tail\n", 11);
    const QByteArray good = encodeRecoveryCopy(path, text);
    const RecoveryCopy ok = decodeRecoveryCopy("f", good);
    EXPECT_FALSE(ok.damaged);
    EXPECT_EQ(ok.memoPath, path);
    EXPECT_EQ(ok.text, text);

    struct Case {
        const char* name;
        QByteArray data;
        bool pathKnown;
        QByteArray text;
    };
    QByteArray flipped = good;
    flipped[flipped.indexOf("tail")] = 'T';
    const qsizetype textAt = good.indexOf("\x82\xa0");
    const Case cases[] = {
        {"one byte changed", flipped, true, QByteArray("\x82\xa0\r\n\0Tail\n", 11)},
        {"checksum cut off", good.left(good.size() - 10), true, text},
        {"text cut short", good.left(textAt + 4), true, good.mid(textAt, 4)},
        {"not a recovery copy", "just some text", false, "just some text"},
        {"empty", "", false, ""},
    };
    for (const Case& c : cases) {
        const RecoveryCopy r = decodeRecoveryCopy("f", c.data);
        EXPECT_TRUE(r.damaged) << c.name;
        EXPECT_EQ(!r.memoPath.isEmpty(), c.pathKnown) << c.name;
        EXPECT_EQ(r.text, c.text) << c.name;
    }
}

TEST(Recovery, TypingWritesAPrivateCopySoonAndASaveRemovesIt)
{
    Fixture f;
    f.p.start();
    const QString copy = recoveryCopyPath(f.memo("b.txt"));
    ASSERT_FALSE(QFileInfo::exists(copy));
    f.p.editor().setCaretOffset(0);
    QTest::keyClicks(&f.p.editor(), "typed ");
    ASSERT_TRUE(f.p.editor().memoModified());
    // Within two seconds of the keystroke.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(copy); }, 2000));
    EXPECT_EQ(modeOf(copy), 0600u);
    EXPECT_EQ(modeOf(recoveryDir()), 0700u);
    QFile in(copy);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const SecretBox box(SecretBox::defaultKeyPath());
    const RecoveryCopy r = decodeRecoveryCopy(copy, in.readAll(), &box);
    EXPECT_FALSE(r.damaged);
    EXPECT_EQ(r.memoPath, f.memo("b.txt"));
    EXPECT_EQ(r.text, f.p.editor().editorText());
    EXPECT_TRUE(r.text.startsWith("typed bravo"));
    // No temporary file of the safe write is left.
    EXPECT_EQ(f.recoveryFiles().size(), 1);

    // Leaving the memo saves it, and the copy goes.
    f.p.form->selectRow(f.p.rowOf("a.txt"));
    EXPECT_EQ(readBytes(f.memo("b.txt")), "typed bravo\r\n");
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_TRUE(f.p.boxes.empty());
}

// Copies made while typing are written on another thread. A save right after typing, while one
// copy is being written and a newer one waits behind it, leaves no copy behind.
TEST(Recovery, SaveWhileACopyIsBeingWrittenLeavesNoCopy)
{
    Fixture f;
    f.p.start();
    const QString copy = recoveryCopyPath(f.memo("b.txt"));
    std::atomic<int> writes{0};
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    setRecoveryWriteHook([&writes, released] {
        // The first copy is held on its way until the save has begun.
        if (writes++ == 0) released.wait_for(std::chrono::seconds(10));
    });
    QTest::keyClicks(&f.p.editor(), "typed ");
    ASSERT_TRUE(QTest::qWaitFor([&] { return writes.load() == 1; }, 3000));
    EXPECT_FALSE(QFileInfo::exists(copy));
    QTest::keyClicks(&f.p.editor(), "more ");
    ASSERT_TRUE(f.p.form->recovery()->timer().isActive());
    // Its timer made the newer copy, which waits behind the first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.p.form->recovery()->timer().isActive(); }, 3000));
    std::thread letGo([&release] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        release.set_value();
    });
    // Leaving the memo saves it.
    f.p.form->selectRow(f.p.rowOf("a.txt"));
    letGo.join();
    EXPECT_EQ(readBytes(f.memo("b.txt")), "typed more bravo\r\n");
    EXPECT_FALSE(QFileInfo::exists(copy));
    QTest::qWait(300);
    setRecoveryWriteHook({}); // waits for anything left to write
    EXPECT_FALSE(QFileInfo::exists(copy)) << "a write under way brought the copy back";
    EXPECT_EQ(writes.load(), 1) << "the copy waiting behind it was written after the save";
    EXPECT_TRUE(f.p.boxes.empty());
}

// Copies made while typing: the first holds what the text was read from (the memo file's bytes
// and their encoding) and the edits since, the next ones append the edits made since the copy
// before, each tagged over the tag before it. An edit too big to append is followed by a copy
// of the whole text, written in pieces (a tag over the header after the first line, one over
// everything before it at the end). Each file holds exactly the text of its moment.
TEST(Recovery, CopiesWhileTypingHoldTheTextOfTheirMomentExactly)
{
    Fixture f;
    f.p.start();
    TSynEdit& ed = f.p.editor();
    const QString memo = f.memo("b.txt");
    const QString copy = recoveryCopyPath(memo);
    const SecretBox box(SecretBox::defaultKeyPath());
    const QByteArray kana = QString::fromUtf8("あいうえお漢字かな").toUtf8(); // 27 bytes
    const QByteArray middle = QString::fromUtf8("中").toUtf8();
    // Replaces editor bytes from..to with text.
    const auto put = [&ed](int from, int to, const QByteArray& text) {
        ed.SendScintilla(QsciScintilla::SCI_SETSEL, from, to);
        ed.replaceSelectedEditorText(text);
    };
    const auto edit = [](qsizetype pos, qsizetype removed, const QByteArray& inserted) {
        return '+' + QByteArray::number(pos) + ' ' + QByteArray::number(removed) + ' ' +
               QByteArray::number(inserted.size()) + '\n' + inserted + '\n';
    };
    const QByteArray path = fileNameBytes(memo);
    const QByteArray pathField = QByteArray::number(path.size()) + '\n' + path + '\n';
    struct Step {
        const char* name;
        std::function<void()> change;
        QByteArray text;
        // Whole: the copy's first line, its fields and its base; else the edits appended.
        QByteArray first, fields, base;
        std::vector<QByteArray> edits;
    };
    const Step steps[] = {
        {"a letter typed at the start: the file's bytes and the edit",
         [&] { put(0, 0, "x"); },
         "xbravo\r\n",
         "Quellnote2 recovery 5\n",
         pathField + "cp932\n7\n{nonce}\n7\n",
         "bravo\r\n",
         {edit(0, 0, "x")}},
        {"typed at the end",
         [&] { put(8, 8, "abc"); },
         "xbravo\r\nabc",
         {},
         {},
         {},
         {edit(8, 0, "abc")}},
        {"two edits",
         [&] {
             put(1, 3, "");
             put(9, 9, middle);
         },
         "xavo\r\nabc" + middle,
         {},
         {},
         {},
         {edit(1, 2, ""), edit(9, 0, middle)}},
        {"a big paste: the whole text",
         [&] { put(0, ed.length(), kana.repeated(30000)); },
         kana.repeated(30000),
         "Quellnote2 recovery 3\n",
         pathField + "810000\n",
         kana.repeated(30000),
         {}},
        {"typed at its end",
         [&] { put(810000, 810000, "end"); },
         kana.repeated(30000) + "end",
         {},
         {},
         {},
         {edit(810000, 0, "end")}},
        {"a stretch deleted in the middle",
         [&] { put(270000, 540000, ""); },
         kana.repeated(10000) + kana.repeated(10000) + "end",
         {},
         {},
         {},
         {edit(270000, 270000, "")}},
    };
    QByteArray before;
    for (const Step& step : steps) {
        step.change();
        ASSERT_EQ(ed.editorText(), step.text) << step.name;
        ASSERT_TRUE(ed.memoModified()) << step.name;
        f.p.form->recovery()->writeSoon();
        setRecoveryWriteHook({}); // waits for the copy
        const QByteArray bytes = readBytes(copy);

        QByteArray expected;
        if (!step.first.isEmpty()) {
            // The memo's bytes are tagged once, under a nonce of the copy's own in its fields.
            QByteArray fields = step.fields;
            const qsizetype at = fields.indexOf("{nonce}");
            const QByteArray nonceHex =
                at < 0 ? QByteArray() : bytes.mid(bytes.indexOf(fields.left(at)) + at, 32);
            if (at >= 0) fields.replace("{nonce}", nonceHex);
            const auto headTag = box.authenticate(step.first + fields, false);
            ASSERT_TRUE(headTag) << step.name;
            expected = step.first + headTag->toHex() + '\n' + fields + step.base + '\n';
            const QByteArrayView whole[] = {expected};
            const auto endTag = at < 0 ? box.authenticate(expected, false)
                                       : box.authenticateOnce(whole, QByteArray::fromHex(nonceHex));
            ASSERT_TRUE(endTag) << step.name;
            expected += endTag->toHex() + '\n';
        } else {
            expected = before;
        }
        for (const QByteArray& e : step.edits) {
            const QByteArray lastTag =
                expected.chopped(1).mid(expected.chopped(1).lastIndexOf('\n') + 1);
            const auto tag = box.authenticate(lastTag + '\n' + e, false);
            ASSERT_TRUE(tag) << step.name;
            expected += e + tag->toHex() + '\n';
        }
        EXPECT_EQ(bytes, expected) << step.name;

        const RecoveryCopy r = decodeRecoveryCopy(copy, bytes, &box);
        EXPECT_TRUE(r.authentic) << step.name;
        EXPECT_FALSE(r.damaged) << step.name;
        EXPECT_EQ(r.text, step.text) << step.name;
        before = bytes;
    }
    EXPECT_EQ(f.recoveryFiles().size(), 1);
    EXPECT_TRUE(f.p.boxes.empty());
}

// A memo's first copy holds the bytes its text was read from, or saved as when reading them
// back gives the text, with the edits since; whatever it holds reads as exactly the editor's
// text. A copy whose bytes read as another text than the one edited applies none of its edits.
TEST(Recovery, TheFirstCopyHoldsTheBytesTheTextWasReadOrSavedAs)
{
    const SecretBox* box = nullptr;
    std::unique_ptr<SecretBox> key;
    const auto copyOf = [&](Fixture& f) {
        f.p.form->recovery()->writeSoon();
        setRecoveryWriteHook({});
        // Each program has a key of its own, made with its first copy.
        key = std::make_unique<SecretBox>(SecretBox::defaultKeyPath());
        box = key.get();
        return readBytes(recoveryCopyPath(f.memo("b.txt")));
    };
    const auto endOfText = [](Fixture& f) {
        f.p.editor().SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
    };
    {
        SCOPED_TRACE("a UTF-8 memo with a byte-order mark");
        Fixture f;
        const QByteArray file = "\xEF\xBB\xBF" + QString::fromUtf8("テキスト\n").toUtf8();
        writeBytes(f.memo("b.txt"), file);
        f.p.start();
        QTest::keyClicks(&f.p.editor(), "x");
        const QByteArray data = copyOf(f);
        EXPECT_TRUE(data.startsWith("Quellnote2 recovery 5\n"));
        EXPECT_TRUE(data.contains("\nutf8\n" + QByteArray::number(file.size() - 3) + '\n'));
        EXPECT_TRUE(data.contains('\n' + QByteArray::number(file.size()) + '\n' + file + '\n'));
        const RecoveryCopy r = decodeRecoveryCopy("f", data, box);
        EXPECT_FALSE(r.damaged);
        EXPECT_EQ(r.text, f.p.editor().editorText());
        EXPECT_EQ(r.text, "x" + file.mid(3));
    }
    {
        SCOPED_TRACE("saved, then typed on");
        Fixture f;
        f.p.start();
        endOfText(f);
        QTest::keyClicks(&f.p.editor(), "line");
        QTest::keyClick(&f.p.editor(), Qt::Key_Return);
        ASSERT_TRUE(f.p.dm->SaveEditorMemo(f.p.editor()));
        const QByteArray saved = readBytes(f.memo("b.txt"));
        ASSERT_EQ(saved, "bravo\r\nline\r\n");
        QTest::keyClicks(&f.p.editor(), "more");
        const QByteArray data = copyOf(f);
        EXPECT_TRUE(data.contains("\ncp932\n13\n"));
        EXPECT_TRUE(data.contains("\n13\n" + saved + '\n'));
        const RecoveryCopy r = decodeRecoveryCopy("f", data, box);
        EXPECT_FALSE(r.damaged);
        EXPECT_EQ(r.text, "bravo\r\nline\r\nmore");

        // A text without a line break at its end is saved with one, and reading the file back
        // would give it that line break: the copy holds the text some other way, and exactly.
        ASSERT_TRUE(f.p.dm->SaveEditorMemo(f.p.editor()));
        ASSERT_EQ(readBytes(f.memo("b.txt")), "bravo\r\nline\r\nmore\r\n");
        QTest::keyClicks(&f.p.editor(), "!");
        const QByteArray afterData = copyOf(f);
        const RecoveryCopy after = decodeRecoveryCopy("f", afterData, box);
        EXPECT_FALSE(after.damaged);
        EXPECT_EQ(after.text, "bravo\r\nline\r\nmore!");
        EXPECT_EQ(after.text, f.p.editor().editorText());

        // A character code page 932 writes as the code of another (the cent sign: the
        // full-width one) is read back as that other one.
        QTest::keyClicks(&f.p.editor(), QStringLiteral("\u00A2"));
        QTest::keyClick(&f.p.editor(), Qt::Key_Return);
        ASSERT_TRUE(f.p.dm->SaveEditorMemo(f.p.editor()));
        QTest::keyClicks(&f.p.editor(), "?");
        const QByteArray centData = copyOf(f);
        const RecoveryCopy cent = decodeRecoveryCopy("f", centData, box);
        EXPECT_FALSE(cent.damaged);
        EXPECT_EQ(cent.text, f.p.editor().editorText());
        EXPECT_EQ(cent.text, QString::fromUtf8("bravo\r\nline\r\nmore!\u00A2\r\n?").toUtf8());

        // Bytes that read as a text of another length than the one edited (7 here, told 8): the
        // edit is not applied to them.
        const QByteArray path = fileNameBytes(f.memo("b.txt"));
        const QByteArray first = "Quellnote2 recovery 4\n";
        const QByteArray fields = QByteArray::number(path.size()) + '\n' + path + "\ncp932\n8\n7\n";
        QByteArray forged = first + box->authenticate(first + fields, false)->toHex() + '\n' +
                            fields + "bravo\r\n\n";
        const QByteArray endTag = box->authenticate(forged, false)->toHex();
        const QByteArray edit = "+7 0 1\n!\n";
        forged +=
            endTag + '\n' + edit + box->authenticate(endTag + '\n' + edit, false)->toHex() + '\n';
        const RecoveryCopy wrong = decodeRecoveryCopy("f", forged, box);
        EXPECT_TRUE(wrong.authentic);
        EXPECT_TRUE(wrong.damaged);
        EXPECT_EQ(wrong.text, "bravo\r\n");
    }
}

// A copy with edits appended is read edit by edit: one cut short (the machine stopped while it
// was written) ends it, one changed makes it damaged; a copy removed under the program is
// written whole again at once, not left without the edits.
TEST(Recovery, EditsAppendedAreTakenWholeAndInOrder)
{
    Fixture f;
    f.p.start();
    const QString copy = recoveryCopyPath(f.memo("b.txt"));
    const SecretBox box(SecretBox::defaultKeyPath());
    const auto copyNow = [&] {
        f.p.form->recovery()->writeSoon();
        setRecoveryWriteHook({});
        return readBytes(copy);
    };
    QTest::keyClicks(&f.p.editor(), "one ");
    const QByteArray first = copyNow();
    f.p.editor().setCaretOffset(f.p.editor().memoLength());
    QTest::keyClicks(&f.p.editor(), "two");
    const QByteArray second = copyNow();
    QTest::keyClicks(&f.p.editor(), "!");
    const QByteArray third = copyNow();
    ASSERT_TRUE(second.startsWith(first) && third.startsWith(second));
    ASSERT_GT(second.size(), first.size());

    QByteArray changed = third;
    changed[second.size() + changed.mid(second.size()).indexOf('!')] = '?';
    QByteArray reordered = first + third.mid(second.size()) + second.mid(first.size());
    // The memo's bytes are tagged once under the nonce in the copy's fields (the line after the
    // text's length): a byte of them changed, or the nonce, and the copy is not taken as it is.
    const auto nonceOf = [](const QByteArray& data) { return data.split('\n').value(6); };
    ASSERT_EQ(nonceOf(third).size(), 32);
    QByteArray bytesChanged = third;
    bytesChanged.replace("\nbravo\r\n", "\nBravo\r\n");
    ASSERT_NE(bytesChanged, third);
    QByteArray nonceChanged = third;
    nonceChanged.replace(nonceOf(third), QByteArray(32, '0'));
    const RecoveryCopy otherNonce = decodeRecoveryCopy(copy, nonceChanged, &box);
    EXPECT_FALSE(otherNonce.authentic);
    EXPECT_TRUE(otherNonce.damaged);
    struct Case {
        const char* name;
        QByteArray data;
        bool damaged;
        QByteArray text;
    };
    const Case cases[] = {
        {"as written", third, false, "one bravo\r\ntwo!"},
        {"last edit cut in its tag", third.chopped(5), false, "one bravo\r\ntwo"},
        {"last edit cut in its text", third.left(second.size() + 9), false, "one bravo\r\ntwo"},
        {"last edit changed", changed, true, "one bravo\r\ntwo"},
        {"edits in another order", reordered, true, "one bravo\r\n"},
        {"a byte of the memo's bytes changed", bytesChanged, true, "Bravo\r\n"},
    };
    for (const Case& c : cases) {
        const RecoveryCopy r = decodeRecoveryCopy(copy, c.data, &box);
        EXPECT_TRUE(r.authentic) << c.name;
        EXPECT_EQ(r.damaged, c.damaged) << c.name;
        EXPECT_EQ(r.text, c.text) << c.name;
    }

    ASSERT_TRUE(QFile::remove(copy));
    QTest::keyClicks(&f.p.editor(), " three");
    f.p.form->recovery()->writeSoon(); // the edit finds no copy to go into
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(copy); }, 3000));
    setRecoveryWriteHook({});
    const QByteArray againData = readBytes(copy);
    const RecoveryCopy again = decodeRecoveryCopy(copy, againData, &box);
    EXPECT_FALSE(again.damaged);
    EXPECT_EQ(again.text, "one bravo\r\ntwo! three");
    // Written whole again: a nonce of its own, never the first copy's.
    EXPECT_TRUE(againData.startsWith("Quellnote2 recovery 5\n"));
    EXPECT_EQ(nonceOf(againData).size(), 32);
    EXPECT_NE(nonceOf(againData), nonceOf(third));
    EXPECT_TRUE(f.p.boxes.empty());
}

TEST(Recovery, EditsUndoneRemoveTheCopyEditsReadOverStayUntilSaved)
{
    Fixture f;
    f.p.start();
    const QString copy = recoveryCopyPath(f.memo("b.txt"));
    QTest::keyClicks(&f.p.editor(), "x");
    f.p.form->recovery()->writeNow();
    ASSERT_TRUE(QFileInfo::exists(copy));
    f.p.editor().undo();
    ASSERT_FALSE(f.p.editor().memoModified());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(copy); }, 2000));

    // Reading another program's text in over the edits keeps them in the copy, also once the
    // editor holds nothing unsaved, until the memo is saved.
    QTest::keyClicks(&f.p.editor(), "y");
    ASSERT_TRUE(writeBytes(f.memo("b.txt"), "changed elsewhere\r\n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.p.form->ChangeBar()->topic().isEmpty(); }, 5000));
    ASSERT_TRUE(f.p.form->ChangeBar()->choose(QStringLiteral("読み込み直す")));
    ASSERT_EQ(f.p.editor().memoText(), "changed elsewhere\r\n");
    ASSERT_FALSE(f.p.editor().memoModified());
    f.p.form->recovery()->writeNow();
    ASSERT_TRUE(QFileInfo::exists(copy));
    const SecretBox ownKey(SecretBox::defaultKeyPath());
    EXPECT_EQ(decodeRecoveryCopy(copy, readBytes(copy), &ownKey).text, "ybravo\r\n");
    ASSERT_TRUE(f.p.close());
    EXPECT_FALSE(QFileInfo::exists(copy));
}

TEST(Recovery, OfferedAtStartAndRestoredAsUnsavedEdits)
{
    Fixture f;
    f.leaveCopy(f.memo("a.txt"), "alpha and more\r\n");
    f.p.start();
    ASSERT_EQ(f.p.boxes.size(), 1u);
    EXPECT_EQ(f.p.boxes[0].caption, kCaptionConfirm);
    EXPECT_EQ(f.p.boxes[0].defaultButton, MsgResult::Yes);
    EXPECT_TRUE(f.p.boxes[0].text.contains(f.memo("a.txt")));
    EXPECT_TRUE(f.p.boxes[0].text.contains(recoveryDir()));
    // The copy's memo is opened with the copy's text as unsaved edits.
    EXPECT_EQ(f.p.dm->S.CurFile, f.memo("a.txt"));
    EXPECT_EQ(f.p.selectedName(), "a.txt");
    EXPECT_EQ(f.p.editor().memoText(), "alpha and more\r\n");
    EXPECT_TRUE(f.p.editor().memoModified());
    EXPECT_EQ(readBytes(f.memo("a.txt")), "alpha\r\n");
    // Undo gives back the file's text.
    f.p.editor().undo();
    EXPECT_EQ(f.p.editor().memoText(), "alpha\r\n");
    f.p.editor().redo();
    ASSERT_TRUE(f.p.close());
    EXPECT_EQ(readBytes(f.memo("a.txt")), "alpha and more\r\n");
    EXPECT_TRUE(f.recoveryFiles().isEmpty());
}

TEST(Recovery, DeclinedCopyIsKeptAndNotOfferedAgain)
{
    Fixture f;
    f.leaveCopy(f.memo("a.txt"), "alpha and more\r\n");
    f.p.answers.push_back(MsgResult::No);
    f.p.start();
    ASSERT_EQ(f.p.boxes.size(), 1u);
    EXPECT_EQ(f.p.dm->S.CurFile, f.memo("b.txt"));
    EXPECT_EQ(f.p.editor().memoText(), "bravo\r\n");
    EXPECT_FALSE(f.p.editor().memoModified());
    const QStringList kept = f.recoveryFiles();
    ASSERT_EQ(kept.size(), 1);
    QFile in(recoveryDir() + "/" + kept[0]);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const SecretBox box(SecretBox::defaultKeyPath());
    EXPECT_EQ(decodeRecoveryCopy(in.fileName(), in.readAll(), &box).text, "alpha and more\r\n");
    ASSERT_TRUE(f.p.close());
    f.p.stop();

    f.p.boxes.clear();
    f.p.start();
    EXPECT_TRUE(f.p.boxes.empty());
    EXPECT_EQ(f.recoveryFiles(), kept);
}

TEST(Recovery, EveryCharacterComesBackAfterACrash)
{
    // A copy written by the program from a code page 932 memo that gained characters code page
    // 932 lacks, and one of the first form, which holds the memo's bytes.
    const auto firstForm = [](const QString& memoPath, const QByteArray& text) {
        const QByteArray path = QFile::encodeName(memoPath);
        QByteArray data = "Quellnote2 recovery 1\n";
        data += QByteArray::number(path.size()) + '\n' + path + '\n';
        data += QByteArray::number(text.size()) + '\n' + text + '\n';
        data += QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex() + '\n';
        return data;
    };
    struct Case {
        const char* name;
        std::function<void(Fixture&)> crash;
        QString restored;
        QByteArray saved; // the memo's bytes after closing with the default answers
    };
    const Case cases[] = {
        {"characters code page 932 lacks",
         [](Fixture& f) {
             f.p.start();
             f.p.editor().setCaretOffset(0);
             f.p.editor().replaceSelectedString(QStringLiteral("—𠮷 "));
             f.p.form->recovery()->writeNow();
             f.p.stop(); // killed: nothing saved
         },
         QStringLiteral("—𠮷 bravo\r\n"), QByteArray("—𠮷 bravo\r\n")},
        {"copy of the first form",
         [&](Fixture& f) {
             QDir().mkpath(recoveryDir());
             writeBytes(recoveryCopyPath(f.memo("b.txt")),
                        firstForm(f.memo("b.txt"), "\x93\xfa\x96\x7b bravo\r\n"));
         },
         QStringLiteral("日本 bravo\r\n"), QByteArray("\x93\xfa\x96\x7b bravo\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        c.crash(f);
        f.ageMemo(f.memo("b.txt"));
        f.p.boxes.clear();
        f.p.start();
        ASSERT_EQ(f.p.boxes.size(), 1u);
        EXPECT_EQ(f.p.boxes[0].caption, kCaptionConfirm);
        EXPECT_EQ(f.p.dm->S.CurFile, f.memo("b.txt"));
        EXPECT_EQ(f.p.editor().text(), c.restored);
        EXPECT_TRUE(f.p.editor().memoModified());
        EXPECT_EQ(readBytes(f.memo("b.txt")), "bravo\r\n");
        // Code page 932 cannot hold the first: it is saved as UTF-8, the question's default.
        f.p.answers.push_back(MsgResult::Yes);
        ASSERT_TRUE(f.p.close());
        EXPECT_EQ(readBytes(f.memo("b.txt")), c.saved);
    }
}

TEST(Recovery, CopyOlderThanItsMemoIsNotOffered)
{
    Fixture f;
    ASSERT_TRUE(writeRecoveryCopy(f.memo("a.txt"), "stale\r\n"));
    struct utimbuf old = {1000000000, 1000000000};
    ::utime(QFile::encodeName(recoveryCopyPath(f.memo("a.txt"))).constData(), &old);
    f.p.start();
    EXPECT_TRUE(f.p.boxes.empty());
    EXPECT_EQ(f.p.dm->S.CurFile, f.memo("b.txt"));
}

TEST(Recovery, CopyOfAMissingMemoOrADamagedCopyBecomesANewMemo)
{
    struct Case {
        const char* name;
        std::function<void(Fixture&)> prepare;
        QByteArray text;
    };
    const Case cases[] = {
        {"memo gone", [](Fixture& f) { f.leaveCopy(f.memo("gone.txt"), "orphan text\r\n"); },
         "orphan text\r\n"},
        {"damaged copy",
         [](Fixture& f) {
             const SecretBox box(SecretBox::defaultKeyPath());
             QByteArray data = encodeRecoveryCopy(f.memo("a.txt"), "half of it\r\n", &box);
             data.chop(20);
             QDir().mkpath(recoveryDir());
             writeBytes(recoveryCopyPath(f.memo("a.txt")), data);
         },
         "half of"},
    };
    for (const Case& c : cases) {
        Fixture f;
        c.prepare(f);
        f.p.start();
        ASSERT_EQ(f.p.boxes.size(), 1u) << c.name;
        EXPECT_EQ(f.p.boxes[0].caption, kCaptionConfirm);
        EXPECT_EQ(f.p.dm->S.CurFile, f.memo("memo.txt")) << c.name;
        EXPECT_EQ(f.p.selectedName(), "memo.txt") << c.name;
        EXPECT_TRUE(f.p.editor().memoText().startsWith(c.text)) << c.name;
        EXPECT_TRUE(f.p.editor().memoModified()) << c.name;
        // The memo the damaged copy named was not touched.
        EXPECT_EQ(readBytes(f.memo("a.txt")), "alpha\r\n") << c.name;
        ASSERT_TRUE(f.p.close());
        EXPECT_TRUE(readBytes(f.memo("memo.txt")).startsWith(c.text)) << c.name;
    }
}

// Copies written by anyone but this user are never offered: forged ones (a checksum anyone can
// compute), links to other private files, files of other users, and copies in a folder that
// is a link or that others may write.
TEST(Recovery, CopiesNotOursAreNeverOffered)
{
    struct Case {
        const char* name;
        std::function<bool(Fixture&)> plant; // false: cannot be set up here
        bool folderRefused;
    };
    const auto forged = [](Fixture& f, const QByteArray& data) {
        QDir().mkpath(recoveryDir());
        ::chmod(QFile::encodeName(recoveryDir()).constData(), 0700);
        return writeBytes(recoveryCopyPath(f.memo("a.txt")), data);
    };
    const Case cases[] = {
        {"signed with another key",
         [&](Fixture& f) {
             QTemporaryDir other;
             const SecretBox box(other.path() + "/secret.key");
             return forged(f, encodeRecoveryCopy(f.memo("a.txt"), "forged\r\n", &box));
         },
         false},
        {"signed form with a made-up tag",
         [&](Fixture& f) {
             const SecretBox box(SecretBox::defaultKeyPath());
             QByteArray data = encodeRecoveryCopy(f.memo("a.txt"), "forged\r\n", &box);
             const qsizetype tag = data.indexOf('\n') + 1;
             for (int i = 0; i < 64; ++i)
                 data[tag + i] = '0';
             return forged(f, data);
         },
         false},
        {"damaged copy of the earlier form",
         [&](Fixture& f) {
             return forged(f, encodeRecoveryCopy(f.memo("a.txt"), "forged text\r\n").left(40));
         },
         false},
        {"link to another private file",
         [&](Fixture& f) {
             const SecretBox box(SecretBox::defaultKeyPath());
             const QString target = f.p.dir + "private.txt";
             writeBytes(target, encodeRecoveryCopy(f.memo("a.txt"), "secret\r\n", &box));
             QDir().mkpath(recoveryDir());
             return QFile::link(target, recoveryCopyPath(f.memo("a.txt")));
         },
         false},
        {"another user's file",
         [&](Fixture& f) {
             const SecretBox box(SecretBox::defaultKeyPath());
             if (::geteuid() != 0 ||
                 !forged(f, encodeRecoveryCopy(f.memo("a.txt"), "theirs\r\n", &box)))
                 return false;
             return ::chown(QFile::encodeName(recoveryCopyPath(f.memo("a.txt"))).constData(), 65534,
                            65534) == 0;
         },
         false},
        {"folder writable by others",
         [&](Fixture& f) {
             const SecretBox box(SecretBox::defaultKeyPath());
             forged(f, encodeRecoveryCopy(f.memo("a.txt"), "planted\r\n", &box));
             return ::chmod(QFile::encodeName(recoveryDir()).constData(), 0777) == 0;
         },
         true},
        {"folder is a link",
         [&](Fixture& f) {
             const QString real = f.p.dir + "elsewhere";
             QDir().mkpath(real);
             ::chmod(QFile::encodeName(real).constData(), 0700);
             QDir().mkpath(QFileInfo(recoveryDir()).absolutePath());
             if (!QFile::link(real, recoveryDir())) return false;
             const SecretBox box(SecretBox::defaultKeyPath());
             return writeBytes(recoveryCopyPath(f.memo("a.txt")),
                               encodeRecoveryCopy(f.memo("a.txt"), "planted\r\n", &box));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        if (!c.plant(f)) {
            std::cout << "skipped: " << c.name << "\n";
            continue;
        }
        f.ageMemo(f.memo("a.txt"));
        f.p.start();
        EXPECT_EQ(f.p.dm->S.CurFile, f.memo("b.txt"));
        EXPECT_EQ(readBytes(f.memo("a.txt")), "alpha\r\n");
        if (c.folderRefused) {
            ASSERT_EQ(f.p.boxes.size(), 1u);
            EXPECT_EQ(f.p.boxes[0].caption, kCaptionError);
            EXPECT_TRUE(f.p.boxes[0].text.contains(QStringLiteral("このフォルダは使いません")));
            // Typing goes on, no copy is written there, and the message is not repeated.
            QTest::keyClicks(&f.p.editor(), "x");
            f.p.form->recovery()->writeNow();
            EXPECT_EQ(f.p.boxes.size(), 1u);
            EXPECT_FALSE(readBytes(recoveryCopyPath(f.memo("b.txt"))).contains("xbravo"));
        } else {
            EXPECT_TRUE(f.p.boxes.empty());
        }
    }
}

TEST(Recovery, OwnCopyIsTiedToTheUserAndTheFolderIsPrivate)
{
    Fixture f;
    f.p.start();
    QTest::keyClicks(&f.p.editor(), "mine");
    f.p.form->recovery()->writeNow();
    const QByteArray data = readBytes(recoveryCopyPath(f.memo("b.txt")));
    // The memo's bytes as read and the edit since.
    EXPECT_TRUE(data.startsWith("Quellnote2 recovery 5\n"));
    EXPECT_EQ(modeOf(recoveryDir()), 0700u);
    const SecretBox box(SecretBox::defaultKeyPath());
    const RecoveryCopy own = decodeRecoveryCopy("f", data, &box);
    EXPECT_TRUE(own.authentic);
    EXPECT_FALSE(own.damaged);
    EXPECT_EQ(own.text, "minebravo\r\n");
    // Without the key it proves nothing.
    EXPECT_FALSE(decodeRecoveryCopy("f", data).authentic);
}

TEST(Recovery, FolderNotWritableGivesOneMessageAndEditingGoesOn)
{
    Fixture f;
    // A file where the folder should be: nobody, root included, can create the folder.
    QDir().mkpath(f.p.dir + ".state");
    writeBytes(f.p.dir + ".state/Quellnote2", "in the way");
    f.p.start();
    QTest::keyClicks(&f.p.editor(), "one");
    f.p.form->recovery()->writeNow();
    // Told once, in the bar above the editor: a box would take the keys typed meanwhile.
    EXPECT_TRUE(f.p.boxes.empty());
    ASSERT_EQ(f.p.form->ChangeBar()->topic(), "recovery");
    EXPECT_TRUE(f.p.form->ChangeBar()->text().contains(recoveryDir()));
    ASSERT_TRUE(f.p.form->ChangeBar()->choose(QStringLiteral("閉じる")));
    QTest::keyClicks(&f.p.editor(), "two");
    f.p.form->recovery()->writeNow();
    EXPECT_TRUE(f.p.form->ChangeBar()->topic().isEmpty());
    EXPECT_TRUE(f.p.boxes.empty());
    EXPECT_EQ(f.p.editor().memoText(), "onetwobravo\r\n");
    ASSERT_TRUE(f.p.close());
    EXPECT_EQ(readBytes(f.memo("b.txt")), "onetwobravo\r\n");
}
