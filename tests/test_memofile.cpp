// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/memofile.h"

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
#include <functional>
#include <linux/capability.h>
#include <optional>
#include <random>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qn::test;

extern char** environ;

namespace
{

using qn::test::RunningProgram;
using qn::test::WithoutPermissionOverride;

using qn::MemoFile;

// Deterministic filler: mt19937 is fully specified by the C++ standard, so the same size and seed
// always give the same bytes and a failing row repeats exactly. Only the low eight bits of each
// 32-bit draw are kept.
QByteArray randomBytes(qsizetype size, unsigned seed)
{
    std::mt19937 gen(seed);
    // Qt::Uninitialized skips zero-filling, since the loop below overwrites every byte.
    QByteArray out(size, Qt::Uninitialized);
    for (auto& c : out)
        c = static_cast<char>(gen() & 0xff);
    return out;
}

// Reads through a fresh open of its own, so it sees what is on disk rather than anything a
// MemoFile holds. nullopt (missing or unreadable) stays distinct from an empty file.
std::optional<QByteArray> fileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll();
}

// lstat rather than stat, so a symbolic link reports itself and not its target.
struct stat lstatOf(const QString& path)
{
    struct stat st = {};
    // On failure the mode is zeroed, so S_ISLNK and file-type comparisons on a missing path come
    // out false.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) st.st_mode = 0;
    return st;
}

QStringList entries(const QString& dir)
{
    // Hidden and system entries are listed too, so a leftover temporary dot-file would show.
    // Sorting by name lets tests compare against literal lists written in alphabetical order.
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Taken means the child got the lock, so nothing held it. Busy means the lock call failed with a
// would-block error. Error covers fork, wait or open failure, a signal, and any other errno.
enum class ChildLock { Taken, Busy, Error };
// The kinds of lock other programs take: fcntl open-file-description locks, fcntl record
// locks (lockf and most editors that lock at all) and flock (the flock tool, many scripts).
enum class LockKind { Ofd, Posix, Flock };

// Another process opening the file on its own and asking for a lock of the given kind.
ChildLock lockFromChild(const QString& path, LockKind kind = LockKind::Ofd)
{
    // Encoded before fork, so the child only calls open, the lock call and _exit.
    const QByteArray native = QFile::encodeName(path);
    // The check needs a separate process, because fcntl record locks never conflict within one
    // process. The child also has its own open file description, so OFD and flock conflicts show
    // as well.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Opened read-write because an F_WRLCK lock needs a descriptor open for writing; exit
        // status 2 maps to Error.
        const int fd = ::open(native.constData(), O_RDWR);
        if (fd < 0) ::_exit(2);
        int rc;
        if (kind == LockKind::Flock) {
            rc = ::flock(fd, LOCK_EX | LOCK_NB);
        } else {
            // The zeroed start and length lock the whole file, and the zeroed l_pid is what
            // F_OFD_SETLK requires.
            struct flock fl = {};
            fl.l_type = F_WRLCK;
            fl.l_whence = SEEK_SET;
            // Both commands are non-blocking, so a held lock fails at once with EAGAIN or EACCES
            // instead of hanging the test.
            rc = ::fcntl(fd, kind == LockKind::Ofd ? F_OFD_SETLK : F_SETLK, &fl);
        }
        // _exit skips atexit handlers and stdio buffers duplicated by fork. The child's lock goes
        // away with its descriptors as it exits.
        if (rc == 0) ::_exit(0);
        ::_exit(errno == EAGAIN || errno == EACCES || errno == EWOULDBLOCK ? 1 : 2);
    }
    if (pid < 0) return ChildLock::Error;
    int status = 0;
    // A child ended by a signal, or a wait that fails, counts as Error rather than Busy.
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return ChildLock::Error;
    switch (WEXITSTATUS(status)) {
    case 0:
        return ChildLock::Taken;
    case 1:
        return ChildLock::Busy;
    default:
        return ChildLock::Error;
    }
}

// A second MemoFile in this same process; true means nothing holds a lock against it.
bool openableBySecond(const QString& path)
{
    // Destroyed on return, so a successful open here is released again before the caller goes on.
    MemoFile second;
    return second.open(path, nullptr);
}

