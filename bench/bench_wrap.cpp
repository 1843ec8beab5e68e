// SPDX-License-Identifier: GPL-3.0-or-later
// Ctrl+End right after opening a 10 MB memo, with word wrap on against the same with wrap
// off: the key press and everything the event loop does for it until it is idle, in CPU time
// of the program's thread (the window is frozen for as long; wall time on a shared machine
// mostly measures the other processes). Ctrl+Home and Page Down are timed alongside. The bar:
// wrap on costs at most 3x wrap off.

#include "benchutil.h"
#include "edit/synedit.h"

#include <QApplication>
#include <QKeyEvent>

#include <cstdio>

namespace
{

double keyMillis(qn::TSynEdit& ed, int key, Qt::KeyboardModifiers mods)
{
    const double t0 = qn::bench::threadSeconds();
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QCoreApplication::sendEvent(&ed, &press);
    QCoreApplication::processEvents();
    return (qn::bench::threadSeconds() - t0) * 1e3;
}

struct Times {
    double end = 0, home = 0, page = 0;
};

Times run(qn::TSynEdit& ed, const QByteArray& memo, bool wrap)
{
    ed.setWrapMode(wrap ? QsciScintilla::WrapCharacter : QsciScintilla::WrapNone);
    ed.setMemoText(memo);
    QCoreApplication::processEvents(); // the first paint, as a window shows a memo it opened
    Times t;
    t.end = keyMillis(ed, Qt::Key_End, Qt::ControlModifier);
    t.home = keyMillis(ed, Qt::Key_Home, Qt::ControlModifier);
    t.page = keyMillis(ed, Qt::Key_PageDown, Qt::NoModifier);
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QByteArray memo = qn::bench::japaneseMemo(10 << 20);
    qn::TSynEdit ed;
    ed.setLooks(QFont(QStringLiteral("IPAGothic"), 11), Qt::black, Qt::white,
                {Qt::blue, {}, false, false, true}, {Qt::darkMagenta, {}, false, false, true});
    ed.resize(800, 600);
    ed.show();
    ed.setFocus();

    const int rounds = qEnvironmentVariableIntValue("QN_BENCH_ROUNDS") > 0
                           ? qEnvironmentVariableIntValue("QN_BENCH_ROUNDS")
                           : 3;
    std::vector<double> on, off, ratios, home, page;
    for (int round = 0; round < rounds; ++round) {
        const Times w = run(ed, memo, true);
        const Times n = run(ed, memo, false);
        on.push_back(w.end);
        off.push_back(n.end);
        home.push_back(w.home);
        page.push_back(w.page);
        ratios.push_back(w.end / n.end);
    }
    const double ratio = qn::bench::median(ratios);
    std::printf("memo: %lld bytes, CPU time a key\n"
                "wrap on: Ctrl+End %.0f ms, then Ctrl+Home %.0f ms, Page Down %.0f ms\n"
                "wrap off: Ctrl+End %.0f ms\n"
                "Ctrl+End in a 10 MB memo, wrap on against off: ratio %.2fx (bar: 3x)\n",
                static_cast<long long>(memo.size()), qn::bench::median(on), qn::bench::median(home),
                qn::bench::median(page), qn::bench::median(off), ratio);
    return ratio <= 3 ? 0 : 1;
}
