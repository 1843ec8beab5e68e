// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a 60 MB code page 932 memo in the main window, where it goes under a progress dialog
// (read, converted and made into the editor's document on another thread, taken by the editor
// in one step), against opening it all on the main thread as smaller memos open (the file read
// and given to the editor's loadMemoFile, which converts it aside while the editor lets go of
// the memo before). For scale, also the editor component's own setText of the same text
// already in UTF-8, undo collection off. Each is timed from start to the text shown; meanwhile
// a timer asks the event loop every 10 ms, and the longest it waited tells how long the window
// could not answer. Prints the medians and the ratio of the first two with its bar (1.5x).

#include "benchutil.h"

#include "app/mainform.h"
#include "app/startup.h"
#include "edit/synedit.h"
#include "platform/cp932.h"
#include "platform/seams.h"
#include "store/datamodule.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace
{

struct Timed {
    double ms = 0;
    double longestWait = 0;
};

// Runs work, timing it and the longest gap between two turns of the event loop meanwhile.
Timed timed(const std::function<void()>& work)
{
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start();
    clock.start();
    work();
    const qint64 end = clock.nsecsElapsed();
    longest = std::max(longest, end - last);
    return {double(end) / 1e6, double(longest) / 1e6};
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir tmp;
    qn::bench::keepHomeIn(tmp);
    QApplication app(argc, argv);

    const QByteArray memo = qn::bench::japaneseMemo(qsizetype(60) << 20);
    const QByteArray shown = qn::cp932::toUtf8(memo);
    const QString usr = tmp.path() + QStringLiteral("/usr");
    if (!QDir().mkpath(usr) || !qn::bench::writeFile(usr + QStringLiteral("/a.txt"), "a\r\n") ||
        !qn::bench::writeFile(usr + QStringLiteral("/big.txt"), memo) ||
        !qn::bench::writeSettings(tmp.path(), usr, usr + QStringLiteral("/a.txt")))
        return 2;
    qn::setExeDirOverride(tmp.path() + QLatin1Char('/'));
    // The progress dialog runs as the user sees it.
    qn::setModalHandler([](QDialog& d) { return d.exec(); });

    auto form = std::make_unique<qn::TMainForm>();
    auto dm = std::make_unique<qn::TDataModule1>(form.get());
    qn::StartUp(*dm);
    form->resize(900, 700);
    form->show();
    qn::TSynEdit direct;
    direct.resize(800, 600);
    direct.show();
    QsciScintilla bare;
    bare.setUtf8(true);
    bare.resize(800, 600);
    bare.show();
    bare.SendScintilla(QsciScintilla::SCI_SETUNDOCOLLECTION, 0UL);
    QApplication::processEvents();

    const auto ours = [&] {
        if (dm->OpenMemo(*form->SynEdit1(), usr + QStringLiteral("/big.txt")) !=
            qn::OpenResult::Opened)
            std::abort();
        QApplication::processEvents();
    };
    const auto baseline = [&] {
        // The window holds the memo's lock; the file is read as MemoFile reads it.
        QFile file(usr + QStringLiteral("/big.txt"));
        if (!file.open(QIODevice::ReadOnly)) std::abort();
        direct.loadMemoFile(file.readAll());
        QApplication::processEvents();
    };
    const auto scale = [&] {
        bare.SendScintilla(QsciScintilla::SCI_SETTEXT, shown.constData());
        QApplication::processEvents();
    };
    const auto back = [&] {
        dm->OpenMemo(*form->SynEdit1(), usr + QStringLiteral("/a.txt"));
        direct.loadMemoFile("a");
        bare.SendScintilla(QsciScintilla::SCI_SETTEXT, "a");
        QApplication::processEvents();
    };
    // A round untimed first: the first touches of fresh memory cost more than the work.
    ours();
    baseline();
    scale();
    back();
    std::vector<double> oursMs, theirsMs, bareMs, oursWait, theirsWait;
    const int rounds = qEnvironmentVariableIntValue("QN_BENCH_ROUNDS") > 0
                           ? qEnvironmentVariableIntValue("QN_BENCH_ROUNDS")
                           : 5;
    for (int round = 0; round < rounds; ++round) {
        const Timed o = timed(ours);
        const Timed t = timed(baseline);
        bareMs.push_back(timed(scale).ms);
        back();
        oursMs.push_back(o.ms);
        oursWait.push_back(o.longestWait);
        theirsMs.push_back(t.ms);
        theirsWait.push_back(t.longestWait);
    }
    ours();
    baseline();
    if (form->SynEdit1()->memoFileBytes() != memo || direct.editorText() != shown ||
        form->SynEdit1()->SendScintilla(QsciScintilla::SCI_GETLENGTH) != shown.size()) {
        std::printf("the opened memo differs from the file\n");
        return 2;
    }
    const double o = qn::bench::median(oursMs), t = qn::bench::median(theirsMs);
    std::printf("code page 932 memo: %lld bytes, %lld bytes in the editor\n"
                "open in the window, under its progress dialog: %.0f ms, the window waiting "
                "%.0f ms at most\n"
                "open all on the main thread (read, loadMemoFile): %.0f ms, the window waiting "
                "%.0f ms\n"
                "for scale, the editor component's setText of the UTF-8 text: %.0f ms\n"
                "ratio: %.2fx (bar: 1.5x)\n",
                static_cast<long long>(memo.size()), static_cast<long long>(shown.size()), o,
                qn::bench::median(oursWait), t, qn::bench::median(theirsWait),
                qn::bench::median(bareMs), o / t);
    dm.reset();
    form.reset();
    return o / t <= 1.5 ? 0 : 1;
}
