// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/shell.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include "processhelpers.h"
#include "testsupport.h"

#include <cstring>
#include <linux/capability.h>
#include <optional>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

using namespace qn::test;

namespace
{

using qn::test::WithoutPermissionOverride;

using namespace qn;
using namespace qn::shellcode;

// Returns false when the file cannot be opened or the write comes up short; permissions are only
// set when some are given, so an empty set keeps whatever the file was created with.
bool writeFile(const QString& path, const QByteArray& bytes, QFile::Permissions perms = {})
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    return perms ? QFile::setPermissions(path, perms) : true;
}

// Owner read, write and execute, and read and execute for group and others, the usual 0755 mode
// for a script.
const QFile::Permissions kExecutable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                       QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                       QFile::ExeOther;

// Records what would have been started instead of starting it.
class RecordLaunches
{
public:
    // setLaunchHandler hands back the handler it replaces, which the destructor puts back. Each
    // launch is copied into launches, and the call answers with succeed, so passing false makes
    // every launch look like a failure. The lambda captures this, so the object must stay where it
    // is while its handler is installed.
    explicit RecordLaunches(bool succeed = true)
    {
        m_old = setLaunchHandler([this, succeed](const Launch& l) {
            launches.push_back(l);
            return succeed;
        });
    }
    ~RecordLaunches() { setLaunchHandler(m_old); }
    std::vector<Launch> launches;

private:
    // The handler to reinstate on destruction.
    LaunchHandler m_old;
};

// Waits for a program started detached to leave its complete output behind.
std::optional<QByteArray> waitForFile(const QString& path)
{
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = f.readAll();
            if (bytes.endsWith('\n')) return bytes;
        }
        QThread::msleep(20);
    }
    return std::nullopt;
}

class ShellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        // The canonical path has symlinks resolved, so expected paths match the ones ShellOpen
        // reports. The trailing slash lets names be appended directly.
        dir = QFileInfo(tmp.path()).canonicalFilePath() + QLatin1Char('/');
        ASSERT_TRUE(writeFile(dir + "memo.txt", "text\r\n"));
        ASSERT_TRUE(writeFile(dir + "run.sh", "#!/bin/sh\nexit 0\n", kExecutable));
        ASSERT_TRUE(QDir().mkpath(dir + "sub"));
        ASSERT_TRUE(QDir().mkpath(dir + "bin"));
        // A command that can only be found through PATH, which the first test points at bin.
        ASSERT_TRUE(writeFile(dir + "bin/fakecmd", "#!/bin/sh\nexit 0\n", kExecutable));
    }

    QTemporaryDir tmp;
    QString dir;
};

struct OpenCase {
    const char* name;
    // Nullopt in kind means no launch may happen, and code is ShellOpen's expected result.
    QString target; // relative names are relative to the test's folder
    int code;
    std::optional<Launch::Kind> kind; // what is started, if anything
    QString argument;                 // Open: what xdg-open gets; Execute: the program
};

