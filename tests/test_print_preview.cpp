// SPDX-License-Identifier: GPL-3.0-or-later
// The print preview in the window, the page settings dialog, and what the preview paints.

#include "printsupport.h"

using namespace qn;
using namespace qn::test;
using namespace qn::test::print;

namespace
{

// ---- the preview in the window ----

QStringList visibleButtonRow(TPrintController& pc, int row)
{
    // Collects the captions of the push buttons in one row of Panel3's grid, left to right,
    // skipping empty cells and non-button widgets; if Panel3's layout is not a QGridLayout, `grid`
    // is null, the loop never runs and the list comes back empty.
    auto* grid = qobject_cast<QGridLayout*>(pc.Panel3->layout());
    QStringList out;
    for (int col = 0; grid && col < grid->columnCount(); ++col)
        if (QLayoutItem* item = grid->itemAtPosition(row, col))
            if (auto* b = qobject_cast<QPushButton*>(item->widget())) out << b->text();
    return out;
}

// Entering the preview hides the menu bar, the splitter and the main status bar, and shows the
// preview, its own status bar and two rows of command buttons.
TEST(PrintPreview, TakesOverTheWindow)
{
    PrintProgram t;
    t.setMemo(numberedMemo(150));
    t.showWindow();
    TMainForm& f = *t.p.form;
    EXPECT_FALSE(t.pc->inPreview());
    f.action("actPrintPreview")->trigger();
    // Each test runs the controller's idle pass before it reads status texts or enabled states.
    t.pc->idleUpdate();

    EXPECT_TRUE(t.pc->inPreview());
    EXPECT_FALSE(f.menuBar()->isVisible());
    EXPECT_FALSE(f.menuBar()->isEnabled());
    EXPECT_FALSE(f.Splitter2()->isVisible());
    EXPECT_FALSE(f.StatusBar1()->isVisible());
    EXPECT_TRUE(t.pc->StatusBar2->isVisible());
    EXPECT_TRUE(t.pc->SynEditPrintPreview1->isVisible());
    // Checks that the button panel lies wholly above Panel4.
    EXPECT_LT(t.pc->Panel3->geometry().bottom(), t.pc->Panel4->geometry().top());
    // Both rows are compared as ordered lists, so moving a button to another cell or row fails
    // here; six buttons are expected in row 0 and four in row 1.
    EXPECT_EQ(visibleButtonRow(*t.pc, 0), (QStringList{"印刷(&P)", "プリンタ設定(&T)", "次頁(&N)",
                                                       "拡大(&I)", "幅(&R)", "閉じる(&C)"}));
    EXPECT_EQ(visibleButtonRow(*t.pc, 1),
              (QStringList{"ページ設定(&S)", "前頁(&V)", "縮小(&O)", "全体(&W)"}));
    // Print is the default button, which is what lets Enter print in EnterPrintsAndEscapeCloses.
    EXPECT_TRUE(t.pc->button("actPrint")->isDefault());
    EXPECT_EQ(t.pc->currentPage(), 1);
    // The page panel reads "ページ ： current / total", starting at page 1.
    EXPECT_EQ(t.pc->StatusPanel0->text(),
              QStringLiteral("ページ ： 1 / %1").arg(t.pc->pageCount()));
    EXPECT_EQ(t.pc->StatusPanel1->text(), QString());
}

// With a single page, neither next nor previous may be enabled, and the counter reads 1 / 1.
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

// Walks forward past the last page and back past the first, checking the page number, both
// actions' enabled states and the counter after every step.
TEST(PrintPreview, PageCommandsStopAtTheEnds)
{
    PrintProgram t;
    t.setMemo(numberedMemo(150));
    t.showWindow();
    TMainForm& f = *t.p.form;
    f.action("actPrintPreview")->trigger();
    const int last = t.pc->pageCount();
    // 150 numbered lines must fill exactly three pages at the starting page settings, or the step
    // table below no longer matches.
    ASSERT_EQ(last, 3);
    // Each row gives a command, the page expected after it, and whether next and previous should
    // then be enabled.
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
        // Pending events are handled and the idle pass is run before the checks, so the enabled
        // states reflect the new page.
        QApplication::processEvents();
        t.pc->idleUpdate();
        EXPECT_EQ(t.pc->currentPage(), s.page);
        EXPECT_EQ(f.action("actNextPrintPrevPage")->isEnabled(), s.next);
        EXPECT_EQ(f.action("actPreviewPrintPrevPage")->isEnabled(), s.previous);
        EXPECT_EQ(t.pc->StatusPanel0->text(), QStringLiteral("ページ ： %1 / 3").arg(s.page));
    }
    // Entering again goes back to the first page.
    f.action("actPrintPreview")->trigger();
    // Re-entering the preview always starts again at page 1, whatever page was shown last.
    EXPECT_EQ(t.pc->currentPage(), 1);
}

