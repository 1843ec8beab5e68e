// SPDX-License-Identifier: GPL-3.0-or-later
// A key typed into a 1 MB memo: the CPU time per key of the program's editor (its link
// colouring, caret rule and all) against a bare QsciScintilla holding the same text in the
// same font, both shown, wrapped and settled first. A key is the key press and everything
// the event loop does for it until it is idle again (styling, wrapping, painting). Sides
// alternate in batches so drift in the machine's load hits both alike. The bar is 1.5x.

#include "benchutil.h"
#include "edit/synedit.h"

#include <QApplication>
#include <QKeyEvent>
#include <Qsci/qsciscintilla.h>

#include <cstdio>

namespace
{

void settle()
{
    for (int i = 0; i < 8; ++i)
        QCoreApplication::processEvents();
}

// The caret to the middle of the memo once the whole memo is wrapped.
void prepare(QsciScintilla& ed)
{
    ed.resize(800, 600);
    ed.show();
    ed.SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
    const long middle = ed.SendScintilla(QsciScintilla::SCI_GETLINECOUNT) / 2;
    ed.SendScintilla(QsciScintilla::SCI_GOTOLINE, static_cast<unsigned long>(middle));
    ed.setFocus();
    settle();
}

// CPU seconds of this thread for typing `keys` letters, each followed by the event loop
// running until idle.
double type(QsciScintilla& ed, int keys)
{
    const double t0 = qn::bench::threadSeconds();
    for (int k = 0; k < keys; ++k) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(&ed, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(&ed, &release);
        settle();
    }
    return qn::bench::threadSeconds() - t0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QByteArray memo = qn::bench::japaneseMemo(1 << 20);
    const QFont font(QStringLiteral("IPAGothic"), 11);

    qn::TSynEdit ours;
    ours.setLooks(font, Qt::black, Qt::white, {Qt::blue, {}, false, false, true},
                  {Qt::darkMagenta, {}, false, false, true});
    ours.setMemoText(memo);
    prepare(ours);

    QsciScintilla bare;
    qn::bench::setUpBareWrapped(bare, font);
    bare.setText(QString::fromUtf8(qn::cp932::toUtf8(memo)));
    prepare(bare);

    const int batches = qEnvironmentVariableIntValue("QN_BENCH_ROUNDS") > 0
                            ? qEnvironmentVariableIntValue("QN_BENCH_ROUNDS")
                            : 9;
    const int keys = 20;
    std::vector<double> o, b, ratios;
    for (int round = 0; round < batches; ++round) {
        o.push_back(type(ours, keys) / keys);
        b.push_back(type(bare, keys) / keys);
        ratios.push_back(o.back() / b.back());
    }
    const double ratio = qn::bench::median(ratios);
    std::printf("memo: %lld bytes, %d keys a batch\nours: %.0f us CPU a key\nbare QScintilla: %.0f "
                "us CPU a key\ntyping in a 1 MB memo: ratio %.2fx (bar: 1.5x)\n",
                static_cast<long long>(memo.size()), keys, qn::bench::median(o) * 1e6,
                qn::bench::median(b) * 1e6, ratio);
    return ratio <= 1.5 ? 0 : 1;
}
