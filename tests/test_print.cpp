// Printing, the print preview and the page settings: the row and page breaking, the preview's
// scale and page commands, the window taken over and given back, and real PDF output read
// back with pdftotext.

#include "apphelpers.h"

#include "edit/fontcolor.h"
#include "platform/cp932.h"
#include "print/pagesettingsdlg.h"
#include "print/printing.h"
#include "settings/apply.h"
#include "settings/fontdialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGraphicsView>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>
#include <Qsci/qscilexer.h>
#include <gtest/gtest.h>

using namespace qn;
using namespace qn::test;

namespace
{

// ---- helpers ----

// Pages of a PDF as pdftotext lays them out.
QStringList pdfPages(const QString& path)
{
    // Runs pdftotext with its layout mode, writing to standard output, and splits that output at
    // form feeds, one piece per page. A form feed follows each page, so the piece after the last
    // one holds only whitespace and is dropped; the count then matches the page count. A process
    // that fails to start, runs past 60 seconds or exits with an error gives an empty list, so a
    // test asserting a page count fails rather than hangs.
    QProcess proc;
    proc.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!proc.waitForFinished(60000) || proc.exitCode() != 0) return {};
    QStringList pages = QString::fromUtf8(proc.readAllStandardOutput()).split(QLatin1Char('\f'));
    // Only a last piece that trims to nothing is removed. A page that really has text in it is
    // kept, even when it comes last.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

// The words of each page of a PDF with their boxes, in points from the page's top left.
struct PdfWord {
    QString text;
    QRectF box;
};
// The size comes from the page tag, in points; the words follow in the order the tool lists them.
struct PdfPage {
    QSizeF size;
    QList<PdfWord> words;
};
// The box output is HTML: a page tag with width and height, then one word tag per word with its
// four corners. A single regular expression matches either tag, and the first capture tells them
// apart. A filled capture 1 opens a new page; otherwise captures 3 to 6 are the corners and 7 is
// the word. Words met before any page tag are skipped, since they have no page to go on. As in
// pdfPages, a failed or slow run gives an empty list.
QList<PdfPage> pdfWords(const QString& path)
{
    QProcess proc;
    proc.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    if (!proc.waitForFinished(60000) || proc.exitCode() != 0) return {};
    const QString html = QString::fromUtf8(proc.readAllStandardOutput());
    // The pattern is static so it is compiled once for all calls. Each alternative leaves the
    // other's captures empty, and the branch below relies on that.
    static const QRegularExpression tag(QString::fromLatin1(
        "<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">|"
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">"
        "([^<]*)</word>"));
    QList<PdfPage> pages;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (!m.captured(1).isEmpty()) {
            // A page tag. Its words are appended to pages.last() until the next page tag appears.
            pages.append({QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()), {}});
        } else if (!pages.isEmpty()) {
            QString text = m.captured(7);
            // The ampersand entity is replaced last. A word written as "&amp;lt;" therefore
            // becomes "&lt;" and not "<", as it would if "&amp;" went first.
            text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
                .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
            // xMin and yMin are the top left, xMax and yMax the bottom right, so QRectF gets two
            // corners and not a width and height.
            const QPointF topLeft(m.captured(3).toDouble(), m.captured(4).toDouble());
            const QPointF bottomRight(m.captured(5).toDouble(), m.captured(6).toDouble());
            pages.last().words.append({text, QRectF(topLeft, bottomRight)});
        }
    }
    return pages;
}

// 72 points to the inch over 25.4 mm to the inch, about 2.835. The 15 mm default margin is thus
// about 42.5 points, and the 17 mm where header text starts is about 48.2.
constexpr qreal kPointsPerMm = 72.0 / 25.4;

// For the life of the guard, the program's clock returns one fixed moment, so the printed date is
// known beforehand. setClockHandler hands back the handler it replaces, and the destructor puts
// that one back. The guard must therefore be made before the program reads the time, and it ends
// with the scope.
class ClockGuard
{
public:
    explicit ClockGuard(QDateTime at) : m_old(setClockHandler([at] { return at; })) {}
    ~ClockGuard() { setClockHandler(m_old); }

private:
    ClockHandler m_old;
};

// For the life of the guard, each modal dialog the program would run goes to the given handler.
// The handler's return value is taken as the dialog's result. The handler in place before is
// restored on destruction, so guards nest and a later test is not answered by this one.
class ModalGuard
{
public:
    explicit ModalGuard(ModalHandler h) : m_old(setModalHandler(std::move(h))) {}
    ~ModalGuard() { setModalHandler(m_old); }

private:
    ModalHandler m_old;
};

// A started program with printing installed.
struct PrintProgram {
    ProgramFixture p;
    // Set by start(). After a stop and a new start() it points to the controller of the new run.
    TPrintController* pc = nullptr;

    // The documents folder xdg-user-dir names: inside the test's folder, never the real one.
    QString documents;

    // The user-dirs.dirs file is written under the test's folder before the program starts. It
    // names a documents folder inside that folder, and that folder is made first so the name
    // points at something real.
    PrintProgram()
    {
        documents = p.dir + QStringLiteral("文書");
        QDir().mkpath(documents);
        QDir().mkpath(p.dir + QStringLiteral(".config"));
        writeBytes(p.dir + QStringLiteral(".config/user-dirs.dirs"),
                   "XDG_DOCUMENTS_DIR=\"" + documents.toUtf8() + "\"\n");
        start();
    }
    // Printing can only be installed once p.start() has made the form and the data module. The
    // restart tests call this again after p.stop().
    void start()
    {
        p.start();
        pc = installPrinting(*p.form, *p.dm);
    }
    // The editor holds a memo as code page 932 bytes, so the test's Unicode text goes through
    // UTF-8 and is converted before it is set.
    void setMemo(const QString& text) { p.editor().setMemoText(cp932::fromUtf8(text.toUtf8())); }
    // Prints the editor into a PDF through the print job and returns its path.
    QString printPdf(const QString& name)
    {
        const QString path = p.dir + name;
        QPrinter& pr = pc->printer();
        pr.setOutputFormat(QPrinter::PdfFormat);
        pr.setOutputFileName(path);
        pc->PrintJob();
        return path;
    }
    void showWindow()
    {
        // A fixed window size keeps the preview's page counts and geometry the same from run to
        // run. Making the form the active window lets key clicks reach it, and processing events
        // lets the show and the activation take effect before the test goes on.
        p.form->resize(800, 700);
        p.form->show();
        QApplication::setActiveWindow(p.form.get());
        QApplication::processEvents();
    }
};

// "メモ行 001 ..." numbered from 1: the counter says which memo line a printed row is.
QString numberedMemo(int lines, const QString& tail = QStringLiteral("あいうえお abc"))
{
    QStringList out;
    for (int i = 1; i <= lines; ++i)
        out << QStringLiteral("メモ行 %1 %2").arg(i, 3, 10, QLatin1Char('0')).arg(tail);
    return out.join(QStringLiteral("\r\n"));
}

// ---- row and page breaking ----

// Every character 10 wide, except non-ASCII 20 wide.
qreal fakeWidth(const QString& s)
{
    // A made-up width table that makes row breaking exact. For example, "ab" is 20 and "あい" is 40.
    // Each half of a surrogate pair is a QChar above 0x7F, so one pair counts 40.
    qreal w = 0;
    for (QChar c : s)
        w += c.unicode() < 0x80 ? 10 : 20;
    return w;
}

// A TextRow is a line index with a start and an exclusive end, both in UTF-16 units: "abc" alone
// is {0, 0, 3}. Each case uses a body 100 wide and rows 10 high.
TEST(PrintLayoutRows, BreaksLinesIntoRows)
{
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CharWidths widths(fakeWidth);
        // The frame is the body rectangle, the width kept for line numbers, and the row height.
        // The body is 1000 high, so all these rows fit on one page.
        PageFrame frame{QRectF(0, 0, c.width, 1000), 0, 10};
        // 4 is the tab width in characters. With fakeWidth the tab stops fall every 40. In
        // "abcdefghi\tx" the letters end at 90, the next stop is 120, which is past 100, so the
        // tab opens the second row {0, 9, 11}.
        LayoutResult r = layoutRows(c.lines, 4, widths, frame, c.wrap);
        ASSERT_TRUE(r.layout) << r.error.toStdString();
        EXPECT_EQ(r.layout->rows, c.rows);
    }
}

// Japanese line breaking: rows do not start with closing marks, small kana and the like, do not
// end with an opening bracket, and Latin words move whole to the next row when the row has a
// space to break at. Rows are written as the strings they hold.
TEST(PrintLayoutRows, JapaneseLineBreaking)
{
    // Five full-width characters fill a row of 100. A sixth that may not start a row takes the
    // character before it to the next row: "あいうえお。" is 120 wide, so "お。" moves and the first row
    // keeps four.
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
    // Each case is one line laid out with wrapping. The rows must follow on without gap or overlap
    // and end at the line's end, so joining their strings rebuilds the line.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CharWidths widths(fakeWidth);
        const QString line = QString::fromUtf8(c.line);
        PageFrame frame{QRectF(0, 0, c.width, 1000), 0, 10};
        LayoutResult r = layoutRows({line}, 4, widths, frame, true);
        ASSERT_TRUE(r.layout) << r.error.toStdString();
        QStringList got;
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
        // The rows are joined with '|' and compared as plain strings, so a failure shows where the
        // breaks fell.
        EXPECT_EQ(got.join(QLatin1Char('|')).toStdString(),
                  want.join(QLatin1Char('|')).toStdString());
    }
}

// The line "あa" is 20 plus 10 wide. A body 15 wide cannot wrap "あ", and without wrapping it is
// cut, not refused. Line numbers 30 wide on a body 30 wide leave no text width. A height of 9
// holds no row of 10. A body 20 by 10 wraps into two rows, one to a page, and does not fail.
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CharWidths widths(fakeWidth);
        LayoutResult r =
            layoutRows({"あa"}, 4, widths, PageFrame{c.body, c.numberWidth, 10}, c.wrap);
        // A failed layout always carries an error text and a good one never does; both sides are
        // checked.
        EXPECT_EQ(!r.layout, c.fails);
        EXPECT_EQ(r.error.isEmpty(), !c.fails);
    }
}

// A height of 35 holds three rows of 10; the spare 5 takes no partial row. pageRows takes a page
// number counted from 1 and returns its half-open range of row indexes. With 7 lines, page 3 is
// {6, 7}. An empty memo still yields one page, {0, 0}.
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
        EXPECT_EQ(r.layout->pageRows(c.pages), c.lastPage);
    }
}

