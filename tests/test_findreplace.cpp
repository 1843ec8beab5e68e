// SPDX-License-Identifier: GPL-3.0-or-later
#include "edit/busycursor.h"
#include "edit/findreplace.h"
#include "edit/progress.h"
#include "edit/synedit.h"
#include "platform/cp932.h"
#include "platform/seams.h"
#include "testsupport.h"

#include <QAction>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <vector>

using namespace qn::test;

namespace
{

using namespace qn;

// One row of the FindInText table. Text, pattern and caret are in the editor's bytes, and expected
// is the byte offset of the match, or -1 when nothing is found.
struct FindCase {
    const char* name;
    QByteArray text;
    QByteArray pattern;
    qsizetype caret;
    bool matchCase;
    bool wholeWord;
    bool backwards;
    qsizetype expected;
};

TEST(FindInText, FindsByTable)
{
    // Downward, a match may start at the caret itself: caret 0 finds 0 and caret 1 finds 3.
    // Upward, a match must end at or before the caret, so in "abcabc" caret 6 finds 3 while caret
    // 5 finds 0. Overlaps count: in "aaaa", "aa" searched down from 1 finds 1, and searched up
    // from 3 finds 1, the match ending exactly at 3. A caret past the end or an empty pattern
    // gives -1 rather than a failure.
    const std::vector<FindCase> cases = {
        {"down_at_caret", "abcabc", "abc", 0, false, false, false, 0},
        {"down_after_caret", "abcabc", "abc", 1, false, false, false, 3},
        {"down_none_left", "abcabc", "abc", 4, false, false, false, -1},
        {"down_caret_past_end", "abc", "abc", 9, false, false, false, -1},
        {"up_ends_at_caret", "abcabc", "abc", 6, false, false, true, 3},
        {"up_ends_before_caret", "abcabc", "abc", 5, false, false, true, 0},
        {"up_none", "abcabc", "abc", 2, false, false, true, -1},
        {"overlap_down", "aaaa", "aa", 1, false, false, false, 1},
        {"overlap_up", "aaaa", "aa", 3, false, false, true, 1},
        {"case_ignored", "xABCx", "abc", 0, false, false, false, 1},
        {"case_matched", "xABCx", "abc", 0, true, false, false, -1},
        {"full_width_case_ignored", sj("あＡＢＣ"), sj("ａｂｃ"), 0, false, false, false, 2},
        {"full_width_case_matched", sj("あＡＢＣ"), sj("ａｂｃ"), 0, true, false, false, -1},
        {"full_width_is_not_ascii", sj("ＡＢＣ"), "abc", 0, false, false, false, -1},
        {"byte_positions", sj("漢字abc漢字"), sj("漢字"), 1, false, false, false, 7},
        // ア is 83 41: its trail byte is no 'A'.
        {"never_on_a_trail_byte", sj("アA"), "a", 0, false, false, false, 2},
        {"never_on_a_trail_byte_case", sj("ア"), "A", 0, true, false, false, -1},
        // A lone lead byte must not match the start of a character.
        {"never_ends_inside_a_character", sj("あ"), "\x82", 0, true, false, false, -1},
        {"empty_pattern", "abc", "", 0, false, false, false, -1},
        {"whole_word_skips_longer", "category cat", "cat", 0, false, true, false, 9},
        {"whole_word_underscore_joins", "cat_x cat", "cat", 0, false, true, false, 6},
        {"whole_word_digit_joins_up", "cat cat1", "cat", 8, false, true, true, 0},
        {"whole_word_kanji_joins", sj("猫cat cat"), "cat", 0, false, true, false, 6},
        {"whole_word_japanese_punctuation", sj("「cat」"), "cat", 0, false, true, false, 2},
        {"whole_word_full_width_blank", sj("cats　cat"), "cat", 0, false, true, false, 6},
        {"whole_word_off", "category cat", "cat", 0, false, false, false, 0},
    };
    for (const FindCase& c : cases) {
        // Names the row in any failure message, since every row runs inside this one test.
        SCOPED_TRACE(c.name);
        // Fresh options for every row; only the three flags from the row are set and the rest keep
        // their defaults.
        SearchOptions o;
        o.matchCase = c.matchCase;
        o.wholeWord = c.wholeWord;
        o.backwards = c.backwards;
        // The Japanese rows count bytes, two per character here. In "漢字abc漢字" the second 漢字 starts
        // at 4 + 3 = 7. In "猫cat cat" the whole-word match is at 6, because the first cat, at 2,
        // is joined to the kanji before it. Underscores and digits join words too, while 「」 and
        // the full-width blank separate them.
        EXPECT_EQ(FindInText(c.text, c.pattern, c.caret, o), c.expected);
    }
}

// Builds the exact text of the information box shown when a downward search finds nothing, with
// the search text between quotes. Tests compare it whole, so the wording must match the program's
// to the character.
QString notFoundDown(const QString& s)
{
    return QStringLiteral("後方(↓)に文字列\"") + s + QStringLiteral("\"が1つも見つかりません。");
}
// The same for an upward search; only the leading direction differs.
QString notFoundUp(const QString& s)
{
    return QStringLiteral("前方(↑)に文字列\"") + s + QStringLiteral("\"が1つも見つかりません。");
}

// An editor, the two actions the dialogs touch and a window that follows actAppStatus as the
// main window does.
struct Fixture {
    // Copies every change of appStatus's enabled state onto window, so tests can check that
    // opening a dialog disables the window and closing it enables it again.
    Fixture()
    {
        QObject::connect(&appStatus, &QAction::changed, &window,
                         [this] { window.setEnabled(appStatus.isEnabled()); });
    }
    // Both dialogs are hidden explicitly; they are not children of window, so hiding or disabling
    // window never reaches them.
    ~Fixture()
    {
        fr.FindDialog1()->hide();
        fr.ReplaceDialog1()->hide();
    }

