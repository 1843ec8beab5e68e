// SPDX-License-Identifier: GPL-3.0-or-later
// Memos in code page 932 and in UTF-8: which encoding a file opens in, what is written back,
// the question before characters code page 932 cannot hold are saved, and positions.

#include "apphelpers.h"

#include "core/inifile.h"
#include "core/memolines.h"
#include "core/pzconv.h"
#include "datetime/datetimeformat.h"
#include "datetime/insertdatetime.h"
#include "datetime/statusbar.h"
#include "edit/convert.h"
#include "edit/drops.h"
#include "edit/findreplace.h"
#include "platform/cp932.h"
#include "platform/memoencoding.h"
#include "web/searchengines.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QRandomGenerator>
#include <QStatusBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qn;
using namespace qn::test;

namespace
{

QByteArray u8(const char* s)
{
    return QByteArray(s);
}
QByteArray sjis(const char* utf8)
{
    return cp932::encode(QString::fromUtf8(utf8));
}
QByteArray bytes(const char* s, int n)
{
    return QByteArray(s, n);
}
const QByteArray kBom("\xEF\xBB\xBF");

// Types text into the editor as the keyboard does.
void type(TSynEdit& ed, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&ed, &press);
}

void prepareMemo(ProgramFixture& p, const QByteArray& a)
{
    QDir().mkpath(p.usr());
    writeBytes(p.usr() + "/a.txt", a);
    writeBytes(p.usr() + "/b.txt", "b");
    writeBytes(p.ini(), "[Quellnote2]\r\nCurDir=" + p.usr().toUtf8() +
                            "\r\nCurFile=" + p.usr().toUtf8() + "/a.txt\r\n");
}

QByteArray randomBytes(int n)
{
    QRandomGenerator gen(16);
    QByteArray b(n, Qt::Uninitialized);
    for (char& c : b)
        c = char(gen.bounded(256));
    return b;
}

} // namespace

