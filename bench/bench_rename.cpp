// SPDX-License-Identifier: GPL-3.0-or-later
// The rename from the first line on a line full of characters a file name cannot hold: the
// replacement against a baseline that only converts the same line to a wide string and back,
// which any replacement must do. Prints both medians, their ratio and the time for 4,000
// such characters; a replacement that searches the line again per character shows as a ratio
// that grows with the length.

#include "benchutil.h"
#include "store/memocommands.h"

#include <QString>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

constexpr int kRuns = 9;

template <typename F> double medianSeconds(int perRun, F&& work)
{
    std::vector<double> s;
    for (int i = 0; i < kRuns; ++i) {
        const double t0 = qn::bench::threadSeconds();
        for (int k = 0; k < perRun; ++k)
            work();
        s.push_back((qn::bench::threadSeconds() - t0) / perRun);
    }
    return qn::bench::median(s);
}

} // namespace

int main()
{
    for (const int n : {500, 2000, 4000}) {
        // Every character is one the name cannot hold, with a control character among them.
        QString line;
        for (int i = 0; i < n; ++i)
            line += QChar(u"\\/:,;*?\"<>|\t"[i % 12]);
        volatile qsizetype sink = 0;
        const double base = medianSeconds(200, [&] {
            const std::wstring w = line.toStdWString();
            sink = sink + QString::fromStdWString(w).size();
        });
        const double replace =
            medianSeconds(20, [&] { sink = sink + qn::replaceUnsafeFileNameChars(line).size(); });
        std::printf("%5d characters: baseline %8.1f us, replacement %8.1f us, ratio %.1fx\n", n,
                    base * 1e6, replace * 1e6, replace / base);
    }
    return 0;
}