    // A selection as byte start and length. The defaulted == lets EXPECT_EQ compare both at once,
    // and PrintTo below prints it on failure.
    struct Sel {
        int start;
        int length;
        bool operator==(const Sel&) const = default;
    };
    Sel sel() const { return {edit.selStart(), edit.selLength()}; }

    // Does what a user does: fills the search text, picks the direction button and runs one find.
    // A later plain FindDialog1Find goes the same way, because the button stays checked.
    void findDown(const QString& text)
    {
        fr.FindDialog1()->setFindText(text);
        fr.FindDialog1()->DownButton->setChecked(true);
        fr.FindDialog1Find();
    }
    void findUp(const QString& text)
    {
        fr.FindDialog1()->setFindText(text);
        fr.FindDialog1()->UpButton->setChecked(true);
        fr.FindDialog1Find();
    }
    // Only fills the replace dialog's two fields. Nothing runs until a test calls
    // ReplaceDialog1Find or ReplaceDialog1Replace, and the fields keep their text across those
    // calls.
    void setReplace(const QString& search, const QString& replacement)
    {
        fr.ReplaceDialog1()->setFindText(search);
        fr.ReplaceDialog1()->ReplaceEdit->setText(replacement);
    }

    // Members are built in declaration order and destroyed in reverse. log comes first, so it
    // records every box shown while the others live. window precedes the editor and actions
    // parented to it, and fr comes last because it is given the editor, both actions and the
    // window.
    BoxRecorder log;
    QWidget window;
    TSynEdit edit{&window};
    QAction appStatus{&window};
    QAction paste{&window};
    TFindReplace fr{edit, &appStatus, &paste, &window};
};

// Found by gtest next to Fixture, so a failed Sel comparison prints as (start, length) instead of
// raw bytes.
void PrintTo(const Fixture::Sel& s, std::ostream* os)
{
    *os << "(" << s.start << ", " << s.length << ")";
}

// Each further find starts one byte after the previous match's start, so in "aaaa" the overlapping
// "aa" is found at 0, 1 and 2. The fourth find reports not found, collapses the selection and
// leaves the caret at 3, one past the last match's start.
TEST(FindDialog, WalksOverlappingOccurrencesDownward)
{
    Fixture f;
    f.edit.setMemoText("aaaa");
    f.findDown("aa");
    EXPECT_EQ(f.sel(), (Fixture::Sel{0, 2}));
    f.fr.FindDialog1Find();
    EXPECT_EQ(f.sel(), (Fixture::Sel{1, 2}));
    f.fr.FindDialog1Find();
    EXPECT_EQ(f.sel(), (Fixture::Sel{2, 2}));
    EXPECT_TRUE(f.log.boxes.empty());
    // No wrap-around: the last occurrence is followed by the not-found box.
    f.fr.FindDialog1Find();
    ASSERT_EQ(f.log.boxes.size(), 1u);
    EXPECT_EQ(f.log.boxes[0].text, notFoundDown(QStringLiteral("aa")));
    EXPECT_EQ(f.log.boxes[0].caption, QStringLiteral("インフォメーション"));
    EXPECT_EQ(f.sel(), (Fixture::Sel{3, 0}));
    EXPECT_EQ(f.edit.caretOffset(), 3);
}

// An upward search for a single character ending at the caret selects the same occurrence on every
// find, with no box. The two-character case below moves on instead.
TEST(FindDialog, UpwardSingleCharacterFindsItselfAgain)
{
    Fixture f;
    f.edit.setMemoText("abcb");
    f.edit.setCaretOffset(4);
    f.findUp(QStringLiteral("b"));
    EXPECT_EQ(f.sel(), (Fixture::Sel{3, 1}));
    // The caret stands at the start of an occurrence found upward.
    EXPECT_EQ(f.edit.caretOffset(), 3);
    f.fr.FindDialog1Find();
    EXPECT_EQ(f.sel(), (Fixture::Sel{3, 1}));
    EXPECT_TRUE(f.log.boxes.empty());
}

// With "ab" the upward search moves from the match at 2 to the one at 0, then reports not found in
// the upward wording and leaves the caret at 1.
TEST(FindDialog, UpwardLongerTextMovesOnAndReportsUp)
{
    Fixture f;
    f.edit.setMemoText("abab");
    f.edit.setCaretOffset(4);
    f.findUp(QStringLiteral("ab"));
    EXPECT_EQ(f.sel(), (Fixture::Sel{2, 2}));
    f.fr.FindDialog1Find();
    EXPECT_EQ(f.sel(), (Fixture::Sel{0, 2}));
    f.fr.FindDialog1Find();
    EXPECT_EQ(f.log.texts(), QStringList{notFoundUp(QStringLiteral("ab"))});
    EXPECT_EQ(f.edit.caretOffset(), 1);
}

// Offsets are bytes, two per character here: 漢字 at 0–3, abc at 4–6, 漢字 at 7–10, the line break at
// 11–12, か at 13, な at 15 and the last 漢字 at 17–20, so the end is 21. Searching up from 21 for な
// selects (15, 2), and being one character it finds it again.
TEST(FindDialog, JapaneseTextInBytePositions)
{
    Fixture f;
    f.edit.setMemoText(sj("漢字abc漢字\r\nかな漢字"));
    f.findDown(QStringLiteral("漢字"));
    EXPECT_EQ(f.sel(), (Fixture::Sel{0, 4}));
    // One byte past the start is inside 漢; the search goes on after that character.
    f.fr.FindDialog1Find();
    EXPECT_EQ(f.sel(), (Fixture::Sel{7, 4}));
    f.fr.FindDialog1Find();
    EXPECT_EQ(f.sel(), (Fixture::Sel{17, 4}));
    EXPECT_EQ(f.edit.selectedMemoText(), sj("漢字"));
    f.fr.FindDialog1Find();
    EXPECT_EQ(f.log.texts(), QStringList{notFoundDown(QStringLiteral("漢字"))});

    f.edit.setCaretOffset(21);
    f.findUp(QStringLiteral("な"));
    EXPECT_EQ(f.sel(), (Fixture::Sel{15, 2}));
    f.fr.FindDialog1Find();
    EXPECT_EQ(f.sel(), (Fixture::Sel{15, 2}));
}

// The boxes are read at every find. With match case and whole word only the last "cat", at 9,
// qualifies. Once match case is cleared, a search from 0 takes "Cat" at 0, then skips "cats" at 4
// and takes 9.
TEST(FindDialog, MatchCaseAndWholeWordFromTheBoxes)
{
    Fixture f;
    f.edit.setMemoText("Cat cats cat");
    f.fr.FindDialog1()->MatchCaseBox->setChecked(true);
    f.fr.FindDialog1()->WholeWordBox->setChecked(true);
    f.findDown(QStringLiteral("cat"));
    EXPECT_EQ(f.sel(), (Fixture::Sel{9, 3}));
    f.edit.setCaretOffset(0);
    f.fr.FindDialog1()->MatchCaseBox->setChecked(false);
    f.fr.FindDialog1Find();
    EXPECT_EQ(f.sel(), (Fixture::Sel{0, 3}));
    f.fr.FindDialog1Find();
    EXPECT_EQ(f.sel(), (Fixture::Sel{9, 3}));
}

// From caret 4 the only "foo", at 0, lies behind the downward search, and nothing wraps around to
// it. An empty search text is reported the same way, with empty quotes. Neither search moves the
// caret or changes the text.
TEST(FindDialog, NoWrapAroundAndEmptySearchText)
{
    Fixture f;
    f.edit.setMemoText("foo bar");
    f.edit.setCaretOffset(4);
    f.findDown(QStringLiteral("foo"));
    f.findDown(QString());
    EXPECT_EQ(f.log.texts(),
              (QStringList{notFoundDown(QStringLiteral("foo")), notFoundDown(QString())}));
    EXPECT_EQ(f.edit.caretOffset(), 4);
    EXPECT_EQ(f.edit.memoText(), QByteArray("foo bar"));
}

// The search text comes from the selection's first line only. 一 takes bytes 0–1, so a selection
// from 2 starts at 行目 and runs past the line break into the second line, which is dropped. Opening
// disables both actions and, through the fixture's connection, the window, while the dialog itself
// stays enabled.
TEST(FindDialog, OpensWithFirstLineAndDisablesTheWindow)
{
    Fixture f;
    f.window.show();
    f.edit.setMemoText(sj("一行目\r\nsecond"));
    f.edit.setSelection(2, 10);
    f.fr.actFindExecute();
    TFindDialog* d = f.fr.FindDialog1();
    EXPECT_EQ(d->findText(), QStringLiteral("行目"));
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->DownButton->isChecked());
    EXPECT_FALSE(d->WholeWordBox->isHidden());
    EXPECT_FALSE(f.appStatus.isEnabled());
    EXPECT_FALSE(f.paste.isEnabled());
    EXPECT_FALSE(f.window.isEnabled());
    // The dialog is not a child of the disabled window, so it stays usable.
    EXPECT_TRUE(d->isEnabled());

