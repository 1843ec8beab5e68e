// SPDX-License-Identifier: GPL-3.0-or-later
// Listing a folder of 10,000 memos with Japanese names as start-up does it (the scan with the
// rows' texts, names, the sort by name), plus the refresh of every row that each later memo
// switch runs, against the least any listing must do: readdir plus one stat per entry. Prints
// both medians of CPU time and their ratio; the bar is 3x.

#include "benchutil.h"
#include "store/filelistmodel.h"
#include "store/scan.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace
{

constexpr int kFiles = 10000;
constexpr int kRuns = 15;

// Keeps the compiler from dropping the measured work.
volatile long long sink = 0;

void bareLoop(const QByteArray& folder)
{
    DIR* dir = opendir(folder.constData());
    if (!dir) return;
    const int fd = dirfd(dir);
    long long total = 0;
    while (const dirent* e = readdir(dir)) {
        struct stat st;
        if (fstatat(fd, e->d_name, &st, 0) == 0) total += st.st_size + st.st_mtim.tv_sec;
    }
    closedir(dir);
    sink = sink + total;
}

void fillList(const QString& folder)
{
    QStringList paths, names;
    std::vector<qn::RowTexts> rows;
    qn::ScanUserDirRows(paths, rows, folder, {".txt", ".dat"}, 15);
    qn::MakeNameList(names, paths);
    qn::TFileListModel model;
    model.setRows(std::move(rows));
    model.sortRows(1);
    model.refreshTexts(names, paths);
    sink = sink + model.rowCount() + model.row(0).size.size();
}

template <typename F> double medianMs(F&& work)
{
    std::vector<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        // CPU time of this thread, the kernel's part included: other processes on a shared
        // machine do not count.
        const double t0 = qn::bench::threadSeconds();
        work();
        ms.push_back((qn::bench::threadSeconds() - t0) * 1e3);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

} // namespace

int main()
{
    QTemporaryDir tmp;
    if (!tmp.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString folder = tmp.path();
    for (int i = 0; i < kFiles; ++i) {
        // Names in the order people make them, not in the order they sort.
        QFile f(QStringLiteral("%1/%2の議事録メモ%3.%4")
                    .arg(folder, i % 3 ? QStringLiteral("会議") : QStringLiteral("打ち合わせ"))
                    .arg((i * 7919) % kFiles)
                    .arg(i % 2 ? "txt" : "dat"));
        if (!f.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot create %s\n", qPrintable(f.fileName()));
            return 1;
        }
        f.write(QByteArray(i % 3000, 'x'));
    }
    const QByteArray encFolder = QFile::encodeName(folder);

    // Warm the directory cache for both sides before timing either.
    bareLoop(encFolder);
    fillList(folder);

    // Interleave the two so drift in the machine's load hits both alike.
    std::vector<double> bare, fill;
    for (int round = 0; round < 3; ++round) {
        bare.push_back(medianMs([&] { bareLoop(encFolder); }));
        fill.push_back(medianMs([&] { fillList(folder); }));
    }
    std::sort(bare.begin(), bare.end());
    std::sort(fill.begin(), fill.end());
    const double b = bare[1], f = fill[1];
    std::printf("files: %d\nreaddir+stat loop: %.3f ms\nscan, names, row texts, sort, refresh: "
                "%.3f ms\nlisting 10000 memos: ratio %.2fx (bar: 3x)\n",
                kFiles, b, f, f / b);
    return f / b <= 3.0 ? 0 : 1;
}
