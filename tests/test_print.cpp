// Printing, the print preview and the page settings: the row and page breaking, the preview's
// scale and page commands, the window taken over and given back, and real PDF output read
// back with pdftotext.

#include "apphelpers.h"

#include "platform/cp932.h"
#include "print/pagesettingsdlg.h"
#include "print/printing.h"
#include "settings/apply.h"
#include "settings/fontcolor.h"
#include "settings/fontdialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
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

namespace {

// ---- helpers ----

// Pages of a PDF as pdftotext lays them out.
QStringList pdfPages(const QString& path)
{
    QProcess proc;
    proc.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!proc.waitForFinished(60000) || proc.exitCode() != 0)
        return {};
    QStringList pages = QString::fromUtf8(proc.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

class ModalGuard {
public:
    explicit ModalGuard(ModalHandler h) : m_old(setModalHandler(std::move(h))) {}
    ~ModalGuard() { setModalHandler(m_old); }

private:
    ModalHandler m_old;
};

// A started program with printing installed.
struct PrintProgram {
    ProgramFixture p;
    TPrintController* pc = nullptr;

    PrintProgram() { start(); }
    void start()
    {
        p.start();
        pc = installPrinting(*p.form, *p.dm);
    }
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
    qreal w = 0;
    for (QChar c : s)
        w += c.unicode() < 0x80 ? 10 : 20;
    return w;
}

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
        {"tab past the width starts the next row", {"abcdefghi\tx"}, 100, true,
         {{0, 0, 9}, {0, 9, 11}}},
        {"surrogate pair is never split", {QString("abcdefghi") + QString::fromUcs4(U"\U00020BB7")},
         100, true, {{0, 0, 9}, {0, 9, 11}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CharWidths widths(fakeWidth);
        PageFrame frame{QRectF(0, 0, c.width, 1000), 0, 10};
        LayoutResult r = layoutRows(c.lines, 4, widths, frame, c.wrap);
        ASSERT_TRUE(r.layout) << r.error.toStdString();
        EXPECT_EQ(r.layout->rows, c.rows);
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CharWidths widths(fakeWidth);
        LayoutResult r = layoutRows({"あa"}, 4, widths, PageFrame{c.body, c.numberWidth, 10}, c.wrap);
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CharWidths widths(fakeWidth);
        QStringList lines;
        for (int i = 0; i < c.lines; ++i)
            lines << "x";
        LayoutResult r = layoutRows(lines, 4, widths, PageFrame{QRectF(0, 0, 100, c.height), 0, 10},
                                    true);
        ASSERT_TRUE(r.layout);
        EXPECT_EQ(r.layout->rowsPerPage, c.rowsPerPage);
        EXPECT_EQ(r.layout->pageCount(), c.pages);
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PreviewScale s;
        for (const char* k = c.commands; *k; ++k) {
            switch (*k) {
            case 'i': s.zoomIn(); break;
            case 'o': s.zoomOut(); break;
            case 'w': s.pageWidth(); break;
            case 'a': s.wholePage(); break;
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nextPageEnabled(c.current, c.count), c.next);
        EXPECT_EQ(previousPageEnabled(c.current, c.count), c.previous);
        EXPECT_EQ(previewStatusText(c.current, c.count), QString::fromUtf8(c.status));
    }
}

TEST(DefaultPdfFile, MemoFolderAndName)
{
    const struct {
        const char* name;
        const char* memo;
        const char* pdf;
    } cases[] = {
        {"extension replaced", "/tmp/x/usr/memo.txt", "/tmp/x/usr/memo.pdf"},
        {"only the last extension", "/tmp/x/usr/a.b.txt", "/tmp/x/usr/a.b.pdf"},
        {"no extension", "/tmp/x/usr/memo", "/tmp/x/usr/memo.pdf"},
        {"dot file keeps its name", "/tmp/x/usr/.memo", "/tmp/x/usr/.memo.pdf"},
        {"Japanese name", "/tmp/x/メモ/日記.txt", "/tmp/x/メモ/日記.pdf"},
        {"no memo", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(defaultPdfPath(QString::fromUtf8(c.memo)), QString::fromUtf8(c.pdf));
    }
}

// ---- printing into PDF ----

TEST(PrintPdf, JapaneseTextAndLinksReadBack)
{
    PrintProgram t;
    t.setMemo(QStringLiteral("日本語のメモです。\r\n二行目 http://example.com/page を見る\r\n"
                             "\tタブの後"));
    const QStringList pages = pdfPages(t.printPdf("jp.pdf"));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("日本語のメモです。"))) << pages[0].toStdString();
    EXPECT_TRUE(pages[0].contains(QStringLiteral("http://example.com/page")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("タブの後")));
    EXPECT_EQ(t.pc->printer().docName(), t.p.dm->S.CurFile);
}

TEST(PrintPdf, WholeMemoPrintsWhateverIsSelected)
{
    PrintProgram t;
    t.setMemo(QStringLiteral("最初の行\r\n選択した行\r\n最後の行"));
    const int start = int(cp932::fromUtf8(QStringLiteral("最初の行\r\n").toUtf8()).size());
    t.p.editor().setSelection(start, 10);
    const QStringList pages = pdfPages(t.printPdf("sel.pdf"));
    ASSERT_EQ(pages.size(), 1);
    for (const char* line : {"最初の行", "選択した行", "最後の行"})
        EXPECT_TRUE(pages[0].contains(QString::fromUtf8(line))) << line;
}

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
        EXPECT_EQ(numberedRows, on ? 120 : 0);
    }
}