    d->reject();
    EXPECT_TRUE(f.appStatus.isEnabled());
    EXPECT_TRUE(f.window.isEnabled());

    // Opened again without a selection, it keeps the text of its last use.
    f.edit.setCaretOffset(0);
    f.fr.actFindExecute();
    EXPECT_EQ(d->findText(), QStringLiteral("行目"));
    EXPECT_FALSE(f.window.isEnabled());
    d->close();
    EXPECT_TRUE(f.window.isEnabled());
}

// Each row opens one dialog and closes it with reject. The focus must return to the editor, not to
// the line edit that would otherwise take it.
TEST(FindDialog, ClosingGivesTheEditorTheFocusBack)
{
    const struct {
        const char* name;
        bool replace;
    } rows[] = {{"find", false}, {"replace", true}};
    for (const auto& r : rows) {
        Fixture f;
        QLineEdit other(&f.window); // what the focus falls to when the editor loses it
        f.window.show();
        f.edit.setFocus();
        ASSERT_EQ(f.window.focusWidget(), &f.edit) << r.name;
        // Both dialogs are taken as QDialog so each row closes its dialog through the same reject
        // call.
        QDialog* d = r.replace ? static_cast<QDialog*>(f.fr.ReplaceDialog1())
                               : static_cast<QDialog*>(f.fr.FindDialog1());
        if (r.replace)
            f.fr.actReplaceExecute();
        else
            f.fr.actFindExecute();
        ASSERT_FALSE(f.window.isEnabled()) << r.name;
        d->reject();
        EXPECT_TRUE(f.window.isEnabled()) << r.name;
        EXPECT_EQ(f.window.focusWidget(), &f.edit) << r.name;
    }
}