// Three rows to a page. Only the memo's very last empty line is held back, and only when it would
// be the one row of a new page. With "a", "b", "c", "", "", the first empty line opens page 2 and
// the last one joins it, so all five rows print.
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

// At 254 dpi a millimetre is 10 pixels: left 10 mm is 100, right 20 mm is 200, bottom 100 mm is
// 1000. The body is then 2240 wide and 4080 high.
TEST(PrintLayoutRows, MarginsInMillimetresOnThePaper)
{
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

// Default margins are 15 mm, 150 pixels here. The header line sits in the middle of its band: (150
// - 40) / 2 = 55 from the top. The footer band starts at 2970 - 150 = 2820, plus 55 is 2875.
// Sideways the lines start 2 mm inside the side margin, at 170, and are 2100 - 300 - 40 = 1760
// wide.
TEST(PrintLayoutRows, HeaderAndFooterPlaces)
{
    // 254 dpi: 10 pixels a millimetre; a line 40 high needs a band of 50 with its spare.
    const QSizeF paper(2100, 2970);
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
             // The header band is cut to the 10 mm top margin, 100 pixels, and the line is centred
             // in it at (100 - 40) / 2 = 30.
             s.Header = 40;
             s.Top = 10;
         },
         QRectF(170, 30, 1760, 40), QRectF(170, 2875, 1760, 40)},
        {"top margin too low",
         [](TPrintSettings& s) {
             // The top margin of 3 mm is 30 pixels, less than the 50 a line needs, so the large
             // header margin cannot bring the header back.
             s.Header = 30;
             s.Top = 3;
         },
         QRectF(), QRectF(170, 2875, 1760, 40)},
        {"side margins follow",
         [](TPrintSettings& s) {
             // With no left margin the line starts 2 mm in, at 20. The width stays 2100 - 0 - 300
             // - 40 = 1760.
             s.Left = 0;
             s.Right = 30;
         },
         QRectF(20, 55, 1760, 40), QRectF(20, 2875, 1760, 40)},
        {"switched off", [](TPrintSettings& s) { s.PrintHeader = s.PrintFooter = false; }, QRectF(),
         QRectF()},
        {"no width left", [](TPrintSettings& s) { s.Left = s.Right = 105; }, QRectF(), QRectF()},
    };
    // Each case changes the default settings through its function, and both rectangles are
    // compared exactly. An empty QRectF means the line is left out.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPrintSettings s;
        c.set(s);
        const MarginLines lines = marginLineRects(paper, 254, s, 40);
        EXPECT_EQ(lines.header, c.header);
        EXPECT_EQ(lines.footer, c.footer);
    }
}

// ---- preview scale, page buttons, status line, default PDF ----

TEST(PreviewScaleCommands, FollowTheFitModesAndLimits)
{
    // Commands are single letters replayed in order on a fresh PreviewScale, which starts at page
    // width with 100 stored. Zooming in from "iia" whole page gives 100, not double the stored
    // 400. Zooming out after page width halves the stored value, so "oowi" ends at 50, and
    // doubling or halving stays within 25 and 400.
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PreviewScale s;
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

// Next is enabled only below the last page and previous only above the first, so with a single
// page both are off.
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nextPageEnabled(c.current, c.count), c.next);
        EXPECT_EQ(previousPageEnabled(c.current, c.count), c.previous);
        EXPECT_EQ(previewStatusText(c.current, c.count), QString::fromUtf8(c.status));
    }
}

// The memo's name loses only its last extension and gains ".pdf" in the given folder. A dot file
// has no extension to lose. No memo gives no path.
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
    // Both inputs are UTF-8 literals, so the Japanese folder and file names pass through
    // unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(defaultPdfPath(QString::fromUtf8(c.memo), QString::fromUtf8(c.folder)),
                  QString::fromUtf8(c.pdf));
    }
}

// ---- printing into PDF ----

TEST(PrintPdf, JapaneseTextAndLinksReadBack)
{
    // The text is set through setMemo, so it is printed from the code page 932 bytes the editor
    // holds.
    PrintProgram t;
    t.setMemo(QStringLiteral("日本語のメモです。\r\n二行目 http://example.com/page を見る\r\n"
                             "\tタブの後"));
    const QStringList pages = pdfPages(t.printPdf("jp.pdf"));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("日本語のメモです。"))) << pages[0].toStdString();
    EXPECT_TRUE(pages[0].contains(QStringLiteral("http://example.com/page")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("タブの後")));
    // The print job names the document after the current memo's full path.
    EXPECT_EQ(t.pc->printer().docName(), t.p.dm->S.CurFile);
}

// The row width is measured, not assumed: a memo of 200 "あ" is printed, and the first printed
// row's length gives how many fit. The test then places a full stop exactly where the second row
// would begin.
TEST(PrintPdf, RowsOfAPrintedMemoDoNotStartWithAFullStop)
{
    // How many full-width characters one printed row holds.
    PrintProgram probe;
    probe.setMemo(QString(200, QChar(0x3042)));
    const QStringList probePages = pdfPages(probe.printPdf("probe.pdf"));
    ASSERT_EQ(probePages.size(), 1);
    QStringList rows;
    for (const QString& l : probePages[0].split(QLatin1Char('\n')))
        if (l.contains(QChar(0x3042))) rows << l.trimmed();
    ASSERT_GE(rows.size(), 2);
    // perRow must exceed 5 so that a row shortened by one character is still a real row.
    const int perRow = int(rows[0].size());
    ASSERT_GT(perRow, 5);

    // The full stop falls on the first place of the second row: the character before it
    // goes along.
    PrintProgram t;
    // perRow "あ" fill the first row exactly, so "。" would open row two. The breaking moves the
    // last "あ" down, giving perRow - 1 characters and then "あ。いいい".
    t.setMemo(QString(perRow, QChar(0x3042)) + QStringLiteral("。いいい"));
    const QStringList pages = pdfPages(t.printPdf("kinsoku.pdf"));
    ASSERT_EQ(pages.size(), 1);
    QStringList printed;
    for (const QString& l : pages[0].split(QLatin1Char('\n')))
        if (l.contains(QChar(0x3042)) || l.contains(QChar(0x3044))) printed << l.trimmed();
    EXPECT_EQ(printed,
              QStringList({QString(perRow - 1, QChar(0x3042)), QStringLiteral("あ。いいい")}));
}

TEST(PrintPdf, WholeMemoPrintsWhateverIsSelected)
{
    PrintProgram t;
    t.setMemo(QStringLiteral("最初の行\r\n選択した行\r\n最後の行"));
    // The selection starts at the second line's byte offset as the editor counts it, which is the
    // length of the first line and its CR LF once converted to code page 932.
    const int start = int(cp932::fromUtf8(QStringLiteral("最初の行\r\n").toUtf8()).size());
    t.p.editor().setSelection(start, 10);
    const QStringList pages = pdfPages(t.printPdf("sel.pdf"));
    ASSERT_EQ(pages.size(), 1);
    for (const char* line : {"最初の行", "選択した行", "最後の行"})
        EXPECT_TRUE(pages[0].contains(QString::fromUtf8(line))) << line;
}

// The preview and the PDF use the same layout, so their page counts must agree. Opening the
// preview needs the window shown.
TEST(PrintPdf, LongMemoHasAsManyPagesAsThePreview)
{
    PrintProgram t;
    t.setMemo(numberedMemo(250));
    t.showWindow();
    t.p.form->action("actPrintPreview")->trigger();
    const int previewPages = t.pc->pageCount();
    const QStringList pages = pdfPages(t.printPdf("long.pdf"));
    EXPECT_GT(previewPages, 2);
    EXPECT_EQ(pages.size(), previewPages);
    // Every memo line is printed once, in order, across the pages.
    QRegularExpression row(QStringLiteral("メモ行 (\\d{3})"));
    int expected = 1;
    for (const QString& page : pages)
        for (auto it = row.globalMatch(page); it.hasNext();)
            EXPECT_EQ(it.next().captured(1).toInt(), expected++);
    EXPECT_EQ(expected, 251);
}

TEST(PrintPdf, LineNumbersOnlyWhenSwitchedOn)
{
    for (bool on : {false, true}) {
        SCOPED_TRACE(on ? "on" : "off");
        PrintProgram t;
        t.setMemo(numberedMemo(120));
        // The print settings are changed directly on the controller. No dialog takes part.
        t.pc->SynEditPrint1.Margins.LineNumbers = on;
        const QStringList pages = pdfPages(t.printPdf("numbers.pdf"));
        ASSERT_GE(pages.size(), 2);
        // A printed number before a row must be that row's own line number.
        QRegularExpression numbered(QStringLiteral("^\\s*(\\d+)\\s+メモ行 (\\d{3})"),
                                    QRegularExpression::MultilineOption);
        int numberedRows = 0;
        for (const QString& page : pages)
            for (auto it = numbered.globalMatch(page); it.hasNext(); ++numberedRows) {
                const auto m = it.next();
                EXPECT_EQ(m.captured(1).toInt(), m.captured(2).toInt());
            }
        // Each of the 120 lines is short enough to be one row, so with numbers on every row
        // carries its own number.
        EXPECT_EQ(numberedRows, on ? 120 : 0);
    }
}

// Each line ends in 70 full-width characters, so it wraps, and narrower text means more rows.
// Taller top and bottom margins mean fewer rows to a page. Either way the PDF gains pages over the
// defaults.
TEST(PrintPdf, WiderMarginsGiveMorePages)
{
    const QString longLine = QString(70, QChar(0x3042)); // 70 full-width characters
    const struct {
        const char* name;
        void (*widen)(TPrintSettings&);
    } cases[] = {
        {"top and bottom", [](TPrintSettings& s) { s.Top = s.Bottom = 70; }},
        {"left and right, wrapped lines", [](TPrintSettings& s) { s.Left = s.Right = 60; }},
        {"line numbers narrow the text",
         [](TPrintSettings& s) {
             s.Left = s.Right = 40;
             s.LineNumbers = true;
         }},
    };
    // The base count uses the default margins, and each case starts a new program so that settings
    // from one case do not carry into the next.
    PrintProgram base;
    base.setMemo(numberedMemo(80, longLine));
    const int basePages = int(pdfPages(base.printPdf("base.pdf")).size());
    ASSERT_GE(basePages, 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrintProgram t;
        t.setMemo(numberedMemo(80, longLine));
        c.widen(t.pc->SynEditPrint1.Margins);
        EXPECT_GT(pdfPages(t.printPdf("wide.pdf")).size(), basePages);
    }
}

