// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/printing.h"

#include "core/mainhost.h"
#include "datetime/datetimeformat.h"
#include "edit/fontcolor.h"
#include "edit/synedit.h"
#include "edit/urihighlighter.h"
#include "platform/filename.h"
#include "platform/home.h"
#include "platform/seams.h"
#include "print/pagesettingsdlg.h"
#include "settings/apply.h"
#include "store/datamodule.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGraphicsView>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <Qsci/qscilexer.h>
#include <stdexcept>

namespace qn
{

// Wires printing and print preview into the main window. TPrintController owns a high-resolution
// QPrinter, the TMemoPrint SynEditPrint1 and a preview widget that paints on that printer; the
// host's actions, found by name, trigger its handlers, and two rows of preview buttons mirror
// those actions. Opening the preview hides the list, editor, splitter, menu bar and status bar and
// shows Panel3, Panel4 and StatusBar2; closing it reverses this. Each refresh and each print
// relinks the editor and paginates with wrapping on, retrying with wrapping off when pagination
// throws. An idle hook keeps the page actions and the status line current, and an event filter
// turns each wheel turn into one scroll step.
void setEditorDisplayFont(TSynEdit& editor, const QFont& font)
{
    // Without a lexer the font goes straight to the editor. With a lexer, the lexer's styles
    // decide what is shown, so they are changed instead.
    QsciLexer* lx = editor.lexer();
    if (!lx) {
        editor.setFont(font);
        return;
    }
    // The three URI styles take the new font but keep their own bold, italic and underline, so
    // links keep their looks.
    for (int st : {int(TSynURISyn::Default), int(TSynURISyn::Link), int(TSynURISyn::Visited)}) {
        const QFont old = lx->font(st);
        QFont f = font;
        f.setBold(old.bold());
        f.setItalic(old.italic());
        f.setUnderline(old.underline());
        lx->setFont(f, st);
    }
    // The default font covers every style other than these three.
    lx->setDefaultFont(font);
}

TPrintController::TPrintController(MainHost& host, TDataModule1& dm)
    : QObject(&host.mainWindow()), m_host(host), m_window(host.mainWindow()), m_dm(dm),
      m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("PrintController"));
    // Full-page mode puts the painter's origin at the paper's corner, which is what paintPage
    // expects.
    m_printer->setFullPage(true);
    m_printer->setColorMode(QPrinter::Color);
    buildPreviewControls();
    PageSettingDlg = new TPageSettingDlg(&m_window);

    // An action the host does not know is skipped, leaving its handler unconnected instead of
    // failing.
    const auto on = [this](const char* name, void (TPrintController::*handler)()) {
        if (QAction* a = m_host.action(name)) connect(a, &QAction::triggered, this, handler);
    };
    on("actPrint", &TPrintController::actPrintExecute);
    on("actPrintPreview", &TPrintController::actPrintPreviewExecute);
    on("actPrintSetting", &TPrintController::actPrintSettingExecute);
    on("actPreviewClose", &TPrintController::actPreviewCloseExecute);
    on("actNextPrintPrevPage", &TPrintController::actNextPrintPrevPageExecute);
    on("actPreviewPrintPrevPage", &TPrintController::actPreviewPrintPrevPageExecute);
    on("actZoomIn", &TPrintController::actZoomInExecute);
    on("actZoomOut", &TPrintController::actZoomOutExecute);
    on("actRange", &TPrintController::actRangeExecute);
    on("actWhole", &TPrintController::actWholeExecute);
    on("actPageSetting", &TPrintController::actPageSettingExecute);

    // Update handlers run when the program falls idle, as the window's own do.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            [this] {
                // The idle pass does nothing while the window is hidden or disabled.
                if (m_window.isVisible() && m_window.isEnabled()) idleUpdate();
            });
    // Wheel events that reach the main window go to eventFilter, which hands them to
    // FormMouseWheel.
    m_window.installEventFilter(this);
}

TPrintController::~TPrintController()
{
    // The preview paints on the printer; it must go first, unless the window took it already.
    delete m_previewHolder.data();
}