// Four boxes appear in this order: the find dialog's not-found, the replace dialog's not-found
// from Find, its not-found from Replace, and the count after replacing all. Each must be owned by
// the dialog that caused it.
TEST(FindDialog, BoxesBelongToTheDialogTheyComeFrom)
{
    Fixture f;
    f.edit.setMemoText("abc");
    f.findDown(QStringLiteral("zzz"));
    f.setReplace(QStringLiteral("zzz"), QStringLiteral("y"));
    f.fr.ReplaceDialog1Find();
    f.fr.ReplaceDialog1Replace(false);
    f.setReplace(QStringLiteral("b"), QStringLiteral("y"));
    f.fr.ReplaceDialog1Replace(true);
    ASSERT_EQ(f.log.boxes.size(), 4u);
    EXPECT_EQ(f.log.boxes[0].owner, f.fr.FindDialog1()) << "not found, find dialog";
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ(f.log.boxes[i].owner, f.fr.ReplaceDialog1())
            << f.log.texts()[int(i)].toStdString();
}

// The replacement filled in before opening survives, but the search text is taken again from the
// selection. Its first line is empty because the selection begins at the line break, so "old"
// gives way to an empty search text. The replace dialog hides the whole-word box.
TEST(ReplaceDialog, OpensWithHiddenWholeWordAndKeepsReplacement)
{
    Fixture f;
    f.window.show();
    f.setReplace(QStringLiteral("old"), QStringLiteral("kept"));
    f.edit.setMemoText("\r\nnext");
    f.edit.setSelection(0, 6);
    f.fr.actReplaceExecute();
    TReplaceDialog* d = f.fr.ReplaceDialog1();
    // A selection that begins with a line break gives the empty search text.
    EXPECT_EQ(d->findText(), QString());
    EXPECT_EQ(d->replaceText(), QStringLiteral("kept"));
    EXPECT_TRUE(d->WholeWordBox->isHidden());
    EXPECT_FALSE(f.window.isEnabled());
    EXPECT_TRUE(d->isEnabled());
    d->reject();
    EXPECT_TRUE(f.window.isEnabled());
}