TEST_F(ShellTest, WhatIsStartedForEachKindOfTarget)
{
    // Bare names are looked up on PATH, and relative paths against the working folder.
    EnvGuard path("PATH", QFile::encodeName(dir + "bin"));
    // The working folder is changed so bare names and relative paths resolve against the test
    // folder, and it is put back at the end.
    const QString oldCwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir));

    // Relative targets are joined to the working folder without being normalised, and bare names
    // are tried in that folder before PATH. Non-ASCII URL text is sent as UTF-8 percent escapes,
    // so あ becomes %E3%81%82 and the blank becomes %20. Trailing blanks, embedded line breaks and
    // NUL are kept as part of the name, so those targets are never found.
    const std::vector<OpenCase> cases = {
        {"text file", dir + "memo.txt", kStarted, Launch::Open, dir + "memo.txt"},
        {"relative path", "sub/../memo.txt", kStarted, Launch::Open, dir + "sub/../memo.txt"},
        {"bare name of a file here", "memo.txt", kStarted, Launch::Open, dir + "memo.txt"},
        {"folder", dir + "sub", kStarted, Launch::Open, dir + "sub"},
        {"executable file", dir + "run.sh", kStarted, Launch::Execute, dir + "run.sh"},
        {"command on PATH", "fakecmd", kStarted, Launch::Execute, dir + "bin/fakecmd"},
        {"url keeps its ASCII", "http://example.com/a?b=c&d=%41#e", kStarted, Launch::Open,
         "http://example.com/a?b=c&d=%41#e"},
        {"url with blank and kana", QString::fromUtf8("https://ja.example.org/w?q=あ b"), kStarted,
         Launch::Open, "https://ja.example.org/w?q=%E3%81%82%20b"},
        {"mailto", "mailto:someone@example.com", kStarted, Launch::Open,
         "mailto:someone@example.com"},
        {"missing file", dir + "nothing.txt", kFileNotFound, {}, {}},
        {"unknown word", "nosuchthing", kFileNotFound, {}, {}},
        {"missing folder", dir + "nodir/nothing.txt", kPathNotFound, {}, {}},
        {"missing folder at the end", dir + "nodir/", kPathNotFound, {}, {}},
        {"file taken for a folder", dir + "memo.txt/x", kPathNotFound, {}, {}},
        {"two paths on two lines", dir + "memo.txt\r\n" + dir + "run.sh", kPathNotFound, {}, {}},
        {"two names on two lines", "memo.txt\r\nrun.sh", kFileNotFound, {}, {}},
        {"surrounding blank kept", dir + "memo.txt ", kFileNotFound, {}, {}},
        {"drive letter is no scheme", "C:\\memo.txt", kFileNotFound, {}, {}},
        {"empty", "", kFileNotFound, {}, {}},
        {"NUL inside", dir + QChar(0) + "memo.txt", kFileNotFound, {}, {}},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh recorder, so launches holds only that case's calls and the
        // previous handler is back before the next case.
        RecordLaunches rec;
        EXPECT_EQ(ShellOpen(c.target), c.code);
        if (!c.kind) {
            EXPECT_TRUE(rec.launches.empty());
            continue;
        }
        // ASSERT rather than EXPECT, so front() below is never called on an empty vector.
        ASSERT_EQ(rec.launches.size(), 1u);
        const Launch& l = rec.launches.front();
        EXPECT_EQ(l.kind, *c.kind);
        // Documents, folders and URLs go to xdg-open as its only argument, while executables are
        // run themselves with no arguments.
        if (*c.kind == Launch::Open) {
            EXPECT_EQ(l.program, QStringLiteral("xdg-open"));
            EXPECT_EQ(l.arguments, QStringList{c.argument});
        } else {
            EXPECT_EQ(l.program, c.argument);
            EXPECT_TRUE(l.arguments.isEmpty());
        }
    }
    QDir::setCurrent(oldCwd);
}

TEST_F(ShellTest, LauncherFailureMapsOntoNoHandlerOrBadExecutable)
{
    RecordLaunches rec(false);
    // When the launch fails, a document or URL reports no association but an executable reports a
    // bad executable, and each of the three calls still tried to launch.
    EXPECT_EQ(ShellOpen(dir + "memo.txt"), kNoAssociation);
    EXPECT_EQ(ShellOpen(QStringLiteral("http://example.com/")), kNoAssociation);
    EXPECT_EQ(ShellOpen(dir + "run.sh"), kBadExecutable);
    EXPECT_EQ(rec.launches.size(), 3u);
}

TEST_F(ShellTest, RefusedAccessGivesCodeFive)
{
    // Owner write only, so the file exists but cannot be read.
    ASSERT_TRUE(writeFile(dir + "secret.txt", "x", QFile::WriteOwner));
    ASSERT_TRUE(QDir().mkpath(dir + "closed"));
    ASSERT_TRUE(writeFile(dir + "closed/inside.txt", "x"));
    // Without the search bit the folder's entries cannot be looked up, so even a name that does
    // not exist inside it yields access denied rather than not found.
    ASSERT_TRUE(QFile::setPermissions(dir + "closed", QFile::WriteOwner));
    RecordLaunches rec;
    {
        // Root or a process with permission-overriding capabilities would read these anyway, so
        // the checks only mean something once those are dropped.
        WithoutPermissionOverride unprivileged;
        if (!unprivileged.ok())
            GTEST_SKIP() << "cannot drop the capabilities that override permissions";
        EXPECT_EQ(ShellOpen(dir + "secret.txt"), kAccessDenied);
        EXPECT_EQ(ShellOpen(dir + "closed/inside.txt"), kAccessDenied);
        EXPECT_EQ(ShellOpen(dir + "closed/missing.txt"), kAccessDenied);
    }
    // A refused target is never handed to a launcher.
    EXPECT_TRUE(rec.launches.empty());
    // Restores search permission on the folder so the temporary directory can delete its contents.
    QFile::setPermissions(dir + "closed", kExecutable);
}

