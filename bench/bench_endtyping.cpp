// SPDX-License-Identifier: GPL-3.0-or-later
// A key typed at the end of a 10 MB memo in the whole program (window, status bar, idle
// handlers, recovery copy, link colouring, the filter's index), against the same key typed at
// the memo's start, with word wrap on and off, and against a bare wrapped QsciScintilla window
// holding the same text with its caret at the end. A key is the key press and release and
// everything the event loop does for them until it has nothing left to do (styling, wrapping,
// painting, the idle handlers), in CPU time of the program's thread. Sides alternate in batches so
// drift in the machine's load hits all alike. The bars: the end costs at most 1.5x the start,
// wrap on and off.

#include "app/mainform.h"
#include "app/startup.h"
#include "benchutil.h"
#include "edit/synedit.h"
#include "platform/seams.h"
#include "store/datamodule.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QThread>
#include <Qsci/qsciscintilla.h>

#include <cstdio>
#include <memory>

namespace
{

// CPU seconds of this thread a key, typing `keys` letters into w.
double typeKeys(QWidget& w, int keys)
{
    const double t0 = qn::bench::threadSeconds();
    for (int k = 0; k < keys; ++k) {
        QCoreApplication::postEvent(
            &w, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
        QCoreApplication::postEvent(
            &w, new QKeyEvent(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
        qn::bench::runUntilIdle();
    }
    return (qn::bench::threadSeconds() - t0) / keys;
}

void caretTo(QsciScintilla& ed, bool end)
{
    ed.SendScintilla(end ? QsciScintilla::SCI_DOCUMENTEND : QsciScintilla::SCI_DOCUMENTSTART);
    qn::bench::runUntilIdle();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir tmp;
    qn::bench::keepHomeIn(tmp);
    const QString home = tmp.path();
    const QString usr = home + QStringLiteral("/usr");
    const QByteArray memo = qn::bench::japaneseMemo(10 << 20);
    const QString name = QStringLiteral("大きなメモ.txt");
    if (!QDir().mkpath(usr) || !qn::bench::writeFile(usr + QLatin1Char('/') + name, memo) ||
        !qn::bench::writeSettings(home, usr, usr + QLatin1Char('/') + name)) {
        std::fprintf(stderr, "cannot write the memo folder\n");
        return 2;
    }
    qn::setExeDirOverride(home + QLatin1Char('/'));
    QApplication app(argc, argv);
    // A box would wait for a click that never comes.
    qn::setMessageBoxHandler([](const qn::MessageBoxRequest& r) {
        std::fprintf(stderr, "box: %s\n", qPrintable(r.text));
        return qn::MsgResult::Ok;
    });

    auto form = std::make_unique<qn::TMainForm>();
    auto dm = std::make_unique<qn::TDataModule1>(form.get());
    qn::StartUp(*dm);
    form->resize(900, 700);
    form->show();
    form->SynEdit1Focus();
    qn::TSynEdit& ours = *form->SynEdit1();
    QElapsedTimer opening;
    opening.start();
    while (ours.SendScintilla(QsciScintilla::SCI_GETLENGTH) < memo.size() &&
           opening.elapsed() < 120000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    if (ours.SendScintilla(QsciScintilla::SCI_GETLENGTH) < memo.size()) {
        std::fprintf(stderr, "the memo did not open\n");
        return 2;
    }
    qn::bench::runUntilIdle();

    QsciScintilla bare;
    qn::bench::setUpBareWrapped(bare, ours.font());
    bare.setText(QString::fromUtf8(qn::cp932::toUtf8(memo)));
    bare.resize(ours.size());
    bare.show();
    qn::bench::runUntilIdle();

    const int batches = qEnvironmentVariableIntValue("QN_BENCH_ROUNDS") > 0
                            ? qEnvironmentVariableIntValue("QN_BENCH_ROUNDS")
                            : 5;
    const int keys = 10;
    struct Side {
        std::vector<double> start, end;
    } on, off;
    std::vector<double> bareEnd, ratioOn, ratioOff, ratioBare;
    for (int round = 0; round < batches; ++round) {
        for (const bool wrap : {true, false}) {
            Side& side = wrap ? on : off;
            ours.setWordWrap(wrap);
            qn::bench::runUntilIdle();
            caretTo(ours, false);
            side.start.push_back(typeKeys(ours, keys));
            caretTo(ours, true);
            side.end.push_back(typeKeys(ours, keys));
        }
        caretTo(bare, true);
        bareEnd.push_back(typeKeys(bare, keys));
        ratioOn.push_back(on.end.back() / on.start.back());
        ratioOff.push_back(off.end.back() / off.start.back());
        ratioBare.push_back(on.end.back() / bareEnd.back());
    }
    ours.setWordWrap(true);
    const auto ms = [](const std::vector<double>& v) { return qn::bench::median(v) * 1e3; };
    const double rOn = qn::bench::median(ratioOn), rOff = qn::bench::median(ratioOff);
    std::printf("memo: %lld bytes, %d keys a batch, %d batches, CPU time a key\n"
                "wrap on:  start %.2f ms, end %.2f ms, end against start %.2fx (bar: 1.5x)\n"
                "wrap off: start %.2f ms, end %.2f ms, end against start %.2fx (bar: 1.5x)\n"
                "bare wrapped QScintilla, end: %.2f ms; ours at the end against it %.4fx\n",
                static_cast<long long>(memo.size()), keys, batches, ms(on.start), ms(on.end), rOn,
                ms(off.start), ms(off.end), rOff, ms(bareEnd), qn::bench::median(ratioBare));
    // The recovery copy is not left behind as if the program had crashed.
    ours.clearModified();
    dm.reset();
    form.reset();
    return rOn <= 1.5 && rOff <= 1.5 ? 0 : 1;
}