// Replace replaces the occurrence Find selected and leaves the caret after the replacement, at 1.
// The text shrinks by two bytes, so the second "foo", at 8 before, is now found at 6. A third
// Replace finds no further "foo": it shows the not-found box and changes nothing.
TEST(ReplaceDialog, ReplaceAfterFindNextReplacesTheSelectedOccurrence)
{
    Fixture f;
    f.edit.setMemoText("foo bar foo");
    f.setReplace(QStringLiteral("foo"), QStringLiteral("X"));
    f.fr.ReplaceDialog1Find();
    EXPECT_EQ(f.sel(), (Fixture::Sel{0, 3}));
    f.fr.ReplaceDialog1Replace(false);
    EXPECT_EQ(f.edit.memoText(), QByteArray("X bar foo"));
    EXPECT_EQ(f.edit.caretOffset(), 1);
    f.fr.ReplaceDialog1Find();
    EXPECT_EQ(f.sel(), (Fixture::Sel{6, 3}));
    f.fr.ReplaceDialog1Replace(false);
    EXPECT_EQ(f.edit.memoText(), QByteArray("X bar X"));
    EXPECT_TRUE(f.log.boxes.empty()) << "a single replacement says nothing";
    f.fr.ReplaceDialog1Replace(false);
    EXPECT_EQ(f.log.texts(), QStringList{notFoundDown(QStringLiteral("foo"))});
    EXPECT_EQ(f.edit.memoText(), QByteArray("X bar X"));
}

TEST(ReplaceDialog, ReplaceStartsTheSelectionLengthBeforeTheSelection)
{
    // Going back by the selection's length reaches an earlier occurrence, which is replaced.
    Fixture f;
    f.edit.setMemoText("abab");
    f.edit.setSelection(2, 2);
    f.setReplace(QStringLiteral("ab"), QStringLiteral("X"));
    // Selection start 2 less length 2 gives a start of 0, so the "ab" at 0 is replaced and the
    // selected one is left, giving "Xab".
    f.fr.ReplaceDialog1Replace(false);
    EXPECT_EQ(f.edit.memoText(), QByteArray("Xab"));

    // Before the start of the text means the start of the text.
    f.edit.setMemoText(sj("zあab"));
    // Here 1 − 4 = −3 is clamped to 0, where the three-byte "zあ" starts, giving "-ab".
    f.edit.setSelection(1, 4);
    f.setReplace(QStringLiteral("zあ"), QStringLiteral("-"));
    f.fr.ReplaceDialog1Replace(false);
    EXPECT_EQ(f.edit.memoText(), QByteArray("-ab"));
}

