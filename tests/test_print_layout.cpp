// SPDX-License-Identifier: GPL-3.0-or-later
// Printing's row and page breaking (Japanese line breaking, margins, header and footer places)
// and the preview's scale and page commands.

#include "printsupport.h"

using namespace qn;
using namespace qn::test;
using namespace qn::test::print;

namespace
{

// ---- row and page breaking ----

// Every character 10 wide, except non-ASCII 20 wide.
qreal fakeWidth(const QString& s)
{
    // Sums widths per UTF-16 unit, so "aあ" measures 10 + 20 = 30. A character outside the BMP is
    // two units of 20 each, 40 in all.
    qreal w = 0;
    for (QChar c : s)
        w += c.unicode() < 0x80 ? 10 : 20;
    return w;
}

TEST(PrintLayoutRows, BreaksLinesIntoRows)
{
    // Each expected TextRow holds the line's index in lines, then the row's start and end offsets
    // in UTF-16 units, with the end exclusive. For example, "abc" at index 0 is {0, 0, 3}.
    const struct {
        const char* name;
        QStringList lines;
        qreal width;
        bool wrap;
        std::vector<TextRow> rows;
    } cases[] = {
        {"short lines one row each", {"abc", "de"}, 100, true, {{0, 0, 3}, {1, 0, 2}}},
        {"empty line still a row", {"", "a"}, 100, true, {{0, 0, 0}, {1, 0, 1}}},
        {"exact fit stays one row", {"abcdefghij"}, 100, true, {{0, 0, 10}}},
        {"long line wraps", {"abcdefghijkl"}, 100, true, {{0, 0, 10}, {0, 10, 12}}},
        {"wide characters wrap by width", {"あいうえおか"}, 100, true, {{0, 0, 5}, {0, 5, 6}}},
        {"without wrap a long line is one row", {"abcdefghijkl"}, 100, false, {{0, 0, 12}}},
        // Tab stops every 4 spaces (40): "ab" ends at 20, the tab runs to 40.
        {"tab runs to the next stop", {"ab\tcdefgh"}, 100, true, {{0, 0, 9}}},
        {"tab past the width starts the next row",
         {"abcdefghi\tx"},
         100,
         true,
         {{0, 0, 9}, {0, 9, 11}}},
        {"surrogate pair is never split",
         {QString("abcdefghi") + QString::fromUcs4(U"\U00020BB7")},
         100,
         true,
         {{0, 0, 9}, {0, 9, 11}}},
    };
    // Worked example for "tab past the width": "abcdefghi" ends at 90, and the tab would run to
    // the stop at 120, past the width of 100. So the row closes at 9, and the tab and "x" form the
    // second row. The surrogate case breaks the same way: 90 plus the pair's 40 is 130.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CharWidths widths(fakeWidth);
        // The frame is the body rectangle, the width taken by line numbers, and the row height. A
        // height of 1000 with rows of 10 holds 100 rows, so every case here stays on one page.
        PageFrame frame{QRectF(0, 0, c.width, 1000), 0, 10};
        // The 4 is the tab stop in spaces, which gives stops every 40 with fakeWidth's 10-wide
        // space.
        LayoutResult r = layoutRows(c.lines, 4, widths, frame, c.wrap);
        // layout is empty when layoutRows refuses the frame, and error then gives the reason; it
        // is streamed here so a failure shows it.
        ASSERT_TRUE(r.layout) << r.error.toStdString();
        EXPECT_EQ(r.layout->rows, c.rows);
    }
}

