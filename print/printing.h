// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Printing from the main window: the print and printer setup commands, the print preview that
// takes the window over (its button rows, page and scale commands and page line), and the
// page settings. One printer object serves the dialogs, the preview and the print job.

#include "print/memoprint.h"
#include "print/printlayout.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>

class QLabel;
class QMainWindow;
class QPrintPreviewWidget;
class QPrinter;
class QPushButton;
class QScrollBar;
class QStatusBar;
class QWidget;

namespace qn
{

class TDataModule1;
class MainHost;
class TPageSettingDlg;
class TSynEdit;

// Puts a font into the editor's display, keeping each style's bold, italic and underline.
void setEditorDisplayFont(TSynEdit& editor, const QFont& font);

class TPrintController : public QObject
{
    Q_OBJECT
public:
    TPrintController(MainHost& host, TDataModule1& dm);
    ~TPrintController() override;

    TMemoPrint SynEditPrint1;
    QPrinter& printer() { return *m_printer; }
    PreviewScale Scale;

    QWidget* Panel3 = nullptr; // the preview's button rows
    QWidget* Panel4 = nullptr; // holds the preview
    QPrintPreviewWidget* SynEditPrintPreview1 = nullptr;
    QStatusBar* StatusBar2 = nullptr;
    QLabel* StatusPanel0 = nullptr;
    QLabel* StatusPanel1 = nullptr;
    TPageSettingDlg* PageSettingDlg = nullptr;
    // The button of an action on the preview's rows, or nullptr.
    QPushButton* button(const char* actionName) const;

    // The editor and file list panes hidden, the button rows and the preview shown.
    bool inPreview() const;
    int currentPage() const;
    int pageCount() const;
    QScrollBar* previewScrollBar() const;

    void actPrintPreviewExecute();
    void actPreviewCloseExecute();
    void actPrintExecute();
    void actPrintSettingExecute();
    void actNextPrintPrevPageExecute();
    void actPreviewPrintPrevPageExecute();
    void actZoomInExecute();
    void actZoomOutExecute();
    void actRangeExecute();
    void actWholeExecute();
    void actPageSettingExecute();

    // Re-paginates with wrapping and redraws the preview; when that fails, once more without
    // wrapping, whose failure is thrown on.
    void RefreshPreview();
    // Prints the whole memo on the printer as it stands after the print dialog, with the
    // same fallback.
    void PrintJob();
    // The page buttons' enabling and the page line; runs whenever the program falls idle.
    void idleUpdate();
    // One line up for a positive delta, one down otherwise; only in the preview.
    void FormMouseWheel(int delta);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPreviewControls();
    void linkEditor();
    void refreshOnce();
    void applyScale();
    void prepareJob();
    // Pages of the memo on the printer as it stands, as the preview counts them.
    int countPages();
    void pressEnter();
    // Where the print dialog offers to write a PDF.
    QString pdfFolder() const;

    MainHost& m_host;
    QMainWindow& m_window;
    TDataModule1& m_dm;
    std::unique_ptr<QPrinter> m_printer;
    QList<QPair<QByteArray, QPushButton*>> m_buttons;
    QList<int> m_splitterSizes;
    QPointer<QWidget> m_previewHolder;
    QString m_lastPdfFolder; // the folder of the last PDF printed, for this run
};

// Connects the print, preview, printer setup and page settings commands of the window and
// adds the preview's controls to it. A second call returns the controller of the first.
TPrintController* installPrinting(MainHost& host, TDataModule1& dm);

} // namespace qn