// Replace all goes downward from the caret. In this memo a is at 0, あ at 2–3, a at 5, A at 8 and a
// at 10, so from 4 the matches at 5, 8 (case ignored) and 10 are replaced, three in all, and the a
// at 0 stays. One undo restores the memo and leaves nothing more to undo.
TEST(ReplaceDialog, ReplaceAllFromTheCaretIsOneUndoStep)
{
    Fixture f;
    const QByteArray memo = sj("a あ a\r\nA a");
    f.edit.setMemoText(memo);
    f.edit.setCaretOffset(4);
    f.setReplace(QStringLiteral("a"), QStringLiteral("ｘｙ"));
    f.fr.ReplaceDialog1Replace(true);
    EXPECT_EQ(f.edit.memoText(), sj("a あ ｘｙ\r\nｘｙ ｘｙ"));
    EXPECT_EQ(f.log.texts(), QStringList{QStringLiteral("3箇所を置換しました。")});
    EXPECT_EQ(f.log.boxes[0].caption, QStringLiteral("インフォメーション"));
    f.edit.undo();
    EXPECT_EQ(f.edit.memoText(), memo);
    EXPECT_FALSE(f.edit.isUndoAvailable());
}

// Without match case, full-width ＡＢＣ and ａｂｃ match each other but not ASCII abc, giving two
// replacements. The search text stays in the dialog, so after the box is checked the second run
// replaces only the exact ａｂｃ.
TEST(ReplaceDialog, ReplaceAllMatchCaseAndFullWidthLetters)
{
    Fixture f;
    f.edit.setMemoText(sj("ＡＢＣとａｂｃとabc"));
    f.setReplace(QStringLiteral("ａｂｃ"), QStringLiteral("x"));
    f.fr.ReplaceDialog1Replace(true);
    EXPECT_EQ(f.edit.memoText(), sj("xとxとabc"));
    EXPECT_EQ(f.log.texts(), QStringList{QStringLiteral("2箇所を置換しました。")});

    f.edit.setMemoText(sj("ＡＢＣとａｂｃ"));
    f.fr.ReplaceDialog1()->MatchCaseBox->setChecked(true);
    f.fr.ReplaceDialog1Replace(true);
    EXPECT_EQ(f.edit.memoText(), sj("ＡＢＣとx"));
}

// From caret 5 the "abc" at 4 has already begun, so nothing matches downward. Only the not-found
// box is shown, the text is unchanged and no undo step is left.
TEST(ReplaceDialog, ReplaceAllWithoutMatchShowsNotFoundOnly)
{
    Fixture f;
    f.edit.setMemoText("abc abc");
    f.edit.setCaretOffset(5);
    f.setReplace(QStringLiteral("abc"), QStringLiteral("X"));
    f.fr.ReplaceDialog1Replace(true);
    EXPECT_EQ(f.log.texts(), QStringList{notFoundDown(QStringLiteral("abc"))});
    EXPECT_EQ(f.edit.memoText(), QByteArray("abc abc"));
    EXPECT_FALSE(f.edit.isUndoAvailable());
}

TEST(ReplaceDialog, ReplaceAllOnALargeMemo)
{
    Fixture f;
    QByteArray memo;
    for (int i = 0; i < 40000; ++i)
        memo += sj("行の文字 text\r\n");
    // The memo ends without a line break. Each line's 文字 becomes 文, one two-byte character less,
    // so 40000 replacements shrink it by 80000 bytes.
    memo.chop(2);
    f.edit.setMemoText(memo);
    f.setReplace(QStringLiteral("文字"), QStringLiteral("文"));
    f.fr.ReplaceDialog1Replace(true);
    EXPECT_EQ(f.log.texts(), QStringList{QStringLiteral("40000箇所を置換しました。")});
    EXPECT_EQ(f.edit.memoText().size(), memo.size() - 40000 * 2);
    f.edit.undo();
    EXPECT_EQ(f.edit.memoText(), memo);
}

struct ReplaceCase {
    const char* name;
    QByteArray memo;
    int caret;
    QByteArray search;
    QByteArray replacement;
    SearchOptions options;
    QByteArray expected;
    int count;
};

// replace and replaceAll are set as opposites, so each row either replaces once or replaces all. A
// default SearchOptions sets neither and only searches.
SearchOptions opts(bool replaceAll, bool backwards = false, bool wholeWord = false)
{
    SearchOptions o;
    o.replaceAll = replaceAll;
    o.replace = !replaceAll;
    o.backwards = backwards;
    o.wholeWord = wholeWord;
    return o;
}