// The print command opens the print dialog. The handler reads the file name it offers, asks for
// three copies, and accepts. The PDF must then hold three whole copies in turn, page for page, in
// the documents folder, and not next to the memo.
TEST(PrintPdf, PrintCommandWritesWholeCopiesInTheDocumentsFolder)
{
    PrintProgram t;
    t.setMemo(numberedMemo(130));
    QString offeredFile;
    int runs = 0;
    ModalGuard guard([&](QDialog& d) {
        ++runs;
        auto* dialog = qobject_cast<QPrintDialog*>(&d);
        if (!dialog) return int(QDialog::Rejected);
        // The dialog's child widgets are looked up by object name. They are only filled once the
        // dialog has been shown.
        d.show(); // the dialog fills its printer list when shown
        if (auto* file = d.findChild<QLineEdit*>(QStringLiteral("filename")))
            offeredFile = file->text();
        auto* copies = d.findChild<QSpinBox*>(QStringLiteral("copies"));
        if (!copies) return int(QDialog::Rejected);
        copies->setValue(3);
        d.accept();
        return d.result();
    });
    t.p.form->action("actPrint")->trigger();
    ASSERT_EQ(runs, 1);
    const QFileInfo memo(t.p.dm->S.CurFile);
    const QString expected = t.documents + "/" + memo.completeBaseName() + ".pdf";
    EXPECT_EQ(offeredFile, expected);
    EXPECT_TRUE(QDir(memo.path()).entryList({"*.pdf"}, QDir::Files | QDir::Hidden).isEmpty());
    const QStringList pages = pdfPages(expected);
    ASSERT_EQ(pages.size() % 3, 0);
    const int perCopy = int(pages.size()) / 3;
    ASSERT_GE(perCopy, 2);
    for (int copy = 1; copy < 3; ++copy)
        for (int page = 0; page < perCopy; ++page)
            EXPECT_EQ(pages[copy * perCopy + page], pages[page])
                << "copy " << copy << " page " << page;
    EXPECT_TRUE(pages[perCopy].contains(QStringLiteral("メモ行 001")));
}

// The memo line numbers printed on each page of a PDF ("メモ行 001" gives 1).
QList<QList<int>> memoLinesPerPage(const QStringList& pages)
{
    // One list per page of the memo line numbers printed on it, taken from the "メモ行 nnn" counters.
    // The numbers printed before rows do not match the pattern, so they are left out.
    QList<QList<int>> out;
    QRegularExpression row(QStringLiteral("メモ行 (\\d{3})"));
    for (const QString& page : pages) {
        QList<int> lines;
        for (auto it = row.globalMatch(page); it.hasNext();)
            lines << it.next().captured(1).toInt();
        out << lines;
    }
    return out;
}

// The full PDF printed once gives the reference lines of each page. Each case then sets the
// printer's range and page order directly and prints again. Printed page i must hold the same
// lines as reference page expected[i].
TEST(PrintPdf, PageRangeAndOrderAreHonoured)
{
    PrintProgram t;
    t.setMemo(numberedMemo(250));
    const QList<QList<int>> all = memoLinesPerPage(pdfPages(t.printPdf("all.pdf")));
    ASSERT_GE(all.size(), 4);
    const struct {
        const char* name;
        int from, to; // 0: all pages
        bool reverse;
        QList<int> pages;
    } cases[] = {
        {"pages 2 to 3", 2, 3, false, {2, 3}},
        {"pages 2 to 3, last first", 2, 3, true, {3, 2}},
        {"all pages, last first", 0, 0, true, {}},
        {"one page", 4, 4, false, {4}},
        {"a range beyond the end stops at the last page", 3, 99, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QList<int> expected = c.pages;
        if (expected.isEmpty()) {
            // An empty page list in a case means "from the start page to the last": 1 when from is
            // 0, else from. It is then reversed when the order is last page first. A range to 99
            // thus stops at the real last page.
            for (int p = c.from ? c.from : 1; p <= all.size(); ++p)
                expected << p;
            if (c.reverse) std::reverse(expected.begin(), expected.end());
        }
        QPrinter& pr = t.pc->printer();
        pr.setPrintRange(c.from ? QPrinter::PageRange : QPrinter::AllPages);
        pr.setFromTo(c.from, c.to);
        pr.setPageOrder(c.reverse ? QPrinter::LastPageFirst : QPrinter::FirstPageFirst);
        const QList<QList<int>> got = memoLinesPerPage(pdfPages(t.printPdf("range.pdf")));
        ASSERT_EQ(got.size(), expected.size());
        for (qsizetype i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i], all[expected[i] - 1]) << "printed page " << i + 1;
    }
}

// As in the test before, but the range and the reverse order are set in the print dialog's own
// widgets. They must reach the job through the printer.
TEST(PrintPdf, PrintDialogRangeAndReverseOrderReachTheJob)
{
    PrintProgram t;
    t.setMemo(numberedMemo(250));
    t.showWindow();
    t.p.form->action("actPrintPreview")->trigger();
    const int previewPages = t.pc->pageCount();
    ASSERT_GE(previewPages, 4);
    t.p.form->action("actPreviewClose")->trigger();
    QString offered;
    ModalGuard guard([&](QDialog& d) {
        if (!qobject_cast<QPrintDialog*>(&d)) return int(QDialog::Rejected);
        d.show();
        if (auto* file = d.findChild<QLineEdit*>(QStringLiteral("filename")))
            offered = file->text();
        // The range is a text ("2-5") or a pair of numbers, as the Qt version has it.
        auto* range = d.findChild<QRadioButton*>(QStringLiteral("printRange"));
        auto* pages = d.findChild<QLineEdit*>(QStringLiteral("pageRange"));
        auto* from = d.findChild<QSpinBox*>(QStringLiteral("from"));
        auto* to = d.findChild<QSpinBox*>(QStringLiteral("to"));
        auto* reverse = d.findChild<QCheckBox*>(QStringLiteral("reverse"));
        EXPECT_TRUE(range && (pages || (from && to)) && reverse);
        // A dialog without these widgets is rejected after the failed check, so no print runs on a
        // wrong setup.
        if (!range || !(pages || (from && to)) || !reverse) return int(QDialog::Rejected);
        EXPECT_TRUE(range->isEnabled());
        range->setChecked(true);
        if (pages) {
            pages->setText(QStringLiteral("2-%1").arg(previewPages - 1));
        } else {
            // In this version of the dialog, the spin box's upper limit is the document's page
            // count. The preview's count is what the dialog was told.
            EXPECT_EQ(to->maximum(), previewPages);
            from->setValue(2);
            to->setValue(previewPages - 1);
        }
        reverse->setChecked(true);
        d.accept();
        return d.result();
    });
    t.p.form->action("actPrint")->trigger();
    ASSERT_FALSE(offered.isEmpty());
    const QList<QList<int>> got = memoLinesPerPage(pdfPages(offered));
    ASSERT_EQ(got.size(), previewPages - 2);
    // The last chosen page comes first: it ends with the lines just before the last page.
    ASSERT_FALSE(got.first().isEmpty());
    ASSERT_FALSE(got.last().isEmpty());
    EXPECT_GT(got.first().first(), got.last().last());
    EXPECT_NE(got.last().first(), 1);
}

TEST(PrintPdf, AMemoOfOnePageWithItsLastLineBreakPrintsOnePage)
{
    PrintProgram t;
    t.setMemo(numberedMemo(10));
    // This first job is run only for the layout it leaves behind. Its rows per page are those of
    // the PDF printer's page.
    t.printPdf("probe.pdf"); // the rows of a page of the PDF printer
    ASSERT_TRUE(t.pc->SynEditPrint1.layout());
    const int perPage = t.pc->SynEditPrint1.layout()->rowsPerPage;
    // Exactly one page of lines plus a final CR LF. The editor's empty line after that break would
    // be the only row of a second page, so it is not printed. The preview counts the same single
    // page.
    t.setMemo(numberedMemo(perPage) + QStringLiteral("\r\n"));
    const QStringList pages = pdfPages(t.printPdf("onepage.pdf"));
    EXPECT_EQ(pages.size(), 1);
    ASSERT_FALSE(pages.isEmpty());
    EXPECT_TRUE(
        pages[0].contains(QStringLiteral("メモ行 %1").arg(perPage, 3, 10, QLatin1Char('0'))))
        << pages[0].right(300).toStdString();
    t.showWindow();
    t.p.form->action("actPrintPreview")->trigger();
    EXPECT_EQ(t.pc->pageCount(), 1);
}

// The printer setup dialog is a page setup dialog with its own caption. Its margin fields must
// exist but stay hidden, since margins belong to the page settings dialog.
TEST(PrintPreview, PrinterSetupHasItsOwnCaptionAndNoMarginsOfItsOwn)
{
    PrintProgram t;
    t.setMemo(QStringLiteral("設定"));
    QString caption;
    QStringList shownSpinBoxes;
    ModalGuard guard([&](QDialog& d) {
        if (!qobject_cast<QPageSetupDialog*>(&d)) return int(QDialog::Rejected);
        caption = d.windowTitle();
        d.show();
        int found = 0;
        for (const char* name : {"topMargin", "bottomMargin", "leftMargin", "rightMargin"})
            if (auto* box = d.findChild<QDoubleSpinBox*>(QLatin1String(name))) {
                ++found;
                if (box->isVisible()) shownSpinBoxes << box->objectName();
            }
        EXPECT_EQ(found, 4) << "the dialog's margin fields were not found";
        d.reject();
        return int(QDialog::Rejected);
    });
    t.p.form->action("actPrintSetting")->trigger();
    EXPECT_EQ(caption, QStringLiteral("プリンタ設定"));
    EXPECT_NE(caption, t.pc->PageSettingDlg->windowTitle());
    EXPECT_TRUE(shownSpinBoxes.isEmpty()) << shownSpinBoxes.join(' ').toStdString();
}

// Runs the print command and returns the PDF file its dialog offered; the dialog then gets
// file typed in (unless empty) and prints or is cancelled.
QString runPrintDialog(PrintProgram& t, const QString& file, bool print)
{
    // "(no dialog)" is returned when no print dialog ran, so a missing dialog shows in the failed
    // comparison. The name the dialog offered is read before any typing, so callers see the
    // default even when they type another file.
    QString offered = QStringLiteral("(no dialog)");
    ModalGuard guard([&](QDialog& d) {
        if (!qobject_cast<QPrintDialog*>(&d)) return int(QDialog::Rejected);
        d.show(); // the dialog fills its printer list when shown
        auto* edit = d.findChild<QLineEdit*>(QStringLiteral("filename"));
        if (!edit) return int(QDialog::Rejected);
        offered = edit->text();
        // An empty file argument keeps the offered name, so the PDF goes where the program
        // proposed.
        if (!file.isEmpty()) edit->setText(file);
        if (print)
            d.accept();
        else
            d.reject();
        return d.result();
    });
    t.p.form->action("actPrint")->trigger();
    return offered;
}