class MemoFileTest : public ::testing::Test
{
protected:
    // The assertion stops the test before any row runs if the temporary folder could not be made.
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }
    QString at(const QString& name) const { return tmp.filePath(name); }

    // Removed with everything in it when the fixture is destroyed.
    QTemporaryDir tmp;
};

// Each row must come back byte for byte, including CR/LF mixes, all 256 byte values, NUL and lone
// lead bytes. So the memo is read raw, with no line-break or encoding conversion.
TEST_F(MemoFileTest, ReadsEveryByteUnchanged)
{
    QByteArray allValues;
    for (int i = 0; i < 256; ++i)
        allValues.append(static_cast<char>(i));
    const struct {
        const char* name;
        QByteArray bytes;
    } rows[] = {
        {"empty", QByteArray()},
        {"crlf text", QByteArray("first\r\nsecond\r\n\r\nlast")},
        {"mixed breaks without final", QByteArray("a\nb\rc\r\nd")},
        {"every byte value", allValues},
        {"nul and invalid lead bytes", QByteArray("\x81\0\xff\xa0\x80\xfd\0\0\x82", 9)},
        {"3 MiB of random bytes", randomBytes(3 << 20, 7)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row reuses one name; each row's MemoFile leaves scope at the end of its iteration,
        // so the next row finds the file unlocked.
        const QString path = at(QStringLiteral("memo.txt"));
        ASSERT_TRUE(writeBytes(path, row.bytes));
        MemoFile memo;
        QString error;
        ASSERT_TRUE(memo.open(path, &error)) << error.toStdString();
        EXPECT_TRUE(memo.isOpen());
        EXPECT_EQ(memo.path(), path);
        EXPECT_EQ(memo.readAll(), std::optional<QByteArray>(row.bytes));
        // A second readAll must give the whole file again, so reading neither consumes nor moves a
        // position.
        EXPECT_EQ(memo.readAll(), std::optional<QByteArray>(row.bytes)) << "second read";
    }
}

// Each row builds something that must not open as a memo. The open fails with a message, leaves
// the object closed, and readAll then gives nullopt.
TEST_F(MemoFileTest, OpenRefusesWhatCannotBeAMemo)
{
    // Declared outside the rows so the lock stays held while the loop tries the same path.
    // optional lets the lambda construct it late.
    std::optional<MemoFile> holder;
    const struct {
        const char* name;
        std::function<QString()> make;
    } rows[] = {
        {"missing", [&] { return at(QStringLiteral("none.txt")); }},
        {"read-only file",
         [&] {
             const QString p = at(QStringLiteral("ro.txt"));
             writeBytes(p, "keep");
             // No write bits for anyone. The check after the loop shows the refused open left the
             // bytes alone.
             QFile::setPermissions(p, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
             return p;
         }},
        {"directory",
         [&] {
             QDir(tmp.path()).mkdir(QStringLiteral("dir.txt"));
             return at(QStringLiteral("dir.txt"));
         }},
        {"fifo",
         [&] {
             const QString p = at(QStringLiteral("fifo.txt"));
             ::mkfifo(QFile::encodeName(p).constData(), 0600);
             return p;
         }},
        {"device", [] { return QStringLiteral("/dev/null"); }},
        {"symbolic link to nothing",
         [&] {
             // gone.txt is never created, so the link leads nowhere.
             QFile::link(at(QStringLiteral("gone.txt")), at(QStringLiteral("dangling.txt")));
             return at(QStringLiteral("dangling.txt"));
         }},
        {"symbolic link to a folder",
         [&] {
             QDir(tmp.path()).mkdir(QStringLiteral("sub"));
             QFile::link(at(QStringLiteral("sub")), at(QStringLiteral("folder.txt")));
             return at(QStringLiteral("folder.txt"));
         }},
        {"locked by another MemoFile",
         [&] {
             const QString p = at(QStringLiteral("held.txt"));
             writeBytes(p, "held");
             holder.emplace();
             holder->open(p, nullptr);
             // An empty path trips the assertion in the loop, so a holder that failed to open
             // cannot turn this row into a check of the wrong thing.
             return holder->isOpen() ? p : QString();
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = row.make();
        ASSERT_FALSE(path.isEmpty());
        MemoFile memo;
        QString error;
        EXPECT_FALSE(memo.open(path, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(memo.isOpen());
        EXPECT_EQ(memo.readAll(), std::nullopt);
    }
    // The refused opens leave both files' contents unchanged.
    EXPECT_EQ(fileBytes(at(QStringLiteral("ro.txt"))), std::optional<QByteArray>("keep"));
    EXPECT_EQ(fileBytes(at(QStringLiteral("held.txt"))), std::optional<QByteArray>("held"));
}

TEST_F(MemoFileTest, LockKeepsOtherOpenersOutUntilClosed)
{
    const QString path = at(QStringLiteral("memo.txt"));
    ASSERT_TRUE(writeBytes(path, "text"));
    // Before any memo exists the child must win the lock, so a later Busy can only come from the
    // memo.
    ASSERT_EQ(lockFromChild(path), ChildLock::Taken) << "the file starts unlocked";

    MemoFile first;
    ASSERT_TRUE(first.open(path, nullptr));
    MemoFile second;
    QString error;
    // A lock kept per process, as fcntl record locks are, would let this second open through; it
    // must still be refused.
    EXPECT_FALSE(second.open(path, &error)) << "same process, separate open file";
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(lockFromChild(path), ChildLock::Busy);

    // Closing releases the lock and makes readAll give nullopt. The second MemoFile can then open
    // and hold the lock in turn.
    first.close();
    EXPECT_FALSE(first.isOpen());
    EXPECT_EQ(first.readAll(), std::nullopt);
    ASSERT_TRUE(second.open(path, &error)) << error.toStdString();
    EXPECT_EQ(lockFromChild(path), ChildLock::Busy);
    second.close();
    // Only once both are closed does the outside process get the lock.
    EXPECT_EQ(lockFromChild(path), ChildLock::Taken);
}

// Each kind of lock taken by another process must be refused while the memo is open and after a
// save, and granted again after close.
TEST_F(MemoFileTest, EveryKindOfLockIsShutOutAndShutsUsOut)
{
    const QString path = at(QStringLiteral("memo.txt"));
    ASSERT_TRUE(writeBytes(path, "text"));
    for (const LockKind kind : {LockKind::Ofd, LockKind::Posix, LockKind::Flock}) {
        // The trace shows the kind as its number: 0 Ofd, 1 Posix, 2 Flock.
        SCOPED_TRACE(int(kind));
        ASSERT_EQ(lockFromChild(path, kind), ChildLock::Taken) << "the file starts unlocked";
        MemoFile memo;
        ASSERT_TRUE(memo.open(path, nullptr));
        EXPECT_EQ(lockFromChild(path, kind), ChildLock::Busy);
        // The file a save puts in its place is locked the same way.
        ASSERT_TRUE(memo.save("saved", nullptr));
        EXPECT_EQ(lockFromChild(path, kind), ChildLock::Busy);
        memo.close();
        EXPECT_EQ(lockFromChild(path, kind), ChildLock::Taken);
    }
    // A program holding a flock keeps us out as well.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
    // This process takes a flock through its own descriptor. flock conflicts between open file
    // descriptions even in one process, so the MemoFile must see it.
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    MemoFile memo;
    QString error;
    EXPECT_FALSE(memo.open(path, &error));
    EXPECT_FALSE(error.isEmpty());
    ::close(fd);
    // With the flock dropped the same object opens; it stays open until its destructor runs.
    EXPECT_TRUE(memo.open(path, nullptr));
}

TEST_F(MemoFileTest, ALinkOpensAndSavesThroughToItsTarget)
{
    // The target lives in another folder, so a save that replaced the link, or wrote a file beside
    // it, shows in the entry lists below.
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    const QString target = other.filePath(QStringLiteral("target.txt"));
    const QString link = at(QStringLiteral("link.txt"));
    ASSERT_TRUE(writeBytes(target, "target"));
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()),
              0);
    // A second link, relative and through the first, ends at the same file.
    ASSERT_EQ(::symlink("link.txt", QFile::encodeName(at(QStringLiteral("chain.txt"))).constData()),
              0);

    for (const QString& name : {QStringLiteral("link.txt"), QStringLiteral("chain.txt")}) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(writeBytes(target, "target"));
        MemoFile memo;
        QString error;
        ASSERT_TRUE(memo.open(at(name), &error)) << error.toStdString();
        // path() keeps the name given, not the resolved target.
        EXPECT_EQ(memo.path(), at(name));
        EXPECT_EQ(memo.readAll(), std::optional<QByteArray>("target"));
        // Opening the target directly is refused, so the lock sits on the file the links end at.
        EXPECT_FALSE(openableBySecond(target)) << "the target is locked";

        ASSERT_TRUE(memo.save("saved via " + name.toUtf8(), &error)) << error.toStdString();
        EXPECT_EQ(fileBytes(target), std::optional<QByteArray>("saved via " + name.toUtf8()));
        EXPECT_EQ(memo.readAll(), std::optional<QByteArray>("saved via " + name.toUtf8()));
        // Both names are still links after the save, so the save wrote the target instead of
        // replacing the link.
        EXPECT_TRUE(S_ISLNK(lstatOf(link).st_mode));
        EXPECT_TRUE(S_ISLNK(lstatOf(at(name)).st_mode));
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
        // Only the target is in its folder and only the two links in tmp: no temporary files are
        // left on either side.
        EXPECT_EQ(entries(other.path()), QStringList{QStringLiteral("target.txt")});
        EXPECT_EQ(entries(tmp.path()),
                  (QStringList{QStringLiteral("chain.txt"), QStringLiteral("link.txt")}));
        EXPECT_FALSE(openableBySecond(target)) << "the saved target is locked";
        EXPECT_EQ(lockFromChild(target), ChildLock::Busy);

        // The target deleted by another program: the save writes it anew, still through the link.
        ASSERT_TRUE(QFile::remove(target));
        // With the target gone the save creates it again at the link's destination, and the link
        // itself survives.
        ASSERT_TRUE(memo.save("anew", &error)) << error.toStdString();
        EXPECT_EQ(fileBytes(target), std::optional<QByteArray>("anew"));
        EXPECT_TRUE(S_ISLNK(lstatOf(link).st_mode));
    }
}

// Opening a second path releases the first lock, and reopening the path already held succeeds
// instead of meeting its own lock.
TEST_F(MemoFileTest, OpeningAnotherMemoReleasesThePrevious)
{
    const QString a = at(QStringLiteral("a.txt"));
    const QString b = at(QStringLiteral("b.txt"));
    ASSERT_TRUE(writeBytes(a, "a"));
    ASSERT_TRUE(writeBytes(b, "b"));
    MemoFile memo;
    ASSERT_TRUE(memo.open(a, nullptr));
    ASSERT_TRUE(memo.open(b, nullptr));
    EXPECT_EQ(memo.path(), b);
    EXPECT_EQ(memo.readAll(), std::optional<QByteArray>("b"));
    // a.txt is free again; b.txt is held.
    EXPECT_TRUE(openableBySecond(a));
    EXPECT_FALSE(openableBySecond(b));
    // The same memo again must not trip over its own lock.
    EXPECT_TRUE(memo.open(b, nullptr));
}

// A move carries the open file and lock to the new object, leaving the source closed with an empty
// path. Destroying the last holder releases the lock.
TEST_F(MemoFileTest, MovingHandsOverTheLockAndDestructionReleasesIt)
{
    const QString path = at(QStringLiteral("memo.txt"));
    ASSERT_TRUE(writeBytes(path, "moved"));
    MemoFile a;
    ASSERT_TRUE(a.open(path, nullptr));
    MemoFile b(std::move(a));
    // The moved-from object reports closed and has an empty path.
    EXPECT_FALSE(a.isOpen());
    EXPECT_TRUE(a.path().isEmpty());
    ASSERT_TRUE(b.isOpen());
    EXPECT_EQ(b.path(), path);
    EXPECT_EQ(b.readAll(), std::optional<QByteArray>("moved"));
    // The lock moved with the file rather than being dropped.
    EXPECT_FALSE(openableBySecond(path));
    {
        MemoFile c;
        // Move assignment hands the lock on the same way as the move constructor.
        c = std::move(b);
        EXPECT_FALSE(b.isOpen());
        EXPECT_FALSE(openableBySecond(path));
    }
    // c was destroyed at the end of the block, which released the lock.
    EXPECT_TRUE(openableBySecond(path));
}

TEST_F(MemoFileTest, LockIsNotInheritedByStartedPrograms)
{
    const QString path = at(QStringLiteral("memo.txt"));
    ASSERT_TRUE(writeBytes(path, "text"));
    MemoFile memo;
    ASSERT_TRUE(memo.open(path, nullptr));

    bool reopened = false;
    {
        // The memo closes while the started program is still running. If the lock's descriptor had
        // passed to that program, the lock would stay held there and the reopen below would fail.
        RunningProgram program;
        ASSERT_TRUE(program.started());
        memo.close();
        // Taken inside the block, before the program ends, since its exit would release whatever
        // it held.
        reopened = openableBySecond(path);
    }
    EXPECT_TRUE(reopened) << "a started program kept the memo locked";
}

// Each save must put a new file at the name, keep it locked, and leave no other entry in the
// folder.
TEST_F(MemoFileTest, SaveReplacesTheFileAndKeepsItLocked)
{
    const QString path = at(QStringLiteral("memo.txt"));
    // The old contents are 52 bytes, so the rows go from 1000 down to 3 and 0 bytes and show
    // nothing of the old file survives.
    ASSERT_TRUE(writeBytes(path, "the old contents, longer than some of the new ones\r\n"));
    MemoFile memo;
    ASSERT_TRUE(memo.open(path, nullptr));

    const struct {
        const char* name;
        QByteArray bytes;
    } rows[] = {
        {"longer", QByteArray("line one\r\nline two\r\n").repeated(50)},
        {"shorter", QByteArray("x\r\n")},
        {"empty", QByteArray()},
        {"nul and high bytes", QByteArray("\0\x81\x40\xff\0", 5)},
        {"2 MiB random", randomBytes(2 << 20, 11)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Inode taken before each save, to tell a new file from one rewritten in place.
        const ino_t before = lstatOf(path).st_ino;
        QString error;
        ASSERT_TRUE(memo.save(row.bytes, &error)) << error.toStdString();
        EXPECT_TRUE(memo.isOpen());
        EXPECT_EQ(memo.path(), path);
        EXPECT_EQ(fileBytes(path), std::optional<QByteArray>(row.bytes));
        EXPECT_EQ(memo.readAll(), std::optional<QByteArray>(row.bytes)) << "reads the new file";
        // A changed inode shows the save puts a new file at the name rather than rewriting the old
        // one.
        EXPECT_NE(lstatOf(path).st_ino, before) << "written in place";
        // The lock must be on the new file, not left on the old inode.
        EXPECT_FALSE(openableBySecond(path)) << "lock lost with the old inode";
        EXPECT_EQ(lockFromChild(path), ChildLock::Busy);
        // No temporary file is left beside the memo.
        EXPECT_EQ(entries(tmp.path()), QStringList{QStringLiteral("memo.txt")});
    }
    memo.close();
    // Once closed, the saved file is free for others.
    EXPECT_TRUE(openableBySecond(path)) << "the saved file stays locked after close";
}

TEST_F(MemoFileTest, SaveKeepsPermissionsAndOwner)
{
    // With umask 022 a freshly created file cannot get group or world write bits. The 0666 row
    // therefore only passes if the save carries the old mode over instead of taking the creation
    // default.
    const mode_t oldMask = ::umask(022);
    const struct {
        const char* name;
        mode_t mode;
    } rows[] = {
        {"owner only", 0600}, {"group reads", 0640},          {"world reads", 0644},
        {"all write", 0666},  {"others but not group", 0604},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = at(QStringLiteral("memo.txt"));
        ASSERT_TRUE(writeBytes(path, "old"));
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), row.mode), 0);
        MemoFile memo;
        ASSERT_TRUE(memo.open(path, nullptr));
        ASSERT_TRUE(memo.save("new", nullptr));
        // 07777 keeps permission, setuid, setgid and sticky bits while dropping the file-type
        // bits.
        EXPECT_EQ(lstatOf(path).st_mode & 07777, row.mode);
    }
    ::umask(oldMask);

    // Giving a file to another user works only as root, so this part runs only then. The saved
    // file must keep the owner and group the old one had.
    if (::geteuid() == 0) {
        const QString path = at(QStringLiteral("theirs.txt"));
        ASSERT_TRUE(writeBytes(path, "old"));
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        MemoFile memo;
        ASSERT_TRUE(memo.open(path, nullptr));
        ASSERT_TRUE(memo.save("new", nullptr));
        EXPECT_EQ(lstatOf(path).st_uid, 65534u);
        EXPECT_EQ(lstatOf(path).st_gid, 65534u);
    }
}

TEST_F(MemoFileTest, SaveIntoReadOnlyFolderFailsAndKeepsTheOldFile)
{
    const QString dir = at(QStringLiteral("ro"));
    ASSERT_TRUE(QDir(tmp.path()).mkdir(QStringLiteral("ro")));
    const QString path = dir + QStringLiteral("/memo.txt");
    const QByteArray old = randomBytes(5000, 3);
    ASSERT_TRUE(writeBytes(path, old));
    const ino_t inode = lstatOf(path).st_ino;
    MemoFile memo;
    ASSERT_TRUE(memo.open(path, nullptr));

    // The folder is made read-only after the open succeeds, so only the save meets it.
    ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), 0555), 0);
    bool saved = true;
    QString error;
    {
        // As root the 0555 mode would not stop writes, so the save runs in this scope. If that
        // scope cannot be set up, the folder is made writable again before skipping, so the
        // temporary folder can still be removed.
        WithoutPermissionOverride unprivileged;
        if (!unprivileged.ok()) {
            ::chmod(QFile::encodeName(dir).constData(), 0755);
            GTEST_SKIP() << "cannot drop the capabilities that override permissions";
        }
        saved = memo.save("new text", &error);
    }
    ::chmod(QFile::encodeName(dir).constData(), 0755);

    EXPECT_FALSE(saved);
    EXPECT_FALSE(error.isEmpty());
    // The failed save leaves the old bytes, the same inode, the open memo with its lock, and no
    // leftover file.
    EXPECT_EQ(fileBytes(path), std::optional<QByteArray>(old));
    EXPECT_EQ(lstatOf(path).st_ino, inode);
    EXPECT_TRUE(memo.isOpen());
    EXPECT_EQ(memo.readAll(), std::optional<QByteArray>(old));
    EXPECT_FALSE(openableBySecond(path));
    EXPECT_EQ(lockFromChild(path), ChildLock::Busy);
    EXPECT_EQ(entries(dir), QStringList{QStringLiteral("memo.txt")});

    // With the folder writable again the same memo saves, so the failure above came from the
    // folder.
    ASSERT_TRUE(memo.save("new text", &error)) << error.toStdString();
    EXPECT_EQ(fileBytes(path), std::optional<QByteArray>("new text"));
}

