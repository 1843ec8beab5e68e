// SPDX-License-Identifier: GPL-3.0-or-later
// The idle refresh of the status bar with 1 MB of memo selected against the same refresh with
// nothing selected, the caret standing at the same place. Prints both medians and their ratio;
// the bar is 2x. Also prints, for scale, what one refresh costs right after the selection
// changed, when the selection has to be counted.

#include "core/settings.h"
#include "datetime/datetimeformat.h"
#include "datetime/statusbar.h"
#include "edit/synedit.h"
#include "platform/cp932.h"

#include <QApplication>
#include <QLabel>
#include <QStatusBar>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

constexpr int kRefreshesPerRun = 2000;
constexpr int kRuns = 9;

template <typename F> double medianMicros(int perRun, F&& work)
{
    std::vector<double> us;
    for (int i = 0; i < kRuns; ++i) {
        const auto t0 = Clock::now();
        for (int k = 0; k < perRun; ++k)
            work();
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / perRun);
    }
    std::sort(us.begin(), us.end());
    return us[us.size() / 2];
}

QByteArray memoOfOneMegabyte()
{
    const QByteArray line =
        qn::cp932::encode(u"日本語のメモ、ｶﾀｶﾅ混じりのテキスト\tabc 1234 xyz\r\n");
    QByteArray memo;
    while (memo.size() < (1 << 20))
        memo += line;
    return memo + "end";
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    qn::Settings s;
    s.ShowStatusYear = s.ShowStatusMonth = s.ShowStatusDay = s.ShowStatusDayOfWeek = true;
    s.ShowStatusHour = s.ShowStatusMin = s.ShowStatusSec = s.ShowStatusZeroChar = true;
    const QString clockFormat = qn::BuildStatusFormat(s);

    qn::TSynEdit editor;
    const QByteArray memo = memoOfOneMegabyte();
    editor.setMemoText(memo);
    const int length = editor.memoLength();
    QStatusBar bar;
    qn::TStatusBarController status(bar);
    const auto refresh = [&] { status.refresh(editor, clockFormat, s, 1000); };

    const auto selectNothing = [&] { editor.setSelection(length, 0); };
    const auto selectAll = [&] { editor.setSelection(0, length); };

    // Interleave the two so drift in the machine's load hits both alike.
    std::vector<double> none, all;
    for (int round = 0; round < 3; ++round) {
        selectNothing();
        none.push_back(medianMicros(kRefreshesPerRun, refresh));
        selectAll();
        all.push_back(medianMicros(kRefreshesPerRun, refresh));
    }
    std::sort(none.begin(), none.end());
    std::sort(all.begin(), all.end());
    const double n = none[1], a = all[1];

    // A refresh that has to count: the counting rule flips each time, so no count is reused.
    selectAll();
    const double recount = medianMicros(5, [&] {
        s.CountMultiByte = !s.CountMultiByte;
        refresh();
    });

    std::printf("memo: %d bytes, selected: %d bytes (%s)\n", length, editor.selLength(),
                status.panel(qn::kPanelSelection)->text().toUtf8().constData());
    std::printf("refresh, nothing selected: %.2f us\nrefresh, 1 MB selected: %.2f us\n"
                "ratio: %.2fx (bar: 2x)\nrefresh right after the selection changed: %.0f us\n",
                n, a, a / n, recount);
    return a / n <= 2.0 ? 0 : 1;
}
