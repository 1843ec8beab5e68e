// SPDX-License-Identifier: GPL-3.0-or-later
// File names as bytes: the lossless path strings, their display form, and the file operations
// that act on a name's real bytes.

#include "platform/filename.h"
#include "platform/files.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

using namespace qn;

namespace
{

// "メモ.txt" in code page 932: not valid UTF-8.
const QByteArray kSjisMemo("\x83\x81\x83\x82.txt");

// Fills `size` bytes with the low eight bits of successive draws, so the same seed always yields
// the same byte strings in the same order.
QByteArray randomBytes(std::mt19937& gen, int size)
{
    // Left uninitialized because the loop overwrites every byte.
    QByteArray out(size, Qt::Uninitialized);
    for (auto& c : out)
        c = static_cast<char>(gen() & 0xff);
    return out;
}

// The names in a folder as the kernel spells them.
std::set<QByteArray> namesIn(const QString& dir)
{
    std::set<QByteArray> names;
    // Lists the folder through the C API so names come back as raw bytes with no decoding; a
    // folder that cannot be opened reads as empty.
    DIR* d = ::opendir(QFile::encodeName(dir).constData());
    if (!d) return names;
    while (const dirent* e = ::readdir(d)) {
        const QByteArray n(e->d_name);
        // Only "." and ".." are skipped; every other entry, hidden or not, is collected.
        if (n != "." && n != "..") names.insert(n);
    }
    ::closedir(d);
    return names;
}

bool makeFile(const QByteArray& path, const QByteArray& bytes)
{
    // `O_TRUNC` makes a second call replace the file's contents rather than append to them.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    // A short write or a failed close both count as failure.
    return ::close(fd) == 0 && ok;
}

QByteArray contents(const QByteArray& path)
{
    QByteArray out;
    const int fd = ::open(path.constData(), O_RDONLY);
    // The marker lets a test tell a file that could not be opened from one that is empty.
    if (fd < 0) return "<none>";
    char buf[4096];
    ssize_t n;
    // Reads until end of file (0) or an error (negative); after an error the bytes read so far are
    // returned.
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        out.append(buf, n);
    ::close(fd);
    return out;
}

bool setMtime(const QByteArray& path, time_t when)
{
    // Sets access and modification times alike; `lutimes` acts on a symbolic link itself rather
    // than its target, which the stale-save test needs for its link.
    const struct timeval tv[2] = {{when, 0}, {when, 0}};
    return ::lutimes(path.constData(), tv) == 0;
}

} // namespace

TEST(FileName, EveryByteStringComesBackUnchanged)
{
    // A fixed seed keeps any failing byte string reproducible.
    std::mt19937 gen(13);
    std::set<QString> seen;
    for (int i = 0; i < 20000; ++i) {
        // Lengths run from 0 to 11, so the empty name is among the inputs.
        const QByteArray bytes = randomBytes(gen, int(gen() % 12));
        const QString path = fileNameFromBytes(bytes);
        ASSERT_EQ(fileNameBytes(path), bytes) << bytes.toHex().constData();
        seen.insert(path);
    }
    // Distinct bytes give distinct strings: equal strings mean the same file.
    std::set<QByteArray> distinct;
    // A second generator with the same seed replays exactly the same inputs; if two different byte
    // strings mapped to one string, `seen` would be smaller than `distinct`.
    std::mt19937 again(13);
    for (int i = 0; i < 20000; ++i)
        distinct.insert(randomBytes(again, int(again() % 12)));
    EXPECT_EQ(seen.size(), distinct.size());
}

TEST(FileName, ValidUtf8IsPlainText)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QString text;
        bool raw;
    };
    // `raw` marks byte strings that are not valid UTF-8: the code page 932 name, an encoded
    // surrogate, an overlong form and a truncated sequence. Valid UTF-8, a byte-order mark
    // included, must come back as ordinary text.
    const Case cases[] = {
        {"ascii", "a.txt", "a.txt", false},
        {"japanese", "議事録.txt", QStringLiteral("議事録.txt"), false},
        {"outside the BMP", "\xF0\x9F\x98\x80.txt", QString::fromUtf8("\xF0\x9F\x98\x80.txt"),
         false},
        {"byte-order mark first", "\xEF\xBB\xBFmemo.txt", QStringLiteral("\uFEFFmemo.txt"), false},
        {"code page 932", kSjisMemo, {}, true},
        {"encoded surrogate", "\xED\xA0\x80", {}, true},
        {"overlong slash", "\xC0\xAF", {}, true},
        {"cut-off sequence", "a\xE3\x81", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = fileNameFromBytes(c.bytes);
        EXPECT_EQ(hasRawNameBytes(path), c.raw);
        if (c.raw) {
            // No raw byte may ever decode to a slash.
            EXPECT_FALSE(path.contains(u'/'));
        } else {
            EXPECT_EQ(path, c.text);
        }
        // Whatever the form, every case must still give back its exact bytes.
        EXPECT_EQ(fileNameBytes(path), c.bytes);
    }
}

