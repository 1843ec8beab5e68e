// SPDX-License-Identifier: GPL-3.0-or-later
// The memo filter's matching (width, kana, case, words, character boundaries), the places it
// reports in unfolded text, and the index that reads the memos in the background.

#include "platform/cp932.h"
#include "store/memoindex.h"
#include "store/textfold.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <random>

using namespace qn::test;

namespace
{

using namespace qn;

// Whether a memo of this name and code page 932 text passes the filter box text.
bool memoMatches(const QString& box, const QString& name, const QByteArray& text)
{
    const FoldedQuery q = foldQuery(box);
    const QByteArray folded = foldCp932(text);
    for (const FoldedWord& w : q.words)
        if (findFolded(foldUtf8(name), w, FoldKind::Utf8) < 0 &&
            findFolded(folded, w, FoldKind::Cp932) < 0)
            return false;
    return true;
}

TEST(MemoFilterMatch, Table)
{
    const struct {
        const char* name;
        QString box;
        QString memoName;
        QByteArray text;
        bool match;
    } cases[] = {
        {"full_width_letters", "abc", "m.txt", sj("xxＡＢＣyy"), true},
        {"half_width_letters_for_full", "ＡＢＣ", "m.txt", "xabcx", true},
        {"letter_case", "MeMo", "m.txt", "a memo here", true},
        {"full_width_upper_for_lower", "ｍｅｍｏ", "m.txt", sj("ＭＥＭＯ"), true},
        {"greek_case", "α", "m.txt", sj("Α"), true},
        {"digits", "１２３", "m.txt", "a123", true},
        {"hiragana_for_katakana", "かな", "m.txt", sj("カナ入力"), true},
        {"katakana_for_hiragana", "カナ", "m.txt", sj("かな入力"), true},
        {"half_width_kana_voiced", "ガイド", "m.txt", sj("ｶﾞｲﾄﾞ"), true},
        {"hiragana_for_half_width", "らーめん", "m.txt", sj("ﾗｰﾒﾝ屋"), true},
        {"vu", "ヴ", "m.txt", sj("ｳﾞｧ"), true},
        {"kana_is_not_its_voiced_form", "か", "m.txt", sj("がっこう"), false},
        {"half_width_kana_is_not_its_voiced_form", "ﾊ", "m.txt", sj("ﾊﾟﾝ"), false},
        {"voiced_kana_found_in_half_width", "パン", "m.txt", sj("ﾊﾟﾝ"), true},
        {"every_word", "東京 大阪", "m.txt", sj("大阪と東京"), true},
        {"a_word_missing", "東京 名古屋", "m.txt", sj("大阪と東京"), false},
        {"full_width_blank_splits", "東京　大阪", "m.txt", sj("大阪と東京"), true},
        {"word_split_by_line_break", "東京", "m.txt", sj("東\r\n京"), false},
        {"word_in_name", "report", "Report 2024.txt", "", true},
        {"one_word_in_name_one_in_text", "report 東京", "Report.txt", sj("東京"), true},
        {"name_kana_folded", "メモ", "めも.txt", "", true},
        {"regular_expression_characters_plain", ".*", "m.txt", "a.*b", true},
        {"regular_expression_not_a_pattern", "a.c", "m.txt", "abc", false},
        {"brackets_plain", "[x]", "m.txt", "see [x] here", true},
        // 表 is 95 5C: its second byte is a backslash, which is no character there.
        {"trail_byte_is_no_character", "\\", "m.txt", sj("表"), false},
        // 逢 is 88 B1: its second byte is the half-width ｱ.
        {"trail_byte_is_no_kana", "ｱ", "m.txt", bytes({0x88, 0xB1}), false},
        {"broken_lead_byte_then_text", "abc", "m.txt", bytes({0x81, 0x20, 'a', 'b', 'c'}), true},
        {"no_match", "xyz", "m.txt", "abc", false},
        {"only_blanks_match_all", " \t　 ", "m.txt", "", true},
        {"nul_bytes", "ab", "m.txt", QByteArray("\0ab\0", 4), true},
        // A word starts at a character of the memo, never at the mark folding split off.
        {"sound_mark_is_no_start_in_voiced_kana", "゛", "m.txt", sj("がっこう"), false},
        {"half_width_mark_is_no_start_in_voiced_kana", "ﾞ", "m.txt", sj("ガイド"), false},
        {"semi_voiced_mark_is_no_start", "゜", "m.txt", sj("パン"), false},
        {"half_width_voiced_kana_is_one_character", "ﾞ", "m.txt", sj("ｶﾞｲﾄﾞ"), false},
        {"sound_mark_on_its_own", "゛", "m.txt", sj("点゛です"), true},
        {"sound_mark_in_name", "゛", "が.txt", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(memoMatches(c.box, c.memoName, c.text), c.match);
    }
}

// Characters that code page 932 writes with one code: what input methods type against what
// memos hold.
TEST(MemoFilterMatch, CharactersSharingACodeMatchEachOther)
{
    const struct {
        const char* name;
        char16_t typed;
        char16_t held; // what the code decodes to
        QByteArray code;
    } pairs[] = {
        {"wave dash", 0x301C, 0xFF5E, bytes({0x81, 0x60})},
        {"double vertical line", 0x2016, 0x2225, bytes({0x81, 0x61})},
        {"minus", 0x2212, 0xFF0D, bytes({0x81, 0x7C})},
        {"cent", 0x00A2, 0xFFE0, bytes({0x81, 0x91})},
        {"pound", 0x00A3, 0xFFE1, bytes({0x81, 0x92})},
        {"not", 0x00AC, 0xFFE2, bytes({0x81, 0xCA})},
        {"dash", 0x2014, 0x2015, bytes({0x81, 0x5C})},
    };
    for (const auto& c : pairs) {
        SCOPED_TRACE(c.name);
        const QString typed = QString(QChar(c.typed)) + "1";
        const QString held = QString(QChar(c.held)) + "1";
        // Code page 932 memos.
        EXPECT_TRUE(memoMatches(typed, "m.txt", "a" + c.code + "1b"));
        EXPECT_TRUE(memoMatches(held, "m.txt", "a" + c.code + "1b"));
        // UTF-8 memos and names, either way round.
        for (const auto& [word, text] : {std::pair{typed, held}, std::pair{held, typed}}) {
            EXPECT_TRUE(holdsAllWords(foldText(("x" + text).toUtf8(), FoldKind::Utf8),
                                      foldQuery(word), FoldKind::Utf8));
            EXPECT_TRUE(memoMatches(word, "a" + text + ".txt", ""));
        }
        EXPECT_FALSE(memoMatches(typed, "m.txt", "a1b"));
    }
}

TEST(MemoFilterMatch, LongQueryFromThePasteBox)
{
    QString box;
    for (int i = 0; i < 1000; ++i)
        box += QChar(u"あいうえおカキクケコ abcABC"[i % 17]);
    const FoldedQuery q = foldQuery(box);
    EXPECT_FALSE(q.isEmpty());
    // Repeated words count once.
    EXPECT_LT(q.words.size(), 10u);
    EXPECT_FALSE(memoMatches(box, "m.txt", sj("あいう")));
    QString one(1000, QChar(u'あ'));
    EXPECT_TRUE(memoMatches(one, "m.txt", sj("x") + sj("ア").repeated(1000)));
    EXPECT_FALSE(memoMatches(one, "m.txt", sj("ア").repeated(999)));
}

TEST(MemoFilterMatch, FoldingNeverGrowsTheText)
{
    // Every single byte and every pair: the folded text is never longer than the text.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    for (int lead = 0x81; lead <= 0xFC; ++lead)
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            all.append(char(lead));
            all.append(char(trail));
        }
    EXPECT_LE(foldCp932(all).size(), all.size());
}

TEST(MemoFilterMatch, Narrowing)
{
    const struct {
        const char* name;
        QString narrower, wider;
        bool narrows;
    } cases[] = {
        {"longer_word", "abc", "ab", true},         {"word_added", "ab cd", "ab", true},
        {"word_removed", "ab", "ab cd", false},     {"changed_word", "abd", "abc", false},
        {"kana_gains_its_mark", "が", "か", false}, {"kana_form", "カナ", "かな", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(queryNarrows(foldQuery(c.narrower), foldQuery(c.wider)), c.narrows);
    }
}

TEST(MemoFilterMatch, PlacesInTheUnfoldedText)
{
    // ＡＢＣ takes two bytes a letter; the line break counts two.
    const QByteArray text = sj("xxＡＢＣyy\r\nがぎabc");
    const FoldedQuery q = foldQuery("abc");
    const TextSpan first = findInText(text, q, 0, false);
    EXPECT_EQ(first.start, 2);
    EXPECT_EQ(first.length, 6);
    const TextSpan next = findInText(text, q, first.start + 1, false);
    EXPECT_EQ(next.start, 16);
    EXPECT_EQ(next.length, 3);
    EXPECT_FALSE(findInText(text, q, next.start + 1, false).found());
    const TextSpan back = findInText(text, q, next.start, true);
    EXPECT_EQ(back.start, 2);
    EXPECT_FALSE(findInText(text, q, back.start, true).found());

    // A voiced kana found through its half-width form covers its whole character.
    const TextSpan kana = findInText(sj("あがり"), foldQuery("ｶﾞ"), 0, false);
    EXPECT_EQ(kana.start, 2);
    EXPECT_EQ(kana.length, 2);
    // The earliest match of any word.
    const TextSpan any = findInText(sj("一二三四"), foldQuery("四 二"), 0, false);
    EXPECT_EQ(any.start, 2);
}

TEST(MemoFilterMatch, ContextLineAndNameRanges)
{
    const QByteArray text = sj("first line\r\nthe second LINE has Tokyo in it\r\nthird");
    const FoldedQuery q = foldQuery("tokyo");
    EXPECT_EQ(contextLine(text, foldCp932(text), q), "the second LINE has Tokyo in it");
    EXPECT_EQ(contextLine(text, foldCp932(text), foldQuery("absent")), "");
    // Lines before the match that fold shorter (full width, kana) do not shift it.
    const QByteArray wide = sj("ＡＢＣＤＥ\r\nかきくけこ\nｶﾞｷﾞ\r\n東京タワーの夜");
    EXPECT_EQ(contextLine(wide, foldCp932(wide), foldQuery("たわー")),
              QStringLiteral("東京タワーの夜"));
    // A long line is cut around the match.
    const QByteArray longLine = QByteArray(300, 'a') + sj("東京") + QByteArray(300, 'b');
    const QString cut = contextLine(longLine, foldCp932(longLine), foldQuery("東京"), 30);
    EXPECT_TRUE(cut.startsWith(QStringLiteral("…")));
    EXPECT_TRUE(cut.endsWith(QStringLiteral("…")));
    EXPECT_TRUE(cut.contains(QStringLiteral("東京")));
    EXPECT_LE(cut.size(), 32);

    using Ranges = QList<QPair<int, int>>;
    EXPECT_EQ(matchRanges("MemoFile.txt", foldQuery("file")), (Ranges{{4, 4}}));
    EXPECT_EQ(matchRanges("ｶﾞｲﾄﾞ.txt", foldQuery("ガイド")), (Ranges{{0, 5}}));
    EXPECT_EQ(matchRanges("ab-ab", foldQuery("ab")), (Ranges{{0, 2}, {3, 2}}));
}

// The index keeps a code page 932 memo folded, with the places that give its bytes back: every
// byte string comes back whole, and so does each line of it, also past the marks that let a
// line of a big memo be given back without the rest.
TEST(MemoFilterMatch, FoldedCp932GivesTheTextBack)
{
    std::mt19937 rng(9320);
    static const unsigned char pool[] = {0x81, 0x82, 0x83, 0x84, 0x88, 0x9F, 0xE0, 0xED,
                                         0xEE, 0xFA, 0xFC, 0x40, 0x4A, 0x60, 0x7E, 0x80,
                                         0x9E, 0xA0, 0xA1, 0xB6, 0xCA, 0xDE, 0xDF, 0xFD,
                                         0xFF, 0x0D, 0x0A, 0x00, 'A',  'a',  ' '};
    std::vector<QByteArray> texts = {
        QByteArray(),
        "plain ascii, lower case\n",
        "Upper And lower\r\n",
        sj("かなカナｶﾅ　がガｶﾞ ぱパﾊﾟ ヴｳﾞ ＡＢＣａｂｃabcABC １２３ 〜～ Αα。、「」ー\r\n"),
        sj("漢字だけの行\n東京駅"),
        QByteArray("\x82"),         // a lead byte at the end
        QByteArray("\x82\x0a\x82"), // lead bytes that make no character
        QByteArray("\xfd\xfe\xff\xa0\x80"),
    };
    for (int i = 0; i < 300; ++i) {
        QByteArray b;
        const int length = int(rng() % (i % 10 == 0 ? 40000 : 300));
        for (int k = 0; k < length; ++k)
            b.append(char(rng() % 3 ? pool[rng() % std::size(pool)] : rng() & 0xFF));
        texts.push_back(b);
    }
    for (size_t t = 0; t < texts.size(); ++t) {
        const QByteArray& text = texts[t];
        const CompactCp932 c = foldCp932Compact(text, nullptr);
        ASSERT_EQ(c.folded, foldCp932(text)) << "text " << t;
        ASSERT_EQ(c.same, c.folded == text) << "text " << t;
        ASSERT_EQ(unfoldCp932(c, 0, c.folded.size()), text) << "text " << t;
        // Each line, from its place in the folded text to the next LF.
        qsizetype from = 0, textFrom = 0;
        while (from < c.folded.size()) {
            const qsizetype lf = c.folded.indexOf('\n', from);
            const qsizetype to = lf < 0 ? c.folded.size() : lf + 1;
            const qsizetype textLf = text.indexOf('\n', textFrom);
            const qsizetype textTo = textLf < 0 ? text.size() : textLf + 1;
            ASSERT_EQ(unfoldCp932(c, from, to), text.mid(textFrom, textTo - textFrom))
                << "text " << t << " at " << from;
            from = to;
            textFrom = textTo;
        }
    }
}

TEST(MemoFilterMatch, Utf8Memos)
{
    const struct {
        const char* name;
        QString box;
        QByteArray text; // UTF-8
        bool match;
    } cases[] = {
        {"kana", "カナ", "かな入力", true},
        {"width", "abc", "xxＡＢＣ", true},
        {"voiced_half_width", "ガイド", "ｶﾞｲﾄﾞ", true},
        {"kana_without_mark", "か", "がっこう", false},
        {"outside_code_page", "😀", "今日は😀です", true},
        {"case_outside_code_page", "ÉTÉ", "un été", true},
        {"broken_bytes", "abc",
         "\xff\xfe"
         "abc",
         true},
        {"continuation_is_no_start", "\u3042", "\xe3\x81\x82", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray folded = foldText(c.text, FoldKind::Utf8);
        EXPECT_EQ(holdsAllWords(folded, foldQuery(c.box), FoldKind::Utf8), c.match);
    }
    // A character the code page lacks never matches code page 932 text.
    EXPECT_FALSE(holdsAllWords(foldCp932("?"), foldQuery("😀"), FoldKind::Cp932));

    // Places in the memo's own bytes: Ａ takes three.
    const QByteArray text = "xxＡＢＣyy\r\nがabc";
    const TextSpan first = findInText(text, foldQuery("abc"), 0, false, FoldKind::Utf8);
    EXPECT_EQ(first.start, 2);
    EXPECT_EQ(first.length, 9);
    const TextSpan next = findInText(text, foldQuery("abc"), 3, false, FoldKind::Utf8);
    EXPECT_EQ(next.start, 18);
    EXPECT_EQ(next.length, 3);
    EXPECT_EQ(findInText(text, foldQuery("abc"), 18, true, FoldKind::Utf8).start, 2);
    const QByteArray memo = "ＡＢＣ\nかきく\n東京タワーの夜";
    EXPECT_EQ(
        contextLine(memo, foldText(memo, FoldKind::Utf8), foldQuery("たわー"), 60, FoldKind::Utf8),
        QStringLiteral("東京タワーの夜"));
}

class MemoIndexTest : public ::testing::Test
{
protected:
    QTemporaryDir tmp;
    QString path(const char* name) const { return tmp.path() + QLatin1Char('/') + name; }
};

TEST_F(MemoIndexTest, ReadsInTheBackgroundAndKeepsCurrent)
{
    ASSERT_TRUE(writeBytes(path("a.txt"), sj("東京の天気")));
    ASSERT_TRUE(writeBytes(path("b.txt"), sj("大阪")));
    // A memo that cannot be read is matched by its name only.
    ASSERT_TRUE(QDir(tmp.path()).mkdir("c.txt"));
    TMemoIndex index;
    QList<int> seen;
    QObject::connect(&index, &TMemoIndex::entriesChanged,
                     [&](const QList<int>& ids) { seen += ids; });
    index.sync({path("a.txt"), path("b.txt"), path("c.txt"), path("gone.txt")});
    index.waitUntilRead();
    EXPECT_EQ(index.pending(), 0);
    const int a = index.idOf(path("a.txt")), b = index.idOf(path("b.txt"));
    const int c = index.idOf(path("c.txt")), gone = index.idOf(path("gone.txt"));
    EXPECT_TRUE(seen.contains(a) && seen.contains(b) && seen.contains(c));
    EXPECT_TRUE(index.matches(a, foldQuery("とうきょう")) == false);
    EXPECT_TRUE(index.matches(a, foldQuery("東京")));
    EXPECT_FALSE(index.matches(b, foldQuery("東京")));
    EXPECT_TRUE(index.entry(c).loaded);
    EXPECT_FALSE(index.entry(c).readable);
    EXPECT_TRUE(index.matches(c, foldQuery("C.TXT")));
    EXPECT_FALSE(index.entry(gone).readable);

    // The program's own save.
    index.updateMemo(path("b.txt"), sj("大阪と東京"));
    EXPECT_TRUE(index.matches(b, foldQuery("東京")));
    // A change on disk, read again.
    ASSERT_TRUE(writeBytes(path("a.txt"), sj("名古屋")));
    index.memoChanged(path("a.txt"));
    index.waitUntilRead();
    EXPECT_FALSE(index.matches(a, foldQuery("東京")));
    EXPECT_TRUE(index.matches(a, foldQuery("名古屋")));
    // A read that was asked for before a save does not undo the save.
    index.memoChanged(path("b.txt"));
    index.updateMemo(path("b.txt"), sj("福岡"));
    index.memoChanged(path("a.txt"));
    index.waitUntilRead();
    QCoreApplication::processEvents();
    EXPECT_TRUE(index.matches(b, foldQuery("福岡")));

    index.sync({path("b.txt")});
    EXPECT_EQ(index.idOf(path("a.txt")), -1);
    EXPECT_FALSE(index.matches(a, foldQuery("名古屋")));
    EXPECT_TRUE(index.matches(b, foldQuery("福岡")));
}

// With no one waiting, what the reader reads reaches the index through the event loop alone:
// more memos than one hand-over takes, each reported and matched by its own text.
TEST_F(MemoIndexTest, ReadsReachTheIndexThroughTheEventLoop)
{
    const int memos = 700;
    QStringList paths;
    for (int i = 0; i < memos; ++i) {
        const QByteArray name = "m" + QByteArray::number(i) + ".txt";
        paths << path(name.constData());
        ASSERT_TRUE(writeBytes(paths.back(), sj("メモ") + "#" + QByteArray::number(i) + "#"));
    }
    TMemoIndex index;
    QSet<int> seen;
    QObject::connect(&index, &TMemoIndex::entriesChanged, [&](const QList<int>& ids) {
        for (const int id : ids)
            if (index.entry(id).loaded) seen.insert(id);
    });
    index.sync(paths);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (index.pending() == 0) loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit); // a guard against hanging, no timing
    loop.exec();
    ASSERT_EQ(index.pending(), 0);
    EXPECT_EQ(seen.size(), memos);
    for (int i = 0; i < memos; i += 97) {
        SCOPED_TRACE(i);
        const int id = index.idOf(paths[i]);
        ASSERT_GE(id, 0);
        EXPECT_TRUE(index.matches(id, foldQuery(QStringLiteral("めも#%1#").arg(i))));
        EXPECT_FALSE(index.matches(id, foldQuery(QStringLiteral("#%1#").arg(i + 1))));
    }
}

// Held, the index takes in nothing; let go, it follows the memos of that moment, not those it
// was asked for while held.
TEST_F(MemoIndexTest, HeldReadsWaitAndFollowTheMemosOfTheirRelease)
{
    ASSERT_TRUE(writeBytes(path("a.txt"), sj("東京の天気")));
    ASSERT_TRUE(writeBytes(path("b.txt"), sj("大阪")));
    ASSERT_TRUE(writeBytes(path("c.txt"), sj("東京駅")));
    QStringList current{path("a.txt"), path("b.txt")};
    TMemoIndex index;
    int reports = 0;
    QObject::connect(&index, &TMemoIndex::entriesChanged, [&reports] { ++reports; });
    index.holdReads([&current] { return current; });
    EXPECT_TRUE(index.readsHeld());
    index.sync(current);
    QCoreApplication::processEvents();
    EXPECT_EQ(index.size(), 0);
    EXPECT_EQ(index.pending(), 0);
    EXPECT_EQ(reports, 0);

    current = {path("b.txt"), path("c.txt")}; // a.txt went, c.txt came meanwhile
    index.releaseReads();
    EXPECT_FALSE(index.readsHeld());
    index.waitUntilRead();
    EXPECT_EQ(index.idOf(path("a.txt")), -1);
    const int b = index.idOf(path("b.txt")), c = index.idOf(path("c.txt"));
    ASSERT_GE(b, 0);
    ASSERT_GE(c, 0);
    EXPECT_TRUE(index.matches(c, foldQuery("東京")));
    EXPECT_FALSE(index.matches(b, foldQuery("東京")));
    EXPECT_GT(reports, 0);

    // Holding again and waiting lets go as well.
    ASSERT_TRUE(writeBytes(path("a.txt"), sj("京都")));
    current << path("a.txt");
    index.holdReads([&current] { return current; });
    index.waitUntilRead();
    const int a = index.idOf(path("a.txt"));
    ASSERT_GE(a, 0);
    EXPECT_TRUE(index.matches(a, foldQuery("京都")));
}

TEST_F(MemoIndexTest, Utf8MemosByTheGivenRule)
{
    ASSERT_TRUE(writeBytes(path("u.txt"), "東京タワー"));
    ASSERT_TRUE(writeBytes(path("s.txt"), sj("東京タワー")));
    TMemoIndex index;
    index.setKindOf(
        [](QByteArrayView b) { return b.startsWith("\xe6") ? FoldKind::Utf8 : FoldKind::Cp932; });
    index.sync({path("u.txt"), path("s.txt")});
    index.waitUntilRead();
    const int u = index.idOf(path("u.txt")), s = index.idOf(path("s.txt"));
    EXPECT_EQ(index.entry(u).kind, FoldKind::Utf8);
    EXPECT_EQ(index.entry(s).kind, FoldKind::Cp932);
    for (const int id : {u, s}) {
        EXPECT_TRUE(index.matches(id, foldQuery("たわー")));
        EXPECT_FALSE(index.matches(id, foldQuery("大阪")));
    }
    index.updateMemo(path("u.txt"), "大阪城", FoldKind::Utf8);
    EXPECT_TRUE(index.matches(u, foldQuery("大阪")));
}

TEST_F(MemoIndexTest, CostsAtMostTwiceTheMemos)
{
    // Japanese memos of 5 KB, as they lie on disk.
    const QByteArray sentence =
        sj("今日は東京でカレーライスを食べました。ＡＢＣ123、ﾃｽﾄです。\r\n");
    QStringList paths;
    qsizetype onDisk = 0;
    for (int i = 0; i < 200; ++i) {
        QByteArray text;
        while (text.size() < 5000)
            text += sentence;
        const QString p = tmp.path() + QStringLiteral("/m%1.txt").arg(i);
        ASSERT_TRUE(writeBytes(p, text));
        onDisk += text.size();
        paths << p;
    }
    TMemoIndex index;
    index.sync(paths);
    index.waitUntilRead();
    EXPECT_LE(index.memoryBytes(), 2 * onDisk);
    EXPECT_TRUE(index.matches(index.idOf(paths[7]), foldQuery("かれー")));
    // The folded text with the places that give the text back, not the text beside its
    // folded copy.
    EXPECT_LE(index.memoryBytes(), onDisk);
}

// What the index gives back of a memo is its bytes, and the context line of the list is the
// one the whole text gives.
TEST_F(MemoIndexTest, GivesBackTheTextAndItsContextLines)
{
    QByteArray big;
    while (big.size() < 200000)
        big += sj("今日は東京でカレーライスを食べました。ＡＢＣ123、ﾃｽﾄです。\r\n");
    big += sj("最後の行にだけ大阪タワーがある\r\n");
    const struct {
        const char* name;
        QByteArray bytes;
        FoldKind kind;
    } memos[] = {
        {"cp.txt", sj("一行目\r\n二行目はカタカナとＡＢＣ\r\n三行目"), FoldKind::Cp932},
        {"big.txt", big, FoldKind::Cp932},
        {"ascii.txt", "only lower case ascii here\n", FoldKind::Cp932},
        {"u.txt", "一行目\nＡＢＣとカタカナの行\n", FoldKind::Utf8},
    };
    TMemoIndex index;
    index.setKindOf([](QByteArrayView b) {
        return b.startsWith("\xe4\xb8\x80") ? FoldKind::Utf8 : FoldKind::Cp932;
    });
    QStringList paths;
    for (const auto& m : memos) {
        ASSERT_TRUE(writeBytes(path(m.name), m.bytes));
        paths << path(m.name);
    }
    index.sync(paths);
    index.waitUntilRead();
    for (const auto& m : memos) {
        SCOPED_TRACE(m.name);
        const int id = index.idOf(path(m.name));
        ASSERT_EQ(index.entry(id).kind, m.kind);
        EXPECT_EQ(index.text(id), m.bytes);
        const QByteArray folded = foldText(m.bytes, m.kind);
        for (const char* box : {"abc", "かたかな", "おおさかたわー", "here", "二行目", "absent"}) {
            const FoldedQuery q = foldQuery(QString::fromUtf8(box));
            EXPECT_EQ(index.contextLine(id, q), contextLine(m.bytes, folded, q, 60, m.kind)) << box;
        }
    }
    EXPECT_EQ(index.contextLine(index.idOf(path("big.txt")), foldQuery("大阪")),
              QStringLiteral("最後の行にだけ大阪タワーがある"));
    // The program's own save, as the editor wrote it.
    index.updateMemo(path("cp.txt"), sj("保存した\r\nカナ"));
    EXPECT_EQ(index.text(index.idOf(path("cp.txt"))), sj("保存した\r\nカナ"));
}

} // namespace