// Zoom in and zoom out step the custom scale, while Whole and Range switch the widget into its fit
// modes.
TEST(PrintPreview, ScaleCommandsDriveThePreview)
{
    PrintProgram t;
    // Trace of the table: zoom in gives 2.0; Whole fits the page; zoom in then gives 1.0 and zoom
    // out 0.5; Range fits the width; zoom out gives 0.25, and a further zoom out stays at 0.25.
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
        // The factor is compared only in CustomZoom, because in the fit modes it follows from the
        // widget's size.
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
    // Zooming in makes the page taller than the view, so the vertical scroll bar gets a range.
    f.action("actZoomIn")->trigger();
    QApplication::processEvents();
    QScrollBar* bar = t.pc->previewScrollBar();
    ASSERT_TRUE(bar);
    // At least ten single steps of room means a bar set to the middle can move one step either
    // way.
    ASSERT_GT(bar->maximum(), 10 * bar->singleStep());
    bar->setValue(bar->maximum() / 2);
    // Wheel events for the preview go to the viewport of the QGraphicsView inside the preview
    // widget.
    QWidget* viewport = t.pc->SynEditPrintPreview1->findChild<QGraphicsView*>()->viewport();

    // Builds a purely vertical wheel event at the target's centre and delivers it synchronously;
    // 120 units is one standard notch, and -120 turns towards the user.
    const auto wheel = [](QWidget* target, int delta) {
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QWheelEvent e(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &e);
    };
    // Each case chooses preview mode or not, and whether the wheel lands on the main window or on
    // the preview's viewport. The expected movement is one single step per notch, down for
    // negative deltas and up for positive ones.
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
        // The mode is switched only when it differs from the current one; the preview cases come
        // first, so the window is left once and stays out.
        if (c.preview != t.pc->inPreview())
            f.action(c.preview ? "actPrintPreview" : "actPreviewClose")->trigger();
        QApplication::processEvents();
        // The bar is put back in the middle each time, so each case measures its own movement from
        // a known start.
        bar->setValue(bar->maximum() / 2);
        const int before = bar->value();
        wheel(c.onForm ? static_cast<QWidget*>(&f) : viewport, c.delta);
        // Outside preview mode the expected change is zero, so a wheel on the window must not move
        // the hidden preview.
        EXPECT_EQ(bar->value() - before, c.lines * bar->singleStep());
    }
}

TEST(PrintPreview, LeavingRestoresThePanesAndFocusesTheEditor)
{
    PrintProgram t;
    t.setMemo(numberedMemo(30));
    t.showWindow();
    TMainForm& f = *t.p.form;
    // The file list takes focus first, so the last check proves focus goes to the editor and not
    // back to where it was.
    f.ListView1()->setFocus();
    // The list pane's height is recorded so the restored splitter can be compared with it.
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
    // `listTop + height - 1` is the list's last row, so the editor must start strictly below it.
    EXPECT_GT(editorTop, listTop + f.Panel2()->height() - 1);
    EXPECT_TRUE(f.Panel2()->isVisible());
    EXPECT_TRUE(f.Panel1()->isVisible());
    EXPECT_EQ(f.Panel2()->height(), listHeight);
    EXPECT_EQ(f.focusWidget(), f.SynEdit1());
}

