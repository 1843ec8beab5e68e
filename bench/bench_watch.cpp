// SPDX-License-Identifier: GPL-3.0-or-later
// A folder of 10,000 listed memos where another program changes 500 files at once (250
// rewritten, 125 new, 125 deleted): the time from the last change until the memo lists and the
// list's rows are right again, against one full scan and fill of the list in the same run.
// The bar is one full scan. The watcher's own wait for the burst to end (a quiet time) is not
// work and is not counted; it is printed for reference.

#include "platform/dirwatch.h"
#include "store/filelistmodel.h"
#include "store/foldersync.h"
#include "store/memolist.h"
#include "store/scan.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;
constexpr int kFiles = 10000;
constexpr int kChanged = 500;
constexpr int kRounds = 9;
const QStringList kExts = {QStringLiteral(".txt"), QStringLiteral(".dat")};

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

bool writeFile(const QString& path, int size)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(QByteArray(size, 'x')) == size;
}

// What start-up and a change of folder do: scan, names, every row's texts, one sort.
void fullScan(const QString& folder, qn::TMemoList& memos, qn::TFileListModel& model)
{
    QStringList paths;
    qn::ScanUserDir(paths, folder, kExts, 15);
    memos.assign(paths);
    std::vector<qn::RowTexts> rows;
    rows.reserve(size_t(paths.size()));
    for (const QString& p : std::as_const(paths))
        if (auto r = qn::rowTextsFor(p)) rows.push_back(*r);
    model.setRows(std::move(rows));
    model.sortRows(1);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir tmp;
    if (!tmp.isValid()) return 1;
    const QString folder = tmp.path();
    for (int i = 0; i < kFiles; ++i)
        if (!writeFile(QStringLiteral("%1/memo%2.txt").arg(folder).arg(i), i % 3000)) return 1;

    qn::TMemoList memos;
    qn::TFileListModel model;
    qn::DirWatch watch;
    int passes = 0;
    QObject::connect(
        &watch, &qn::DirWatch::changed, [&](const std::set<QByteArray>& changed, bool rescan) {
            ++passes;
            qn::FolderPass pass =
                qn::syncFolderLists(memos, folder, changed, rescan, kExts, 15, QString());
            model.applyChanges(pass.removed, pass.added, pass.listed, 1);
        });
    fullScan(folder, memos, model);
    watch.watch(folder);

    std::vector<double> scanMs, passMs;
    int next = kFiles;
    for (int round = 0; round < kRounds; ++round) {
        auto t0 = Clock::now();
        fullScan(folder, memos, model);
        scanMs.push_back(msSince(t0));

        // The burst: rewrite 250 listed memos (new sizes), add 125, delete 125.
        for (int k = 0; k < kChanged / 2; ++k) {
            const int i = (round * 997 + k * 37) % kFiles;
            writeFile(QStringLiteral("%1/memo%2.txt").arg(folder).arg(i), 3000 + round * 1100);
        }
        for (int k = 0; k < kChanged / 4; ++k)
            writeFile(QStringLiteral("%1/memo%2.txt").arg(folder).arg(next++), 10);
        for (int k = 0; k < kChanged / 4; ++k)
            QFile::remove(QStringLiteral("%1/memo%2.txt").arg(folder).arg(8000 + round * 125 + k));
        const int before = passes;
        t0 = Clock::now();
        watch.flush();
        passMs.push_back(msSince(t0));
        if (passes != before + 1) {
            std::fprintf(stderr, "the burst took %d passes\n", passes - before);
            return 1;
        }
    }

    // The lists must be exactly what a new scan finds.
    QStringList check;
    qn::ScanUserDir(check, folder, kExts, 15);
    QStringList sortedPaths = memos.paths();
    std::sort(check.begin(), check.end());
    std::sort(sortedPaths.begin(), sortedPaths.end());
    if (check != sortedPaths || model.rowCount() != check.size()) {
        std::fprintf(stderr, "lists differ from the folder after the passes\n");
        return 1;
    }

    std::sort(scanMs.begin(), scanMs.end());
    std::sort(passMs.begin(), passMs.end());
    const double s = scanMs[scanMs.size() / 2], p = passMs[passMs.size() / 2];
    std::printf("memos: %d, changed at once: %d\n"
                "one full scan and fill: %.3f ms\n"
                "one pass over the burst: %.3f ms (plus the watcher's quiet time of 80 ms)\n"
                "ratio: %.2fx (bar: 1x)\n",
                kFiles, kChanged, s, p, p / s);
    return p / s <= 1.0 ? 0 : 1;
}