TEST(PrintPdf, WiderMarginsGiveMorePages)
{
    const QString longLine = QString(70, QChar(0x3042)); // 70 full-width characters
    const struct {
        const char* name;
        void (*widen)(TPrintSettings&);
    } cases[] = {
        {"top and bottom", [](TPrintSettings& s) { s.Top = s.Bottom = 70; }},
        {"left and right, wrapped lines", [](TPrintSettings& s) { s.Left = s.Right = 60; }},
        {"line numbers narrow the text", [](TPrintSettings& s) {
             s.Left = s.Right = 40;
             s.LineNumbers = true;
         }},
    };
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

TEST(PrintPdf, PrintCommandWritesWholeCopiesBesideTheMemo)
{
    PrintProgram t;
    t.setMemo(numberedMemo(130));
    QString offeredFile;
    int runs = 0;
    ModalGuard guard([&](QDialog& d) {
        ++runs;
        auto* dialog = qobject_cast<QPrintDialog*>(&d);
        if (!dialog)
            return int(QDialog::Rejected);
        d.show(); // the dialog fills its printer list when shown
        if (auto* file = d.findChild<QLineEdit*>(QStringLiteral("filename")))
            offeredFile = file->text();
        auto* copies = d.findChild<QSpinBox*>(QStringLiteral("copies"));
        if (!copies)
            return int(QDialog::Rejected);
        copies->setValue(3);
        d.accept();
        return d.result();
    });
    t.p.form->action("actPrint")->trigger();
    ASSERT_EQ(runs, 1);
    const QFileInfo memo(t.p.dm->S.CurFile);
    const QString expected = memo.path() + "/" + memo.completeBaseName() + ".pdf";
    EXPECT_EQ(offeredFile, expected);
    const QStringList pages = pdfPages(expected);
    ASSERT_EQ(pages.size() % 3, 0);
    const int perCopy = int(pages.size()) / 3;
    ASSERT_GE(perCopy, 2);
    for (int copy = 1; copy < 3; ++copy)
        for (int page = 0; page < perCopy; ++page)
            EXPECT_EQ(pages[copy * perCopy + page], pages[page]) << "copy " << copy << " page " << page;
    EXPECT_TRUE(pages[perCopy].contains(QStringLiteral("メモ行 001")));
}

// The memo line numbers printed on each page of a PDF ("メモ行 001" gives 1).
QList<QList<int>> memoLinesPerPage(const QStringList& pages)
{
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
            for (int p = c.from ? c.from : 1; p <= all.size(); ++p)
                expected << p;
            if (c.reverse)
                std::reverse(expected.begin(), expected.end());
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
        if (!qobject_cast<QPrintDialog*>(&d))
            return int(QDialog::Rejected);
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
        if (!range || !(pages || (from && to)) || !reverse)
            return int(QDialog::Rejected);
        EXPECT_TRUE(range->isEnabled());
        range->setChecked(true);
        if (pages) {
            pages->setText(QStringLiteral("2-%1").arg(previewPages - 1));
        } else {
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
    t.printPdf("probe.pdf"); // the rows of a page of the PDF printer
    ASSERT_TRUE(t.pc->SynEditPrint1.layout());
    const int perPage = t.pc->SynEditPrint1.layout()->rowsPerPage;
    t.setMemo(numberedMemo(perPage) + QStringLiteral("\r\n"));
    const QStringList pages = pdfPages(t.printPdf("onepage.pdf"));
    EXPECT_EQ(pages.size(), 1);
    ASSERT_FALSE(pages.isEmpty());
    EXPECT_TRUE(pages[0].contains(QStringLiteral("メモ行 %1").arg(perPage, 3, 10, QLatin1Char('0'))))
        << pages[0].right(300).toStdString();
    t.showWindow();
    t.p.form->action("actPrintPreview")->trigger();
    EXPECT_EQ(t.pc->pageCount(), 1);
}

TEST(PrintPreview, PrinterSetupHasItsOwnCaptionAndNoMarginsOfItsOwn)
{
    PrintProgram t;
    t.setMemo(QStringLiteral("設定"));
    QString caption;
    QStringList shownSpinBoxes;
    ModalGuard guard([&](QDialog& d) {
        if (!qobject_cast<QPageSetupDialog*>(&d))
            return int(QDialog::Rejected);
        caption = d.windowTitle();
        d.show();
        int found = 0;
        for (const char* name : {"topMargin", "bottomMargin", "leftMargin", "rightMargin"})
            if (auto* box = d.findChild<QDoubleSpinBox*>(QLatin1String(name))) {
                ++found;
                if (box->isVisible())
                    shownSpinBoxes << box->objectName();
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

TEST(PrintPdf, CancelledPrintDialogPrintsNothing)
{
    PrintProgram t;
    t.setMemo(QStringLiteral("印刷しない"));
    ModalGuard guard([](QDialog&) { return int(QDialog::Rejected); });
    t.p.form->action("actPrint")->trigger();
    EXPECT_FALSE(QFileInfo::exists(defaultPdfPath(t.p.dm->S.CurFile)));
}

TEST(PrintPdf, WrapFailureFallsBackToCutLines)
{
    PrintProgram t;
    // A 72-point font on a 10 mm wide column: not one character fits, so wrapping fails.
    t.p.dm->S.EditorFont.size = 72;
    t.p.dm->S.EditorFont.height = 0;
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

TEST(PrintPdf, AFailedJobLeavesThePrinterUsable)
{
    PrintProgram t;
    t.setMemo(QStringLiteral("二度目は印刷できる"));
    EXPECT_THROW(t.printPdf("no/such/folder/x.pdf"), std::runtime_error);
    const QStringList pages = pdfPages(t.printPdf("second.pdf"));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("二度目は印刷できる")));
}

// ---- the preview in the window ----

QStringList visibleButtonRow(TPrintController& pc, int row)
{
    auto* grid = qobject_cast<QGridLayout*>(pc.Panel3->layout());
    QStringList out;
    for (int col = 0; grid && col < grid->columnCount(); ++col)
        if (QLayoutItem* item = grid->itemAtPosition(row, col))
            if (auto* b = qobject_cast<QPushButton*>(item->widget()))
                out << b->text();
    return out;
}

TEST(PrintPreview, TakesOverTheWindow)
{
    PrintProgram t;
    t.setMemo(numberedMemo(150));
    t.showWindow();
    TMainForm& f = *t.p.form;
    EXPECT_FALSE(t.pc->inPreview());
    f.action("actPrintPreview")->trigger();
    t.pc->idleUpdate();

    EXPECT_TRUE(t.pc->inPreview());
    EXPECT_FALSE(f.menuBar()->isVisible());
    EXPECT_FALSE(f.menuBar()->isEnabled());
    EXPECT_FALSE(f.Splitter2->isVisible());
    EXPECT_FALSE(f.StatusBar1->isVisible());
    EXPECT_TRUE(t.pc->StatusBar2->isVisible());
    EXPECT_TRUE(t.pc->SynEditPrintPreview1->isVisible());
    EXPECT_LT(t.pc->Panel3->geometry().bottom(), t.pc->Panel4->geometry().top());
    EXPECT_EQ(visibleButtonRow(*t.pc, 0),
              (QStringList{"印刷(&P)", "プリンタ設定(&T)", "次頁(&N)", "拡大(&I)", "幅(&R)",
                           "閉じる(&C)"}));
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
    EXPECT_FALSE(t.p.form->action("actNextPrintPrevPage")->isEnabled());
    EXPECT_FALSE(t.p.form->action("actPreviewPrintPrevPage")->isEnabled());
    EXPECT_FALSE(t.pc->button("actNextPrintPrevPage")->isEnabled());
    EXPECT_EQ(t.pc->StatusPanel0->text(), QStringLiteral("ページ ： 1 / 1"));
}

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

TEST(PrintPreview, LeavingRestoresThePanesAndFocusesTheEditor)
{
    PrintProgram t;
    t.setMemo(numberedMemo(30));
    t.showWindow();
    TMainForm& f = *t.p.form;
    f.ListView1->setFocus();
    const int listHeight = f.Panel2->height();
    f.action("actPrintPreview")->trigger();
    ASSERT_TRUE(t.pc->inPreview());
    f.action("actPreviewClose")->trigger();
    QApplication::processEvents();

    EXPECT_FALSE(t.pc->inPreview());
    EXPECT_TRUE(f.menuBar()->isVisible());
    EXPECT_TRUE(f.menuBar()->isEnabled());
    EXPECT_TRUE(f.StatusBar1->isVisible());
    EXPECT_FALSE(t.pc->StatusBar2->isVisible());
    EXPECT_FALSE(t.pc->Panel3->isVisible());
    EXPECT_FALSE(t.pc->Panel4->isVisible());
    // Menu bar, file list, splitter handle, editor pane: top to bottom.
    const int listTop = f.Panel2->mapTo(&f, QPoint(0, 0)).y();
    const int editorTop = f.Panel1->mapTo(&f, QPoint(0, 0)).y();
    EXPECT_GE(listTop, f.menuBar()->geometry().bottom());
    EXPECT_GT(editorTop, listTop + f.Panel2->height() - 1);
    EXPECT_TRUE(f.Panel2->isVisible());
    EXPECT_TRUE(f.Panel1->isVisible());
    EXPECT_EQ(f.Panel2->height(), listHeight);
    EXPECT_EQ(f.focusWidget(), f.SynEdit1);
}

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
        if (!setup)
            return int(QDialog::Rejected);
        d.accept();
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
    std::function<void(TPageSettingDlg&)> edit;
    std::function<int(TFontDialog&)> font;
    bool ok = true;
};

ModalHandler pageDialogHandler(PageDialogScript& script, QStringList& seen)
{
    return [&script, &seen](QDialog& d) -> int {
        if (auto* font = qobject_cast<TFontDialog*>(&d)) {
            seen << "font";
            return script.font ? script.font(*font) : int(QDialog::Rejected);
        }
        auto* page = qobject_cast<TPageSettingDlg*>(&d);
        if (!page)
            return int(QDialog::Rejected);
        seen << QStringLiteral("page %1 %2 %3 %4 %5 %6 %7")
                    .arg(page->UpDown1->value())
                    .arg(page->UpDown2->value())
                    .arg(page->UpDown3->value())
                    .arg(page->UpDown4->value())
                    .arg(page->UpDown5->value())
                    .arg(page->UpDown6->value())
                    .arg(page->CheckBox1->isChecked() ? "on" : "off");
        EXPECT_TRUE(page->Button3->isDefault());
        if (script.edit)
            script.edit(*page);
        (script.ok ? page->Button3 : page->Button4)->click();
        return page->result();
    };
}

int chooseSize(TFontDialog& d, int points)
{
    d.SizeEdit->setText(QString::number(points));
    d.accept();
    return d.result();
}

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
             d.UpDown1->setValue(150);
             d.UpDown2->setValue(-3);
         },
         nullptr, true, TPrintSettings{15, 15, 100, 0, 15, 15, false}, 0},
        {"a chosen font is applied on OK",
         [](TPageSettingDlg& d) { d.Button1->click(); },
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
        const QFont shownBefore = f.SynEdit1->lexer()->font(0);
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
            EXPECT_EQ(f.SynEdit1->lexer()->font(0), shownBefore);
        } else {
            EXPECT_EQ(t.p.dm->S.EditorFont.size, c.fontSize);
            EXPECT_EQ(f.SynEdit1->lexer()->font(0).pointSize(), c.fontSize);
            EXPECT_EQ(t.pc->SynEditPrint1.source().styles.front().font.pointSize(), c.fontSize);
        }
    }
}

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

// ---- what the window shows ----

TEST(PrintPreviewLook, PageIsPaintedInTheWindow)
{
    PrintProgram t;
    t.setMemo(numberedMemo(60));
    t.showWindow();
    t.p.form->action("actPrintPreview")->trigger();
    QApplication::processEvents();
    t.pc->idleUpdate();
    QApplication::processEvents();
    const QImage shot = t.p.form->grab().toImage();
    const QString dir = qEnvironmentVariable("QN_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        shot.save(dir + "/preview.png");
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
    const int total = (area.width() / 2) * (area.height() / 2);
    EXPECT_GT(white, total / 4);
    EXPECT_GT(dark, 20);
}

} // namespace