// After the open, the memo is renamed away and its name taken by a directory, link or fifo. The
// save must refuse rather than replace that, and the moved file keeps its bytes and lock.
TEST_F(MemoFileTest, SaveRefusesWhenThePathIsNoLongerARegularFile)
{
    const struct {
        const char* name;
        mode_t type;
        std::function<bool(const QString&)> make;
    } rows[] = {
        {"directory", S_IFDIR, [](const QString& p) { return QDir().mkdir(p); }},
        {"symbolic link", S_IFLNK,
         [](const QString& p) { return QFile::link(QStringLiteral("away.txt"), p); }},
        {"fifo", S_IFIFO,
         [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets its own folder, so names from one row cannot meet the next.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("memo.txt"));
        const QString away = dir.filePath(QStringLiteral("away.txt"));
        ASSERT_TRUE(writeBytes(path, "old"));
        MemoFile memo;
        ASSERT_TRUE(memo.open(path, nullptr));
        // The open memo moves away and something else takes its name.
        ASSERT_TRUE(QFile::rename(path, away));
        // The link row's target is relative and leads back to the moved memo, yet the save still
        // refuses.
        ASSERT_TRUE(row.make(path));

        QString error;
        EXPECT_FALSE(memo.save("new", &error));
        EXPECT_FALSE(error.isEmpty());
        // The path keeps the type that took the name.
        EXPECT_EQ(lstatOf(path).st_mode & S_IFMT, row.type);
        EXPECT_EQ(fileBytes(away), std::optional<QByteArray>("old"));
        EXPECT_TRUE(memo.isOpen());
        // The lock stays with the open file under its new name.
        EXPECT_FALSE(openableBySecond(away)) << "the open file lost its lock";
        EXPECT_EQ(entries(dir.path()),
                  (QStringList{QStringLiteral("away.txt"), QStringLiteral("memo.txt")}));
    }
}

// A memo deleted while open is written again at its name and locked.
TEST_F(MemoFileTest, SaveWritesADeletedMemoAnew)
{
    const QString path = at(QStringLiteral("memo.txt"));
    ASSERT_TRUE(writeBytes(path, "old"));
    MemoFile memo;
    ASSERT_TRUE(memo.open(path, nullptr));
    ASSERT_TRUE(QFile::remove(path));
    QString error;
    ASSERT_TRUE(memo.save("typed text", &error)) << error.toStdString();
    EXPECT_EQ(fileBytes(path), std::optional<QByteArray>("typed text"));
    EXPECT_FALSE(openableBySecond(path));
}

// Save with nothing open fails with a message and creates nothing in the folder.
TEST_F(MemoFileTest, SaveWithoutOpenMemoFails)
{
    MemoFile memo;
    QString error;
    EXPECT_FALSE(memo.save("text", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(entries(tmp.path()), QStringList());
}

// A tmpfs of 64 KiB mounted on a folder for the length of a test.
class TinyDisk
{
public:
    // Mounting needs privileges. errno is kept for the skip message and only means something when
    // the mount failed.
    explicit TinyDisk(const QString& dir) : m_dir(QFile::encodeName(dir))
    {
        // 64 KiB makes the disk easy to fill in a test.
        m_mounted = ::mount("tmpfs", m_dir.constData(), "tmpfs", 0, "size=64k,mode=0755") == 0;
        m_error = errno;
    }
    ~TinyDisk()
    {
        // MNT_DETACH unmounts even while files on it are still open.
        if (m_mounted) ::umount2(m_dir.constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    int error() const { return m_error; }

private:
    QByteArray m_dir;
    bool m_mounted = false;
    int m_error = 0;
};

// Fills the disk, then frees `leaveFree` bytes of the filler again.
bool fillDisk(const QString& filler, qint64 leaveFree)
{
    // Truncated on open, so a filler from an earlier run starts empty.
    const int fd =
        ::open(QFile::encodeName(filler).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    const QByteArray chunk(4096, 'f');
    off_t size = 0;
    // Writes 4 KiB chunks until a write fails or writes nothing; a short final write still counts
    // in size.
    for (;;) {
        const ssize_t n = ::write(fd, chunk.constData(), chunk.size());
        if (n <= 0) break;
        size += n;
    }
    // Only running out of space counts as filled; any other failure returns false.
    const bool full = errno == ENOSPC;
    // Shrinking the filler frees leaveFree bytes. For example, 61440 bytes written and leaveFree
    // 16384 leaves 45056, about 16 KiB free. A leaveFree larger than the filler empties it.
    const bool ok = full && ::ftruncate(fd, size > leaveFree ? size - leaveFree : 0) == 0;
    ::close(fd);
    return ok;
}

// Both rows leave less room than the 100 KiB save, so even a save that starts writing must fail
// and clean up after itself.
TEST_F(MemoFileTest, SaveOnAFullDiskFailsAndKeepsTheOldFile)
{
    const struct {
        const char* name;
        qint64 leaveFree;
    } rows[] = {
        {"no room at all", 0},
        {"room for part of the text", 16 * 1024},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A folder per row, named from the row with spaces turned into underscores.
        const QString dir =
            at(QString::fromLatin1(row.name).replace(QLatin1Char(' '), QLatin1Char('_')));
        ASSERT_TRUE(QDir().mkdir(dir));
        TinyDisk disk(dir);
        if (!disk.mounted()) {
            // GTEST_SKIP leaves the whole test, so the remaining rows are skipped too.
            GTEST_SKIP() << "cannot mount a 64 KiB tmpfs (needs root): "
                         << qt_error_string(disk.error()).toStdString();
        }
        const QString path = dir + QStringLiteral("/memo.txt");
        const QByteArray old = randomBytes(3000, 5);
        ASSERT_TRUE(writeBytes(path, old));
        const ino_t inode = lstatOf(path).st_ino;
        MemoFile memo;
        ASSERT_TRUE(memo.open(path, nullptr));
        ASSERT_TRUE(fillDisk(dir + QStringLiteral("/filler"), row.leaveFree));

        QString error;
        // 100 KiB cannot fit on a 64 KiB disk however much is free.
        EXPECT_FALSE(memo.save(randomBytes(100 * 1024, 9), &error));
        // The message must carry the system's text for ENOSPC.
        EXPECT_TRUE(error.contains(qt_error_string(ENOSPC))) << error.toStdString();
        EXPECT_EQ(fileBytes(path), std::optional<QByteArray>(old));
        EXPECT_EQ(lstatOf(path).st_ino, inode);
        EXPECT_EQ(memo.readAll(), std::optional<QByteArray>(old));
        EXPECT_FALSE(openableBySecond(path));
        // A temporary file left by the failed save would show up here.
        EXPECT_EQ(entries(dir), (QStringList{QStringLiteral("filler"), QStringLiteral("memo.txt")}))
            << "a temporary file was left behind";

        // With room again the same memo saves, so the failure above was the full disk.
        ASSERT_TRUE(QFile::remove(dir + QStringLiteral("/filler")));
        // 40 KiB fits even with the 3000-byte old file still present: 3000 + 40960 is under 65536.
        const QByteArray fits = randomBytes(40 * 1024, 13);
        ASSERT_TRUE(memo.save(fits, &error)) << error.toStdString();
        EXPECT_EQ(fileBytes(path), std::optional<QByteArray>(fits));
        // Closed before the iteration ends and the disk is detached.
        memo.close();
    }
}

// createEmpty makes a missing file empty and keeps existing bytes, even for a read-only file. It
// refuses a directory, a missing folder and a dangling link.
TEST_F(MemoFileTest, CreateEmptyNeverTruncates)
{
    const struct {
        const char* name;
        std::function<QString()> make;
        bool result;
        std::optional<QByteArray> bytesAfter;
    } rows[] = {
        {"missing file is created empty", [&] { return at(QStringLiteral("new.txt")); }, true,
         QByteArray("")},
        {"existing memo keeps its bytes",
         [&] {
             writeBytes(at(QStringLiteral("old.txt")), "keep me");
             return at(QStringLiteral("old.txt"));
         },
         true, QByteArray("keep me")},
        {"read-only memo keeps its bytes",
         [&] {
             const QString p = at(QStringLiteral("ro.txt"));
             writeBytes(p, "ro");
             QFile::setPermissions(p, QFile::ReadOwner);
             return p;
         },
         true, QByteArray("ro")},
        {"directory",
         [&] {
             QDir(tmp.path()).mkdir(QStringLiteral("dir.txt"));
             return at(QStringLiteral("dir.txt"));
         },
         false, std::nullopt},
        {"missing folder", [&] { return at(QStringLiteral("nodir/new.txt")); }, false,
         std::nullopt},
        {"dangling symbolic link",
         [&] {
             // target.txt never exists; the check after the loop shows createEmpty did not make it
             // through the link.
             QFile::link(at(QStringLiteral("target.txt")), at(QStringLiteral("dangling.txt")));
             return at(QStringLiteral("dangling.txt"));
         },
         false, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = row.make();
        EXPECT_EQ(MemoFile::createEmpty(path), row.result);
        // Rows that expect failure give no bytes to check.
        if (row.bytesAfter) {
            EXPECT_EQ(fileBytes(path), row.bytesAfter);
        }
    }
    // The refused dangling link did not create the file it points at.
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("target.txt"))));
}

} // namespace
