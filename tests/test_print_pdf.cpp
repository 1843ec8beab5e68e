// SPDX-License-Identifier: GPL-3.0-or-later
// Printing into real PDF files read back with pdftotext: text, pages, ranges, the documents
// folder, and the header and footer.

#include "printsupport.h"

using namespace qn;
using namespace qn::test;
using namespace qn::test::print;

namespace
{

// ---- printing into PDF ----

TEST(PrintPdf, JapaneseTextAndLinksReadBack)
{
    PrintProgram t;
    // CRLF splits the memo into three lines and a tab leads the third. Each piece must read back
    // from the single page.
    t.setMemo(QStringLiteral("日本語のメモです。\r\n二行目 http://example.com/page を見る\r\n"
                             "\tタブの後"));
    const QStringList pages = pdfPages(t.printPdf("jp.pdf"));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("日本語のメモです。"))) << pages[0].toStdString();
    EXPECT_TRUE(pages[0].contains(QStringLiteral("http://example.com/page")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("タブの後")));
    // The printer's document name is the memo's path as held in S.CurFile.
    EXPECT_EQ(t.pc->printer().docName(), t.p.dm->S.CurFile);
}

TEST(PrintPdf, RowsOfAPrintedMemoDoNotStartWithAFullStop)
{
    // How many full-width characters one printed row holds.
    PrintProgram probe;
    // 200 copies of あ (U+3042) wrap over several rows. The trimmed length of the first printed row
    // is how many full-width characters one row holds on this printer.
    probe.setMemo(QString(200, QChar(0x3042)));
    const QStringList probePages = pdfPages(probe.printPdf("probe.pdf"));
    ASSERT_EQ(probePages.size(), 1);
    QStringList rows;
    for (const QString& l : probePages[0].split(QLatin1Char('\n')))
        if (l.contains(QChar(0x3042))) rows << l.trimmed();
    // At least two rows are needed for the first one to be full, and more than five characters per
    // row for the next memo to have room.
    ASSERT_GE(rows.size(), 2);
    const int perRow = int(rows[0].size());
    ASSERT_GT(perRow, 5);

    // The full stop falls on the first place of the second row: the character before it
    // goes along.
    PrintProgram t;
    // Worked example: perRow copies of あ fill the first row exactly, so 。 would open the second. A
    // full stop may not start a row, so the last あ moves down, and the rows read perRow - 1 copies
    // of あ, then "あ。いいい".
    t.setMemo(QString(perRow, QChar(0x3042)) + QStringLiteral("。いいい"));
    const QStringList pages = pdfPages(t.printPdf("kinsoku.pdf"));
    ASSERT_EQ(pages.size(), 1);
    QStringList printed;
    // Only printed lines that hold あ or い (U+3044) are compared.
    for (const QString& l : pages[0].split(QLatin1Char('\n')))
        if (l.contains(QChar(0x3042)) || l.contains(QChar(0x3044))) printed << l.trimmed();
    EXPECT_EQ(printed,
              QStringList({QString(perRow - 1, QChar(0x3042)), QStringLiteral("あ。いいい")}));
}

TEST(PrintPdf, WholeMemoPrintsWhateverIsSelected)
{
    PrintProgram t;
    t.setMemo(QStringLiteral("最初の行\r\n選択した行\r\n最後の行"));
    // The selection is given in CP932 bytes here, so the second line starts at the byte length of
    // the first line and its CRLF in that encoding.
    const int start = int(cp932::fromUtf8(QStringLiteral("最初の行\r\n").toUtf8()).size());
    t.p.editor().setSelection(start, 10);
    // A selection does not narrow the print; all three lines still appear.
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
    // Opening the preview lays out its pages, so pageCount then holds the preview's count to
    // compare with the PDF.
    t.p.form->action("actPrintPreview")->trigger();
    const int previewPages = t.pc->pageCount();
    const QStringList pages = pdfPages(t.printPdf("long.pdf"));
    EXPECT_GT(previewPages, 2);
    EXPECT_EQ(pages.size(), previewPages);
    // Every memo line is printed once, in order, across the pages.
    QRegularExpression row(QStringLiteral("メモ行 (\\d{3})"));
    int expected = 1;
    // expected walks 1, 2, ... across all pages, so a line printed twice, skipped or out of order
    // breaks the sequence. After 250 lines it must stand at 251.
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
        // The switch is set on the print component's margins before printing. 120 lines take at
        // least two pages, so numbers are also checked past the first.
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
        // When on, all 120 rows carry their own number; when off, no row starts with a number
        // followed by a memo line.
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
        {"line numbers narrow the text",
         [](TPrintSettings& s) {
             s.Left = s.Right = 40;
             s.LineNumbers = true;
         }},
    };
    // The base run uses the default margins and must take at least two pages for a larger count to
    // mean anything.
    PrintProgram base;
    base.setMemo(numberedMemo(80, longLine));
    const int basePages = int(pdfPages(base.printPdf("base.pdf")).size());
    ASSERT_GE(basePages, 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrintProgram t;
        t.setMemo(numberedMemo(80, longLine));
        // Each case changes only its own program's margins. Taller margins leave fewer rows per
        // page, and narrower text wraps the long lines into more rows.
        c.widen(t.pc->SynEditPrint1.Margins);
        EXPECT_GT(pdfPages(t.printPdf("wide.pdf")).size(), basePages);
    }
}