struct HandOverCase {
    const char* name;
    QByteArray url;
    QByteArray expected;
};

TEST(UrlForHandOver, EncodesOnlyWhatAUrlCannotCarry)
{
    // Only blanks, control bytes, DEL and bytes from 0x80 up become uppercase %XX escapes, with
    // one escape per byte whatever the encoding. Existing percent signs, even in the invalid %zz,
    // and all printable ASCII punctuation pass through unchanged.
    const std::vector<HandOverCase> cases = {
        {"empty", "", ""},
        {"plain", "http://h/p?q=a&b=c", "http://h/p?q=a&b=c"},
        {"blank", "a b", "a%20b"},
        {"line break and tab", "a\r\n\tb", "a%0D%0A%09b"},
        {"NUL and DEL", QByteArray("\x00\x7f", 2), "%00%7F"},
        {"shift_jis", "\x82\xa0", "%82%A0"},
        {"high bytes", "\x80\xff", "%80%FF"},
        {"percent stays", "%41%zz", "%41%zz"},
        {"punctuation stays", "!\"#$&'()*+,-./:;<=>?@[\\]^_`{|}~",
         "!\"#$&'()*+,-./:;<=>?@[\\]^_`{|}~"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(urlForHandOver(c.url), c.expected);
    }
}

// The real launcher, with stand-ins on PATH that only write down how they were called.
class RealLauncherTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(dir + "fakebin"));
        // The fake opener writes its argument count and then each argument on its own line, so a
        // split argument would show as a larger count.
        ASSERT_TRUE(writeFile(dir + "fakebin/xdg-open",
                              "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" +
                                  QFile::encodeName(dir) + "xdg-open.out'\n",
                              kExecutable));
        // Records only how many arguments the script was run with.
        ASSERT_TRUE(writeFile(dir + "tool.sh",
                              "#!/bin/sh\nprintf 'ran %s\\n' \"$#\" > '" + QFile::encodeName(dir) +
                                  "tool.out'\n",
                              kExecutable));
    }
};

TEST_F(RealLauncherTest, ExistingTextFileReachesXdgOpen)
{
    // PATH holds nothing but the fake, so no real opener can be reached.
    EnvGuard path("PATH", QFile::encodeName(dir + "fakebin"));
    EXPECT_EQ(ShellOpen(dir + "memo.txt"), kStarted);
    const auto out = waitForFile(dir + "xdg-open.out");
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(*out, "1\n" + QFile::encodeName(dir) + "memo.txt\n");
}

TEST_F(RealLauncherTest, UrlReachesXdgOpenAsOneArgument)
{
    EnvGuard path("PATH", QFile::encodeName(dir + "fakebin"));
    // The raw bytes 0x82 0xA0 and the blank are escaped exactly as urlForHandOver does, and the
    // result still arrives as one argument.
    EXPECT_EQ(ShellOpenUrl("http://h/s?q=\x82\xa0 a&x=1"), kStarted);
    const auto out = waitForFile(dir + "xdg-open.out");
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(*out, "1\nhttp://h/s?q=%82%A0%20a&x=1\n");
}

TEST_F(RealLauncherTest, ExecutableFileIsStartedDirectly)
{
    EnvGuard path("PATH", QFile::encodeName(dir + "fakebin"));
    EXPECT_EQ(ShellOpen(dir + "tool.sh"), kStarted);
    const auto out = waitForFile(dir + "tool.out");
    ASSERT_TRUE(out.has_value());
    // A count of 0 shows the script was started with no arguments.
    EXPECT_EQ(*out, "ran 0\n");
    // The executable did not also go through the opener.
    EXPECT_FALSE(QFile::exists(dir + "xdg-open.out"));
}