TEST(FileName, DisplayDecodesEachRawElementAsCodePage932)
{
    EXPECT_EQ(displayFileName(fileNameFromBytes("/home/u/usr/" + kSjisMemo)),
              QStringLiteral("/home/u/usr/メモ.txt"));
    // One path mixes a raw element and a valid UTF-8 element; only the raw one is decoded as code
    // page 932.
    EXPECT_EQ(displayFileName(fileNameFromBytes("/d/\x95\x5c/議事録.txt")),
              QStringLiteral("/d/表/議事録.txt"));
    // A path built as text with no raw elements passes through unchanged.
    EXPECT_EQ(displayFileName(u"/d/plain.txt"), QStringLiteral("/d/plain.txt"));
}

TEST(FileName, PathsWithANulAreRefused)
{
    QTemporaryDir tmp;
    const QString dir = tmp.path();
    ASSERT_TRUE(makeFile(QFile::encodeName(dir + "/a"), "a"));
    // C calls would stop at the NUL and act on "a"; each operation must refuse the whole path
    // instead.
    const QString cut = dir + "/a" + QChar(0) + "b";
    EXPECT_FALSE(fs::nativePath(cut));
    EXPECT_FALSE(fs::exists(cut));
    EXPECT_FALSE(fs::removeFile(cut));
    EXPECT_FALSE(fs::renameNoReplace(dir + "/a", cut));
    EXPECT_FALSE(fs::createFile(cut, "x"));
    // "a" is still the only entry, so no call removed, renamed or created anything.
    EXPECT_EQ(namesIn(dir), (std::set<QByteArray>{"a"}));
}

TEST(FileName, OperationsUseTheRealBytes)
{
    QTemporaryDir tmp;
    const QByteArray dir = QFile::encodeName(tmp.path());
    // Two names that a lossy decoding would both turn into "\uFFFD\uFFFD.txt".
    const QByteArray other("\x83\x82\x83\x81.txt");
    // Two names with the same bytes in swapped order; only byte-exact handling tells them apart.
    ASSERT_TRUE(makeFile(dir + "/" + kSjisMemo, "one"));
    ASSERT_TRUE(makeFile(dir + "/" + other, "two"));
    const QString one = tmp.path() + "/" + fileNameFromBytes(kSjisMemo);

    EXPECT_TRUE(fs::exists(one));
    EXPECT_EQ(fs::readFile(one).value_or("<none>"), "one");
    const QString moved = tmp.path() + "/" + fileNameFromBytes("\x88\xea.txt");
    // The target already exists, so the rename must fail even though it is named through raw
    // bytes.
    EXPECT_FALSE(fs::renameNoReplace(one, tmp.path() + "/" + fileNameFromBytes(other)));
    ASSERT_TRUE(fs::renameNoReplace(one, moved));
    EXPECT_EQ(namesIn(tmp.path()), (std::set<QByteArray>{"\x88\xea.txt", other}));
    EXPECT_TRUE(fs::removeFile(moved));
    EXPECT_EQ(namesIn(tmp.path()), (std::set<QByteArray>{other}));
    // The other file's contents are untouched by the rename and removal.
    EXPECT_EQ(contents(dir + "/" + other), "two");
}

TEST(FileName, LetterCaseMakesADifferentFile)
{
    QTemporaryDir tmp;
    const QString dir = tmp.path();
    ASSERT_TRUE(makeFile(QFile::encodeName(dir + "/a.txt"), "lower"));
    ASSERT_TRUE(makeFile(QFile::encodeName(dir + "/A.txt"), "upper"));
    // Both files exist side by side, so "A.txt" counts as taken and the rename must not overwrite
    // it.
    EXPECT_FALSE(fs::renameNoReplace(dir + "/a.txt", dir + "/A.txt"));
    EXPECT_EQ(contents(QFile::encodeName(dir + "/A.txt")), "upper");
    // `createFile` refuses an existing target instead of overwriting it.
    EXPECT_FALSE(fs::createFile(dir + "/A.txt", "new"));
    EXPECT_EQ(contents(QFile::encodeName(dir + "/A.txt")), "upper");
    EXPECT_TRUE(fs::createFile(dir + "/b.txt", "new"));
    EXPECT_EQ(contents(QFile::encodeName(dir + "/b.txt")), "new");
    EXPECT_EQ(namesIn(dir), (std::set<QByteArray>{"a.txt", "A.txt", "b.txt"}));
}