void TPrintController::buildPreviewControls()
{
    // The panels are placed in the central widget's layout only when it is a QVBoxLayout;
    // otherwise they are created as children but not placed.
    auto* layout = qobject_cast<QVBoxLayout*>(m_window.centralWidget()->layout());
    QWidget* central = m_window.centralWidget();

    Panel3 = new QWidget(central);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto* grid = new QGridLayout(Panel3);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(4);
    // Two rows; each page and scale pair stands one above the other.
    const struct {
        const char* action;
        int row, column;
    } cells[] = {
        {"actPrint", 0, 0},
        {"actPrintSetting", 0, 1},
        {"actNextPrintPrevPage", 0, 2},
        {"actZoomIn", 0, 3},
        {"actRange", 0, 4},
        {"actPreviewClose", 0, 5},
        {"actPageSetting", 1, 1},
        {"actPreviewPrintPrevPage", 1, 2},
        {"actZoomOut", 1, 3},
        {"actWhole", 1, 4},
    };
    // Each button mirrors its action: a click triggers it, and every change to the action copies
    // its enabled state and text to the button. A missing action gives a blank button that does
    // nothing.
    for (const auto& c : cells) {
        QAction* a = m_host.action(c.action);
        auto* b = new QPushButton(a ? a->text() : QString(), Panel3);
        b->setObjectName(QStringLiteral("PreviewButton_") + QLatin1String(c.action));
        if (a) {
            b->setEnabled(a->isEnabled());
            connect(b, &QPushButton::clicked, a, &QAction::trigger);
            connect(a, &QAction::changed, b, [a, b] {
                b->setEnabled(a->isEnabled());
                b->setText(a->text());
            });
        }
        grid->addWidget(b, c.row, c.column);
        // The action name is kept with each button so that button() can find the button by name.
        m_buttons.append({QByteArray(c.action), b});
    }
    // Buttons of one width, so the two rows line up.
    int widest = 0;
    for (const auto& entry : std::as_const(m_buttons))
        widest = std::max(widest, entry.second->sizeHint().width());
    for (const auto& entry : std::as_const(m_buttons))
        entry.second->setMinimumWidth(widest);
    // Column 6 takes the spare width, which keeps the buttons packed to the left.
    grid->setColumnStretch(6, 1);
    // Printing is the default button (Enter), closing the cancel button (Esc).
    button("actPrint")->setDefault(true);
    // Both Return and keypad Enter go to pressEnter. Window scope lets them work while the preview
    // has the focus.
    for (QKeySequence key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* sc = new QShortcut(key, Panel3);
        sc->setContext(Qt::WindowShortcut);
        connect(sc, &QShortcut::activated, this, &TPrintController::pressEnter);
    }
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), Panel3);
    esc->setContext(Qt::WindowShortcut);
    // Esc goes through the action, so it does nothing while the action is disabled.
    connect(esc, &QShortcut::activated, this, [this] {
        if (QAction* a = m_host.action("actPreviewClose")) a->trigger();
    });
    Panel3->hide();

    Panel4 = new QWidget(central);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    // Kept so that the destructor can delete Panel4, and the preview with it, before the printer
    // goes.
    m_previewHolder = Panel4;
    auto* fill = new QVBoxLayout(Panel4);
    fill->setContentsMargins(0, 0, 0, 0);
    SynEditPrintPreview1 = new QPrintPreviewWidget(m_printer.get(), Panel4);
    SynEditPrintPreview1->setObjectName(QStringLiteral("SynEditPrintPreview1"));
    SynEditPrintPreview1->fitToWidth();
    fill->addWidget(SynEditPrintPreview1);
    // The preview asks for every page in one pass. The pages are painted from the last pagination;
    // before any pagination, page 1 is painted.
    connect(SynEditPrintPreview1, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* pr) {
        QPainter p(pr);
        const PrintLayout* lay = SynEditPrint1.layout();
        const int pages = lay ? lay->pageCount() : 1;
        for (int page = 1; page <= pages; ++page) {
            // newPage comes only between pages, so three pages take two newPage calls.
            if (page > 1) pr->newPage();
            SynEditPrint1.paintPage(p, page);
        }
    });
    // The preview's viewport is filtered so that the preview scrolls in the same single steps as
    // the window.
    if (QGraphicsView* view = SynEditPrintPreview1->findChild<QGraphicsView*>())
        view->viewport()->installEventFilter(this);
    Panel4->hide();

    StatusBar2 = new QStatusBar(central);
    StatusBar2->setObjectName(QStringLiteral("StatusBar2"));
    StatusBar2->setSizeGripEnabled(false);
    StatusPanel0 = new QLabel(StatusBar2);
    StatusPanel0->setMinimumWidth(100);
    StatusPanel1 = new QLabel(StatusBar2);
    StatusPanel1->setMinimumWidth(50);
    StatusBar2->addWidget(StatusPanel0);
    StatusBar2->addWidget(StatusPanel1);
    StatusBar2->hide();

    if (layout) {
        layout->insertWidget(0, Panel3);
        layout->insertWidget(1, Panel4, 1);
        layout->addWidget(StatusBar2);
    }
}