// Sets an environment variable for the life of the guard. Afterwards it gets back its earlier
// value, or is removed if it was not set before. Only the name pointer is kept, so it must outlive
// the guard; the tests pass string literals.
class EnvGuard
{
public:
    EnvGuard(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~EnvGuard()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// The program is started first and HOME is changed afterwards, so the folder must be looked up
// when printing. The order of choice is: the folder named in user-dirs.dirs if it exists, then
// Documents in the home folder, then the home folder itself.
TEST(PrintPdf, PdfGoesToTheDocumentsFolder)
{
    const struct {
        const char* name;
        bool named;         // user-dirs.dirs names the documents folder
        bool namedExists;   // and it is there
        bool homeDocuments; // ~/Documents is there
        const char* folder; // relative to the test's folder
    } cases[] = {
        {"the folder xdg-user-dir names", true, true, true, "文書"},
        {"the named folder is missing: Documents in the home folder", true, false, true,
         "home/Documents"},
        {"none named: Documents in the home folder", false, false, true, "home/Documents"},
        {"none named and no Documents: the home folder", false, false, false, "home"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrintProgram t;
        const QString home = t.p.dir + QStringLiteral("home");
        QDir().mkpath(home);
        EnvGuard homeVar("HOME", QFile::encodeName(home));
        if (c.homeDocuments) QDir().mkpath(home + QStringLiteral("/Documents"));
        // Removing the file takes away the named folder. Removing the folder instead keeps the
        // name but leaves it pointing at nothing.
        if (!c.named) QFile::remove(t.p.dir + QStringLiteral(".config/user-dirs.dirs"));
        if (!c.namedExists) QDir(t.documents).removeRecursively();
        t.setMemo(QStringLiteral("文書フォルダへ"));
        const QString base = QFileInfo(t.p.dm->S.CurFile).completeBaseName();
        // The expected file is the memo's name without its last extension, with ".pdf", in the
        // folder the case gives relative to the test's folder.
        const QString expected = t.p.dir + QString::fromUtf8(c.folder) + "/" + base + ".pdf";
        EXPECT_EQ(runPrintDialog(t, QString(), true), expected);
        const QStringList pages = pdfPages(expected);
        ASSERT_EQ(pages.size(), 1);
        EXPECT_TRUE(pages[0].contains(QStringLiteral("文書フォルダへ")));
    }
}

// The folder of the last PDF written is offered for the next one during this run, whatever file
// name was typed. A cancelled dialog leaves it unchanged. After a restart the documents folder is
// offered again.
TEST(PrintPdf, LastPdfFolderChosenIsKeptForTheRun)
{
    PrintProgram t;
    t.setMemo(QStringLiteral("別のフォルダへ"));
    const QString base = QFileInfo(t.p.dm->S.CurFile).completeBaseName();
    const QString elsewhere = t.p.dir + QStringLiteral("他所");
    const QString cancelled = t.p.dir + QStringLiteral("取り消し");
    QDir().mkpath(elsewhere);
    QDir().mkpath(cancelled);

    // The first dialog offers the documents folder. The file typed in is then printed under
    // another name, in another folder.
    EXPECT_EQ(runPrintDialog(t, elsewhere + "/first.pdf", true), t.documents + "/" + base + ".pdf");
    ASSERT_EQ(pdfPages(elsewhere + "/first.pdf").size(), 1);
    // The next print offers the memo's name in the folder chosen last; a cancelled choice
    // does not count.
    EXPECT_EQ(runPrintDialog(t, cancelled + "/x.pdf", false), elsewhere + "/" + base + ".pdf");
    EXPECT_EQ(runPrintDialog(t, QString(), true), elsewhere + "/" + base + ".pdf");
    EXPECT_EQ(pdfPages(elsewhere + "/" + base + ".pdf").size(), 1);
    // The cancelled dialog named a file in this folder, and nothing was written there.
    EXPECT_TRUE(QDir(cancelled).isEmpty());

    // A new run starts from the documents folder again.
    ASSERT_TRUE(t.p.close());
    t.p.stop();
    t.start();
    t.setMemo(QStringLiteral("次の起動"));
    // Cancelled here, so the only thing checked is the name offered at the start of the new run.
    EXPECT_EQ(runPrintDialog(t, QString(), false),
              t.documents + "/" + QFileInfo(t.p.dm->S.CurFile).completeBaseName() + ".pdf");
}

// Every dialog is rejected, so neither the documents folder nor the memo folder may gain a PDF.
TEST(PrintPdf, CancelledPrintDialogPrintsNothing)
{
    PrintProgram t;
    t.setMemo(QStringLiteral("印刷しない"));
    ModalGuard guard([](QDialog&) { return int(QDialog::Rejected); });
    t.p.form->action("actPrint")->trigger();
    EXPECT_TRUE(QDir(t.documents).isEmpty());
    EXPECT_TRUE(QDir(t.p.usr()).entryList({"*.pdf"}, QDir::Files | QDir::Hidden).isEmpty());
}

// A 72-point font in a 10 mm column fits no character, so wrapping fails. The job turns wrapping
// off and prints cut lines instead: the short line "次" is there, while the cut line's end is
// missing.
TEST(PrintPdf, WrapFailureFallsBackToCutLines)
{
    PrintProgram t;
    // A 72-point font on a 10 mm wide column: not one character fits, so wrapping fails.
    t.p.dm->S.EditorFont.size = 72;
    t.p.dm->S.EditorFont.height = 0;
    // ApplySettings carries the changed editor font into the form, and so to the printed text.
    ApplySettings(*t.p.form, *t.p.dm);
    t.setMemo(QStringLiteral("切れる長い行です\r\n次"));
    t.pc->SynEditPrint1.Margins.Left = 100;
    t.pc->SynEditPrint1.Margins.Right = 100;
    const QStringList pages = pdfPages(t.printPdf("cut.pdf"));
    EXPECT_FALSE(t.pc->SynEditPrint1.Wrap);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("次")));
    EXPECT_FALSE(pages[0].contains(QStringLiteral("長い行です")));

    // The preview falls back the same way, and the next refresh tries wrapping again.
    EXPECT_NO_THROW(t.pc->RefreshPreview());
    EXPECT_FALSE(t.pc->SynEditPrint1.Wrap);
    EXPECT_EQ(t.pc->SynEditPrint1.layout()->rows.size(), 2u);
    t.pc->SynEditPrint1.Margins.Left = 15;
    t.pc->SynEditPrint1.Margins.Right = 15;
    t.pc->RefreshPreview();
    EXPECT_TRUE(t.pc->SynEditPrint1.Wrap);
    EXPECT_GT(t.pc->SynEditPrint1.layout()->rows.size(), 2u);
}

// A6 is 105 mm wide. Side margins of 60 mm each leave less than nothing, so both the job and the
// preview refuse with runtime_error rather than fall back.
TEST(PrintPdf, NoRoomAtAllIsAnError)
{
    PrintProgram t;
    t.setMemo(QStringLiteral("どこにも置けない"));
    t.pc->printer().setPageSize(QPageSize(QPageSize::A6)); // 105 mm wide
    t.pc->SynEditPrint1.Margins.Left = 60;
    t.pc->SynEditPrint1.Margins.Right = 60;
    EXPECT_THROW(t.printPdf("none.pdf"), std::runtime_error);
    EXPECT_THROW(t.pc->RefreshPreview(), std::runtime_error);
}

// A PDF path in a folder that does not exist makes the job throw. The same printer must still
// print the next job normally.
TEST(PrintPdf, AFailedJobLeavesThePrinterUsable)
{
    PrintProgram t;
    t.setMemo(QStringLiteral("二度目は印刷できる"));
    EXPECT_THROW(t.printPdf("no/such/folder/x.pdf"), std::runtime_error);
    const QStringList pages = pdfPages(t.printPdf("second.pdf"));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("二度目は印刷できる")));
}

// ---- header and footer ----

struct MarginWords {
    // Each optional stays empty when its word is not found on the page.
    std::optional<QRectF> name, date, footer; // footer: the union of "n", "/" and "m"
    QList<QRectF> text;                       // every other word
};

// Splits the words of a page into the header's file name and date, the footer's page line
// "page / count", and the rest.
MarginWords splitMarginWords(const PdfPage& page, const QString& name, const QString& date,
                             int pageNo, int count)
{
    // The footer is found as the first run of three words "page", "/" and "count", and those words
    // are marked taken. Of the rest, the first word equal to the name and the first equal to the
    // date go to the header, and all others count as text. Name and date are matched as whole
    // words, so they must contain no space; pdftotext splits words at spaces.
    MarginWords out;
    const QList<PdfWord>& w = page.words;
    std::vector<bool> taken(size_t(w.size()), false);
    for (qsizetype i = 0; i + 2 < w.size(); ++i)
        if (w[i].text == QString::number(pageNo) && w[i + 1].text == "/" &&
            w[i + 2].text == QString::number(count) && !out.footer) {
            out.footer = w[i].box.united(w[i + 1].box).united(w[i + 2].box);
            taken[size_t(i)] = taken[size_t(i + 1)] = taken[size_t(i + 2)] = true;
        }
    for (qsizetype i = 0; i < w.size(); ++i) {
        if (taken[size_t(i)]) continue;
        if (!out.name && w[i].text == name)
            out.name = w[i].box;
        else if (!out.date && w[i].text == date)
            out.date = w[i].box;
        else
            out.text << w[i].box;
    }
    return out;
}