// Replace all does not overlap: in "aaaaa", after replacing 0–1 the scan resumes at 2, giving
// "XXa". Backward up to caret 5 in "ab ab ab" takes the matches at 0 and 3, which end by 5, but
// not the one at 6; a single backward replace takes only the one at 3. A search-only row returns 1
// for the find and changes nothing.
TEST(SearchReplace, ReplacesByTable)
{
    const std::vector<ReplaceCase> cases = {
        {"all_non_overlapping", "aaaaa", 0, "aa", "X", opts(true), "XXa", 2},
        {"all_backward_up_to_caret", "ab ab ab", 5, "ab", "Z", opts(true, true), "Z Z ab", 2},
        {"one_backward", "ab ab ab", 5, "ab", "Z", opts(false, true), "ab Z ab", 1},
        {"all_whole_word", "cat cats cat", 0, "cat", "X", opts(true, false, true), "X cats X", 2},
        {"all_with_empty_replacement", "a-b-c", 0, "-", "", opts(true), "abc", 2},
        {"all_across_lines", sj("あ\r\nあ"), 0, sj("\r\n"), " ", opts(true), sj("あ あ"), 1},
        {"search_only_changes_nothing", "abc", 0, "b", "X", SearchOptions{}, "abc", 1},
    };
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        TSynEdit edit;
        edit.setMemoText(c.memo);
        edit.setCaretOffset(c.caret);
        EXPECT_EQ(SearchReplace(edit, c.search, c.replacement, c.options), c.count);
        EXPECT_EQ(edit.memoText(), c.expected);
    }
}

