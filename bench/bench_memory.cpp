// SPDX-License-Identifier: GPL-3.0-or-later
// Memory and CPU with a 10 MB memo open, the whole program against the light editors a user
// might keep such a file in: each is started on the same display with the same Japanese text
// (code page 932 for the program, UTF-8 for the others), word wrap on, and left alone for a
// while (QN_BENCH_SETTLE seconds, 20 unless set); then its resident memory and the CPU time it
// has used are read. Then, as a user would, the text is clicked, Ctrl+End pressed and, once
// that has settled, 30 letters typed at the end (xdotool, 100 ms apart): the CPU time of the
// keys (until 2 s after the last) over 30 is the cost of a key at the end; then as much for 30
// more, which no longer pay for what a memo's first edit costs once. Rounds in turn
// (QN_BENCH_ROUNDS, 3 unless set), medians. Mousepad and FeatherPad are measured when
// installed. The bar: the program's memory at most 1.2x Mousepad's.
//
// Needs an X display (DISPLAY) with a window manager, and xdotool; the other editors are
// started without a session bus, so each is a process of its own.

#include "benchutil.h"
#include "platform/cp932.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{

struct Seen {
    double rssMb = -1;
    double cpuSeconds = -1;
    double keyMs = -1;
    double moreKeyMs = -1;
};

constexpr int kKeys = 30;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

Seen readProc(pid_t pid)
{
    Seen s;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                s.rssMb = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        // Fields after the command's closing parenthesis; utime and stime are the 12th and 13th.
        const QByteArray all = stat.readAll();
        const QList<QByteArray> f = all.mid(all.lastIndexOf(')') + 2).split(' ');
        if (f.size() > 12)
            s.cpuSeconds = (f[11].toDouble() + f[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
    }
    return s;
}

// The CPU time of the process's threads now, in seconds, to the nanosecond: /proc's stat counts
// in clock ticks, too coarse for a few keys. Threads that ended are not in it.
double threadsCpuSeconds(pid_t pid)
{
    double total = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks.filePath(tid) + QStringLiteral("/schedstat"));
        if (f.open(QIODevice::ReadOnly)) total += f.readAll().split(' ').value(0).toDouble() / 1e9;
    }
    return total;
}

// Runs xdotool with the arguments given; its output, or null when it failed.
QByteArray xdotool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    QByteArray out = p.readAllStandardOutput();
    return out.isNull() ? QByteArray("") : out;
}

// Clicks into the text, low in the window (the program's editor is its lower half), presses
// Ctrl+End and types kKeys letters, and then kKeys more; the CPU time of the keys a key, in ms,
// of each batch: the first holds what the first edit of a memo costs once (its first recovery
// copy), the second what typing on costs.
struct Keys {
    double first = -1, more = -1;
};

Keys typeAtEnd(pid_t pid)
{
    // The window may not be mapped yet: the program's first is its main window.
    const QByteArray found =
        xdotool({QStringLiteral("search"), QStringLiteral("--sync"),
                 QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid)});
    const QString window = QString::fromLatin1(found.split('\n').value(0));
    if (window.isEmpty()) return {};
    const QByteArray geometry =
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window,
                 QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    int width = 0, height = 0;
    for (const QByteArray& line : geometry.split('\n')) {
        if (line.startsWith("WIDTH=")) width = line.mid(6).toInt();
        if (line.startsWith("HEIGHT=")) height = line.mid(7).toInt();
    }
    if (width <= 0 || height <= 0) return {};
    if (xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                 QString::number(width / 2), QString::number(height * 85 / 100),
                 QStringLiteral("click"), QStringLiteral("1"), QStringLiteral("key"),
                 QStringLiteral("ctrl+End")})
            .isNull())
        return {};
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const auto keys = [pid] {
        const double before = threadsCpuSeconds(pid);
        if (xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("100"),
                     QString(kKeys, QLatin1Char('a'))})
                .isNull())
            return -1.0;
        std::this_thread::sleep_for(std::chrono::seconds(2));
        return (threadsCpuSeconds(pid) - before) * 1e3 / kKeys;
    };
    Keys out;
    out.first = keys();
    out.more = out.first < 0 ? -1 : keys();
    return out;
}

// Starts argv with env, lets it settle, reads it and ends it.
Seen runOnce(const std::vector<QByteArray>& argv, const std::vector<QByteArray>& env,
             int settleSeconds)
{
    std::vector<char*> args, envp;
    for (const QByteArray& a : argv)
        args.push_back(const_cast<char*>(a.constData()));
    args.push_back(nullptr);
    for (const QByteArray& e : env)
        envp.push_back(const_cast<char*>(e.constData()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), envp.data()) != 0) return {};
    std::this_thread::sleep_for(std::chrono::seconds(settleSeconds));
    Seen s = readProc(pid);
    const Keys keys = typeAtEnd(pid);
    s.keyMs = keys.first;
    s.moreKeyMs = keys.more;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return {}; // it ended early: no figure
    kill(pid, SIGTERM);
    for (int i = 0; i < 50 && waitpid(pid, &status, WNOHANG) != pid; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    return s;
}

// The environment of this process without the session bus, with a home and settings of its own.
std::vector<QByteArray> childEnv(const QString& home, const std::vector<QByteArray>& extra)
{
    std::vector<QByteArray> env;
    for (char** e = environ; *e; ++e) {
        const QByteArray kv(*e);
        if (kv.startsWith("DBUS_SESSION_BUS_ADDRESS=") || kv.startsWith("HOME=") ||
            kv.startsWith("XDG_CONFIG_HOME=") || kv.startsWith("XDG_DATA_HOME=") ||
            kv.startsWith("XDG_CACHE_HOME=") || kv.startsWith("QN_EXIT_WHEN_IDLE="))
            continue;
        env.push_back(kv);
    }
    const QByteArray h = QFile::encodeName(home);
    env.push_back("HOME=" + h);
    env.push_back("XDG_CONFIG_HOME=" + h + "/config");
    env.push_back("XDG_DATA_HOME=" + h + "/data");
    env.push_back("XDG_CACHE_HOME=" + h + "/cache");
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

struct Editor {
    const char* name;
    std::vector<QByteArray> argv;
    std::vector<QByteArray> env;
    std::vector<double> rss, cpu, keys, moreKeys;
};

} // namespace