TEST_F(RealLauncherTest, MissingTargetsStartNothing)
{
    EnvGuard path("PATH", QFile::encodeName(dir + "fakebin"));
    EXPECT_EQ(ShellOpen(dir + "nothing.txt"), kFileNotFound);
    EXPECT_EQ(ShellOpen(dir + "nodir/nothing.txt"), kPathNotFound);
    // Gives an opener that was wrongly started time to leave its output before absence is checked.
    QThread::msleep(200);
    EXPECT_FALSE(QFile::exists(dir + "xdg-open.out"));
}

TEST_F(RealLauncherTest, WithoutXdgOpenNothingHandlesDocuments)
{
    // sub holds no xdg-open, so the document cannot be handed to anything.
    EnvGuard path("PATH", QFile::encodeName(dir + "sub"));
    int reports = 0;
    // Counts reports. With Quiet mode the same failure gives no report.
    setNoHandlerReport([&reports] { ++reports; });
    EXPECT_EQ(ShellOpen(dir + "memo.txt"), kNoAssociation);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(ShellOpen(dir + "memo.txt", NoHandler::Quiet), kNoAssociation);
    EXPECT_EQ(reports, 1);
    // Clears the handler so nothing later calls a lambda that refers to this test's local.
    setNoHandlerReport({});
}

TEST_F(RealLauncherTest, OpenerThatFindsNoHandlerIsReportedWhenItEnds)
{
    // xdg-open exits 3 when it knows no way to open the target, 4 when the desktop's own
    // opener failed (which is how those answer a type nothing handles).
    struct Row {
        const char* name;
        int exitCode;
        NoHandler mode;
        int reports;
    };
    const Row rows[] = {
        {"opened", 0, NoHandler::Report, 0},
        {"file vanished meanwhile", 2, NoHandler::Report, 0},
        {"no method", 3, NoHandler::Report, 1},
        {"desktop opener failed", 4, NoHandler::Report, 1},
        {"no method, quiet", 3, NoHandler::Quiet, 0},
    };
    ASSERT_TRUE(QDir().mkpath(dir + "nohandler"));
    EnvGuard path("PATH", QFile::encodeName(dir + "nohandler"));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Removes the marker so each row waits for its own run of the opener.
        QFile::remove(dir + "ended");
        ASSERT_TRUE(writeFile(dir + "nohandler/xdg-open",
                              "#!/bin/sh\ntouch '" + QFile::encodeName(dir) + "ended'\nexit " +
                                  QByteArray::number(r.exitCode) + "\n",
                              kExecutable));
        int reports = 0;
        setNoHandlerReport([&reports] { ++reports; });
        EXPECT_EQ(ShellOpenUrl("http://h/", r.mode), kStarted);
        // ShellOpenUrl returns as soon as the opener starts, before its exit code exists.
        EXPECT_EQ(reports, 0) << "nothing is known before the opener ends";
        // The report comes through the event loop once the opener has ended.
        QDeadlineTimer deadline(10000);
        // Events are pumped so the queued report can run, until the marker exists and the expected
        // count is reached, or ten seconds pass.
        while (!deadline.hasExpired() && (reports < r.reports || !QFile::exists(dir + "ended"))) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
        // The marker appears before the opener exits, and a report may be expected to be zero, so
        // events are pumped a while longer to catch any late or extra report.
        QDeadlineTimer settle(300);
        while (!settle.hasExpired()) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
        EXPECT_EQ(reports, r.reports);
        setNoHandlerReport({});
    }
}

TEST_F(RealLauncherTest, FileThatExecRefusesIsNoExecutable)
{
    // It carries execute bits but has neither a #! line nor a binary format, so exec rejects it
    // and ShellOpen answers with a bad executable instead of opening it as text.
    ASSERT_TRUE(writeFile(dir + "notaprogram", "just text, marked executable\n", kExecutable));
    EXPECT_EQ(ShellOpen(dir + "notaprogram"), kBadExecutable);
}

} // namespace