// Japanese line breaking: rows do not start with closing marks, small kana and the like, do not
// end with an opening bracket, and Latin words move whole to the next row when the row has a
// space to break at. Rows are written as the strings they hold.
TEST(PrintLayoutRows, JapaneseLineBreaking)
{
    // A width of 100 holds five kana or ten Latin letters. Worked example: "あいうえお。" is 120 wide
    // and five characters fit, but 。 may not start a row, so お moves down with it and the rows
    // become "あいうえ" and "お。". The fallback cases show that when every character is barred, the row
    // simply breaks at the width.
    const struct {
        const char* name;
        const char* line;
        qreal width; // fakeWidth: ASCII 10, anything else 20
        std::vector<const char*> rows;
    } cases[] = {
        {"full stop moves with the character before it", "あいうえお。", 100, {"あいうえ", "お。"}},
        {"comma likewise, then the rest fills rows",
         "あいうえお、かきくけこ",
         100,
         {"あいうえ", "お、かきく", "けこ"}},
        {"closing bracket", "あいうえお」です", 100, {"あいうえ", "お」です"}},
        {"two closing marks go back two characters", "あいうえ」。か", 100, {"あいう", "え」。か"}},
        {"small kana", "あいうえおっと", 100, {"あいうえ", "おっと"}},
        {"small katakana", "アイウエオャ", 100, {"アイウエ", "オャ"}},
        {"prolonged sound mark", "あいうえコーヒー", 100, {"あいうえ", "コーヒー"}},
        {"middle dot", "あいうえお・か", 100, {"あいうえ", "お・か"}},
        {"full-width exclamation", "あいうえお！", 100, {"あいうえ", "お！"}},
        {"full-width question", "あいうえお？", 100, {"あいうえ", "お？"}},
        {"half-width full stop", "ｱｲｳｴｵ｡", 100, {"ｱｲｳｴ", "ｵ｡"}},
        {"half-width prolonged sound mark", "ｱｲｳｴｺｰ", 100, {"ｱｲｳｴ", "ｺｰ"}},
        {"half-width small kana", "ｱｲｳｴｵｯ", 100, {"ｱｲｳｴ", "ｵｯ"}},
        {"ASCII question mark after Japanese", "あいうえお?", 100, {"あいうえ", "お?"}},
        {"ASCII closing parenthesis after Japanese", "あいうえお)", 100, {"あいうえ", "お)"}},
        {"opening bracket never ends a row", "あいうえ「お」", 100, {"あいうえ", "「お」"}},
        {"opening bracket and the one before it", "あいう「「お", 100, {"あいう", "「「お"}},
        {"half-width opening bracket", "ｱｲｳｴ｢ｵ｣", 100, {"ｱｲｳｴ", "｢ｵ｣"}},
        {"ASCII opening parenthesis after Japanese", "あいうえ(お)", 100, {"あいうえ", "(お)"}},
        {"Latin word moves whole after a space", "hello world", 80, {"hello ", "world"}},
        {"spaces where the row ends stay on it", "hello  world", 50, {"hello  ", "world"}},
        {"Latin word after Japanese moves whole", "日本語のtext", 100, {"日本語の", "text"}},
        {"a word longer than a row is split", "ab cdefghijklmn", 100, {"ab ", "cdefghijkl", "mn"}},
        {"a word with no space in the row is split", "abcdefghijkl", 100, {"abcdefghij", "kl"}},
        {"a word before a full stop gives up its last letter",
         "abcdefghij。",
         100,
         {"abcdefghi", "j。"}},
        {"full-width comma and colon",
         "あいうえお，かきく：",
         100,
         {"あいうえ", "お，かき", "く："}},
        {"fallback: a row of closing marks only", "。。。。。。。", 100, {"。。。。。", "。。"}},
        {"fallback: a row of opening brackets only", "「「「「「「", 100, {"「「「「「", "「"}},
        {"fallback: nothing but small kana and marks",
         "ぁっ。、ー」ゃ",
         100,
         {"ぁっ。、ー", "」ゃ"}},
        {"a fitting line is not touched", "あいうえ。", 100, {"あいうえ。"}},
        {"surrogate pair stays whole before a closing mark",
         "あいう\xF0\xA0\xAE\xB7」",
         100,
         {"あいう", "\xF0\xA0\xAE\xB7」"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CharWidths widths(fakeWidth);
        // TextRow offsets index this QString, so the same converted line feeds both the layout and
        // mid below.
        const QString line = QString::fromUtf8(c.line);
        PageFrame frame{QRectF(0, 0, c.width, 1000), 0, 10};
        LayoutResult r = layoutRows({line}, 4, widths, frame, true);
        ASSERT_TRUE(r.layout) << r.error.toStdString();
        QStringList got;
        // next holds the end of the previous row. Each row must start there, and the last must end
        // at line.size(), so the rows cover the line with no gap or overlap.
        int next = 0;
        for (const TextRow& row : r.layout->rows) {
            EXPECT_EQ(row.start, next) << "rows must follow each other";
            next = row.end;
            got << line.mid(row.start, row.end - row.start);
        }
        EXPECT_EQ(next, line.size());
        QStringList want;
        for (const char* w : c.rows)
            want << QString::fromUtf8(w);
        // Joining with '|' compares all rows as one string, so a failure prints the whole split at
        // once.
        EXPECT_EQ(got.join(QLatin1Char('|')).toStdString(),
                  want.join(QLatin1Char('|')).toStdString());
    }
}

TEST(PrintLayoutRows, FailsWhereNoRowFits)
{
    const struct {
        const char* name;
        QRectF body;
        qreal numberWidth;
        bool wrap;
        bool fails;
    } cases[] = {
        {"wrapping a character wider than the width", QRectF(0, 0, 15, 100), 0, true, true},
        {"the same without wrap is cut, not refused", QRectF(0, 0, 15, 100), 0, false, false},
        {"line numbers take the whole width", QRectF(0, 0, 30, 100), 30, false, true},
        {"no height for one row", QRectF(0, 0, 100, 9), 0, false, true},
        {"negative width", QRectF(0, 0, -5, 100), 0, false, true},
        {"room for exactly one row", QRectF(0, 0, 20, 10), 0, true, false},
    };
    // Every case lays out "あa" (20 + 10). Width 15 cannot hold あ, so wrapping finds no break and
    // fails, while without wrap the row is just cut. A body 9 high cannot hold a row of 10. A
    // numberWidth of 30 on a width of 30 leaves nothing for text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CharWidths widths(fakeWidth);
        LayoutResult r =
            layoutRows({"あa"}, 4, widths, PageFrame{c.body, c.numberWidth, 10}, c.wrap);
        // A failure must give both an empty layout and a non-empty error; a success must give an
        // empty error.
        EXPECT_EQ(!r.layout, c.fails);
        EXPECT_EQ(r.error.isEmpty(), !c.fails);
    }
}

TEST(PrintLayoutRows, PagesHoldWholeRows)
{
    const struct {
        const char* name;
        int lines;
        qreal height;
        int rowsPerPage, pages;
        std::pair<size_t, size_t> lastPage;
    } cases[] = {
        {"empty memo is one blank page", 0, 35, 3, 1, {0, 0}},
        {"a partly filled last page", 7, 35, 3, 3, {6, 7}},
        {"pages filled exactly", 6, 30, 3, 2, {3, 6}},
    };
    // With rows of 10, a height of 35 gives 3 rows per page (the half row is dropped) and 30 gives
    // exactly 3. Seven lines then fill pages of 3, 3 and 1 rows, so the third page holds rows 6 up
    // to 7.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CharWidths widths(fakeWidth);
        QStringList lines;
        for (int i = 0; i < c.lines; ++i)
            lines << "x";
        LayoutResult r =
            layoutRows(lines, 4, widths, PageFrame{QRectF(0, 0, 100, c.height), 0, 10}, true);
        ASSERT_TRUE(r.layout);
        EXPECT_EQ(r.layout->rowsPerPage, c.rowsPerPage);
        EXPECT_EQ(r.layout->pageCount(), c.pages);
        // pageRows takes a page number counted from 1 and returns the half-open range of row
        // indexes on that page. An empty memo still has one page, with the empty range {0, 0}.
        EXPECT_EQ(r.layout->pageRows(c.pages), c.lastPage);
    }
}