int main()
{
    using qn::bench::writeFile;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::printf("bench_memory needs an X display (DISPLAY)\n");
        return 2;
    }
    const int rounds = qEnvironmentVariableIntValue("QN_BENCH_ROUNDS") > 0
                           ? qEnvironmentVariableIntValue("QN_BENCH_ROUNDS")
                           : 3;
    const int settle = qEnvironmentVariableIntValue("QN_BENCH_SETTLE") > 0
                           ? qEnvironmentVariableIntValue("QN_BENCH_SETTLE")
                           : 20;
    QTemporaryDir tmp;
    const QByteArray memo = qn::bench::japaneseMemo(10 * 1024 * 1024);
    const QString utf8File = tmp.path() + QStringLiteral("/memo-utf8.txt");
    if (!writeFile(utf8File, qn::cp932::toUtf8(memo))) return 2;

    // The program keeps its settings beside itself and opens the memo named there.
    const QString ourHome = tmp.path() + QStringLiteral("/ours");
    const QString usr = ourHome + QStringLiteral("/usr");
    const QString cur = usr + QStringLiteral("/memo.txt");
    const QString program = ourHome + QStringLiteral("/Quellnote2");

    std::vector<Editor> editors;
    editors.push_back(
        {"Quellnote2",
         {QFile::encodeName(program)},
         childEnv(ourHome, {"XDG_RUNTIME_DIR=" + QFile::encodeName(ourHome) + "/run"}),
         {},
         {},
         {},
         {}});
    const QByteArray text = QFile::encodeName(utf8File);
    const QString mousepad = QStandardPaths::findExecutable(QStringLiteral("mousepad"));
    // Every editor starts each round afresh: what one kept of its last run (a session, the
    // last file's state) must not change the next. Mousepad takes its settings from a key file,
    // word wrap on.
    const QString mousepadHome = tmp.path() + QStringLiteral("/mousepad");
    const QString featherpadHome = tmp.path() + QStringLiteral("/featherpad");
    const auto freshHomes = [&] {
        // The program too: the keys typed leave a recovery copy and its settings a caret place.
        return QDir(ourHome).removeRecursively() && QDir().mkpath(usr) &&
               QDir().mkpath(ourHome + QStringLiteral("/run")) &&
               QFile::setPermissions(ourHome + QStringLiteral("/run"), QFileDevice::ReadOwner |
                                                                           QFileDevice::WriteOwner |
                                                                           QFileDevice::ExeOwner) &&
               writeFile(cur, memo) && qn::bench::writeSettings(ourHome, usr, cur) &&
               QFile::copy(QStringLiteral(QN_PROGRAM), program) &&
               QDir(mousepadHome).removeRecursively() && QDir(featherpadHome).removeRecursively() &&
               QDir().mkpath(mousepadHome + QStringLiteral("/config/glib-2.0/settings")) &&
               QDir().mkpath(featherpadHome) &&
               writeFile(mousepadHome + QStringLiteral("/config/glib-2.0/settings/keyfile"),
                         "[org/xfce/mousepad/preferences/view]\nword-wrap=true\n");
    };
    if (!mousepad.isEmpty()) {
        const QString& home = mousepadHome;
        editors.push_back({"Mousepad",
                           {QFile::encodeName(mousepad), text},
                           childEnv(home, {"GSETTINGS_BACKEND=keyfile"}),
                           {},
                           {},
                           {},
                           {}});
    }
    const QString featherpad = QStandardPaths::findExecutable(QStringLiteral("featherpad"));
    if (!featherpad.isEmpty()) // wraps lines unless told otherwise
        editors.push_back({"FeatherPad",
                           {QFile::encodeName(featherpad), text},
                           childEnv(featherpadHome, {}),
                           {},
                           {},
                           {},
                           {}});

    for (int round = 0; round < rounds; ++round) {
        if (!freshHomes()) return 2;
        for (Editor& e : editors) {
            const Seen s = runOnce(e.argv, e.env, settle);
            if (s.rssMb < 0) {
                std::printf("%s did not run for %d s\n", e.name, settle);
                return 2;
            }
            if (s.keyMs < 0 || s.moreKeyMs < 0) {
                std::printf("could not type into %s (xdotool)\n", e.name);
                return 2;
            }
            e.rss.push_back(s.rssMb);
            e.cpu.push_back(s.cpuSeconds);
            e.keys.push_back(s.keyMs);
            e.moreKeys.push_back(s.moreKeyMs);
        }
    }
    for (const Editor& e : editors)
        std::printf("%-11s %6.0f MB resident, %5.2f s CPU in its first %d s, CPU a key at the "
                    "end: %6.2f ms (first %d), %6.2f ms (next %d)\n",
                    e.name, median(e.rss), median(e.cpu), settle, median(e.keys), kKeys,
                    median(e.moreKeys), kKeys);
    if (mousepad.isEmpty()) {
        std::printf("Mousepad is not installed: no ratio\n");
        return 0;
    }
    const double ratio = median(editors[0].rss) / median(editors[1].rss);
    std::printf("memory against Mousepad: %.2fx (bar: 1.2x)\n", ratio);
    return ratio <= 1.2 ? 0 : 1;
}
