// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/instanceguard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "processhelpers.h"
#include "testsupport.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <optional>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qn::test;

extern char** environ;

namespace
{

using qn::test::RunningProgram;
using qn::test::WithoutPermissionOverride;

using qn::InstanceGuard;
using Result = qn::InstanceGuard::Result;

// Another process opening the lock file on its own and asking for the lock: true when it got it.
std::optional<bool> childGetsLock(const QString& path)
{
    // The child opens the file itself and so gets its own open file description; flock locks
    // belong to that description, so its attempt conflicts with a lock held anywhere, this process
    // included.
    const QByteArray native = QFile::encodeName(path);
    const pid_t pid = ::fork();
    // The child exits with 0 when it got the lock, 1 when it would block and 2 on any other
    // failure, using _exit so none of the parent's inherited cleanup runs.
    if (pid == 0) {
        const int fd = ::open(native.constData(), O_RDONLY);
        if (fd < 0) ::_exit(2);
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::_exit(0);
        ::_exit(errno == EWOULDBLOCK ? 1 : 2);
    }
    // A failed fork, a failed wait, an abnormal end or exit code 2 all give nullopt, so callers
    // can tell an error from a refused lock.
    if (pid < 0) return std::nullopt;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return std::nullopt;
    return WEXITSTATUS(status) == 0;
}

// Each test gets its own temporary folder, removed afterwards, and stops at once if the folder
// could not be made.
class GuardTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }
    QTemporaryDir tmp;
};

TEST_F(GuardTest, SecondHolderIsBusyUntilTheFirstIsGone)
{
    const QString lockFile = InstanceGuard::lockFilePath(QStringLiteral("Quellnote2"), tmp.path());
    // Holding the first guard in an optional lets reset() destroy it mid-test, which must free the
    // lock so that the second guard's retry succeeds.
    std::optional<InstanceGuard> first(std::in_place, tmp.path());
    ASSERT_EQ(first->acquire(QStringLiteral("Quellnote2")), Result::Acquired);
    EXPECT_TRUE(first->isHeld());
    EXPECT_TRUE(QFileInfo(lockFile).isFile());

    InstanceGuard second(tmp.path());
    EXPECT_EQ(second.acquire(QStringLiteral("Quellnote2")), Result::Busy);
    EXPECT_FALSE(second.isHeld());
    EXPECT_EQ(childGetsLock(lockFile), std::optional<bool>(false)) << "another process";

    first.reset();
    EXPECT_EQ(second.acquire(QStringLiteral("Quellnote2")), Result::Acquired);
    EXPECT_EQ(childGetsLock(lockFile), std::optional<bool>(false));
    second.release();
    EXPECT_FALSE(second.isHeld());
    EXPECT_EQ(childGetsLock(lockFile), std::optional<bool>(true));
}

// Each name has its own lock, so holding one name does not block the other, while a third guard is
// busy on both.
TEST_F(GuardTest, NamesAreIndependent)
{
    InstanceGuard current(tmp.path());
    InstanceGuard earlier(tmp.path());
    InstanceGuard another(tmp.path());
    EXPECT_EQ(current.acquire(QStringLiteral("Quellnote2")), Result::Acquired);
    EXPECT_EQ(earlier.acquire(QStringLiteral("Quellnote")), Result::Acquired);
    EXPECT_EQ(another.acquire(QStringLiteral("Quellnote")), Result::Busy);
    EXPECT_EQ(another.acquire(QStringLiteral("Quellnote2")), Result::Busy);
}