// A linear search over the ten buttons; a name not in the table gives nullptr.
QPushButton* TPrintController::button(const char* actionName) const
{
    for (const auto& [name, b] : m_buttons)
        if (name == actionName) return b;
    return nullptr;
}

// The preview counts as open only when both panes are hidden and both preview panels are shown, so
// a half-switched window does not count.
bool TPrintController::inPreview() const
{
    const WindowParts window = m_host.windowParts();
    return window.editorPane->isHidden() && window.listPane->isHidden() && !Panel3->isHidden() &&
           !Panel4->isHidden();
}

int TPrintController::currentPage() const
{
    return SynEditPrintPreview1->currentPage();
}

int TPrintController::pageCount() const
{
    return SynEditPrintPreview1->pageCount();
}

QScrollBar* TPrintController::previewScrollBar() const
{
    QGraphicsView* view = SynEditPrintPreview1->findChild<QGraphicsView*>();
    // Gives nullptr when the preview has no graphics view inside it.
    return view ? view->verticalScrollBar() : nullptr;
}

// Each call takes a fresh snapshot of the editor and resets the titles and the date, so previews
// and prints include edits made since the last link.
void TPrintController::linkEditor()
{
    m_printer->setColorMode(QPrinter::Color);
    SynEditPrint1.linkTo(m_host.editor());
    SynEditPrint1.Title = displayFileName(m_dm.S.CurFile);
    SynEditPrint1.DocTitle = displayFileName(m_dm.S.CurFile);
    SynEditPrint1.PrintDate = FormatDateTime(BuildInsertDateFormat(m_dm.S), Now());
}

void TPrintController::refreshOnce()
{
    // Paginating must come first: updatePreview repaints from SynEditPrint1's layout.
    SynEditPrint1.paginate(*m_printer);
    SynEditPrintPreview1->updatePreview();
}

// Tries a wrapped layout and then an unwrapped one. When both throw, the preview is still
// repainted and the second exception goes on to the caller. After a fallback, Wrap stays false
// until the next call sets it back.
void TPrintController::RefreshPreview()
{
    SynEditPrint1.Wrap = true;
    try {
        refreshOnce();
    } catch (const std::exception&) {
        SynEditPrint1.Wrap = false;
        try {
            refreshOnce();
        } catch (const std::exception&) {
            // Blank the old pages rather than show a memo the pagination no longer matches.
            SynEditPrintPreview1->updatePreview();
            throw;
        }
    }
}

void TPrintController::applyScale()
{
    // User mode turns the percent into a factor, so 150 gives 1.5.
    switch (Scale.mode) {
    case ScaleMode::PageWidth:
        SynEditPrintPreview1->fitToWidth();
        break;
    case ScaleMode::WholePage:
        SynEditPrintPreview1->fitInView();
        break;
    case ScaleMode::User:
        SynEditPrintPreview1->setZoomFactor(Scale.percent / 100.0);
        break;
    }
}

void TPrintController::actPrintPreviewExecute()
{
    linkEditor();
    const WindowParts window = m_host.windowParts();
    QMenuBar* bar = m_window.menuBar();
    // The sizes are saved and the menu bar hidden only while the list is showing, so opening the
    // preview again does not overwrite the saved sizes with those of hidden panes.
    if (!window.listPane->isHidden()) {
        m_splitterSizes = window.splitter->sizes();
        bar->setEnabled(false);
        bar->hide();
        window.listPane->hide();
    }
    if (!window.editorPane->isHidden()) window.editorPane->hide();
    if (!window.splitter->isHidden()) window.splitter->hide();
    if (Panel3->isHidden()) Panel3->show();
    if (Panel4->isHidden()) Panel4->show();
    if (StatusBar2->isHidden()) {
        window.statusBar->hide();
        StatusBar2->show();
    }
    // If this throws, the panels are already switched, and the scale and first page below are not
    // applied.
    RefreshPreview();
    applyScale();
    SynEditPrintPreview1->setCurrentPage(1);
    // The editor that had the focus is gone; keys now go to the preview.
    SynEditPrintPreview1->setFocus();
}