// Replacing all through a memo of several MB holds the window for a while: the cursor says it
// is busy meanwhile, and only then.
TEST(SearchReplace, ReplaceAllInABigMemoShowsTheBusyCursor)
{
    const QByteArray line = sj("今日の予定：会議資料をまとめる。\r\n");
    // Only replacing all in a memo larger than BusyCursor::kBusyBytes shows the busy cursor. A
    // single replacement in the same memo does not.
    const struct {
        const char* name;
        qsizetype bytes;
        bool all;
        bool busy;
    } cases[] = {
        {"small_all", 4096, true, false},
        {"big_all", BusyCursor::kBusyBytes + 1024, true, true},
        {"big_one", BusyCursor::kBusyBytes + 1024, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSynEdit edit;
        // c.bytes / line.size() + 1 copies of the line make the memo exceed the size asked for.
        edit.setMemoText(line.repeated(c.bytes / line.size() + 1));
        bool sawBusy = false;
        // The override cursor is sampled whenever the text changes, that is, while the replacement
        // is being made. After SearchReplace returns it must already be gone.
        const auto seen = QObject::connect(&edit, &QsciScintilla::textChanged, [&sawBusy] {
            const QCursor* cursor = QGuiApplication::overrideCursor();
            sawBusy = sawBusy || (cursor && cursor->shape() == Qt::WaitCursor);
        });
        SearchOptions o;
        o.replace = true;
        o.replaceAll = c.all;
        EXPECT_GT(SearchReplace(edit, sj("会議"), sj("打合せ"), o), 0);
        QObject::disconnect(seen);
        EXPECT_EQ(sawBusy, c.busy);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

// Replacing all in a memo big enough to take seconds runs under a progress bar with a cancel
// button: cancelled before it starts or halfway through, it leaves no trace: the memo is as
// before and nothing can be undone or redone. Run to its end, it is one undo step and the caret
// stands after the last replacement. A small memo shows no bar.
TEST(SearchReplace, ReplaceAllInAHugeMemoShowsProgressAndCanBeCancelled)
{
    const QByteArray line = sj("今日の予定：会議資料をまとめる。\r\n");
    const QByteArray lineUtf8 = QString::fromUtf8("今日の予定：会議資料をまとめる。\r\n").toUtf8();
    // The memo's last line break is no part of the editor's text: the memos end without one.
    const QByteArray huge = line.repeated(kProgressBytes / lineUtf8.size() + 10) + sj("おわり");
    // Equals the number of lines repeated into huge, since each line holds 会議 once.
    const int occurrences = int(kProgressBytes / lineUtf8.size() + 10);

    // Three ways the modal handler answers the progress dialog: reject it before it runs, click
    // Cancel partway, or let it finish.
    enum class Answer { CancelAtOnce, CancelWhileEditing, RunToTheEnd };
    const struct {
        const char* name;
        QByteArray memo;
        Answer answer;
        bool dialog;
        int count;
    } cases[] = {
        {"cancel before it starts", huge, Answer::CancelAtOnce, true, 0},
        {"cancel while the text is being replaced", huge, Answer::CancelWhileEditing, true, 0},
        {"run to the end", huge, Answer::RunToTheEnd, true, occurrences},
        {"small memo", line.repeated(100) + sj("おわり"), Answer::RunToTheEnd, false, 100},
    };
    TSynEdit edit;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reloads only when the text differs, which spares resetting the huge memo between its
        // three cases. The cancelled cases leave it unchanged, and the finished case is undone
        // below.
        if (edit.memoText() != c.memo) edit.setMemoText(c.memo);
        // Clears undo history left by the previous case, so the undo and redo checks see only this
        // replacement.
        edit.SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
        edit.setCaretOffset(0);
        int dialogs = 0;
        int barBeforeCancel = -1;
        // Runs in place of every modal dialog for this case. It counts them, rejects any that is
        // not the progress dialog, and checks that no step has run before the progress dialog is
        // shown.
        SeamGuard modal(setModalHandler, [&](QDialog& d) {
            ++dialogs;
            auto* progress = qobject_cast<TProgressDialog*>(&d);
            if (!progress) return int(QDialog::Rejected);
            EXPECT_EQ(progress->steps(), 0) << "nothing runs before the dialog";
            if (c.answer == Answer::CancelAtOnce) return int(QDialog::Rejected);
            // Clicks Cancel once, the first time the bar reaches 700. The barBeforeCancel < 0 test
            // keeps it from clicking again and records the value for the checks below.
            if (c.answer == Answer::CancelWhileEditing)
                QObject::connect(progress->Bar, &QProgressBar::valueChanged, progress,
                                 [&barBeforeCancel, progress](int value) {
                                     // Past the search, halfway through building the text.
                                     if (value >= 700 && barBeforeCancel < 0) {
                                         barBeforeCancel = value;
                                         progress->CancelButton->click();
                                     }
                                 });
            // Runs the dialog for real, so the replacement happens inside its exec.
            return d.exec();
        });
        SearchOptions o;
        o.replace = true;
        o.replaceAll = true;
        const int count = SearchReplace(edit, sj("会議"), sj("打ち合わせ"), o);
        EXPECT_EQ(dialogs, c.dialog ? 1 : 0);
        EXPECT_EQ(count, c.count);
        const bool undoable = edit.SendScintilla(QsciScintillaBase::SCI_CANUNDO) != 0;
        // A cancelled replacement leaves no trace: the same text, nothing to undo or redo, and a
        // redo call changes nothing.
        if (c.count == 0) {
            EXPECT_TRUE(edit.memoText() == c.memo) << "the memo is as before";
            EXPECT_FALSE(undoable) << "nothing is left to undo";
            EXPECT_FALSE(edit.SendScintilla(QsciScintillaBase::SCI_CANREDO) != 0)
                << "nothing is left to redo";
            edit.redo();
            EXPECT_TRUE(edit.memoText() == c.memo) << "redo brings nothing back";
            if (c.answer == Answer::CancelWhileEditing) {
                EXPECT_GE(barBeforeCancel, 700) << "cancelled while the text was replaced";
                EXPECT_LT(barBeforeCancel, 1000);
            }
        } else {
            // The expected text is built with QByteArray::replace over the same bytes, and the
            // caret must stand just after the last replacement.
            const QByteArray replaced = QByteArray(c.memo).replace(sj("会議"), sj("打ち合わせ"));
            EXPECT_TRUE(edit.memoText() == replaced);
            EXPECT_EQ(edit.caretOffset(),
                      replaced.lastIndexOf(sj("打ち合わせ")) + sj("打ち合わせ").size());
            EXPECT_TRUE(undoable);
            // One undo takes back the whole replacement and leaves nothing more to undo.
            edit.SendScintilla(QsciScintillaBase::SCI_UNDO);
            EXPECT_TRUE(edit.memoText() == c.memo) << "one undo step takes it all back";
            EXPECT_FALSE(edit.SendScintilla(QsciScintillaBase::SCI_CANUNDO) != 0);
        }
        // No case, cancelled or finished, leaves an override cursor behind.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

} // namespace