TEST(PrintLayoutRows, TrailingEmptyLineNeverStartsAPage)
{
    const struct {
        const char* name;
        QStringList lines;
        int pages;
        size_t rows;
    } cases[] = {
        {"one full page and the editor's empty last line", {"a", "b", "c", ""}, 1, 3},
        {"the empty last line on a page with rows is kept", {"a", "b", ""}, 1, 3},
        {"an empty line the user left before it still prints", {"a", "b", "c", "", ""}, 2, 5},
        {"a memo of one empty line is one page", {""}, 1, 1},
        {"an empty line that is not the last starts a page", {"a", "b", "c", "", "d"}, 2, 5},
    };
    // A height of 30 holds 3 rows. In {"a","b","c",""} the empty fourth row would open page 2
    // alone, so it is dropped: one page, three rows. When another empty line comes before it, page
    // 2 already has a row, so both are kept and rows stays 5.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CharWidths widths(fakeWidth);
        LayoutResult r =
            layoutRows(c.lines, 4, widths, PageFrame{QRectF(0, 0, 100, 30), 0, 10}, true);
        ASSERT_TRUE(r.layout);
        EXPECT_EQ(r.layout->pageCount(), c.pages);
        EXPECT_EQ(r.layout->rows.size(), c.rows);
    }
}