// The clock guard comes first, so the date the program reads is fixed. The three date types give
// the same day in slash, kanji and era form, with or without leading zeros. Every page of a PDF of
// three pages or more is then checked for header and footer.
TEST(PrintPdf, HeaderAndFooterOnEveryPage)
{
    const struct {
        const char* name;
        int type;
        bool zeros;
        const char* date;
    } cases[] = {
        {"slash date", 0, true, "2005/03/09(水)"},
        {"kanji date without leading zeros", 1, false, "2005年3月9日(水)"},
        {"era date", 2, true, "平成17年03月09日(水)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClockGuard clock(QDateTime(QDate(2005, 3, 9), QTime(13, 30, 10)));
        PrintProgram t;
        Settings& s = t.p.dm->S;
        s.FormatDateType = c.type;
        s.FormatDateZeroChar = c.zeros;
        s.FormatDateYear = s.FormatDateMonth = s.FormatDateDay = s.FormatDateDayOfWeek = true;
        t.setMemo(numberedMemo(130));
        const QString name = QFileInfo(t.p.dm->S.CurFile).fileName();
        ASSERT_FALSE(name.isEmpty());
        const QList<PdfPage> pages = pdfWords(t.printPdf("header.pdf"));
        ASSERT_GE(pages.size(), 3);
        for (int i = 0; i < pages.size(); ++i) {
            SCOPED_TRACE(i + 1);
            const PdfPage& page = pages[i];
            const MarginWords m =
                splitMarginWords(page, name, QString::fromUtf8(c.date), i + 1, int(pages.size()));
            ASSERT_TRUE(m.name) << name.toStdString();
            ASSERT_TRUE(m.date);
            ASSERT_TRUE(m.footer);
            ASSERT_FALSE(m.text.isEmpty());
            // Positions are in points. The name starts 17 mm in, the 15 mm margin plus 2 mm, and
            // the date ends 17 mm from the right, each within 2 points. The footer's centre must
            // be within 3 points of the page's centre.
            const qreal mm = kPointsPerMm;
            // The header: inside the 15 mm header margin, name at the left and date at the
            // right, each 2 mm inside the side margins, on one line.
            EXPECT_GE(m.name->top(), 0);
            EXPECT_LE(m.name->bottom(), 15 * mm);
            EXPECT_NEAR(m.name->left(), 17 * mm, 2);
            EXPECT_NEAR(m.date->right(), page.size.width() - 17 * mm, 2);
            EXPECT_NEAR(m.date->top(), m.name->top(), 1);
            EXPECT_GT(m.date->left(), m.name->right());
            // The footer: inside the footer margin, centred.
            EXPECT_GE(m.footer->top(), page.size.height() - 15 * mm);
            EXPECT_LE(m.footer->bottom(), page.size.height());
            EXPECT_NEAR(m.footer->center().x(), page.size.width() / 2, 3);
            // Nothing of the text on their lines.
            qreal textHeight = 0;
            // No text word may rise above the header's bottom or reach below the footer's top. The
            // tallest text word gives the text height for the size ratio below.
            for (const QRectF& box : m.text) {
                EXPECT_GE(box.top(), m.name->bottom());
                EXPECT_LE(box.bottom(), m.footer->top());
                textHeight = std::max(textHeight, box.height());
            }
            // At 80 % of the text's size.
            EXPECT_NEAR(m.name->height() / textHeight, 0.8, 0.08);
        }
    }
}

// The lightest and darkest pixel of a box of the first page of a PDF rendered at 72 dpi.
std::pair<int, int> lightnessRange(const QString& pdf, const QRectF& box)
{
    // pdftoppm renders the first page at 72 dpi, so one pixel is one point and the word boxes from
    // pdfWords can be used as pixel rectangles. With -singlefile it writes the image at the given
    // stem plus ".png". A failed run returns {-1, -1}. A box entirely outside the image returns
    // {255, 0}, because no pixel is read.
    const QString png = pdf + QStringLiteral("-page");
    QProcess proc;
    proc.start(QStringLiteral("pdftoppm"),
               {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"),
                QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, png});
    if (!proc.waitForFinished(60000) || proc.exitCode() != 0) return {-1, -1};
    const QImage image(png + QStringLiteral(".png"));
    int darkest = 255, lightest = 0;
    const QRect r = box.toAlignedRect().intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const int l = image.pixelColor(x, y).lightness();
            darkest = std::min(darkest, l);
            lightest = std::max(lightest, l);
        }
    return {darkest, lightest};
}

TEST(PrintPdf, HeaderAndFooterAreGrey)
{
    PrintProgram t;
    t.setMemo(QStringLiteral("黒い本文の行"));
    const QString pdf = t.printPdf("grey.pdf");
    const QList<PdfPage> pages = pdfWords(pdf);
    ASSERT_EQ(pages.size(), 1);
    // "-" is passed as the date only so the split has something to compare with; the date is not
    // needed here, and only name and footer are used.
    const MarginWords m = splitMarginWords(pages[0], QFileInfo(t.p.dm->S.CurFile).fileName(),
                                           QStringLiteral("-"), 1, 1);
    ASSERT_TRUE(m.name);
    ASSERT_TRUE(m.footer);
    std::optional<QRectF> text;
    for (const PdfWord& w : pages[0].words)
        if (w.text == QStringLiteral("黒い本文の行")) text = w.box;
    ASSERT_TRUE(text);
    const int nameDark = lightnessRange(pdf, *m.name).first;
    const int footerDark = lightnessRange(pdf, *m.footer).first;
    const int textDark = lightnessRange(pdf, *text).first;
    ASSERT_GE(nameDark, 0) << "pdftoppm failed";
    // Ink in all three; the text is black, header and footer no darker than mid grey.
    EXPECT_LT(textDark, 60);
    for (const int dark : {nameDark, footerDark}) {
        EXPECT_GE(dark, 100);
        EXPECT_LT(dark, 200);
    }
}

// Each switch combination prints the same 70 lines on two pages. The header's name and date and
// the footer's "n / 2" must appear exactly when their switch is on. The per-page memo lines must
// match those of the first case, so the switches never move the text.
TEST(PrintPdf, HeaderAndFooterSwitches)
{
    const struct {
        const char* name;
        bool header, footer;
    } cases[] = {
        {"both", true, true},
        {"header only", true, false},
        {"footer only", false, true},
        {"neither", false, false},
    };
    QList<QList<int>> rowsOfBoth;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClockGuard clock(QDateTime(QDate(2005, 3, 9), QTime(13, 30, 10)));
        PrintProgram t;
        Settings& s = t.p.dm->S;
        s.FormatDateType = 1;
        s.FormatDateYear = s.FormatDateMonth = s.FormatDateDay = true;
        s.FormatDateDayOfWeek = false;
        s.FormatDateZeroChar = false;
        t.setMemo(numberedMemo(70));
        t.pc->SynEditPrint1.Margins.PrintHeader = c.header;
        t.pc->SynEditPrint1.Margins.PrintFooter = c.footer;
        const QStringList pages = pdfPages(t.printPdf("switch.pdf"));
        ASSERT_EQ(pages.size(), 2);
        const QString name = QFileInfo(t.p.dm->S.CurFile).fileName();
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i + 1);
            EXPECT_EQ(pages[i].contains(name), c.header);
            EXPECT_EQ(pages[i].contains(QStringLiteral("2005年3月9日")), c.header);
            // \b keeps "1 / 2" from matching inside a longer number.
            EXPECT_EQ(
                pages[i].contains(QRegularExpression(QStringLiteral("\\b%1 / 2\\b").arg(i + 1))),
                c.footer);
        }
        // The switches move no row of the text.
        if (rowsOfBoth.isEmpty())
            rowsOfBoth = memoLinesPerPage(pages);
        else
            EXPECT_EQ(memoLinesPerPage(pages), rowsOfBoth);
    }
}

// The name of 60 repeated characters plus "末尾.txt" is too long for the header. It is shortened
// with an ellipsis in the middle, keeping its start and end, and must end left of the date. The
// date keeps its place 17 mm from the right edge.
TEST(PrintPdf, LongFileNameInTheHeaderLeavesTheDateWhole)
{
    ClockGuard clock(QDateTime(QDate(2005, 3, 9), QTime(13, 30, 10)));
    PrintProgram t;
    Settings& s = t.p.dm->S;
    s.FormatDateType = 1;
    s.FormatDateYear = s.FormatDateMonth = s.FormatDateDay = s.FormatDateDayOfWeek = true;
    s.FormatDateZeroChar = false;
    t.setMemo(QStringLiteral("本文"));
    // Only the header reads the name; the memo need not be there under it.
    const QString name = QString(60, QChar(0x540D)) + QStringLiteral("末尾.txt");
    // Only the header reads CurFile, so pointing it at a name that does not exist changes what is
    // printed and nothing else.
    s.CurFile = t.p.usr() + "/" + name;
    const QList<PdfPage> pages = pdfWords(t.printPdf("longname.pdf"));
    ASSERT_EQ(pages.size(), 1);
    std::optional<QRectF> date, shortened;
    for (const PdfWord& w : pages[0].words) {
        if (w.text == QStringLiteral("2005年3月9日(水)")) date = w.box;
        if (w.text.contains(QChar(0x2026))) {
            shortened = w.box;
            // The start and the end of the name stay; its middle gives way.
            EXPECT_TRUE(w.text.startsWith(QChar(0x540D))) << w.text.toStdString();
            EXPECT_TRUE(w.text.endsWith(QStringLiteral("末尾.txt"))) << w.text.toStdString();
        }
    }
    ASSERT_TRUE(date);
    ASSERT_TRUE(shortened);
    EXPECT_LT(shortened->right(), date->left());
    EXPECT_NEAR(date->right(), pages[0].size.width() - 17 * kPointsPerMm, 2);
}