TEST(FileName, SaveFilePattern)
{
    const std::string longName(250, 'n');
    const QByteArray longTarget = "/d/" + QByteArray::fromStdString(longName) + ".txt";
    // The pattern is the target's name behind a leading dot, followed by ".qnsave-" and six
    // placeholder characters.
    EXPECT_EQ(fs::saveFileTemplate("/d/a.txt"), "/d/.a.txt.qnsave-XXXXXX");
    // With the long name the full pattern would be 1 + 254 + 8 + 6 = 269 bytes, and the expected
    // template drops the name.
    EXPECT_EQ(fs::saveFileTemplate(longTarget), "/d/.qnsave-XXXXXX");

    struct Case {
        QByteArray name;
        bool ours;
    };
    // As the cases show, a save file must start with a dot and end in ".qnsave-" plus exactly six
    // letters or digits; "..qnsave-" and anything after the six characters do not match.
    const Case cases[] = {
        {".a.txt.qnsave-Ab12Cd", true},
        {".qnsave-Ab12Cd", true},
        {".\x83\x81.txt.qnsave-000000", true},
        {"a.txt.qnsave-Ab12Cd", false},   // not hidden
        {".a.txt.qnsave-Ab12C", false},   // five random characters
        {".a.txt.qnsave-Ab12Cde", false}, // seven
        {".a.txt.qnsave-Ab-2Cd", false},
        {"..qnsave-Ab12Cd", false},
        {".a.txt.Ab12Cd", false}, // a hidden user file that merely looks random
        {".notes.txt.backup", false},
        {".a.txt.qnsave-Ab12Cd.txt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.constData());
        EXPECT_EQ(fs::isSaveFileName(c.name), c.ours);
    }
}

TEST(FileName, StaleSaveFilesGoAndNothingElse)
{
    QTemporaryDir tmp;
    const QByteArray dir = QFile::encodeName(tmp.path());
    const time_t start = ::time(nullptr);
    // An hour old, so age alone would make every one of these files look stale.
    const time_t old = start - 3600;
    const QByteArray stale[] = {".a.txt.qnsave-Ab12Cd", ".qnsave-zZ9yY8",
                                "." + kSjisMemo + ".qnsave-000000"};
    for (const QByteArray& n : stale) {
        ASSERT_TRUE(makeFile(dir + "/" + n, "half a memo"));
        ASSERT_TRUE(setMtime(dir + "/" + n, old));
    }
    // These are just as old as the save files, so only the name pattern can spare them.
    const QByteArray kept[] = {".notes.txt.backup", ".a.txt.Ab12Cd", "a.txt", ".hidden.txt"};
    for (const QByteArray& n : kept) {
        ASSERT_TRUE(makeFile(dir + "/" + n, "user file"));
        ASSERT_TRUE(setMtime(dir + "/" + n, old));
    }
    // Left by a save cut short on a machine whose clock runs ahead: its time says nothing.
    ASSERT_TRUE(makeFile(dir + "/.e.txt.qnsave-Future", "half a memo"));
    // The modification time is an hour ahead, yet the file is still removed: a time in the future
    // does not make a save file current.
    ASSERT_TRUE(setMtime(dir + "/.e.txt.qnsave-Future", start + 3600));
    // A save running now (it holds its file locked, whatever the file's time), a link and a
    // folder of the pattern: none of them is a stale save.
    ASSERT_TRUE(makeFile(dir + "/.b.txt.qnsave-NEW123", "in progress"));
    ASSERT_TRUE(setMtime(dir + "/.b.txt.qnsave-NEW123", old));
    const int saving = ::open((dir + "/.b.txt.qnsave-NEW123").constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(saving, 0);
    // An exclusive, non-blocking lock held for the rest of the test stands for a save in progress.
    ASSERT_EQ(::flock(saving, LOCK_EX | LOCK_NB), 0);
    ASSERT_EQ(::symlink("a.txt", (dir + "/.c.txt.qnsave-Link12").constData()), 0);
    ASSERT_TRUE(setMtime(dir + "/.c.txt.qnsave-Link12", old));
    ASSERT_EQ(::mkdir((dir + "/.d.txt.qnsave-Dir123").constData(), 0755), 0);

    // Four files go: the three stale files and the one dated in the future.
    EXPECT_EQ(fs::removeStaleSaveFiles(tmp.path()), 4);
    EXPECT_EQ(namesIn(tmp.path()),
              (std::set<QByteArray>{".notes.txt.backup", ".a.txt.Ab12Cd", "a.txt", ".hidden.txt",
                                    ".b.txt.qnsave-NEW123", ".c.txt.qnsave-Link12",
                                    ".d.txt.qnsave-Dir123"}));
    EXPECT_EQ(contents(dir + "/a.txt"), "user file");

    // Its save over (or cut short), the file is a leftover.
    ::close(saving);
    // Closing the descriptor drops the lock, so the former in-progress file is now removed.
    EXPECT_EQ(fs::removeStaleSaveFiles(tmp.path()), 1);
    EXPECT_FALSE(namesIn(tmp.path()).count(".b.txt.qnsave-NEW123"));
}