TEST(PrintLayoutRows, MarginsInMillimetresOnThePaper)
{
    // At 254 dpi one millimetre is 10 pixels. Left 10 and Right 20 therefore become 100 and 200
    // pixels, and Bottom 100 takes 1000 off the height.
    TPrintSettings s;
    s.Left = 10;
    s.Right = 20;
    s.Top = 0;
    s.Bottom = 100;
    s.Header = 50; // no header lines: the body does not move
    const QRectF body = bodyRect(QSizeF(2540, 5080), 254, s); // 10 x 20 inches at 254 dpi
    EXPECT_DOUBLE_EQ(body.left(), 100);
    EXPECT_DOUBLE_EQ(body.top(), 0);
    EXPECT_DOUBLE_EQ(body.width(), 2540 - 100 - 200);
    EXPECT_DOUBLE_EQ(body.height(), 5080 - 1000);
}

TEST(PrintLayoutRows, HeaderAndFooterPlaces)
{
    // 254 dpi: 10 pixels a millimetre; a line 40 high needs a band of 50 with its spare.
    const QSizeF paper(2100, 2970);
    // header and footer are expected rectangles in pixels; an empty QRectF means that line is left
    // out.
    const struct {
        const char* name;
        void (*set)(TPrintSettings&);
        QRectF header, footer;
    } cases[] = {
        {"centred in the 15 mm margins, 2 mm in from the sides", [](TPrintSettings&) {},
         QRectF(170, 55, 1760, 40), QRectF(170, 2875, 1760, 40)},
        {"a band that just holds the line", [](TPrintSettings& s) { s.Header = s.Footer = 5; },
         QRectF(170, 5, 1760, 40), QRectF(170, 2925, 1760, 40)},
        {"a band too low", [](TPrintSettings& s) { s.Header = 4; }, QRectF(),
         QRectF(170, 2875, 1760, 40)},
        {"header margin below the top margin ends at the top margin",
         [](TPrintSettings& s) {
             s.Header = 40;
             s.Top = 10;
         },
         QRectF(170, 30, 1760, 40), QRectF(170, 2875, 1760, 40)},
        {"top margin too low",
         [](TPrintSettings& s) {
             s.Header = 30;
             s.Top = 3;
         },
         QRectF(), QRectF(170, 2875, 1760, 40)},
        {"side margins follow",
         [](TPrintSettings& s) {
             s.Left = 0;
             s.Right = 30;
         },
         QRectF(20, 55, 1760, 40), QRectF(20, 2875, 1760, 40)},
        {"switched off", [](TPrintSettings& s) { s.PrintHeader = s.PrintFooter = false; }, QRectF(),
         QRectF()},
        {"no width left", [](TPrintSettings& s) { s.Left = s.Right = 105; }, QRectF(), QRectF()},
    };
    // Worked default: a 15 mm band is 150 pixels, so a 40-high line centred in it starts at (150 -
    // 40) / 2 = 55, and the footer at 2970 - 150 + 55 = 2875. With Header 40 and Top 10, the band
    // is capped at the top margin's 100, giving (100 - 40) / 2 = 30. Header 4 leaves 40, below the
    // 50 needed, so the header is dropped. Left = Right = 105 uses all 2100 pixels, so both lines
    // are dropped.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPrintSettings s;
        // set changes only the fields its case names; every other field keeps TPrintSettings'
        // defaults.
        c.set(s);
        // The last argument is the height of one header or footer line, 40 pixels.
        const MarginLines lines = marginLineRects(paper, 254, s, 40);
        EXPECT_EQ(lines.header, c.header);
        EXPECT_EQ(lines.footer, c.footer);
    }
}

// ---- preview scale, page buttons, status line, default PDF ----