// Each case sets the four vertical margins in millimetres. A band that cannot hold its line leaves
// that line out. A header margin larger than the top margin is cut to the top margin, so the
// header still sits above the text.
TEST(PrintPdf, HeaderOrFooterWithoutRoomIsLeftOut)
{
    const struct {
        const char* name;
        int top, header, bottom, footer;
        bool headerShown, footerShown;
    } cases[] = {
        {"header margin too small", 15, 2, 15, 15, false, true},
        {"footer margin too small", 15, 15, 15, 2, true, false},
        {"no header margin", 15, 0, 15, 15, false, true},
        {"top margin too small, whatever the header margin", 3, 30, 15, 15, false, true},
        {"bottom margin too small, whatever the footer margin", 15, 15, 3, 30, true, false},
        {"header margin below the top margin: the header stays above the text", 15, 40, 15, 40,
         true, true},
        {"small margins that still hold the lines", 8, 8, 8, 8, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrintProgram t;
        Settings& st = t.p.dm->S;
        st.FormatDateType = 1;
        st.FormatDateYear = st.FormatDateMonth = st.FormatDateDay = true;
        t.setMemo(numberedMemo(20));
        TPrintSettings& s = t.pc->SynEditPrint1.Margins;
        s.Top = c.top;
        s.Header = c.header;
        s.Bottom = c.bottom;
        s.Footer = c.footer;
        const QList<PdfPage> pages = pdfWords(t.printPdf("small.pdf"));
        ASSERT_EQ(pages.size(), 1);
        const QString date = t.pc->SynEditPrint1.PrintDate;
        // The date is compared as one word, so a date containing a space would never be found.
        ASSERT_FALSE(date.contains(QLatin1Char(' ')));
        const MarginWords m =
            splitMarginWords(pages[0], QFileInfo(t.p.dm->S.CurFile).fileName(), date, 1, 1);
        EXPECT_EQ(bool(m.name), c.headerShown);
        EXPECT_EQ(bool(m.date), c.headerShown);
        EXPECT_EQ(bool(m.footer), c.footerShown);
        ASSERT_FALSE(m.text.isEmpty());
        const qreal mm = kPointsPerMm;
        const qreal page = pages[0].size.height();
        // The text keeps its margins, and the lines shown stay in their bands, off the text.
        const qreal headerEnd = m.name ? m.name->bottom() : 0;
        const qreal footerStart = m.footer ? m.footer->top() : page;
        for (const QRectF& box : m.text) {
            EXPECT_GE(box.top(), c.top * mm - 1);
            EXPECT_GE(box.top(), headerEnd);
            EXPECT_LE(box.bottom(), footerStart);
        }
        // A shown header ends within the smaller of header and top margin. A shown footer starts
        // within the smaller of footer and bottom margin, counted from the page's bottom.
        EXPECT_LE(headerEnd, std::min(c.header, c.top) * mm);
        EXPECT_GE(footerStart, page - std::min(c.footer, c.bottom) * mm);
    }
}

// ---- the preview in the window ----

QStringList visibleButtonRow(TPrintController& pc, int row)
{
    // The button texts of one row of the preview's grid, left to right. Only cells holding a
    // QPushButton count. Without a grid layout the result is empty.
    auto* grid = qobject_cast<QGridLayout*>(pc.Panel3->layout());
    QStringList out;
    for (int col = 0; grid && col < grid->columnCount(); ++col)
        if (QLayoutItem* item = grid->itemAtPosition(row, col))
            if (auto* b = qobject_cast<QPushButton*>(item->widget())) out << b->text();
    return out;
}

// Entering the preview hides and disables the menu bar and hides the splitter and the main status
// bar. It shows the preview, its own status bar and two rows of buttons above the lower panel,
// with Print as the default button. The first page is current and the status line counts the
// pages.
TEST(PrintPreview, TakesOverTheWindow)
{
    PrintProgram t;
    t.setMemo(numberedMemo(150));
    t.showWindow();
    TMainForm& f = *t.p.form;
    EXPECT_FALSE(t.pc->inPreview());
    f.action("actPrintPreview")->trigger();
    // idleUpdate is called by hand so that the enabling and the status line are brought up to date
    // at once.
    t.pc->idleUpdate();

    EXPECT_TRUE(t.pc->inPreview());
    EXPECT_FALSE(f.menuBar()->isVisible());
    EXPECT_FALSE(f.menuBar()->isEnabled());
    EXPECT_FALSE(f.Splitter2()->isVisible());
    EXPECT_FALSE(f.StatusBar1()->isVisible());
    EXPECT_TRUE(t.pc->StatusBar2->isVisible());
    EXPECT_TRUE(t.pc->SynEditPrintPreview1->isVisible());
    EXPECT_LT(t.pc->Panel3->geometry().bottom(), t.pc->Panel4->geometry().top());
    EXPECT_EQ(visibleButtonRow(*t.pc, 0), (QStringList{"印刷(&P)", "プリンタ設定(&T)", "次頁(&N)",
                                                       "拡大(&I)", "幅(&R)", "閉じる(&C)"}));
    EXPECT_EQ(visibleButtonRow(*t.pc, 1),
              (QStringList{"ページ設定(&S)", "前頁(&V)", "縮小(&O)", "全体(&W)"}));
    EXPECT_TRUE(t.pc->button("actPrint")->isDefault());
    EXPECT_EQ(t.pc->currentPage(), 1);
    EXPECT_EQ(t.pc->StatusPanel0->text(),
              QStringLiteral("ページ ： 1 / %1").arg(t.pc->pageCount()));
    EXPECT_EQ(t.pc->StatusPanel1->text(), QString());
}

TEST(PrintPreview, OnePageMemoDisablesBothPageButtons)
{
    PrintProgram t;
    t.setMemo(QStringLiteral("一頁だけ"));
    t.showWindow();
    t.p.form->action("actPrintPreview")->trigger();
    t.pc->idleUpdate();
    // With one page, the next and previous page actions are both off, and so is the next-page
    // button bound to its action.
    EXPECT_FALSE(t.p.form->action("actNextPrintPrevPage")->isEnabled());
    EXPECT_FALSE(t.p.form->action("actPreviewPrintPrevPage")->isEnabled());
    EXPECT_FALSE(t.pc->button("actNextPrintPrevPage")->isEnabled());
    EXPECT_EQ(t.pc->StatusPanel0->text(), QStringLiteral("ページ ： 1 / 1"));
}

// 150 numbered lines make three pages in the preview. Each step must give the current page, the
// enabled state of both actions and the status line.
TEST(PrintPreview, PageCommandsStopAtTheEnds)
{
    PrintProgram t;
    t.setMemo(numberedMemo(150));
    t.showWindow();
    TMainForm& f = *t.p.form;
    f.action("actPrintPreview")->trigger();
    const int last = t.pc->pageCount();
    ASSERT_EQ(last, 3);
    const struct {
        const char* name;
        const char* action;
        int page;
        bool next, previous;
    } steps[] = {
        {"next from the first", "actNextPrintPrevPage", 2, true, true},
        {"next to the last", "actNextPrintPrevPage", 3, false, true},
        {"next past the last stays", "actNextPrintPrevPage", 3, false, true},
        {"previous", "actPreviewPrintPrevPage", 2, true, true},
        {"previous to the first", "actPreviewPrintPrevPage", 1, true, false},
        {"previous before the first stays", "actPreviewPrintPrevPage", 1, true, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        // Execute directly: a disabled action would not trigger, and the limits are the point.
        if (qstrcmp(s.action, "actNextPrintPrevPage") == 0)
            t.pc->actNextPrintPrevPageExecute();
        else
            t.pc->actPreviewPrintPrevPageExecute();
        QApplication::processEvents();
        t.pc->idleUpdate();
        EXPECT_EQ(t.pc->currentPage(), s.page);
        EXPECT_EQ(f.action("actNextPrintPrevPage")->isEnabled(), s.next);
        EXPECT_EQ(f.action("actPreviewPrintPrevPage")->isEnabled(), s.previous);
        EXPECT_EQ(t.pc->StatusPanel0->text(), QStringLiteral("ページ ： %1 / 3").arg(s.page));
    }
    // Entering again goes back to the first page.
    f.action("actPrintPreview")->trigger();
    EXPECT_EQ(t.pc->currentPage(), 1);
}

// The stored scale maps onto the preview widget: user scale becomes a custom zoom with factor
// percent / 100, whole page fits the page in view, and page width fits to width. The factor stops
// at 0.25 after repeated zooming out, and it survives closing and reopening the preview.
TEST(PrintPreview, ScaleCommandsDriveThePreview)
{
    PrintProgram t;
    t.setMemo(numberedMemo(40));
    t.showWindow();
    TMainForm& f = *t.p.form;
    f.action("actPrintPreview")->trigger();
    const struct {
        const char* action;
        QPrintPreviewWidget::ZoomMode mode;
        qreal factor; // checked in user scale only
    } steps[] = {
        {"actZoomIn", QPrintPreviewWidget::CustomZoom, 2.0},
        {"actWhole", QPrintPreviewWidget::FitInView, 0},
        {"actZoomIn", QPrintPreviewWidget::CustomZoom, 1.0},
        {"actZoomOut", QPrintPreviewWidget::CustomZoom, 0.5},
        {"actRange", QPrintPreviewWidget::FitToWidth, 0},
        {"actZoomOut", QPrintPreviewWidget::CustomZoom, 0.25},
        {"actZoomOut", QPrintPreviewWidget::CustomZoom, 0.25},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.action);
        f.action(s.action)->trigger();
        EXPECT_EQ(t.pc->SynEditPrintPreview1->zoomMode(), s.mode);
        if (s.mode == QPrintPreviewWidget::CustomZoom) {
            EXPECT_DOUBLE_EQ(t.pc->SynEditPrintPreview1->zoomFactor(), s.factor);
        }
    }
    // The scale survives closing and opening the preview again.
    f.action("actPreviewClose")->trigger();
    f.action("actPrintPreview")->trigger();
    EXPECT_DOUBLE_EQ(t.pc->SynEditPrintPreview1->zoomFactor(), 0.25);
}

// A wheel notch of -120, turned towards the user, moves the preview's scroll bar one step down,
// and +120 one step up. This holds whether the event reaches the preview's viewport or the window.
// Outside the preview the bar does not move. The bar is set to its middle before each case so both
// directions have room.
TEST(PrintPreview, WheelScrollsThePreviewOnlyInPreviewMode)
{
    PrintProgram t;
    t.setMemo(numberedMemo(150));
    t.showWindow();
    TMainForm& f = *t.p.form;
    f.action("actPrintPreview")->trigger();
    f.action("actZoomIn")->trigger();
    QApplication::processEvents();
    QScrollBar* bar = t.pc->previewScrollBar();
    ASSERT_TRUE(bar);
    // Zooming in first gives the bar a range of more than ten steps, so a one-step movement can be
    // seen.
    ASSERT_GT(bar->maximum(), 10 * bar->singleStep());
    bar->setValue(bar->maximum() / 2);
    QWidget* viewport = t.pc->SynEditPrintPreview1->findChild<QGraphicsView*>()->viewport();

    const auto wheel = [](QWidget* target, int delta) {
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QWheelEvent e(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &e);
    };
    const struct {
        const char* name;
        bool preview;
        bool onForm; // else on the preview itself
        int delta;
        int lines; // expected movement in single steps
    } cases[] = {
        {"towards the user on the preview: one line down", true, false, -120, 1},
        {"away from the user on the preview: one line up", true, false, 120, -1},
        {"on the window: one line down", true, true, -120, 1},
        {"outside preview mode nothing moves", false, true, -120, 0},
        {"outside preview mode upwards neither", false, true, 120, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.preview != t.pc->inPreview())
            f.action(c.preview ? "actPrintPreview" : "actPreviewClose")->trigger();
        QApplication::processEvents();
        bar->setValue(bar->maximum() / 2);
        const int before = bar->value();
        wheel(c.onForm ? static_cast<QWidget*>(&f) : viewport, c.delta);
        EXPECT_EQ(bar->value() - before, c.lines * bar->singleStep());
    }
}

// The file list has focus and a known height before the preview. Afterwards the panes are visible
// again in their order, the list has its old height, the preview's panels and status bar are
// hidden, and the editor has focus, not the list.
TEST(PrintPreview, LeavingRestoresThePanesAndFocusesTheEditor)
{
    PrintProgram t;
    t.setMemo(numberedMemo(30));
    t.showWindow();
    TMainForm& f = *t.p.form;
    f.ListView1()->setFocus();
    const int listHeight = f.Panel2()->height();
    f.action("actPrintPreview")->trigger();
    ASSERT_TRUE(t.pc->inPreview());
    f.action("actPreviewClose")->trigger();
    QApplication::processEvents();

    EXPECT_FALSE(t.pc->inPreview());
    EXPECT_TRUE(f.menuBar()->isVisible());
    EXPECT_TRUE(f.menuBar()->isEnabled());
    EXPECT_TRUE(f.StatusBar1()->isVisible());
    EXPECT_FALSE(t.pc->StatusBar2->isVisible());
    EXPECT_FALSE(t.pc->Panel3->isVisible());
    EXPECT_FALSE(t.pc->Panel4->isVisible());
    // Menu bar, file list, splitter handle, editor pane: top to bottom.
    const int listTop = f.Panel2()->mapTo(&f, QPoint(0, 0)).y();
    const int editorTop = f.Panel1()->mapTo(&f, QPoint(0, 0)).y();
    EXPECT_GE(listTop, f.menuBar()->geometry().bottom());
    EXPECT_GT(editorTop, listTop + f.Panel2()->height() - 1);
    EXPECT_TRUE(f.Panel2()->isVisible());
    EXPECT_TRUE(f.Panel1()->isVisible());
    EXPECT_EQ(f.Panel2()->height(), listHeight);
    EXPECT_EQ(f.focusWidget(), f.SynEdit1());
}

// Inside the preview, Enter opens the print dialog, which the guard rejects, and leaves the
// preview shown. Escape closes the preview. Outside it, Enter goes to the editor and opens no
// dialog. Every dialog's class name is recorded.
TEST(PrintPreview, EnterPrintsAndEscapeCloses)
{
    PrintProgram t;
    t.setMemo(QStringLiteral("キーで操作"));
    t.showWindow();
    TMainForm& f = *t.p.form;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.action("actPrintPreview")->trigger();
    QStringList dialogs;
    ModalGuard guard([&](QDialog& d) {
        dialogs << d.metaObject()->className();
        return int(QDialog::Rejected);
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(dialogs, QStringList{"QPrintDialog"});
    EXPECT_TRUE(t.pc->inPreview());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(t.pc->inPreview());
    // Outside the preview Enter goes to the editor, not to printing.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(dialogs.size(), 1);
}

// After the printer setup is accepted, only a shown preview is refreshed. A hidden one keeps its
// old page count until it is opened again. A6 gives more pages than A4. Going back to A4 while
// shown refreshes at once.
TEST(PrintPreview, PrinterSetupRefreshesOnlyAShownPreview)
{
    PrintProgram t;
    t.setMemo(numberedMemo(100));
    t.showWindow();
    TMainForm& f = *t.p.form;
    f.action("actPrintPreview")->trigger();
    const int a4Pages = t.pc->pageCount();
    f.action("actPreviewClose")->trigger();
    QPageSize paper(QPageSize::A6);
    ModalGuard guard([&](QDialog& d) {
        auto* setup = qobject_cast<QPageSetupDialog*>(&d);
        if (!setup) return int(QDialog::Rejected);
        d.accept();
        // The handler captures paper by reference, so the later switch back to A4 changes what the
        // second setup applies.
        setup->printer()->setPageSize(paper);
        return int(QDialog::Accepted);
    });
    f.action("actPrintSetting")->trigger();
    EXPECT_EQ(t.pc->pageCount(), a4Pages) << "the hidden preview was refreshed";

    f.action("actPrintPreview")->trigger();
    const int a6Pages = t.pc->pageCount();
    EXPECT_GT(a6Pages, a4Pages);
    paper = QPageSize(QPageSize::A4);
    f.action("actPrintSetting")->trigger();
    EXPECT_EQ(t.pc->pageCount(), a4Pages);
}

// ---- page settings ----

struct PageDialogScript {
    // What the page settings dialog is to be given: edits to its fields, an answer for the font
    // dialog it may open, and whether it ends with OK or Cancel.
    std::function<void(TPageSettingDlg&)> edit;
    std::function<int(TFontDialog&)> font;
    bool ok = true;
};

// Both script and seen are captured by reference and must outlive the handler's use. Every font
// dialog adds "font" and is answered by the script, or rejected when there is no font answer. The
// page dialog adds its six starting values and the line number box, so the first entry shows what
// the dialog opened with. Button3 is OK and Button4 Cancel.
ModalHandler pageDialogHandler(PageDialogScript& script, QStringList& seen)
{
    return [&script, &seen](QDialog& d) -> int {
        if (auto* font = qobject_cast<TFontDialog*>(&d)) {
            seen << "font";
            return script.font ? script.font(*font) : int(QDialog::Rejected);
        }
        auto* page = qobject_cast<TPageSettingDlg*>(&d);
        if (!page) return int(QDialog::Rejected);
        seen << QStringLiteral("page %1 %2 %3 %4 %5 %6 %7")
                    .arg(page->UpDown1->value())
                    .arg(page->UpDown2->value())
                    .arg(page->UpDown3->value())
                    .arg(page->UpDown4->value())
                    .arg(page->UpDown5->value())
                    .arg(page->UpDown6->value())
                    .arg(page->CheckBox1->isChecked() ? "on" : "off");
        EXPECT_TRUE(page->Button3->isDefault());
        if (script.edit) script.edit(*page);
        (script.ok ? page->Button3 : page->Button4)->click();
        return page->result();
    };
}

// Types the size into the font dialog and accepts it. The dialog's result is returned as the modal
// answer.
int chooseSize(TFontDialog& d, int points)
{
    d.SizeEdit->setText(QString::number(points));
    d.accept();
    return d.result();
}

// Each case opens the page settings dialog from the preview of a new program. It must open with
// all six margins at 15 and line numbers off. The case then checks the margins and line number
// switch kept, and whether the editor font, the editor's shown font and the print source font took
// the chosen size.
TEST(PageSettings, DialogEditsMarginsNumbersAndFont)
{
    const struct {
        const char* name;
        std::function<void(TPageSettingDlg&)> edit;
        std::function<int(TFontDialog&)> font;
        bool ok;
        TPrintSettings margins;
        int fontSize; // 0: the editor font stays
    } cases[] = {
        {"confirmed untouched changes nothing", nullptr, nullptr, true, TPrintSettings{}, 0},
        {"margins and line numbers taken on OK",
         [](TPageSettingDlg& d) {
             // Going by the expected settings and the restart test, where UpDown3 becomes Left,
             // UpDown1 and UpDown2 here end as Top 0 and Bottom 100.
             d.UpDown1->setValue(0);
             d.UpDown2->setValue(100);
             d.UpDown3->setValue(20);
             d.UpDown4->setValue(21);
             d.UpDown5->setValue(5);
             d.UpDown6->setValue(6);
             d.CheckBox1->setChecked(true);
         },
         nullptr, true, TPrintSettings{20, 21, 0, 100, 5, 6, true}, 0},
        {"margins beyond the range stop at 0 and 100",
         [](TPageSettingDlg& d) {
             // Values outside 0 to 100 stop at the nearest end: 150 gives 100 and -3 gives 0.
             d.UpDown1->setValue(150);
             d.UpDown2->setValue(-3);
         },
         nullptr, true, TPrintSettings{15, 15, 100, 0, 15, 15, false}, 0},
        {"a chosen font is applied on OK", [](TPageSettingDlg& d) { d.Button1->click(); },
         [](TFontDialog& d) { return chooseSize(d, 20); }, true, TPrintSettings{}, 20},
        {"cancelled font dialog keeps the editor font",
         [](TPageSettingDlg& d) { d.Button1->click(); },
         [](TFontDialog& d) {
             d.SizeEdit->setText("30");
             d.reject();
             return d.result();
         },
         true, TPrintSettings{}, 0},
        {"cancel after choosing font and margins changes nothing",
         [](TPageSettingDlg& d) {
             d.UpDown1->setValue(40);
             d.CheckBox1->setChecked(true);
             // A font chosen inside the dialog is not applied when the dialog is then cancelled.
             // The margins and the line number box are dropped as well.
             d.Button1->click();
         },
         [](TFontDialog& d) { return chooseSize(d, 24); }, false, TPrintSettings{}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrintProgram t;
        t.setMemo(numberedMemo(20));
        t.showWindow();
        TMainForm& f = *t.p.form;
        f.action("actPrintPreview")->trigger();
        const FontSpec before = t.p.dm->S.EditorFont;
        const QFont shownBefore = f.SynEdit1()->lexer()->font(0);
        PageDialogScript script{c.edit, c.font, c.ok};
        QStringList seen;
        ModalGuard guard(pageDialogHandler(script, seen));
        f.action("actPageSetting")->trigger();
        ASSERT_FALSE(seen.isEmpty());
        EXPECT_EQ(seen.front(), "page 15 15 15 15 15 15 off");

        const TPrintSettings& m = t.pc->SynEditPrint1.Margins;
        const TPrintSettings& e = c.margins;
        EXPECT_EQ(QList<int>({m.Left, m.Right, m.Top, m.Bottom, m.Header, m.Footer}),
                  QList<int>({e.Left, e.Right, e.Top, e.Bottom, e.Header, e.Footer}));
        EXPECT_EQ(m.LineNumbers, e.LineNumbers);
        if (c.fontSize == 0) {
            EXPECT_EQ(t.p.dm->S.EditorFont, before);
            EXPECT_EQ(f.SynEdit1()->lexer()->font(0), shownBefore);
        } else {
            EXPECT_EQ(t.p.dm->S.EditorFont.size, c.fontSize);
            EXPECT_EQ(f.SynEdit1()->lexer()->font(0).pointSize(), c.fontSize);
            EXPECT_EQ(t.pc->SynEditPrint1.source().styles.front().font.pointSize(), c.fontSize);
        }
    }
}

// The font button is pressed twice in one dialog. Each time the font dialog must open at the
// editor's size, not at the size chosen the time before; the last choice, 26, is applied on OK.
TEST(PageSettings, FontButtonStartsFromTheEditorFontEachTime)
{
    PrintProgram t;
    t.setMemo(QStringLiteral("フォント"));
    t.showWindow();
    t.p.form->action("actPrintPreview")->trigger();
    const int editorSize = t.p.dm->S.EditorFont.size;
    QStringList startSizes;
    PageDialogScript script;
    script.edit = [](TPageSettingDlg& d) {
        d.Button1->click();
        d.Button1->click();
    };
    script.font = [&](TFontDialog& d) {
        startSizes << d.SizeEdit->text();
        return chooseSize(d, 26);
    };
    QStringList seen;
    ModalGuard guard(pageDialogHandler(script, seen));
    t.p.form->action("actPageSetting")->trigger();
    EXPECT_EQ(startSizes, QStringList({QString::number(editorSize), QString::number(editorSize)}));
    EXPECT_EQ(t.p.dm->S.EditorFont.size, 26);
}

// OK redraws a shown preview at once. The widest margins give more pages, and line numbers give
// the layout a number column wider than 0.
TEST(PageSettings, OkRefreshesThePreviewAtOnce)
{
    PrintProgram t;
    t.setMemo(numberedMemo(60));
    t.showWindow();
    t.p.form->action("actPrintPreview")->trigger();
    const int pagesBefore = t.pc->pageCount();
    PageDialogScript script;
    script.edit = [](TPageSettingDlg& d) {
        d.UpDown1->setValue(100);
        d.UpDown2->setValue(100);
        d.CheckBox1->setChecked(true);
    };
    QStringList seen;
    ModalGuard guard(pageDialogHandler(script, seen));
    t.p.form->action("actPageSetting")->trigger();
    EXPECT_GT(t.pc->pageCount(), pagesBefore);
    ASSERT_TRUE(t.pc->SynEditPrint1.layout());
    EXPECT_GT(t.pc->SynEditPrint1.layout()->frame.numberWidth, 0);
}

// The page settings are not kept across runs: after a restart all margins are 15 and line numbers
// are off again. The font chosen through the dialog is the editor font and is kept.
TEST(PageSettings, MarginsResetAfterRestartWhileTheFontStays)
{
    PrintProgram t;
    t.setMemo(QStringLiteral("再起動"));
    t.showWindow();
    t.p.form->action("actPrintPreview")->trigger();
    PageDialogScript script;
    script.edit = [](TPageSettingDlg& d) {
        d.UpDown3->setValue(40);
        d.CheckBox1->setChecked(true);
        d.Button1->click();
    };
    script.font = [](TFontDialog& d) { return chooseSize(d, 19); };
    QStringList seen;
    ModalGuard guard(pageDialogHandler(script, seen));
    t.p.form->action("actPageSetting")->trigger();
    t.p.form->action("actPreviewClose")->trigger();
    ASSERT_EQ(t.pc->SynEditPrint1.Margins.Left, 40);
    ASSERT_TRUE(t.p.close());
    t.p.stop();

    t.start();
    EXPECT_EQ(t.p.dm->S.EditorFont.size, 19);
    const TPrintSettings& m = t.pc->SynEditPrint1.Margins;
    EXPECT_EQ(QList<int>({m.Left, m.Right, m.Top, m.Bottom, m.Header, m.Footer}),
              QList<int>(6, 15));
    EXPECT_FALSE(m.LineNumbers);
}

// The header and footer switches start on and keep their last accepted state through the run.
// Cancel leaves them unchanged, and the dialog opens showing the current state. A new run starts
// with both on again.
TEST(PageSettings, HeaderAndFooterSwitchesLastForTheRun)
{
    PrintProgram t;
    t.setMemo(numberedMemo(20));
    t.showWindow();
    t.p.form->action("actPrintPreview")->trigger();
    TPageSettingDlg& dlg = *t.pc->PageSettingDlg;
    EXPECT_EQ(dlg.CheckBox2->text(), QStringLiteral("ヘッダーを印刷(&H)"));
    EXPECT_EQ(dlg.CheckBox3->text(), QStringLiteral("フッターを印刷(&F)"));

    const struct {
        const char* name;
        bool header, footer; // ticked in the dialog
        bool ok;
        bool headerAfter, footerAfter;
    } steps[] = {
        {"both on at the start; header switched off", false, true, true, false, true},
        {"cancel keeps the last OK", true, false, false, false, true},
        {"footer off as well", false, false, true, false, false},
        {"both on again", true, true, true, true, true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        PageDialogScript script;
        bool shownHeader = false, shownFooter = false;
        script.edit = [&](TPageSettingDlg& d) {
            // Only when QN_SCREENSHOT_DIR is set is a picture of the dialog saved there; the test
            // does not depend on it.
            const QString dir = qEnvironmentVariable("QN_SCREENSHOT_DIR");
            if (!dir.isEmpty()) d.grab().save(dir + "/page-settings.png");
            shownHeader = d.CheckBox2->isChecked();
            shownFooter = d.CheckBox3->isChecked();
            d.CheckBox2->setChecked(s.header);
            d.CheckBox3->setChecked(s.footer);
        };
        script.ok = s.ok;
        QStringList seen;
        const TPrintSettings before = t.pc->SynEditPrint1.Margins;
        ModalGuard guard(pageDialogHandler(script, seen));
        t.p.form->action("actPageSetting")->trigger();
        EXPECT_EQ(shownHeader, before.PrintHeader);
        EXPECT_EQ(shownFooter, before.PrintFooter);
        EXPECT_EQ(t.pc->SynEditPrint1.Margins.PrintHeader, s.headerAfter);
        EXPECT_EQ(t.pc->SynEditPrint1.Margins.PrintFooter, s.footerAfter);
    }
    // The switches print: the header is on again, and both go to paper as set.
    t.p.form->action("actPreviewClose")->trigger();
    const QStringList pages = pdfPages(t.printPdf("switched.pdf"));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QFileInfo(t.p.dm->S.CurFile).fileName()));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("1 / 1")));

    // Not kept past the run.
    t.pc->SynEditPrint1.Margins.PrintHeader = false;
    t.pc->SynEditPrint1.Margins.PrintFooter = false;
    ASSERT_TRUE(t.p.close());
    t.p.stop();
    t.start();
    EXPECT_TRUE(t.pc->SynEditPrint1.Margins.PrintHeader);
    EXPECT_TRUE(t.pc->SynEditPrint1.Margins.PrintFooter);
}

// ---- what the window shows ----

TEST(PrintPreviewLook, PageIsPaintedInTheWindow)
{
    // Every second pixel of the preview area, in a grab of the window, is classed as white above
    // lightness 250 or dark below 100. At least a quarter of the samples must be white paper, and
    // more than 20 dark, for text.
    PrintProgram t;
    t.setMemo(numberedMemo(60));
    t.showWindow();
    t.p.form->action("actPrintPreview")->trigger();
    QApplication::processEvents();
    t.pc->idleUpdate();
    QApplication::processEvents();
    const QImage shot = t.p.form->grab().toImage();
    const QString dir = qEnvironmentVariable("QN_SCREENSHOT_DIR");
    if (!dir.isEmpty()) shot.save(dir + "/preview.png");
    // Inside the preview: white paper with dark text on it.
    const QRect area(t.pc->SynEditPrintPreview1->mapTo(t.p.form.get(), QPoint(0, 0)),
                     t.pc->SynEditPrintPreview1->size());
    int white = 0, dark = 0;
    for (int y = area.top(); y < area.bottom(); y += 2)
        for (int x = area.left(); x < area.right(); x += 2) {
            const QColor c = shot.pixelColor(x, y);
            if (c.lightness() > 250)
                ++white;
            else if (c.lightness() < 100)
                ++dark;
        }
    // The total is the number of samples taken, half the width times half the height.
    const int total = (area.width() / 2) * (area.height() / 2);
    EXPECT_GT(white, total / 4);
    EXPECT_GT(dark, 20);
}

// Rows of the preview's paper, in a grab of the window, that hold ink: the top margin's, the
// body's and the bottom margin's (15 mm of an A4 page each way).
struct InkBands {
    int top = 0, body = 0, bottom = 0;
};
// The paper is the bounding rectangle of the near-white pixels in the preview. A band is 15/297 of
// its height; a paper 594 pixels high has bands of 30. Each row with any pixel below lightness 200
// counts once, in the top band, the bottom band or the body. A paper under 100 pixels high gives
// all zeros.
InkBands previewInk(PrintProgram& t, const char* shotName)
{
    // The events are processed around the idle update so the preview has been painted before the
    // grab.
    QApplication::processEvents();
    t.pc->idleUpdate();
    QApplication::processEvents();
    const QImage shot = t.p.form->grab().toImage();
    const QString dir = qEnvironmentVariable("QN_SCREENSHOT_DIR");
    if (!dir.isEmpty()) shot.save(dir + "/" + shotName);
    const QRect area(t.pc->SynEditPrintPreview1->mapTo(t.p.form.get(), QPoint(0, 0)),
                     t.pc->SynEditPrintPreview1->size());
    // The paper is the white in the preview.
    QRect paper;
    for (int y = area.top(); y < area.bottom(); ++y)
        for (int x = area.left(); x < area.right(); ++x)
            if (shot.pixelColor(x, y).lightness() > 250) paper |= QRect(x, y, 1, 1);
    InkBands ink;
    if (paper.height() < 100) return ink;
    const int band = paper.height() * 15 / 297;
    for (int y = paper.top(); y <= paper.bottom(); ++y) {
        bool inked = false;
        for (int x = paper.left(); x <= paper.right() && !inked; ++x)
            inked = shot.pixelColor(x, y).lightness() < 200;
        if (!inked) continue;
        if (y < paper.top() + band)
            ++ink.top;
        else if (y > paper.bottom() - band)
            ++ink.bottom;
        else
            ++ink.body;
    }
    return ink;
}

// The whole page is shown so both margins are on screen. With header and footer the top and bottom
// bands hold ink. With both switched off and the preview refreshed, only the body does.
TEST(PrintPreviewLook, HeaderAndFooterShowInThePreview)
{
    PrintProgram t;
    t.setMemo(numberedMemo(60));
    t.showWindow();
    TMainForm& f = *t.p.form;
    f.action("actPrintPreview")->trigger();
    f.action("actWhole")->trigger();
    const InkBands on = previewInk(t, "preview-whole.png");
    EXPECT_GT(on.body, 0);
    EXPECT_GT(on.top, 0);
    EXPECT_GT(on.bottom, 0);

    t.pc->SynEditPrint1.Margins.PrintHeader = false;
    t.pc->SynEditPrint1.Margins.PrintFooter = false;
    t.pc->RefreshPreview();
    const InkBands off = previewInk(t, "preview-whole-off.png");
    EXPECT_GT(off.body, 0);
    EXPECT_EQ(off.top, 0);
    EXPECT_EQ(off.bottom, 0);
}

} // namespace