TEST(PrintPreview, EnterPrintsAndEscapeCloses)
{
    PrintProgram t;
    t.setMemo(QStringLiteral("キーで操作"));
    t.showWindow();
    TMainForm& f = *t.p.form;
    // The window must be active before key clicks go to the focus widget.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.action("actPrintPreview")->trigger();
    QStringList dialogs;
    // Instead of running, each modal dialog is recorded by class name and answered with Rejected.
    SeamGuard guard(setModalHandler, [&](QDialog& d) {
        dialogs << d.metaObject()->className();
        return int(QDialog::Rejected);
    });
    // Return reaches the default Print button, so exactly one print dialog is expected.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(dialogs, QStringList{"QPrintDialog"});
    // A rejected print dialog leaves the preview open.
    EXPECT_TRUE(t.pc->inPreview());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(t.pc->inPreview());
    // Outside the preview Enter goes to the editor, not to printing.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // After Escape has closed the preview, Return must not open another print dialog.
    EXPECT_EQ(dialogs.size(), 1);
}

// Printer setup changes the page count of an open preview at once, but leaves a closed preview's
// count alone until it is opened again.
TEST(PrintPreview, PrinterSetupRefreshesOnlyAShownPreview)
{
    PrintProgram t;
    t.setMemo(numberedMemo(100));
    t.showWindow();
    TMainForm& f = *t.p.form;
    f.action("actPrintPreview")->trigger();
    const int a4Pages = t.pc->pageCount();
    f.action("actPreviewClose")->trigger();
    // `paper` is captured by reference, so the handler uses A6 first and A4 after it is reassigned
    // below.
    QPageSize paper(QPageSize::A6);
    // Dialogs other than page setup are rejected; the page setup dialog is accepted and its
    // printer is given `paper` before Accepted is returned.
    SeamGuard guard(setModalHandler, [&](QDialog& d) {
        auto* setup = qobject_cast<QPageSetupDialog*>(&d);
        if (!setup) return int(QDialog::Rejected);
        d.accept();
        setup->printer()->setPageSize(paper);
        return int(QDialog::Accepted);
    });
    f.action("actPrintSetting")->trigger();
    // The preview is hidden here, so its page count must still be the one from before.
    EXPECT_EQ(t.pc->pageCount(), a4Pages) << "the hidden preview was refreshed";

    f.action("actPrintPreview")->trigger();
    const int a6Pages = t.pc->pageCount();
    // A6 holds fewer lines per page than the starting paper, so the same memo needs more pages.
    EXPECT_GT(a6Pages, a4Pages);
    paper = QPageSize(QPageSize::A4);
    f.action("actPrintSetting")->trigger();
    // With the preview shown, going back to A4 must restore the starting count without reopening.
    EXPECT_EQ(t.pc->pageCount(), a4Pages);
}

// ---- page settings ----

struct PageDialogScript {
    // Runs on the page dialog after its opening values are recorded and before it is closed.
    std::function<void(TPageSettingDlg&)> edit;
    // Answers every font dialog opened while the script runs; left empty, those dialogs are
    // rejected.
    std::function<int(TFontDialog&)> font;
    // Chooses whether the page dialog is closed with Button3 (OK) or Button4 (Cancel).
    bool ok = true;
};

// `script` and `seen` are captured by reference, so both must outlive the guard that installs this
// handler. A font dialog opened from inside `edit` re-enters the handler and is answered by
// `script.font`.
ModalHandler pageDialogHandler(PageDialogScript& script, QStringList& seen)
{
    return [&script, &seen](QDialog& d) -> int {
        if (auto* font = qobject_cast<TFontDialog*>(&d)) {
            seen << "font";
            return script.font ? script.font(*font) : int(QDialog::Rejected);
        }
        auto* page = qobject_cast<TPageSettingDlg*>(&d);
        if (!page) return int(QDialog::Rejected);
        // Logs the six spin boxes and the check box as the dialog opens, before `edit` changes
        // them, e.g. "page 15 15 15 15 15 15 off".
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
        // The result of the page dialog itself is returned, so OK or Cancel decides what the
        // caller sees.
        return page->result();
    };
}