TEST(PreviewScaleCommands, FollowTheFitModesAndLimits)
{
    const struct {
        const char* name;
        const char* commands; // i zoom in, o zoom out, w page width, a whole page
        ScaleMode mode;
        int percent;
    } cases[] = {
        {"start", "", ScaleMode::PageWidth, 100},
        {"zoom in from the start doubles", "i", ScaleMode::User, 200},
        {"zoom out from the start halves", "o", ScaleMode::User, 50},
        {"zoom in stops at 400", "iiii", ScaleMode::User, 400},
        {"zoom out stops at 25", "ooooo", ScaleMode::User, 25},
        {"whole page then zoom in is the real size", "iia", ScaleMode::WholePage, 400},
        {"zoom in from whole page gives 100", "iiai", ScaleMode::User, 100},
        {"zoom out from whole page halves the stored value", "iao", ScaleMode::User, 100},
        {"page width keeps the stored value", "oow", ScaleMode::PageWidth, 25},
        {"zoom in after page width doubles the stored value", "oowi", ScaleMode::User, 50},
        {"back and forth", "ioio", ScaleMode::User, 100},
    };
    // Worked example: the start is 100 at page width. Each i doubles the value until 400, where
    // further i stay. After "iia", whole page keeps 400 stored, but i from there gives 100. o from
    // whole page halves the stored value ("iao": 200 to 100). Page width keeps the stored 25 after
    // "oo", and i then doubles it to 50.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PreviewScale s;
        // Letters other than i, o, w and a fall through the switch and change nothing.
        for (const char* k = c.commands; *k; ++k) {
            switch (*k) {
            case 'i':
                s.zoomIn();
                break;
            case 'o':
                s.zoomOut();
                break;
            case 'w':
                s.pageWidth();
                break;
            case 'a':
                s.wholePage();
                break;
            }
        }
        EXPECT_EQ(s.mode, c.mode);
        EXPECT_EQ(s.percent, c.percent);
    }
}

TEST(PreviewPageButtons, EnablingAndStatusLine)
{
    const struct {
        const char* name;
        int current, count;
        bool next, previous;
        const char* status;
    } cases[] = {
        {"one page", 1, 1, false, false, "ページ ： 1 / 1"},
        {"first of five", 1, 5, true, false, "ページ ： 1 / 5"},
        {"middle", 2, 5, true, true, "ページ ： 2 / 5"},
        {"last", 5, 5, false, true, "ページ ： 5 / 5"},
    };
    // Going by the cases, next is enabled only while current is below count, and previous only
    // while current is above 1, so one page disables both.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nextPageEnabled(c.current, c.count), c.next);
        EXPECT_EQ(previousPageEnabled(c.current, c.count), c.previous);
        EXPECT_EQ(previewStatusText(c.current, c.count), QString::fromUtf8(c.status));
    }
}

TEST(DefaultPdfFile, MemoNameInTheGivenFolder)
{
    const struct {
        const char* name;
        const char* memo;
        const char* folder;
        const char* pdf;
    } cases[] = {
        {"extension replaced", "/tmp/x/usr/memo.txt", "/home/u/文書", "/home/u/文書/memo.pdf"},
        {"only the last extension", "/tmp/x/usr/a.b.txt", "/d", "/d/a.b.pdf"},
        {"no extension", "/tmp/x/usr/memo", "/d", "/d/memo.pdf"},
        {"dot file keeps its name", "/tmp/x/usr/.memo", "/d", "/d/.memo.pdf"},
        {"Japanese name", "/tmp/x/メモ/日記.txt", "/d", "/d/日記.pdf"},
        {"folder given with its slash", "/tmp/x/usr/memo.txt", "/d/", "/d/memo.pdf"},
        {"the root folder", "/tmp/x/usr/memo.txt", "/", "/memo.pdf"},
        {"no memo", "", "/d", ""},
    };
    // Only the memo's file name counts. Its folder is dropped and only its last extension is
    // replaced. A dot file keeps its whole name before ".pdf", a trailing slash on the folder is
    // not doubled, and no memo gives an empty path.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(defaultPdfPath(QString::fromUtf8(c.memo), QString::fromUtf8(c.folder)),
                  QString::fromUtf8(c.pdf));
    }
}

} // namespace
