// SPDX-License-Identifier: GPL-3.0-or-later
// Moving through a 10 MB memo with word wrap on, and what the editor does in the background
// once it shows one, against the same with wrap off and against a bare wrapped QsciScintilla
// window holding the same text in the same font. Each figure is CPU time of the program's
// thread up to the last repaint and the last piece of idle work the event loop has (wall time
// on a shared machine mostly measures the other processes), with the repaints counted:
// - opening: the memo put in and shown, until the editor has nothing left to do;
// - Ctrl+End right after the memo is shown (its first paint only), the key alone ("answers")
//   and everything until idle; then Ctrl+Home and Page Down, each until idle.
// Rounds alternate the sides so drift in the machine's load hits all alike. The bars: Ctrl+End
// with wrap on at most 3x wrap off, the background work after opening at most 2x.

#include "benchutil.h"
#include "edit/synedit.h"

#include <QApplication>
#include <QKeyEvent>

#include <cstdio>

namespace
{

class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(o, e);
    }
};

struct Cost {
    double ms = 0;
    int paints = 0;
};

// Runs work, then the event loop until idle.
Cost untilIdle(QsciScintilla& ed, PaintCounter& counter, const std::function<void()>& work,
               double* answersMs = nullptr)
{
    counter.paints = 0;
    const double t0 = qn::bench::threadSeconds();
    work();
    if (answersMs) *answersMs = (qn::bench::threadSeconds() - t0) * 1e3;
    qn::bench::runUntilIdle();
    (void)ed;
    return {(qn::bench::threadSeconds() - t0) * 1e3, counter.paints};
}

void press(QsciScintilla& ed, int key, Qt::KeyboardModifiers mods)
{
    QKeyEvent e(QEvent::KeyPress, key, mods);
    QCoreApplication::sendEvent(&ed, &e);
    QCoreApplication::processEvents(); // the window answers: the key's own repaint
}

struct Round {
    Cost open, end, home, page;
    double endAnswers = 0;
};

Round run(QsciScintilla& ed, PaintCounter& counter, const std::function<void()>& load)
{
    Round r;
    // Opening and idling to the end.
    r.open = untilIdle(ed, counter, [&] {
        load();
        QCoreApplication::processEvents();
    });
    // Ctrl+End right after the first paint of a fresh load.
    load();
    QCoreApplication::processEvents();
    r.end = untilIdle(
        ed, counter, [&] { press(ed, Qt::Key_End, Qt::ControlModifier); }, &r.endAnswers);
    r.home = untilIdle(ed, counter, [&] { press(ed, Qt::Key_Home, Qt::ControlModifier); });
    r.page = untilIdle(ed, counter, [&] { press(ed, Qt::Key_PageDown, Qt::NoModifier); });
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QByteArray memo = qn::bench::japaneseMemo(10 << 20);
    const QString utf16 = QString::fromUtf8(qn::cp932::toUtf8(memo));
    const QFont font(QStringLiteral("IPAGothic"), 11);

    qn::TSynEdit ours;
    ours.setLooks(font, Qt::black, Qt::white, {Qt::blue, {}, false, false, true},
                  {Qt::darkMagenta, {}, false, false, true});
    ours.resize(800, 600);
    ours.show();
    ours.setFocus();
    PaintCounter oursPaints;
    ours.viewport()->installEventFilter(&oursPaints);

    QsciScintilla bare;
    qn::bench::setUpBareWrapped(bare, font);
    bare.resize(800, 600);
    bare.show();
    PaintCounter barePaints;
    bare.viewport()->installEventFilter(&barePaints);

    const int rounds = qEnvironmentVariableIntValue("QN_BENCH_ROUNDS") > 0
                           ? qEnvironmentVariableIntValue("QN_BENCH_ROUNDS")
                           : 3;
    std::vector<Round> on, off, b;
    std::vector<double> endRatio, openRatio;
    for (int round = 0; round < rounds; ++round) {
        ours.setWordWrap(true);
        on.push_back(run(ours, oursPaints, [&] { ours.setMemoText(memo); }));
        ours.setWordWrap(false);
        off.push_back(run(ours, oursPaints, [&] { ours.setMemoText(memo); }));
        b.push_back(run(bare, barePaints, [&] { bare.setText(utf16); }));
        endRatio.push_back(on.back().end.ms / off.back().end.ms);
        openRatio.push_back(on.back().open.ms / off.back().open.ms);
    }
    const auto med = [](const std::vector<Round>& v, auto field) {
        std::vector<double> x;
        for (const Round& r : v)
            x.push_back(field(r));
        return qn::bench::median(x);
    };
    const auto print = [&](const char* name, const std::vector<Round>& v) {
        std::printf("%s: opening until idle %.0f ms (%.0f repaints); Ctrl+End answers %.0f ms, "
                    "until idle %.0f ms (%.0f repaints); Ctrl+Home %.0f ms (%.0f); "
                    "Page Down %.0f ms (%.0f)\n",
                    name, med(v, [](const Round& r) { return r.open.ms; }),
                    med(v, [](const Round& r) { return double(r.open.paints); }),
                    med(v, [](const Round& r) { return r.endAnswers; }),
                    med(v, [](const Round& r) { return r.end.ms; }),
                    med(v, [](const Round& r) { return double(r.end.paints); }),
                    med(v, [](const Round& r) { return r.home.ms; }),
                    med(v, [](const Round& r) { return double(r.home.paints); }),
                    med(v, [](const Round& r) { return r.page.ms; }),
                    med(v, [](const Round& r) { return double(r.page.paints); }));
    };
    std::printf("memo: %lld bytes, CPU time of the program's thread, medians of %d rounds\n",
                static_cast<long long>(memo.size()), rounds);
    print("ours, wrap on ", on);
    print("ours, wrap off", off);
    print("bare, wrap on ", b);
    const double end = qn::bench::median(endRatio), open = qn::bench::median(openRatio);
    std::printf("Ctrl+End until idle, wrap on against off: ratio %.2fx (bar: 3x)\n"
                "opening until idle, wrap on against off: ratio %.2fx (bar: 2x)\n",
                end, open);
    return end <= 3 && open <= 2 ? 0 : 1;
}