TEST_F(GuardTest, FailsWhenTheLockFileCannotBeMade)
{
    const QString roDir = tmp.filePath(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkdir(roDir));
    // The folder is left readable and searchable but not writable, so no lock file can be created
    // inside it.
    ASSERT_TRUE(QFile::setPermissions(roDir, QFile::ReadOwner | QFile::ExeOwner));
    const QString fileAsFolder = tmp.filePath(QStringLiteral("plain"));
    {
        QFile f(fileAsFolder);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir().mkdir(tmp.filePath(QStringLiteral("Taken.lock"))));

    const struct {
        const char* name;
        QString folder;
        QString guardName;
    } rows[] = {
        {"missing folder", tmp.filePath(QStringLiteral("none")), QStringLiteral("Quellnote2")},
        {"folder is a file", fileAsFolder, QStringLiteral("Quellnote2")},
        {"read-only folder", roDir, QStringLiteral("Quellnote2")},
        {"lock file name taken by a folder", tmp.path(), QStringLiteral("Taken")},
        {"name with a slash", tmp.path(), QStringLiteral("../Quellnote2")},
        {"empty name", tmp.path(), QString()},
    };
    // Dropping the permission-overriding capabilities makes the read-only folder refuse writes
    // even for a process that had them; if that cannot be done, the test is skipped.
    WithoutPermissionOverride unprivileged;
    if (!unprivileged.ok())
        GTEST_SKIP() << "cannot drop the capabilities that override permissions";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        InstanceGuard guard(row.folder);
        EXPECT_EQ(guard.acquire(row.guardName), Result::Failed);
        EXPECT_FALSE(guard.isHeld());
    }
    // None of the rows may leave a Quellnote2.lock directly in the temporary folder.
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("Quellnote2.lock"))))
        << "a name escaped its folder";
    QFile::setPermissions(roDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(GuardTest, ReleasedWhenTheHoldingProcessDies)
{
    const QString lockFile = InstanceGuard::lockFilePath(QStringLiteral("Quellnote2"), tmp.path());
    const QByteArray native = QFile::encodeName(lockFile);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Takes the lock the way another instance would, reports, and waits to be killed.
        const int fd = ::open(native.constData(), O_RDONLY | O_CREAT, 0600);
        const char ok = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        for (;;)
            ::pause();
    }
    ASSERT_GT(pid, 0);
    ::close(ready[1]);
    char got = 0;
    const bool reported = ::read(ready[0], &got, 1) == 1;
    ::close(ready[0]);

    InstanceGuard guard(tmp.path());
    // The acquire is tried while the child still holds the lock; the assertions wait until after
    // the kill and wait, so a failing one cannot leave the child running.
    const Result whileAlive = guard.acquire(QStringLiteral("Quellnote2"));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ASSERT_TRUE(reported);
    ASSERT_EQ(got, 'y');
    EXPECT_EQ(whileAlive, Result::Busy);
    // Killing the child closes its descriptor, which drops its flock, so the same guard now
    // acquires.
    EXPECT_EQ(guard.acquire(QStringLiteral("Quellnote2")), Result::Acquired);
}

// A flock belongs to the open file description, so a copy of the guard's descriptor kept by the
// started program would hold the lock past release and make the second acquire busy.
TEST_F(GuardTest, LockIsNotInheritedByStartedPrograms)
{
    InstanceGuard first(tmp.path());
    ASSERT_EQ(first.acquire(QStringLiteral("Quellnote2")), Result::Acquired);
    RunningProgram program;
    ASSERT_TRUE(program.started());
    first.release();
    InstanceGuard second(tmp.path());
    const Result after = second.acquire(QStringLiteral("Quellnote2"));
    EXPECT_EQ(after, Result::Acquired) << "a started program kept the guard";
}

TEST_F(GuardTest, DefaultFolderIsTheRuntimeFolderElseTheTempFolder)
{
    ASSERT_TRUE(QDir().mkdir(tmp.filePath(QStringLiteral("runtime"))));
    ASSERT_TRUE(QDir().mkdir(tmp.filePath(QStringLiteral("temp"))));
    const QString runtime = tmp.filePath(QStringLiteral("runtime"));
    const QString temp = QFileInfo(tmp.filePath(QStringLiteral("temp"))).canonicalFilePath();
    // The temp-folder lock name carries the effective uid, so with euid 1000 it is
    // <temp>/Quellnote2-1000.lock, while the runtime-folder name has none.
    const QString inTemp = temp + QStringLiteral("/Quellnote2-") + QString::number(::geteuid()) +
                           QStringLiteral(".lock");
    // TMPDIR points at the test's own temp folder for the whole test, so the fallback path is
    // known.
    EnvGuard tmpdir("TMPDIR", QFile::encodeName(temp));

    // The runtime folder is used only when it is set, non-empty, existing and absolute; every
    // other row falls back to the temp folder.
    const struct {
        const char* name;
        std::optional<QString> xdg; // nothing: unset
        QString expected;
    } rows[] = {
        {"runtime folder usable", runtime, runtime + QStringLiteral("/Quellnote2.lock")},
        {"runtime folder unset", std::nullopt, inTemp},
        {"runtime folder empty", QString(), inTemp},
        {"runtime folder missing", tmp.filePath(QStringLiteral("gone")), inTemp},
        {"runtime folder relative", QStringLiteral("runtime"), inTemp},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EnvGuard xdg("XDG_RUNTIME_DIR", row.xdg ? QFile::encodeName(*row.xdg) : QByteArray(),
                     !row.xdg);
        EXPECT_EQ(InstanceGuard::lockFilePath(QStringLiteral("Quellnote2")), row.expected);
        // Both guards live only within the loop body, so each row's lock is freed before the next
        // row reuses the same temp-folder path.
        InstanceGuard first;
        ASSERT_EQ(first.acquire(QStringLiteral("Quellnote2")), Result::Acquired);
        EXPECT_TRUE(QFileInfo(row.expected).isFile());
        EXPECT_EQ(childGetsLock(row.expected), std::optional<bool>(false));
        InstanceGuard second;
        EXPECT_EQ(second.acquire(QStringLiteral("Quellnote2")), Result::Busy);
    }
}

} // namespace