// Types a point size into the font dialog, accepts it and returns the accepted result.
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
        // The braced margins follow TPrintSettings' member order, not the UpDown order. In the
        // second case UpDown3 and UpDown4 (20, 21) fill the first two slots and UpDown1 and
        // UpDown2 (0, 100) the next two; in the third, 150 and -3 are expected to end as 100 and
        // 0.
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
             d.Button1->click();
         },
         [](TFontDialog& d) { return chooseSize(d, 24); }, false, TPrintSettings{}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh program per case keeps one case's margins or font from carrying into the next.
        PrintProgram t;
        t.setMemo(numberedMemo(20));
        t.showWindow();
        TMainForm& f = *t.p.form;
        f.action("actPrintPreview")->trigger();
        // Both the stored editor font and the font the editor shows are kept, to prove that an
        // unchanged case changes neither.
        const FontSpec before = t.p.dm->S.EditorFont;
        const QFont shownBefore = f.SynEdit1()->lexer()->font(0);
        PageDialogScript script{c.edit, c.font, c.ok};
        QStringList seen;
        SeamGuard guard(setModalHandler, pageDialogHandler(script, seen));
        f.action("actPageSetting")->trigger();
        ASSERT_FALSE(seen.isEmpty());
        // Every case must open the dialog with all six values at 15 and line numbers off.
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
            // A chosen size must reach the stored setting, the editor's display and the first
            // style of the print source.
            EXPECT_EQ(t.pc->SynEditPrint1.source().styles.front().font.pointSize(), c.fontSize);
        }
    }
}

// Clicks the font button twice in one dialog; each font dialog must open at the editor's size, not
// at the 26 chosen the first time, and the size is stored only once the page dialog is accepted.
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
    SeamGuard guard(setModalHandler, pageDialogHandler(script, seen));
    t.p.form->action("actPageSetting")->trigger();
    EXPECT_EQ(startSizes, QStringList({QString::number(editorSize), QString::number(editorSize)}));
    EXPECT_EQ(t.p.dm->S.EditorFont.size, 26);
}

// Margins of 100 on UpDown1 and UpDown2 shrink the printable area, so the open preview must need
// more pages at once, and line numbers give the layout a number column of positive width.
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
    SeamGuard guard(setModalHandler, pageDialogHandler(script, seen));
    t.p.form->action("actPageSetting")->trigger();
    EXPECT_GT(t.pc->pageCount(), pagesBefore);
    ASSERT_TRUE(t.pc->SynEditPrint1.layout());
    EXPECT_GT(t.pc->SynEditPrint1.layout()->frame.numberWidth, 0);
}

// After a restart in the same test object, the chosen font is kept while all six margins return to
// 15 and line numbers return to off.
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
    SeamGuard guard(setModalHandler, pageDialogHandler(script, seen));
    t.p.form->action("actPageSetting")->trigger();
    t.p.form->action("actPreviewClose")->trigger();
    // Shows that UpDown3 feeds the left margin, before the restart resets it.
    ASSERT_EQ(t.pc->SynEditPrint1.Margins.Left, 40);
    // The program must close cleanly before it is stopped and started again.
    ASSERT_TRUE(t.p.close());
    t.p.stop();

    t.start();
    EXPECT_EQ(t.p.dm->S.EditorFont.size, 19);
    const TPrintSettings& m = t.pc->SynEditPrint1.Margins;
    EXPECT_EQ(QList<int>({m.Left, m.Right, m.Top, m.Bottom, m.Header, m.Footer}),
              QList<int>(6, 15));
    EXPECT_FALSE(m.LineNumbers);
}

