// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Folding text for the memo filter: the differences a Japanese reader does not mean (width,
// hiragana against katakana, letter case) are taken out, so that a plain byte search over the
// folded text finds ＡＢＣ for abc, ｶﾞ for が and カナ for かな. The folding reuses the
// tables of the kana, width and case conversions.
//
// Every character folds on its own, so an offset in the folded text maps back to the
// character it came from. Folding never makes a text longer: hiragana and katakana go to
// their half-width forms where the code page has them (か -> ｶ, が -> ｶﾞ), full-width letters,
// digits and symbols to ASCII, letters to lower case. Characters with no such form stay.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace qn
{

// Folds code page 932 text. A lead byte that makes no character with the byte after it
// becomes 0xFD, so every lead byte of a folded text starts a character.
QByteArray foldCp932(QByteArrayView text);
// Adds the folded text's byte counts to counts (the filter picks rare bytes to look for).
QByteArray foldCp932(QByteArrayView text, std::array<std::uint64_t, 256>* counts);

// Folds text given as Unicode (file names, UTF-8 memos, the filter box) into UTF-8 with the
// same folding; characters the code page lacks are only lower-cased.
QByteArray foldUtf8(QStringView text);

enum class FoldKind { Cp932, Utf8 };

// One word of the filter box in both folded forms.
struct FoldedWord {
    QByteArray cp932; // empty when the word holds a character code page 932 lacks
    QByteArray utf8;
    bool cp932Possible = true;
    // The word ends in a half-width kana: a following voiced or semi-voiced mark would make
    // it another character, so such a place is no match.
    bool endsInKana = false;
    // Two bytes of the cp932 form to look for first (rare ones), positions in the word.
    int anchor1 = 0, anchor2 = 0;
    const QByteArray& form(FoldKind k) const { return k == FoldKind::Cp932 ? cp932 : utf8; }
};

struct FoldedQuery {
    std::vector<FoldedWord> words;
    bool isEmpty() const { return words.empty(); }
};

// Splits the box text at blanks (any white space, the full-width blank included), folds each
// word and drops repeated words. byteCounts, when given, picks each word's anchors.
FoldedQuery foldQuery(const QString& box,
                      const std::array<std::uint64_t, 256>* byteCounts = nullptr);

// True when every memo that matches narrower also matches wider, so a filter may look only at
// wider's matches: each word of wider lies inside a word of narrower.
bool queryNarrows(const FoldedQuery& narrower, const FoldedQuery& wider);

// The first place at or after from where word occurs in a folded text: it starts on a
// character and does not take a kana without its sound mark. -1 when there is none.
qsizetype findFolded(QByteArrayView folded, const FoldedWord& word, FoldKind kind,
                     qsizetype from = 0);

// True when the folded text holds every word of the query.
bool holdsAllWords(QByteArrayView folded, const FoldedQuery& q, FoldKind kind);

// A place in unfolded code page 932 text, in bytes.
struct TextSpan {
    qsizetype start = -1;
    qsizetype length = 0;
    bool found() const { return start >= 0; }
};

// Folds a memo's bytes, code page 932 or UTF-8 (where a byte that starts no character folds
// to 0xFF).
QByteArray foldText(QByteArrayView text, FoldKind kind);

// Code page 932 text kept folded, with what it takes to give the text back: for each character,
// its place among the characters that fold to the same bytes (か, カ and ｶ fold to ｶ), in as
// few bits as their number needs, none where a character is alone (most kanji). For Japanese
// text that is about a tenth of the text's size, so the memo filter keeps this instead of the
// text beside its folded copy.
struct CompactCp932 {
    QByteArray folded;
    QByteArray choices; // the places, in bits, lowest first
    // Every 16 KiB of folded text, the folded offset of a character and its first bit.
    std::vector<qsizetype> marks;
    bool same = false; // folding changed nothing: folded is the text, and choices is empty
};
CompactCp932 foldCp932Compact(QByteArrayView text, std::array<std::uint64_t, 256>* counts);
// The text behind folded[from, to). Both lie between characters: at the start or the end, or
// just after a folded LF (an LF folds to itself and only an LF does).
QByteArray unfoldCp932(const CompactCp932& c, qsizetype from, qsizetype to);
// The folded offsets of the line holding the first match of any word: [start, end), its LF
// left out. start < 0 when no word occurs.
std::pair<qsizetype, qsizetype> firstMatchLine(QByteArrayView folded, const FoldedQuery& q,
                                               FoldKind kind);

// Searches unfolded text. Forward: the earliest match of any word that starts at or after
// from. Backward: the last match that starts before from. The span covers whole characters.
TextSpan findInText(QByteArrayView text, const FoldedQuery& q, qsizetype from, bool backward,
                    FoldKind kind = FoldKind::Cp932);

// The unfolded offset of the character that produced the folded byte at foldedPos.
qsizetype unfoldedOffset(QByteArrayView text, qsizetype foldedPos, FoldKind kind = FoldKind::Cp932);

// The line of text holding the first match of any word (folded is text folded), shortened to
// about maxChars characters around the match; empty when no word occurs in the text.
QString contextLine(QByteArrayView text, QByteArrayView folded, const FoldedQuery& q,
                    int maxChars = 60, FoldKind kind = FoldKind::Cp932);

// Character ranges (start, length) of a name that match words of the query.
QList<QPair<int, int>> matchRanges(const QString& name, const FoldedQuery& q);

} // namespace qn
