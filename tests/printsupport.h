// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the printing tests share: real PDF output read back with pdftotext, a frozen clock and a
// started program with printing installed.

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

namespace qn::test::print
{

// Pages of a PDF as pdftotext lays them out.
inline QStringList pdfPages(const QString& path)
{
    QProcess proc;
    proc.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!proc.waitForFinished(60000) || proc.exitCode() != 0) return {};
    QStringList pages = QString::fromUtf8(proc.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

// The words of each page of a PDF with their boxes, in points from the page's top left.
struct PdfWord {
    QString text;
    QRectF box;
};
struct PdfPage {
    QSizeF size;
    QList<PdfWord> words;
};
inline QList<PdfPage> pdfWords(const QString& path)
{
    QProcess proc;
    proc.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    if (!proc.waitForFinished(60000) || proc.exitCode() != 0) return {};
    const QString html = QString::fromUtf8(proc.readAllStandardOutput());
    static const QRegularExpression tag(QString::fromLatin1(
        "<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">|"
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">"
        "([^<]*)</word>"));
    QList<PdfPage> pages;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (!m.captured(1).isEmpty()) {
            pages.append({QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()), {}});
        } else if (!pages.isEmpty()) {
            QString text = m.captured(7);
            text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
                .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
            const QPointF topLeft(m.captured(3).toDouble(), m.captured(4).toDouble());
            const QPointF bottomRight(m.captured(5).toDouble(), m.captured(6).toDouble());
            pages.last().words.append({text, QRectF(topLeft, bottomRight)});
        }
    }
    return pages;
}

constexpr qreal kPointsPerMm = 72.0 / 25.4;

// The clock frozen at one time for a scope.
struct ClockGuard : SeamGuard<ClockHandler> {
    explicit ClockGuard(QDateTime at) : SeamGuard(setClockHandler, [at] { return at; }) {}
};

// A started program with printing installed.
struct PrintProgram {
    ProgramFixture p;
    TPrintController* pc = nullptr;

    // The documents folder xdg-user-dir names: inside the test's folder, never the real one.
    QString documents;

    PrintProgram()
    {
        documents = p.dir + QStringLiteral("文書");
        QDir().mkpath(documents);
        QDir().mkpath(p.dir + QStringLiteral(".config"));
        writeBytes(p.dir + QStringLiteral(".config/user-dirs.dirs"),
                   "XDG_DOCUMENTS_DIR=\"" + documents.toUtf8() + "\"\n");
        start();
    }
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
inline QString numberedMemo(int lines, const QString& tail = QStringLiteral("あいうえお abc"))
{
    QStringList out;
    for (int i = 1; i <= lines; ++i)
        out << QStringLiteral("メモ行 %1 %2").arg(i, 3, 10, QLatin1Char('0')).arg(tail);
    return out.join(QStringLiteral("\r\n"));
}

} // namespace qn::test::print