TEST(PageSettings, HeaderAndFooterSwitchesLastForTheRun)
{
    PrintProgram t;
    t.setMemo(numberedMemo(20));
    t.showWindow();
    t.p.form->action("actPrintPreview")->trigger();
    // The page dialog belongs to the controller, so its captions can be read without opening it.
    TPageSettingDlg& dlg = *t.pc->PageSettingDlg;
    EXPECT_EQ(dlg.CheckBox2->text(), QStringLiteral("ヘッダーを印刷(&H)"));
    EXPECT_EQ(dlg.CheckBox3->text(), QStringLiteral("フッターを印刷(&F)"));

    // One dialog is reused across steps; each row gives the ticks made, whether OK is pressed and
    // the expected switches afterwards. A cancelled step must keep the result of the last OK.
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
            // When QN_SCREENSHOT_DIR is set, a picture of the dialog is saved for inspection.
            const QString dir = qEnvironmentVariable("QN_SCREENSHOT_DIR");
            if (!dir.isEmpty()) d.grab().save(dir + "/page-settings.png");
            // What the dialog shows on opening is compared at the end of the step with the
            // settings confirmed before it.
            shownHeader = d.CheckBox2->isChecked();
            shownFooter = d.CheckBox3->isChecked();
            d.CheckBox2->setChecked(s.header);
            d.CheckBox3->setChecked(s.footer);
        };
        script.ok = s.ok;
        QStringList seen;
        const TPrintSettings before = t.pc->SynEditPrint1.Margins;
        SeamGuard guard(setModalHandler, pageDialogHandler(script, seen));
        t.p.form->action("actPageSetting")->trigger();
        EXPECT_EQ(shownHeader, before.PrintHeader);
        EXPECT_EQ(shownFooter, before.PrintFooter);
        EXPECT_EQ(t.pc->SynEditPrint1.Margins.PrintHeader, s.headerAfter);
        EXPECT_EQ(t.pc->SynEditPrint1.Margins.PrintFooter, s.footerAfter);
    }
    // The switches print: the header is on again, and both go to paper as set.
    t.p.form->action("actPreviewClose")->trigger();
    // After the last step both switches are on; the single printed page must carry the file's name
    // and the count "1 / 1".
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
    // A 60-line memo must paint white paper with dark text inside the preview's area of the
    // window.
    PrintProgram t;
    t.setMemo(numberedMemo(60));
    t.showWindow();
    t.p.form->action("actPrintPreview")->trigger();
    QApplication::processEvents();
    t.pc->idleUpdate();
    // Events, the idle pass and events again give the preview a chance to paint before the grab.
    QApplication::processEvents();
    const QImage shot = t.p.form->grab().toImage();
    const QString dir = qEnvironmentVariable("QN_SCREENSHOT_DIR");
    if (!dir.isEmpty()) shot.save(dir + "/preview.png");
    // Inside the preview: white paper with dark text on it.
    const QRect area(t.pc->SynEditPrintPreview1->mapTo(t.p.form.get(), QPoint(0, 0)),
                     t.pc->SynEditPrintPreview1->size());
    int white = 0, dark = 0;
    // Samples every second pixel both ways, counting lightness above 250 as paper and below 100 as
    // ink.
    for (int y = area.top(); y < area.bottom(); y += 2)
        for (int x = area.left(); x < area.right(); x += 2) {
            const QColor c = shot.pixelColor(x, y);
            if (c.lightness() > 250)
                ++white;
            else if (c.lightness() < 100)
                ++dark;
        }
    // `total` is about the number of samples taken, so at least a quarter must be white, and more
    // than 20 samples must be dark.
    const int total = (area.width() / 2) * (area.height() / 2);
    EXPECT_GT(white, total / 4);
    EXPECT_GT(dark, 20);
}

// Rows of the preview's paper, in a grab of the window, that hold ink: the top margin's, the
// body's and the bottom margin's (15 mm of an A4 page each way).
struct InkBands {
    // Each field counts pixel rows, not pixels.
    int top = 0, body = 0, bottom = 0;
};
// Finds the paper as the bounding box of near-white pixels in the preview area, and returns all
// zeros when it is under 100 rows tall. The band height scales 15 mm of 297: paper 594 rows tall
// gives a 30-row band. A row counts as inked if any pixel across the paper is darker than 200, and
// is sorted into top, body or bottom.
InkBands previewInk(PrintProgram& t, const char* shotName)
{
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

// Whole fits the full page in view, so the margin bands are inside the grab.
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

    // The switches are set directly rather than through the dialog, so RefreshPreview is called by
    // hand before the second grab, which must show ink only in the body.
    t.pc->SynEditPrint1.Margins.PrintHeader = false;
    t.pc->SynEditPrint1.Margins.PrintFooter = false;
    t.pc->RefreshPreview();
    const InkBands off = previewInk(t, "preview-whole-off.png");
    EXPECT_GT(off.body, 0);
    EXPECT_EQ(off.top, 0);
    EXPECT_EQ(off.bottom, 0);
}

} // namespace