void TPrintController::actPreviewCloseExecute()
{
    const WindowParts window = m_host.windowParts();
    ApplySettings(m_host, m_dm);
    StatusBar2->hide();
    window.statusBar->show();
    Panel4->hide();
    Panel3->hide();
    QMenuBar* bar = m_window.menuBar();
    bar->show();
    bar->setEnabled(true);
    window.listPane->show();
    window.splitter->show();
    window.editorPane->show();
    // The list keeps the height it had before the preview.
    if (m_splitterSizes.size() == window.splitter->count())
        window.splitter->setSizes(m_splitterSizes);
    // Puts the focus back in the editor that the preview hid.
    m_host.SynEdit1Focus();
}

void TPrintController::prepareJob()
{
    m_printer->setDocName(displayFileName(m_dm.S.CurFile));
    // Without a printer the dialog offers a PDF file whose default name it would build from
    // the job name, the memo's full path, below the home folder. Offer the memo's name in the
    // folder last chosen for a PDF, at first the documents folder; not the memo folder, which
    // lists what it holds.
    if (m_printer->outputFormat() == QPrinter::PdfFormat) {
        // Qt names the PDF as UTF-8: a memo name that is not becomes the name as shown.
        const QString pdf = defaultPdfPath(displayFileName(m_dm.S.CurFile), pdfFolder());
        // An empty path leaves the printer's output file name unchanged.
        if (!pdf.isEmpty()) m_printer->setOutputFileName(pdf);
    }
}

QString TPrintController::pdfFolder() const
{
    // The last PDF folder is used only while it still exists as a folder.
    if (!m_lastPdfFolder.isEmpty() && QFileInfo(m_lastPdfFolder).isDir()) return m_lastPdfFolder;
    // The dialog refuses a file in a folder that is not there; fall back to one that is.
    const QString documents = XdgDocumentsDir(QProcessEnvironment::systemEnvironment());
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    const QString home = QDir::homePath();
    const QString homeDocuments = home + QStringLiteral("/Documents");
    // Falls back to the home folder itself when it has no Documents folder.
    return QFileInfo(homeDocuments).isDir() ? homeDocuments : home;
}

// Gives the page count for the print dialog's range: wrapped first, then unwrapped, and 1 when
// both throw. Wrap is left at the value that worked, or false.
int TPrintController::countPages()
{
    linkEditor();
    for (const bool wrap : {true, false}) {
        SynEditPrint1.Wrap = wrap;
        try {
            return SynEditPrint1.paginate(*m_printer).pageCount();
        } catch (const std::exception&) {
        }
    }
    return 1;
}

void TPrintController::actPrintExecute()
{
    prepareJob();
    // The dialog's page range counts the pages of the preview.
    const int pages = countPages();
    QPrintDialog dialog(m_printer.get(), &m_window);
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize |
                      QAbstractPrintDialog::PrintCollateCopies |
                      QAbstractPrintDialog::PrintPageRange);
    // When pagination fails, the range is just 1..1.
    dialog.setMinMax(1, pages);
    // On Cancel nothing prints and the PDF folder is not remembered.
    if (RunModal(dialog) != QDialog::Accepted) return;
    // The folder of the chosen PDF is remembered, so the next prepareJob offers it.
    if (m_printer->outputFormat() == QPrinter::PdfFormat && !m_printer->outputFileName().isEmpty())
        m_lastPdfFolder = QFileInfo(m_printer->outputFileName()).absolutePath();
    PrintJob();
}

void TPrintController::PrintJob()
{
    // countPages may have left Wrap false, so it is set again and the editor relinked before
    // printing.
    SynEditPrint1.Wrap = true;
    linkEditor();
    SynEditPrint1.Copies = m_printer->copyCount();
    try {
        SynEditPrint1.print(*m_printer);
    } catch (const std::exception&) {
        SynEditPrint1.Wrap = false;
        // If this second attempt throws too, the exception leaves PrintJob.
        SynEditPrint1.print(*m_printer);
    }
}