TEST(PrintPdf, PrintCommandWritesWholeCopiesInTheDocumentsFolder)
{
    PrintProgram t;
    t.setMemo(numberedMemo(130));
    QString offeredFile;
    int runs = 0;
    // The seam sends every modal dialog to this handler. runs counts the calls, and any dialog
    // other than the print dialog is rejected.
    SeamGuard guard(setModalHandler, [&](QDialog& d) {
        ++runs;
        auto* dialog = qobject_cast<QPrintDialog*>(&d);
        if (!dialog) return int(QDialog::Rejected);
        d.show(); // the dialog fills its printer list when shown
        // The file name field shows the path the program offers, which the handler leaves
        // unchanged, so the PDF is written there.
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
    // The PDF must land in the documents folder under the memo's base name, and the memo's own
    // folder must hold no PDF, hidden ones included.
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
    // A page with no memo line gives an empty list, so the result keeps one entry per page.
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
    // The full print is the reference: all[k] holds the memo lines of page k + 1.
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
        // An empty pages list means the pages from the first chosen one (page 1 when from is 0) to
        // the last page, reversed when asked. With 3 to 99, that is pages 3 up to all.size().
        QList<int> expected = c.pages;
        if (expected.isEmpty()) {
            for (int p = c.from ? c.from : 1; p <= all.size(); ++p)
                expected << p;
            if (c.reverse) std::reverse(expected.begin(), expected.end());
        }
        // Range and order are set directly on the program's QPrinter, which printPdf must follow.
        // All three are set again in each case because the printer carries over between cases.
        QPrinter& pr = t.pc->printer();
        pr.setPrintRange(c.from ? QPrinter::PageRange : QPrinter::AllPages);
        pr.setFromTo(c.from, c.to);
        pr.setPageOrder(c.reverse ? QPrinter::LastPageFirst : QPrinter::FirstPageFirst);
        const QList<QList<int>> got = memoLinesPerPage(pdfPages(t.printPdf("range.pdf")));
        // Each printed page must match, line for line, the reference page it stands for.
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
    // The preview's page count sets the range chosen below, 2 to count - 1, and the preview is
    // closed before printing.
    t.p.form->action("actPrintPreview")->trigger();
    const int previewPages = t.pc->pageCount();
    ASSERT_GE(previewPages, 4);
    t.p.form->action("actPreviewClose")->trigger();
    QString offered;
    SeamGuard guard(setModalHandler, [&](QDialog& d) {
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
        // If any needed widget is not found, the test fails and the dialog is cancelled, so
        // nothing prints from a half-set dialog.
        EXPECT_TRUE(range && (pages || (from && to)) && reverse);
        if (!range || !(pages || (from && to)) || !reverse) return int(QDialog::Rejected);
        EXPECT_TRUE(range->isEnabled());
        range->setChecked(true);
        if (pages) {
            pages->setText(QStringLiteral("2-%1").arg(previewPages - 1));
        } else {
            // The dialog's upper bound for the range must be the document's page count.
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
    // The first and last pages are left out, so count - 2 pages print.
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
    // The probe run only fills in the layout, whose rowsPerPage is the number of rows on one page
    // of the PDF printer.
    t.printPdf("probe.pdf"); // the rows of a page of the PDF printer
    ASSERT_TRUE(t.pc->SynEditPrint1.layout());
    const int perPage = t.pc->SynEditPrint1.layout()->rowsPerPage;
    // Worked example: perPage lines plus a final CRLF give perPage + 1 lines, the last one empty.
    // That empty row would open page 2 alone, so both the PDF and the preview must have one page.
    t.setMemo(numberedMemo(perPage) + QStringLiteral("\r\n"));
    const QStringList pages = pdfPages(t.printPdf("onepage.pdf"));
    EXPECT_EQ(pages.size(), 1);
    ASSERT_FALSE(pages.isEmpty());
    // The last memo line's number is padded to three digits, matching the memo text. On failure
    // the end of the page is shown.
    EXPECT_TRUE(
        pages[0].contains(QStringLiteral("メモ行 %1").arg(perPage, 3, 10, QLatin1Char('0'))))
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
    SeamGuard guard(setModalHandler, [&](QDialog& d) {
        // The printer setup command is expected to open a page setup dialog; any other dialog is
        // rejected.
        if (!qobject_cast<QPageSetupDialog*>(&d)) return int(QDialog::Rejected);
        caption = d.windowTitle();
        d.show();
        int found = 0;
        // All four margin fields must be found by name, so the visibility check cannot pass just
        // because they are absent; none of them may be visible.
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
    // The caption must also differ from the page settings dialog's own title.
    EXPECT_NE(caption, t.pc->PageSettingDlg->windowTitle());
    EXPECT_TRUE(shownSpinBoxes.isEmpty()) << shownSpinBoxes.join(' ').toStdString();
}

// Runs the print command and returns the PDF file its dialog offered; the dialog then gets
// file typed in (unless empty) and prints or is cancelled.
QString runPrintDialog(PrintProgram& t, const QString& file, bool print)
{
    // The starting text makes a run where no print dialog appeared show up in the comparison, not
    // as an empty path.
    QString offered = QStringLiteral("(no dialog)");
    SeamGuard guard(setModalHandler, [&](QDialog& d) {
        if (!qobject_cast<QPrintDialog*>(&d)) return int(QDialog::Rejected);
        d.show(); // the dialog fills its printer list when shown
        auto* edit = d.findChild<QLineEdit*>(QStringLiteral("filename"));
        if (!edit) return int(QDialog::Rejected);
        offered = edit->text();
        // An empty file keeps the offered name, so the PDF goes where the program proposed.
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
    // The cases walk the places tried in order: the folder named in user-dirs.dirs, then Documents
    // under the home folder, then the home folder itself.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrintProgram t;
        const QString home = t.p.dir + QStringLiteral("home");
        QDir().mkpath(home);
        EnvGuard homeVar("HOME", QFile::encodeName(home));
        if (c.homeDocuments) QDir().mkpath(home + QStringLiteral("/Documents"));
        // Removing user-dirs.dirs leaves no folder named at all; removing t.documents leaves a
        // name that points nowhere.
        if (!c.named) QFile::remove(t.p.dir + QStringLiteral(".config/user-dirs.dirs"));
        if (!c.namedExists) QDir(t.documents).removeRecursively();
        t.setMemo(QStringLiteral("文書フォルダへ"));
        const QString base = QFileInfo(t.p.dm->S.CurFile).completeBaseName();
        const QString expected = t.p.dir + QString::fromUtf8(c.folder) + "/" + base + ".pdf";
        // The dialog is accepted with the offered name, so the PDF is written there and read back.
        EXPECT_EQ(runPrintDialog(t, QString(), true), expected);
        const QStringList pages = pdfPages(expected);
        ASSERT_EQ(pages.size(), 1);
        EXPECT_TRUE(pages[0].contains(QStringLiteral("文書フォルダへ")));
    }
}

TEST(PrintPdf, LastPdfFolderChosenIsKeptForTheRun)
{
    PrintProgram t;
    t.setMemo(QStringLiteral("別のフォルダへ"));
    const QString base = QFileInfo(t.p.dm->S.CurFile).completeBaseName();
    const QString elsewhere = t.p.dir + QStringLiteral("他所");
    const QString cancelled = t.p.dir + QStringLiteral("取り消し");
    QDir().mkpath(elsewhere);
    QDir().mkpath(cancelled);

    // The first print offers the documents folder; the path typed in another folder is accepted
    // and written there.
    EXPECT_EQ(runPrintDialog(t, elsewhere + "/first.pdf", true), t.documents + "/" + base + ".pdf");
    ASSERT_EQ(pdfPages(elsewhere + "/first.pdf").size(), 1);
    // The next print offers the memo's name in the folder chosen last; a cancelled choice
    // does not count.
    EXPECT_EQ(runPrintDialog(t, cancelled + "/x.pdf", false), elsewhere + "/" + base + ".pdf");
    EXPECT_EQ(runPrintDialog(t, QString(), true), elsewhere + "/" + base + ".pdf");
    EXPECT_EQ(pdfPages(elsewhere + "/" + base + ".pdf").size(), 1);
    // Nothing reached the folder chosen in the cancelled dialog.
    EXPECT_TRUE(QDir(cancelled).isEmpty());

    // A new run starts from the documents folder again.
    ASSERT_TRUE(t.p.close());
    t.p.stop();
    t.start();
    t.setMemo(QStringLiteral("次の起動"));
    EXPECT_EQ(runPrintDialog(t, QString(), false),
              t.documents + "/" + QFileInfo(t.p.dm->S.CurFile).completeBaseName() + ".pdf");
}

TEST(PrintPdf, CancelledPrintDialogPrintsNothing)
{
    PrintProgram t;
    t.setMemo(QStringLiteral("印刷しない"));
    // Every modal dialog is rejected at once, so the print command stops at its dialog.
    SeamGuard guard(setModalHandler, [](QDialog&) { return int(QDialog::Rejected); });
    t.p.form->action("actPrint")->trigger();
    EXPECT_TRUE(QDir(t.documents).isEmpty());
    EXPECT_TRUE(QDir(t.p.usr()).entryList({"*.pdf"}, QDir::Files | QDir::Hidden).isEmpty());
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
    // Wrap stays false after the fallback. The cut first line loses its tail, while the second
    // line "次" still prints.
    EXPECT_FALSE(t.pc->SynEditPrint1.Wrap);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("次")));
    EXPECT_FALSE(pages[0].contains(QStringLiteral("長い行です")));

    // The preview falls back the same way, and the next refresh tries wrapping again.
    EXPECT_NO_THROW(t.pc->RefreshPreview());
    EXPECT_FALSE(t.pc->SynEditPrint1.Wrap);
    EXPECT_EQ(t.pc->SynEditPrint1.layout()->rows.size(), 2u);
    // With 15 mm margins the column holds characters again, so a refresh wraps, and the long first
    // line takes more than one row.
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
    // A6 is 105 mm wide, so 60 mm margins on both sides leave a negative width that no fallback
    // can use. Both printing and the preview throw.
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
    // A path in a folder that does not exist makes the job throw; a second print to a good path
    // must still work.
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
    MarginWords out;
    const QList<PdfWord>& w = page.words;
    std::vector<bool> taken(size_t(w.size()), false);
    // First pass: the first run of the three words pageNo, "/" and count becomes the footer. The
    // !out.footer test keeps only the first match, and its words are marked so the second pass
    // skips them.
    for (qsizetype i = 0; i + 2 < w.size(); ++i)
        if (w[i].text == QString::number(pageNo) && w[i + 1].text == "/" &&
            w[i + 2].text == QString::number(count) && !out.footer) {
            out.footer = w[i].box.united(w[i + 1].box).united(w[i + 2].box);
            taken[size_t(i)] = taken[size_t(i + 1)] = taken[size_t(i + 2)] = true;
        }
    // Second pass: the first word equal to name and the first equal to date are taken, and every
    // other word's box goes to text. Name and date must each match one whole word, so a date
    // containing a space would never be found.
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
        // The clock is fixed so the header date is known. The three cases print 9 March 2005 with
        // slashes, in kanji without leading zeros, and in the era form.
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
        // 130 memo lines make at least three pages, and each page is checked.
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
            // kPointsPerMm turns millimetres into the points of the word boxes; 17 mm is the 15 mm
            // side margin plus the 2 mm inset.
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
    // With -singlefile, pdftoppm writes png + ".png". Rendering at 72 dpi makes one pixel one PDF
    // point, so word boxes index the image directly.
    const QString png = pdf + QStringLiteral("-page");
    QProcess proc;
    proc.start(QStringLiteral("pdftoppm"),
               {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"),
                QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, png});
    // A failed render, or one taking over 60 seconds, returns {-1, -1}; callers check the first
    // value.
    if (!proc.waitForFinished(60000) || proc.exitCode() != 0) return {-1, -1};
    const QImage image(png + QStringLiteral(".png"));
    // Because these start at 255 and 0, a box wholly outside the image returns {255, 0}.
    int darkest = 255, lightest = 0;
    const QRect r = box.toAlignedRect().intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const int l = image.pixelColor(x, y).lightness();
            darkest = std::min(darkest, l);
            lightest = std::max(lightest, l);
        }
    // The first value is the darkest lightness and the second the lightest.
    return {darkest, lightest};
}

TEST(PrintPdf, HeaderAndFooterAreGrey)
{
    PrintProgram t;
    t.setMemo(QStringLiteral("黒い本文の行"));
    const QString pdf = t.printPdf("grey.pdf");
    const QList<PdfPage> pages = pdfWords(pdf);
    ASSERT_EQ(pages.size(), 1);
    // Only the name and footer boxes are used here; the date passed is not looked for.
    const MarginWords m = splitMarginWords(pages[0], QFileInfo(t.p.dm->S.CurFile).fileName(),
                                           QStringLiteral("-"), 1, 1);
    ASSERT_TRUE(m.name);
    ASSERT_TRUE(m.footer);
    std::optional<QRectF> text;
    // The body line has no space, so it is found as one whole word.
    for (const PdfWord& w : pages[0].words)
        if (w.text == QStringLiteral("黒い本文の行")) text = w.box;
    ASSERT_TRUE(text);
    const int nameDark = lightnessRange(pdf, *m.name).first;
    const int footerDark = lightnessRange(pdf, *m.footer).first;
    const int textDark = lightnessRange(pdf, *text).first;
    // Only the first value is checked for a failed render.
    ASSERT_GE(nameDark, 0) << "pdftoppm failed";
    // Ink in all three; the text is black, header and footer no darker than mid grey.
    EXPECT_LT(textDark, 60);
    for (const int dark : {nameDark, footerDark}) {
        EXPECT_GE(dark, 100);
        EXPECT_LT(dark, 200);
    }
}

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
    // The first case, "both", fills rowsOfBoth, and every later case must print the same memo
    // lines on the same pages.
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
        // 70 lines make exactly two pages, so the footers read "1 / 2" and "2 / 2".
        t.setMemo(numberedMemo(70));
        t.pc->SynEditPrint1.Margins.PrintHeader = c.header;
        t.pc->SynEditPrint1.Margins.PrintFooter = c.footer;
        const QStringList pages = pdfPages(t.printPdf("switch.pdf"));
        ASSERT_EQ(pages.size(), 2);
        const QString name = QFileInfo(t.p.dm->S.CurFile).fileName();
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i + 1);
            EXPECT_EQ(pages[i].contains(name), c.header);
            // FormatDateType 1 without weekday or leading zeros prints the date as "2005年3月9日".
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
    s.CurFile = t.p.usr() + "/" + name;
    const QList<PdfPage> pages = pdfWords(t.printPdf("longname.pdf"));
    ASSERT_EQ(pages.size(), 1);
    std::optional<QRectF> date, shortened;
    for (const PdfWord& w : pages[0].words) {
        if (w.text == QStringLiteral("2005年3月9日(水)")) date = w.box;
        // The shortened name is the word that holds the ellipsis U+2026.
        if (w.text.contains(QChar(0x2026))) {
            shortened = w.box;
            // The start and the end of the name stay; its middle gives way.
            EXPECT_TRUE(w.text.startsWith(QChar(0x540D))) << w.text.toStdString();
            EXPECT_TRUE(w.text.endsWith(QStringLiteral("末尾.txt"))) << w.text.toStdString();
        }
    }
    ASSERT_TRUE(date);
    ASSERT_TRUE(shortened);
    // The shortened name ends before the date starts, and the date keeps its place 17 mm from the
    // right edge.
    EXPECT_LT(shortened->right(), date->left());
    EXPECT_NEAR(date->right(), pages[0].size.width() - 17 * kPointsPerMm, 2);
}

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
    // Worked example for "top margin too small": Top 3 caps the header band at 3 mm whatever
    // Header says, too low for the line, so the header is left out. With 8 mm everywhere, the
    // bands still hold both lines.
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
        // PrintDate is the date the header prints. It must be one word for splitMarginWords to
        // find it.
        const QString date = t.pc->SynEditPrint1.PrintDate;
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
        // Body boxes stay at or below the top margin, with 1 point of slack, and between whichever
        // header and footer lines are shown.
        for (const QRectF& box : m.text) {
            EXPECT_GE(box.top(), c.top * mm - 1);
            EXPECT_GE(box.top(), headerEnd);
            EXPECT_LE(box.bottom(), footerStart);
        }
        // A shown header ends within the smaller of the header and top margins. A shown footer
        // starts within the smaller of the footer and bottom margins, counted from the page
        // bottom. A line left out puts its bound at the page edge.
        EXPECT_LE(headerEnd, std::min(c.header, c.top) * mm);
        EXPECT_GE(footerStart, page - std::min(c.footer, c.bottom) * mm);
    }
}

} // namespace