TEST(MemoEncoding, DetectionTakesUtf8OnlyWithABomOrAMultiByteSequence)
{
    struct Case {
        const char* name;
        QByteArray in;
        MemoFormat expected;
    };
    const MemoFormat cp{MemoEncoding::Cp932, false};
    const MemoFormat utf{MemoEncoding::Utf8, false};
    const MemoFormat bom{MemoEncoding::Utf8, true};
    const Case cases[] = {
        {"empty", "", cp},
        {"ascii", "abc\r\n", cp},
        {"code page 932 kana", sjis("あいう"), cp},
        {"utf-8 kana", u8("あいう"), utf},
        {"utf-8 four-byte", u8("\xF0\xA0\xAE\xB7"), utf},
        {"bom alone", kBom, bom},
        {"bom and ascii", kBom + "abc", bom},
        {"bom and invalid bytes", kBom + "\xFF\xFE", bom},
        {"utf-8 with nul", bytes("\xE3\x81\x82\0x", 5), utf},
        {"one bad byte in the middle", u8("\xE3\x81\x82\xFF\xE3\x81\x84"), cp},
        {"cut off at the end", u8("\xE3\x81\x82\xE3\x81"), cp},
        {"overlong slash", u8("\xC0\xAF"), cp},
        {"surrogate half", u8("\xED\xA0\x80\xED\xB0\x80"), cp},
        {"past U+10FFFF", u8("\xF4\x90\x80\x80"), cp},
        {"utf-16 with bom",
         bytes("\xFF\xFE"
               "a\0\r\0\n\0",
               8),
         cp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(detectMemoFormat(c.in), c.expected);
    }
}

TEST(MemoEncoding, CharsOutsideCp932AreListedOnceInOrder)
{
    EXPECT_EQ(cp932::unencodableChars(u8("abc あ ①"), 10), QString());
    EXPECT_EQ(cp932::unencodableChars(u8("aéb𠮷cé?"), 10), QStringLiteral("é𠮷"));
    // — (U+2014) shares 81 5C with ― (U+2015): it has a code.
    EXPECT_EQ(cp932::unencodableChars(u8("a—b"), 10), QString());
    EXPECT_EQ(cp932::unencodableChars(u8("😀😁😂"), 2), QStringLiteral("😀😁"));
    // Bytes that are no UTF-8 cannot be written as code page 932 either.
    EXPECT_EQ(cp932::unencodableChars(u8("a\xFF"), 10), QStringLiteral("\uFFFD"));
}

// Each file opens, is written back unchanged when not edited, and after "あ" is typed at the
// end is written in its own encoding with its own line breaks.
TEST(MemoEncoding, FilesOpenAndAreWrittenBackInTheirOwnEncoding)
{
    struct Case {
        const char* name;
        QByteArray in;
        MemoEncoding encoding;
        QByteArray typed; // after "あ" at the end and closing
    };
    const QByteArray a = sjis("あ");
    const QByteArray random = randomBytes(4096);
    const QByteArray utf16("\xFF\xFE"
                           "a\0\r\0\n\0",
                           8);
    const Case cases[] = {
        {"code page 932 with CR LF", sjis("い\r\nb\r\n"), MemoEncoding::Cp932,
         sjis("い\r\nb\r\nあ\r\n")},
        {"code page 932 without a final break", "one\ntwo", MemoEncoding::Cp932,
         "one\r\ntwo\r\n" + a + "\r\n"},
        {"empty", "", MemoEncoding::Cp932, a + "\r\n"},
        {"utf-8 with LF", u8("い\nb\n"), MemoEncoding::Utf8, u8("い\nb\nあ")},
        {"utf-8 without a final break", u8("x\nい"), MemoEncoding::Utf8, u8("x\nいあ")},
        {"utf-8 with CR LF", u8("い\r\nb\r\n"), MemoEncoding::Utf8, u8("い\r\nb\r\nあ")},
        {"utf-8 with a bom", kBom + "abc\n", MemoEncoding::Utf8, kBom + u8("abc\nあ")},
        {"a bom alone", kBom, MemoEncoding::Utf8, kBom + u8("あ")},
        {"utf-8 with NUL", bytes("\xE3\x81\x84\0b", 5), MemoEncoding::Utf8,
         bytes("\xE3\x81\x84\0b\xE3\x81\x82", 8)},
        {"bom and bytes that are no utf-8", kBom + "\xFF\xC0x\n", MemoEncoding::Utf8,
         kBom + "\xFF\xC0x\n" + u8("あ")},
        {"utf-8 but one byte", u8("い\xFFう"), MemoEncoding::Cp932,
         normalizeLineBreaks(u8("い\xFFう")) + a + "\r\n"},
        {"surrogate halves", u8("\xED\xA0\x80"), MemoEncoding::Cp932,
         u8("\xED\xA0\x80\r\n") + a + "\r\n"},
        {"utf-16 with a bom", utf16, MemoEncoding::Cp932, normalizeLineBreaks(utf16) + a + "\r\n"},
        {"random bytes", random, MemoEncoding::Cp932, normalizeLineBreaks(random) + a + "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString label = c.encoding == MemoEncoding::Utf8 ? " [UTF-8]" : "";
        {
            ProgramFixture p;
            prepareMemo(p, c.in);
            p.start();
            EXPECT_EQ(p.editor().memoEncoding(), c.encoding);
            EXPECT_EQ(p.form->Label1()->text(), " " + p.usr() + "/a.txt" + label + "\n");
            ASSERT_TRUE(p.close());
            EXPECT_EQ(readBytes(p.usr() + "/a.txt"), c.in);
        }
        {
            ProgramFixture p;
            prepareMemo(p, c.in);
            p.start();
            p.editor().setCaretOffset(p.editor().memoLength());
            type(p.editor(), QStringLiteral("あ"));
            EXPECT_EQ(p.form->Label1()->text(),
                      " " + p.usr() + "/a.txt" + label + QStringLiteral("(更新)\n"));
            ASSERT_TRUE(p.close());
            EXPECT_EQ(readBytes(p.usr() + "/a.txt"), c.typed);
            EXPECT_TRUE(p.boxes.empty());
        }
    }
}

// Line breaks as the editor gets them: CR, LF and CR LF become CR LF and a last line gets
// one; bytes that only resemble CR or LF (high bit set) or stand beside them stay as they are.
TEST(MemoLines, LineBreaksBecomeCrLf)
{
    struct Case {
        QByteArray in;
        QByteArray out;
        bool crLfOnly;
    };
    std::vector<Case> cases = {
        {"", "", true},
        {"a", "a\r\n", true},
        {"a\r\nb\r\n", "a\r\nb\r\n", true},
        {"a\nb", "a\r\nb\r\n", false},
        {"a\rb\r", "a\r\nb\r\n", false},
        {"\n\r\r\n\n", "\r\n\r\n\r\n\r\n", false},
        {"\r", "\r\n", false},
        {"x\r\n\r", "x\r\n\r\n", false},
        {"\x8D\x8A\x0C\x0E\x8D\x8A\x0C\x0E\x8D", "\x8D\x8A\x0C\x0E\x8D\x8A\x0C\x0E\x8D\r\n", true},
    };
    // A break at every place of a run longer than the eight bytes looked at together.
    for (int at = 0; at < 19; ++at) {
        QByteArray lf(19, '\x8A'), cr(19, '\x0E'), crlf(20, 'x');
        lf[at] = '\n';
        cr[at] = '\r';
        crlf[at] = '\r';
        crlf[at + 1] = '\n';
        // A break as the last byte ends the last line; otherwise one is added.
        const QByteArray last = at == 18 ? "" : "\r\n";
        cases.push_back({lf, QByteArray(lf).replace("\n", "\r\n") + last, false});
        cases.push_back({cr, QByteArray(cr).replace("\r", "\r\n") + last, false});
        cases.push_back({crlf, crlf + last, true});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.toHex().toStdString());
        qsizetype lines = -1;
        EXPECT_EQ(normalizeLineBreaks(c.in, &lines), c.out);
        EXPECT_EQ(lines, c.out.count("\r\n"));
        EXPECT_EQ(hasOnlyCrLfBreaks(c.in), c.crLfOnly);
    }
}

// A big code page 932 memo (prepared on a thread of its own, decoded in two halves) reaches
// the editor with CR LF line breaks, whatever breaks its file has, and is written back as it
// was read; bytes that are no character around its middle come out as in one decode.
TEST(MemoEncoding, BigCodePage932MemoOpensWithCrLfBreaks)
{
    QByteArray lf;
    const QByteArray line = sjis("日本語のメモ ｶﾀｶﾅ abc\n");
    while (lf.size() < (2 << 20))
        lf += line;
    const QByteArray crlf = normalizeLineBreaks(lf);
    // Its middle falls on a lone lead byte before CR LF, beside double-byte characters and
    // bytes that are no character.
    const QByteArray oddMiddle =
        crlf + "\x93\xfa\x93\xfa\x93\xfa\x93\xfa\x81\r\n\xFF\xED\x40\n" + crlf;
    // Goes in in pieces, with room made at the first piece's rate: here the rest takes three
    // times the room of its bytes (halfwidth katakana) and the first piece one (ASCII).
    const QByteArray denserLater =
        QByteArray(1 << 20, 'a') + "\r\n" + QByteArray(2 << 20, '\xB1') + "\r\n";
    for (const QByteArray& in : {lf, crlf, crlf.chopped(2), oddMiddle, denserLater}) {
        TSynEdit editor;
        editor.loadMemoFile(in);
        EXPECT_EQ(editor.memoEncoding(), MemoEncoding::Cp932);
        EXPECT_TRUE(editor.editorText() == cp932::toUtf8(normalizeLineBreaks(in)));
        EXPECT_TRUE(editor.memoFileBytes() == in);
        EXPECT_FALSE(editor.memoModified());
        EXPECT_EQ(editor.lineBreak(), "\r\n");
    }
}

// A big file whose beginning is UTF-8 opens as UTF-8 only when all of it is: one bad byte near
// its end makes it a code page 932 memo. Either way it is written back as it was read.
TEST(MemoEncoding, BigFileIsUtf8OnlyWhenAllOfItIs)
{
    QByteArray utf8;
    const QByteArray line = u8("日本語のメモ abc\n");
    while (utf8.size() < (2 << 20))
        utf8 += line;
    QByteArray badEnd = utf8;
    badEnd[badEnd.size() - 5] = '\xFF';
    const QByteArray asciiHead = QByteArray(200 * 1024, 'a') + "\n" + utf8;
    const struct {
        const char* name;
        QByteArray in;
        MemoEncoding encoding;
    } cases[] = {
        {"utf-8", utf8, MemoEncoding::Utf8},
        {"a bad byte near the end", badEnd, MemoEncoding::Cp932},
        {"japanese after a long ascii beginning", asciiHead, MemoEncoding::Utf8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSynEdit editor;
        editor.loadMemoFile(c.in);
        const bool isUtf8 = c.encoding == MemoEncoding::Utf8;
        EXPECT_EQ(editor.memoEncoding(), c.encoding);
        EXPECT_TRUE(editor.editorText() ==
                    (isUtf8 ? c.in : cp932::toUtf8(normalizeLineBreaks(c.in))));
        EXPECT_EQ(editor.lineBreak(), isUtf8 ? "\n" : "\r\n");
        EXPECT_TRUE(editor.memoFileBytes() == c.in);
        EXPECT_FALSE(editor.memoModified());
    }
}

TEST(MemoEncoding, TenMegabyteUtf8MemoIsWrittenBackUnchanged)
{
    QByteArray big;
    const QByteArray line = u8("日本語のメモ 𠮷 abc http://example.jp/\n");
    while (big.size() < (10 << 20))
        big += line;
    ProgramFixture p;
    prepareMemo(p, big);
    p.start();
    EXPECT_EQ(p.editor().memoEncoding(), MemoEncoding::Utf8);
    EXPECT_EQ(p.editor().memoLength(), big.size());
    ASSERT_TRUE(p.close());
    EXPECT_TRUE(readBytes(p.usr() + "/a.txt") == big);
}

// "é𠮷" put into a code page 932 memo "abc", then the memo is saved and each answer given.
TEST(MemoEncoding, TheQuestionBeforeSavingCharsCp932CannotHold)
{
    struct Case {
        const char* name;
        MsgResult answer;
        bool saved;
        QByteArray file;
        QString editorText;
        MemoEncoding encoding;
    };
    const Case cases[] = {
        {"utf-8", MsgResult::Yes, true, u8("é𠮷abc\r\n"), QStringLiteral("é𠮷abc\r\n"),
         MemoEncoding::Utf8},
        {"replaced", MsgResult::No, true, "??abc\r\n", QStringLiteral("??abc\r\n"),
         MemoEncoding::Cp932},
        {"cancelled", MsgResult::Cancel, false, "abc", QStringLiteral("é𠮷abc\r\n"),
         MemoEncoding::Cp932},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFixture p;
        prepareMemo(p, "abc");
        p.start();
        p.editor().setCaretOffset(0);
        p.editor().replaceSelectedString(QStringLiteral("é𠮷"));
        p.boxes.clear();
        p.answers = {c.answer};
        EXPECT_EQ(p.dm->SaveEditorMemo(p.editor()), c.saved);
        ASSERT_EQ(p.boxes.size(), 1u);
        EXPECT_EQ(p.boxes[0].caption, QStringLiteral("確認"));
        EXPECT_TRUE(p.boxes[0].text.startsWith(
            QStringLiteral("このメモにはShift_JISで保存できない文字があります。\né 𠮷\n")));
        EXPECT_EQ(p.boxes[0].buttons, MsgButtons::YesNoCancel);
        EXPECT_EQ(p.boxes[0].buttonTexts.value(0), QStringLiteral("UTF-8で保存"));
        EXPECT_EQ(readBytes(p.usr() + "/a.txt"), c.file);
        EXPECT_EQ(p.editor().memoModified(), !c.saved);
        EXPECT_EQ(p.editor().text(), c.editorText);
        EXPECT_EQ(p.editor().memoEncoding(), c.encoding);
    }
}

// Input methods and web pages give 〜 U+301C where code page 932 memos hold ～ U+FF5E (81 60),
// and so on: the memo's own code is written for each, and nothing is asked.
TEST(MemoEncoding, CharactersSharingACodeAreSavedWithItWithoutAQuestion)
{
    ProgramFixture p;
    prepareMemo(p, "abc");
    p.start();
    p.editor().setCaretOffset(0);
    p.editor().replaceSelectedString(QStringLiteral("\u301C\u2016\u2212\u00A2\u00A3\u00AC\u2014"));
    p.boxes.clear();
    EXPECT_TRUE(p.dm->SaveEditorMemo(p.editor()));
    EXPECT_TRUE(p.boxes.empty());
    EXPECT_EQ(readBytes(p.usr() + "/a.txt"), bytes({0x81, 0x60, 0x81, 0x61, 0x81, 0x7C, 0x81, 0x91,
                                                    0x81, 0x92, 0x81, 0xCA, 0x81, 0x5C}) +
                                                 "abc\r\n");
    EXPECT_EQ(p.editor().memoEncoding(), MemoEncoding::Cp932);
    EXPECT_FALSE(p.editor().memoModified());
}

TEST(MemoEncoding, CancelledQuestionStopsTheSwitchAndClosingAsksAsAfterAFailedSave)
{
    ProgramFixture p;
    prepareMemo(p, "abc");
    p.start();
    p.editor().setCaretOffset(3);
    p.editor().replaceSelectedString(QStringLiteral("😀"));
    p.answers = {MsgResult::Cancel};
    p.form->selectRow(p.rowOf("b.txt"));
    EXPECT_EQ(p.selectedName(), "a.txt");
    EXPECT_EQ(p.dm->S.CurFile, p.usr() + "/a.txt");
    EXPECT_TRUE(p.editor().memoModified());
    EXPECT_EQ(readBytes(p.usr() + "/a.txt"), "abc");

    // Closing: the question again, cancelled, then the box of a failed save; "No" stays.
    p.boxes.clear();
    p.answers = {MsgResult::Cancel, MsgResult::No};
    p.form->show();
    EXPECT_FALSE(p.form->close());
    ASSERT_EQ(p.boxes.size(), 2u);
    EXPECT_EQ(p.boxes[1].text,
              QStringLiteral("メモを保存できませんでした。\n保存せずに終了しますか？"));
    EXPECT_EQ(readBytes(p.usr() + "/a.txt"), "abc");
    // The default answer writes UTF-8.
    p.answers = {MsgResult::Yes};
    EXPECT_TRUE(p.form->close());
    EXPECT_EQ(readBytes(p.usr() + "/a.txt"), u8("abc😀\r\n"));
}

TEST(MemoEncoding, PositionsCountTheMemosOwnBytes)
{
    struct Case {
        const char* name;
        QByteArray in;
        int caret;     // offset after the first two characters of line 2
        int column;    // the status bar's column there
        int selection; // line 1 with its break selected, multi-byte counted
    };
    const Case cases[] = {
        {"code page 932", sjis("xい\r\nあうz"), 5 + 4, 4 + 1, 3},
        {"utf-8", u8("xい\nあ𠮷z"), 5 + 7, 7 + 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSynEdit ed;
        ed.loadMemoFile(c.in);
        ed.setCaretOffset(c.caret);
        EXPECT_EQ(ed.caretLine(), 1);
        EXPECT_EQ(ed.caretOffset(), c.caret);
        QStatusBar bar;
        TStatusBarController status(bar);
        Settings s;
        s.CountMultiByte = true;
        status.refresh(ed, QString(), s, 1);
        EXPECT_EQ(status.panel(kPanelCaret)->text(), lineColumnText(2, c.column));
        // An offset inside a character stands before it.
        ed.setCaretOffset(c.caret - 1);
        EXPECT_EQ(ed.caretOffset(), 5 + 2 + (c.name[0] == 'u'));
        ed.setSelection(0, 5);
        EXPECT_EQ(ed.selStart(), 0);
        EXPECT_EQ(ed.selLength(), 5);
        status.refresh(ed, QString(), s, 1);
        EXPECT_EQ(status.panel(kPanelSelection)->text(),
                  QStringLiteral("選択: ") + QString::number(c.selection));
        s.CountMultiByte = false;
        status.refresh(ed, QString(), s, 1);
        EXPECT_EQ(status.panel(kPanelSelection)->text(), QStringLiteral("選択: 2"));
    }
}

TEST(MemoEncoding, ReopeningInAChosenEncoding)
{
    ProgramFixture p;
    prepareMemo(p, "abc\n");
    p.start();
    ASSERT_EQ(p.editor().memoEncoding(), MemoEncoding::Cp932);
    p.form->action("actReopenUtf8")->trigger();
    EXPECT_EQ(p.editor().memoEncoding(), MemoEncoding::Utf8);
    EXPECT_EQ(p.form->Label1()->text(), " " + p.usr() + "/a.txt [UTF-8]\n");
    EXPECT_EQ(p.form->action("actConvertEncoding")->text(),
              QStringLiteral("文字コードをShift_JISに変換(&K)"));
    EXPECT_TRUE(p.boxes.empty());

    // Unsaved edits are given up only after a question.
    p.editor().setCaretOffset(3);
    type(p.editor(), QStringLiteral("い"));
    p.answers = {MsgResult::No};
    p.form->action("actReopenCp932")->trigger();
    ASSERT_EQ(p.boxes.size(), 1u);
    EXPECT_EQ(p.boxes[0].caption, QStringLiteral("確認"));
    EXPECT_EQ(p.boxes[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(p.editor().memoEncoding(), MemoEncoding::Utf8);
    EXPECT_EQ(p.editor().memoText(), u8("abcい\n"));
    p.answers = {MsgResult::Yes};
    p.form->action("actReopenCp932")->trigger();
    EXPECT_EQ(p.editor().memoEncoding(), MemoEncoding::Cp932);
    EXPECT_EQ(p.editor().memoText(), "abc\r\n");
    EXPECT_FALSE(p.editor().memoModified());

    // Code page 932 bytes opened as UTF-8 are kept as they are.
    writeBytes(p.usr() + "/b.txt", sjis("あい"));
    p.form->selectRow(p.rowOf("b.txt"));
    p.form->action("actReopenUtf8")->trigger();
    EXPECT_EQ(p.editor().memoText(), sjis("あい"));
    p.boxes.clear();
    ASSERT_TRUE(p.close());
    EXPECT_TRUE(p.boxes.empty());
    EXPECT_EQ(readBytes(p.usr() + "/b.txt"), sjis("あい"));
}

TEST(MemoEncoding, ConvertingKeepsTheTextAndWritesTheOtherEncoding)
{
    struct Case {
        const char* name;
        QByteArray in;
        QByteArray out; // after closing
        bool refused;
    };
    const Case cases[] = {
        {"to utf-8", sjis("あ\r\nb"), u8("あ\r\nb\r\n"), false},
        {"to code page 932", u8("あ\nb\n"), sjis("あ\r\nb\r\n"), false},
        {"refused", u8("𠮷é\n"), u8("𠮷é\n"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFixture p;
        prepareMemo(p, c.in);
        p.start();
        const MemoEncoding before = p.editor().memoEncoding();
        const QString text = p.editor().decodeMemo(p.editor().memoText());
        p.boxes.clear();
        p.form->action("actConvertEncoding")->trigger();
        EXPECT_EQ(p.editor().memoEncoding() == before, c.refused);
        EXPECT_EQ(p.editor().memoModified(), !c.refused);
        if (c.refused) {
            ASSERT_EQ(p.boxes.size(), 1u);
            EXPECT_EQ(p.boxes[0].caption, QStringLiteral("警告"));
            EXPECT_TRUE(p.boxes[0].text.endsWith(QStringLiteral("\n𠮷 é")));
        } else {
            EXPECT_TRUE(p.boxes.empty());
            EXPECT_TRUE(p.form->Label1()->text().contains(QStringLiteral("(更新)")));
        }
        EXPECT_EQ(p.editor().decodeMemo(p.editor().memoText()).remove(QLatin1Char('\r')),
                  QString(text).remove(QLatin1Char('\r')));
        ASSERT_TRUE(p.close());
        EXPECT_EQ(readBytes(p.usr() + "/a.txt"), c.out);
    }
}

// ---- the editing tools on UTF-8 memos ----

TEST(Utf8Memo, ConversionsKeepWhatCodePage932DoesNotHold)
{
    struct Case {
        const char* name;
        QByteArray memo;
        TextConversion conversion;
        QString expected;
    };
    const Case cases[] = {
        {"half to full width", u8("ｶﾞ𠮷abc\n"), TextConversion::ToZenkaku,
         QStringLiteral("ガ𠮷ａｂｃ\n")},
        {"upper case", u8("abc😀xyzé"), TextConversion::ToUpper, QStringLiteral("ABC😀XYZé")},
        {"katakana", u8("あ—い"), TextConversion::ToKatakana, QStringLiteral("ア—イ")},
        {"full to half width", u8("パ—Ａ"), TextConversion::ToHankaku, QStringLiteral("ﾊﾟ—A")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSynEdit ed;
        ed.loadMemoFile(c.memo);
        ASSERT_EQ(ed.memoEncoding(), MemoEncoding::Utf8);
        ed.selectAll();
        ConvertSelection(ed, c.conversion);
        EXPECT_EQ(ed.text(), c.expected);
    }
    // A code page 932 memo holding a character it cannot hold (not saved yet) keeps it too.
    TSynEdit ed;
    ed.loadMemoFile(sjis("あい"));
    ed.setCaretOffset(2);
    ed.replaceSelectedString(QStringLiteral("é"));
    ed.selectAll();
    ConvertSelection(ed, TextConversion::ToKatakana);
    EXPECT_EQ(ed.text(), QStringLiteral("アéイ\r\n"));
}

TEST(Utf8Memo, FindAndReplaceCountTheMemosBytes)
{
    TSynEdit ed;
    ed.loadMemoFile(u8("𠮷abc ABC\nabc\n"));
    SearchOptions o;
    // 𠮷 is a letter, so the first "abc" is no whole word.
    o.wholeWord = true;
    EXPECT_EQ(SearchReplace(ed, QStringLiteral("abc"), QString(), o), 1);
    EXPECT_EQ(ed.selStart(), 8);
    EXPECT_EQ(ed.selLength(), 3);
    ed.setCaretOffset(0);
    o = {};
    o.replaceAll = true;
    EXPECT_EQ(SearchReplace(ed, QStringLiteral("abc"), QStringLiteral("—"), o), 3);
    EXPECT_EQ(ed.text(), QStringLiteral("𠮷— —\n—\n"));
    ed.setCaretOffset(0);
    o = {};
    EXPECT_EQ(SearchReplace(ed, QStringLiteral("—\n"), QString(), o), 1);
    EXPECT_EQ(ed.selStart(), 8);
    EXPECT_EQ(ed.selLength(), 4);

    // Replacing in a code page 932 memo keeps the characters it cannot hold yet.
    TSynEdit cp;
    cp.loadMemoFile("x y x");
    cp.setCaretOffset(1);
    cp.replaceSelectedString(QStringLiteral("—"));
    cp.setCaretOffset(0);
    o = {};
    o.replaceAll = true;
    EXPECT_EQ(SearchReplace(cp, QStringLiteral("x"), QStringLiteral("𠮷"), o), 2);
    EXPECT_EQ(cp.text(), QStringLiteral("𠮷— y 𠮷\r\n"));
}

TEST(Utf8Memo, DateInsertAndWebQueryUseTheText)
{
    SeamGuard clock(setClockHandler, [] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)); });
    TSynEdit ed;
    ed.loadMemoFile(u8("𠮷\n"));
    ed.setCaretOffset(4);
    Settings s;
    InsertCurrentDate(ed, s);
    EXPECT_EQ(QString::fromUtf8(ed.memoText()),
              QStringLiteral("𠮷") + FormatDateTime(BuildInsertDateFormat(s), Now()) +
                  QStringLiteral("\n"));

    TPzConv conv;
    for (const SearchEngine& e : searchEngineTable()) {
        if (e.encoding != QueryEncoding::Utf8Escaped) continue;
        EXPECT_TRUE(searchUrlForText(e, QStringLiteral("𠮷"), conv).contains("%F0%A0%AE%B7"))
            << e.label;
        break;
    }
}

TEST(Utf8Memo, DroppedFilesJoinInTheirOwnEncodingWithTheMemosLineBreaks)
{
    QTemporaryDir dir;
    const QString utf8File = dir.filePath(QStringLiteral("u.txt"));
    const QString sjisFile = dir.filePath(QStringLiteral("s.txt"));
    writeBytes(utf8File, u8("𠮷\r\nb"));
    writeBytes(sjisFile, sjis("あ"));
    struct Case {
        const char* name;
        QByteArray memo;
        QString expected;
    };
    const Case cases[] = {
        {"utf-8 memo with LF", u8("é\n"), QStringLiteral("é\n𠮷\nb\nあ\n")},
        {"code page 932 memo", "x", QStringLiteral("x\r\n𠮷\r\nb\r\nあ\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSynEdit ed;
        ed.loadMemoFile(c.memo);
        ASSERT_TRUE(joinFilesToEnd(ed, {utf8File, sjisFile}));
        EXPECT_EQ(ed.text(), c.expected);
    }
}

// ---- paths and names ----

TEST(MemoPaths, PathsCodePage932CannotHoldSurviveARestart)
{
    ProgramFixture p;
    const QString folder = p.dir + QStringLiteral("café—𠮷");
    QDir().mkpath(folder);
    writeBytes(folder + "/x.txt", "x");
    writeBytes(folder + "/y.txt", "y");
    const QString book = folder + "/Addr.dat";
    writeBytes(p.ini(), "[Quellnote2]\r\nCurDir=" + folder.toUtf8() +
                            "\r\nCurFile=" + (folder + "/y.txt").toUtf8() +
                            "\r\nAddrFile=" + book.toUtf8() + "\r\n");
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        p.start();
        EXPECT_EQ(p.dm->S.CurDir, folder);
        EXPECT_EQ(p.dm->S.AddrFile, book);
        EXPECT_EQ(p.rowNames(), (QStringList{"x.txt", "y.txt"}));
        EXPECT_EQ(p.selectedName(), "y.txt");
        ASSERT_TRUE(p.close());
        p.stop();
        const IniFile ini = IniFile::parse(readBytes(p.ini()));
        EXPECT_EQ(ini.value("Quellnote2", "CurDir").value_or(""), folder.toUtf8());
        EXPECT_EQ(ini.value("Quellnote2", "CurFile").value_or(""), (folder + "/y.txt").toUtf8());
        EXPECT_EQ(ini.value("Quellnote2", "AddrFile").value_or(""), book.toUtf8());
    }
    EXPECT_EQ(QDir(p.dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("café—𠮷")});
}

TEST(MemoPaths, SettingsWrittenWithCodePage932PathsStillFindTheFolder)
{
    ProgramFixture p;
    const QString folder = p.dir + QStringLiteral("メモ");
    QDir().mkpath(folder);
    writeBytes(folder + "/a.txt", "a");
    writeBytes(p.ini(), "[Quellnote2]\r\nCurDir=" + cp932::encode(folder) +
                            "\r\nCurFile=" + cp932::encode(folder + "/a.txt") + "\r\n");
    p.start();
    EXPECT_EQ(p.dm->S.CurDir, folder);
    EXPECT_EQ(p.dm->S.CurFile, folder + "/a.txt");
    EXPECT_EQ(p.rowNames(), QStringList{"a.txt"});
}

TEST(MemoPaths, NameFromAFirstLineCodePage932CannotHold)
{
    ProgramFixture p;
    prepareMemo(p, "abc");
    p.start();
    p.editor().setCaretOffset(0);
    p.editor().replaceSelectedString(u"𠮷—メモ\r\n");
    p.form->action("actRenameFirstLine")->trigger();
    const QString name = QStringLiteral("𠮷—メモ.txt");
    EXPECT_EQ(p.dm->S.CurFile, p.usr() + "/" + name);
    EXPECT_TRUE(QFileInfo::exists(p.usr() + "/" + name));
    EXPECT_GE(p.rowOf(name), 0);
}