void TPrintController::actPrintSettingExecute()
{
    QPageSetupDialog dialog(m_printer.get(), &m_window);
    dialog.setWindowTitle(QStringLiteral("プリンタ設定"));
    // The margins that print are the page settings' own; the dialog's would change nothing.
    for (const char* name : {"topMargin", "bottomMargin", "leftMargin", "rightMargin"}) {
        // These are the object names of QPageSetupDialog's margin spin boxes. When the box sits in
        // a group box, the whole group is hidden; a name that is not found hides nothing.
        if (auto* box = dialog.findChild<QDoubleSpinBox*>(QLatin1String(name))) {
            if (auto* group = qobject_cast<QGroupBox*>(box->parentWidget()))
                group->hide();
            else
                box->hide();
        }
    }
    // Only an open preview is repaginated for the new paper, and RefreshPreview may throw out of
    // this handler.
    if (RunModal(dialog) == QDialog::Accepted && inPreview()) RefreshPreview();
}

void TPrintController::actNextPrintPrevPageExecute()
{
    // Clamped to the last page, so on page 3 of 3 it stays at 3.
    SynEditPrintPreview1->setCurrentPage(std::min(currentPage() + 1, pageCount()));
}

void TPrintController::actPreviewPrintPrevPageExecute()
{
    // Clamped to the first page.
    SynEditPrintPreview1->setCurrentPage(std::max(currentPage() - 1, 1));
}

void TPrintController::actZoomInExecute()
{
    // Scale holds the zoom state; applyScale then shows it.
    Scale.zoomIn();
    applyScale();
}

void TPrintController::actZoomOutExecute()
{
    Scale.zoomOut();
    applyScale();
}

void TPrintController::actRangeExecute()
{
    Scale.pageWidth();
    applyScale();
}

void TPrintController::actWholeExecute()
{
    Scale.wholePage();
    applyScale();
}

void TPrintController::actPageSettingExecute()
{
    // load resets the font choice to the editor font every time.
    PageSettingDlg->load(SynEditPrint1.Margins, m_dm.S.EditorFont);
    if (RunModal(*PageSettingDlg) != QDialog::Accepted) return;
    // The chosen font is stored and shown in the editor before linkEditor, because the print
    // source takes its fonts from the editor.
    m_dm.S.EditorFont = PageSettingDlg->fontChoice();
    setEditorDisplayFont(m_host.editor(), toQFont(m_dm.S.EditorFont));
    SynEditPrint1.Margins = PageSettingDlg->settings();
    linkEditor();
    RefreshPreview();
}

void TPrintController::idleUpdate()
{
    const int cur = currentPage();
    const int count = pageCount();
    const auto enable = [this](const char* name, bool on) {
        QAction* a = m_host.action(name);
        // setEnabled runs only when the state differs, so the changed signal that updates the
        // mirror buttons does not fire on every idle pass.
        if (a && a->isEnabled() != on) a->setEnabled(on);
    };
    enable("actNextPrintPrevPage", nextPageEnabled(cur, count));
    enable("actPreviewPrintPrevPage", previousPageEnabled(cur, count));
    // The status text is rewritten only when it changes.
    if (StatusBar2->isVisible() && inPreview()) {
        const QString line = previewStatusText(cur, count);
        if (StatusPanel0->text() != line) StatusPanel0->setText(line);
    }
}

void TPrintController::FormMouseWheel(int delta)
{
    if (!inPreview()) return;
    // Each wheel event moves one step whatever its size: a positive delta scrolls back, and a zero
    // or negative delta scrolls forward.
    if (QScrollBar* bar = previewScrollBar())
        bar->triggerAction(delta > 0 ? QAbstractSlider::SliderSingleStepSub
                                     : QAbstractSlider::SliderSingleStepAdd);
}

void TPrintController::pressEnter()
{
    // A focused button of the rows takes Enter itself, as buttons of a dialog do.
    auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
    // Only buttons in Panel3 are clicked this way; with the focus anywhere else, Enter prints.
    if (focused && Panel3->isAncestorOf(focused)) {
        focused->click();
        return;
    }
    if (QAction* a = m_host.action("actPrint")) a->trigger();
}

bool TPrintController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
        // The window's own wheel events scroll the preview and then go on as usual. The preview
        // viewport's events are consumed while the preview is open.
        if (watched == &m_window) {
            FormMouseWheel(delta);
        } else if (inPreview()) {
            // The preview's own wheel scrolling would add its steps to the window's line.
            FormMouseWheel(delta);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

TPrintController* installPrinting(MainHost& host, TDataModule1& dm)
{
    // Reuses a controller that is already a direct child of the main window, so installing twice
    // does not build a second set of panels.
    if (auto* existing =
            host.mainWindow().findChild<TPrintController*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new TPrintController(host, dm);
}

} // namespace qn
