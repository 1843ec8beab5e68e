// SPDX-License-Identifier: GPL-3.0-or-later
// F11 (next memo) in the whole main window with 10,000 memos against the same with 1,000:
// each press saves nothing (no edit), opens the next memo, refreshes the rows and lets the
// window repaint. The memos hold Japanese text and their names sort in another order than
// the folder lists them. The bar is 2x the cost with 1,000 memos.

#include "benchutil.h"

#include "app/mainform.h"
#include "app/startup.h"
#include "platform/cp932.h"
#include "platform/seams.h"
#include "store/datamodule.h"
#include "store/filelistmodel.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <time.h>
#include <vector>

namespace
{

// A folder of memos and a settings file that opens the first of them.
bool prepare(const QString& home, int memos)
{
    const QString usr = home + QStringLiteral("/usr");
    QString first;
    return qn::bench::writeMemoFolder(usr, memos, first) &&
           qn::bench::writeSettings(home, usr, usr + QLatin1Char('/') + first);
}

// Median CPU seconds of one press of F11, the window's repaint included.
double pressCost(const QString& home, int presses)
{
    const QString oldExeDir = qn::setExeDirOverride(home + QLatin1Char('/'));
    double median = -1;
    {
        auto form = std::make_unique<qn::TMainForm>();
        auto dm = std::make_unique<qn::TDataModule1>(form.get());
        qn::StartUp(*dm);
        form->resize(900, 700);
        form->show();
        QAction* next = form->action("actNextEdit");
        const QString before = dm->S.CurFile;
        QCoreApplication::processEvents();
        std::vector<double> costs;
        for (int i = 0; i < presses; ++i) {
            const double t0 = qn::bench::threadSeconds();
            next->trigger();
            QCoreApplication::processEvents();
            costs.push_back(qn::bench::threadSeconds() - t0);
        }
        // A press that did not move on measured nothing.
        if (dm->S.CurFile != before) {
            std::sort(costs.begin(), costs.end());
            median = costs[costs.size() / 2];
        }
        dm.reset();
        form.reset();
    }
    qn::setExeDirOverride(oldExeDir);
    return median;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir tmp;
    qn::bench::keepHomeIn(tmp);
    QApplication app(argc, argv);
    const int presses = 41;
    double cost[2] = {0, 0};
    const int sizes[2] = {1000, 10000};
    for (int k = 0; k < 2; ++k) {
        const QString home = tmp.path() + QStringLiteral("/f%1").arg(sizes[k]);
        if (!prepare(home, sizes[k])) {
            std::printf("cannot prepare the folder of %d memos\n", sizes[k]);
            return 2;
        }
    }
    // Each folder's window twice, in turns, so drift in the machine's load hits both alike;
    // the cheaper of the two stands.
    for (int round = 0; round < 2; ++round)
        for (int k = 0; k < 2; ++k) {
            const double c = pressCost(tmp.path() + QStringLiteral("/f%1").arg(sizes[k]), presses);
            if (c < 0) {
                std::printf("F11 did not move to the next memo with %d memos\n", sizes[k]);
                return 2;
            }
            if (round == 0 || c < cost[k]) cost[k] = c;
        }
    const double ratio = cost[1] / cost[0];
    std::printf("F11 with 1000 memos: %.2f ms CPU\nF11 with 10000 memos: %.2f ms CPU\n",
                cost[0] * 1e3, cost[1] * 1e3);
    std::printf("F11 with 10000 memos against 1000: ratio %.2fx (bar: 2x)\n", ratio);
    return ratio <= 2.0 ? 0 : 1;
}
