// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up of the whole program, from its start to the first idle moment of its event loop and
// until the memo filter has read every memo's text (it does so 1.5 s after start-up, or at its
// first use: here it is asked to at once), against a bare Qt program (bare_app) that lists the
// same folder into a table above a QScintilla editor and then reads every memo file whole. Both run
// as processes in turn; each run's CPU time (user + system, the kernel's accounting of the finished
// child) and wall time are taken. Two folders: 10,000 memos with Japanese names and text, and an
// empty one. The bar is 1.5x the bare program's CPU time with 10,000 memos.

#include "benchutil.h"
#include "platform/cp932.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace
{

struct Run {
    double cpu = 0, wall = 0;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Starts the program with QN_EXIT_WHEN_IDLE set and waits for it; cpu < 0 when it failed.
Run runOnce(const QByteArray& program, const QByteArray& arg)
{
    std::vector<char*> args{const_cast<char*>(program.constData())};
    if (!arg.isEmpty()) args.push_back(const_cast<char*>(arg.constData()));
    args.push_back(nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.constData(), nullptr, nullptr, args.data(), environ) != 0)
        return {-1, 0};
    int status = 0;
    struct rusage ru {
    };
    if (wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {-1, 0};
    Run r;
    r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.cpu = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
            double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
    return r;
}

// A folder beside a copy of the program: the program keeps its settings beside itself.
bool prepare(const QString& home, int memos, QByteArray& program)
{
    using qn::bench::writeFile;
    const QString usr = home + QStringLiteral("/usr");
    QString first;
    if (!qn::bench::writeMemoFolder(usr, memos, first)) return false;
    const QString cur =
        usr + QLatin1Char('/') + (first.isEmpty() ? QStringLiteral("memo.txt") : first);
    if (first.isEmpty() && !writeFile(cur, {})) return false;
    const QString target = home + QStringLiteral("/Quellnote2");
    if (!QFile::copy(QStringLiteral(QN_PROGRAM), target)) return false;
    program = QFile::encodeName(target);
    return qn::bench::writeSettings(home, usr, cur);
}

} // namespace

int main()
{
    qputenv("QN_EXIT_WHEN_IDLE", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir tmp;
    // The program's own runtime folder, so a copy running elsewhere never meets this one.
    QDir().mkpath(tmp.path() + QStringLiteral("/run"));
    QFile::setPermissions(tmp.path() + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(tmp.path() + QStringLiteral("/run")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(tmp.path() + QStringLiteral("/config")));
    const int rounds = qEnvironmentVariableIntValue("QN_BENCH_ROUNDS") > 0
                           ? qEnvironmentVariableIntValue("QN_BENCH_ROUNDS")
                           : 7;
    const QByteArray bare = QByteArrayLiteral(QN_BARE_APP);

    double lastRatio = 0;
    for (const int memos : {0, 10000}) {
        const QString home = tmp.path() + QStringLiteral("/f%1").arg(memos);
        QByteArray program;
        if (!prepare(home, memos, program)) {
            std::printf("cannot prepare the folder of %d memos\n", memos);
            return 2;
        }
        const QByteArray usr = QFile::encodeName(home + QStringLiteral("/usr"));
        std::vector<double> ourCpu, bareCpu, ourWall, bareWall, ratios;
        runOnce(program, {}); // warm the file cache and the font cache once
        runOnce(bare, usr);
        // In turn, so drift in the machine's load hits both alike.
        for (int round = 0; round < rounds; ++round) {
            const Run o = runOnce(program, {});
            const Run b = runOnce(bare, usr);
            if (o.cpu < 0 || b.cpu < 0) {
                std::printf("a program failed to start or to end cleanly\n");
                return 2;
            }
            ourCpu.push_back(o.cpu);
            bareCpu.push_back(b.cpu);
            ourWall.push_back(o.wall);
            bareWall.push_back(b.wall);
            ratios.push_back(o.cpu / b.cpu);
        }
        // A program that could not open the stored memo makes a new one (after a message box
        // that would end the timing early): the folder must hold just what was put there.
        const qsizetype files = QDir(home + QStringLiteral("/usr")).entryList(QDir::Files).size();
        if (files != std::max(memos, 1)) {
            std::printf("the program did not open the stored memo (%d files, not %d)\n", int(files),
                        std::max(memos, 1));
            return 2;
        }
        lastRatio = median(ratios);
        std::printf("%5d memos: ours %.0f ms CPU (%.0f ms wall), bare %.0f ms CPU (%.0f ms wall), "
                    "CPU ratio %.2fx\n",
                    memos, median(ourCpu) * 1e3, median(ourWall) * 1e3, median(bareCpu) * 1e3,
                    median(bareWall) * 1e3, lastRatio);
    }
    std::printf("start-up with 10000 memos: ratio %.2fx (bar: 1.5x)\n", lastRatio);
    return lastRatio <= 1.5 ? 0 : 1;
}
