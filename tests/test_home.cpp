// SPDX-License-Identifier: GPL-3.0-or-later
// Where the program keeps its files: the decision between the folder of the executable and
// the XDG folders, the documents folder from xdg-user-dir, and making the folders.

#include "core/settings.h"
#include "platform/home.h"
#include "platform/seams.h"

#include "apphelpers.h"
#include "unprivileged.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qn;

namespace
{

// "@" in a path of a row stands for the row's temporary folder.
QString at(const QString& root, const char* path)
{
    // Every '@' is replaced, not only a leading one, and a path without '@' is returned unchanged.
    // That is how the relative rows "cfg" and "home" stay relative, and how an empty path stays
    // empty, which the table uses for "no folder".
    return QString::fromUtf8(path).replace(QLatin1Char('@'), root);
}

// With the default empty bytes this makes an empty file. Whatever was there before is truncated,
// and the file is closed when f goes out of scope at the end of the helper.
void writeFile(const QString& path, const QByteArray& bytes = {})
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// Expected error texts are built from the same C library message in the local 8-bit encoding, so
// the comparison holds whatever language strerror answers in.
QString systemError(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

} // namespace

// Each row builds an exe folder in its own temporary folder, optionally with a settings file
// beside it and with write permission taken away. It fills a HomeEnvironment, asks DecideHome and
// checks all four folders. Read together, the rows say: a writable folder outside the system
// folders is portable; a system folder is portable only when it already holds the settings file; a
// read-only folder is always XDG. The key folder stays under the home's config folder even when
// portable, and is empty when there is no home.
TEST(HomeDecision, Table)
{
    // The read-only rows need an ordinary user, because root may write into a 0555 folder, which
    // would turn those rows portable; the assert below makes sure of that.
    if (test::RerunUnprivileged()) return;
    ASSERT_NE(::geteuid(), 0u);

    // Unset (nullptr) leaves the environment field alone, which differs from "" in the
    // XDG_CONFIG_HOME row: there the variable is set but empty.
    constexpr const char* kUnset = nullptr;
    struct Row {
        const char* name;
        // False makes the exe folder 0555 before deciding.
        bool writable;
        // Writes a settings file into the exe folder.
        bool iniBeside;
        // Adds the exe folder itself to the system folders.
        bool system;
        const char* xdgConfigHome;
        const char* home;
        // What the accountHome callback answers, "" for nothing.
        const char* accountHome;
        const char* documents; // what xdg-user-dir answers, "" for nothing
        // Expected; kind nullptr means no home can be decided.
        const char* kind;
        const char* configDir;
        // Expected folders; "" expects an empty string, as keyDir does for a portable home with no
        // HOME.
        const char* userDir;
        const char* keyDir;
    } rows[] = {
        {"build folder", true, false, false, kUnset, "@/home", "@/account", "", "portable",
         "@/exe/", "@/exe/usr", "@/home/.config/Quellnote2/"},
        {"build folder with settings", true, true, false, kUnset, "@/home", "", "", "portable",
         "@/exe/", "@/exe/usr", "@/home/.config/Quellnote2/"},
        {"read-only folder", false, false, false, kUnset, "@/home", "", "", "xdg",
         "@/home/.config/Quellnote2/", "@/home/Documents/Quellnote2", "@/home/.config/Quellnote2/"},
        {"portable folder turned read-only", false, true, false, kUnset, "@/home", "", "", "xdg",
         "@/home/.config/Quellnote2/", "@/home/Documents/Quellnote2", "@/home/.config/Quellnote2/"},
        {"system folder root may write", true, false, true, kUnset, "@/home", "", "", "xdg",
         "@/home/.config/Quellnote2/", "@/home/Documents/Quellnote2", "@/home/.config/Quellnote2/"},
        {"system folder holding settings", true, true, true, kUnset, "@/home", "", "", "portable",
         "@/exe/", "@/exe/usr", "@/home/.config/Quellnote2/"},
        {"read-only system folder", false, true, true, kUnset, "@/home", "", "", "xdg",
         "@/home/.config/Quellnote2/", "@/home/Documents/Quellnote2", "@/home/.config/Quellnote2/"},
        {"XDG_CONFIG_HOME set", false, false, false, "@/cfg", "@/home", "", "", "xdg",
         "@/cfg/Quellnote2/", "@/home/Documents/Quellnote2", "@/cfg/Quellnote2/"},
        {"XDG_CONFIG_HOME with a slash at the end", false, false, false, "@/cfg/", "@/home", "", "",
         "xdg", "@/cfg/Quellnote2/", "@/home/Documents/Quellnote2", "@/cfg/Quellnote2/"},
        {"XDG_CONFIG_HOME relative is ignored", false, false, false, "cfg", "@/home", "", "", "xdg",
         "@/home/.config/Quellnote2/", "@/home/Documents/Quellnote2", "@/home/.config/Quellnote2/"},
        {"XDG_CONFIG_HOME empty is ignored", false, false, false, "", "@/home", "", "", "xdg",
         "@/home/.config/Quellnote2/", "@/home/Documents/Quellnote2", "@/home/.config/Quellnote2/"},
        {"documents folder from xdg-user-dir", false, false, false, kUnset, "@/home", "",
         "@/home/Dokumente", "xdg", "@/home/.config/Quellnote2/", "@/home/Dokumente/Quellnote2",
         "@/home/.config/Quellnote2/"},
        {"HOME unset: the account's home", false, false, false, kUnset, kUnset, "@/account", "",
         "xdg", "@/account/.config/Quellnote2/", "@/account/Documents/Quellnote2",
         "@/account/.config/Quellnote2/"},
        {"HOME relative: the account's home", false, false, false, kUnset, "home", "@/account", "",
         "xdg", "@/account/.config/Quellnote2/", "@/account/Documents/Quellnote2",
         "@/account/.config/Quellnote2/"},
        {"HOME unset but XDG_CONFIG_HOME set", false, false, false, "@/cfg", kUnset, "@/account",
         "", "xdg", "@/cfg/Quellnote2/", "@/account/Documents/Quellnote2", "@/cfg/Quellnote2/"},
        {"no home at all, portable", true, false, false, kUnset, kUnset, "", "", "portable",
         "@/exe/", "@/exe/usr", ""},
        {"no home at all, read-only folder", false, false, false, kUnset, kUnset, "", "", nullptr,
         "", "", ""},
    };

    // A fresh temporary folder per row keeps files and permissions of one row away from the next.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir tmp;
        ASSERT_TRUE(tmp.isValid());
        const QString root = tmp.path();
        // The exe folder ends with '/', so the portable rows expect "@/exe/" with the slash, and
        // userDir "@/exe/usr" is that folder plus "usr".
        const QString exe = root + QStringLiteral("/exe/");
        ASSERT_TRUE(QDir().mkpath(exe));
        if (row.iniBeside) writeFile(exe + QStringLiteral("Quellnote2.ini"), "[Quellnote2]\r\n");
        if (!row.writable) {
            // 0555 keeps read and search but removes write for everyone; the mode goes back to
            // 0755 right after DecideHome, so QTemporaryDir can remove the folder.
            ASSERT_EQ(::chmod(QFile::encodeName(exe).constData(), 0555), 0);
        }

        HomeEnvironment env;
        // Only fields the row sets are filled. at() is applied anyway, so "cfg" and "home" reach
        // DecideHome as relative paths and are ignored by it.
        if (row.xdgConfigHome) env.xdgConfigHome = at(root, row.xdgConfigHome);
        if (row.home) env.home = at(root, row.home);
        const QString account = at(root, row.accountHome);
        // The callbacks capture copies of the strings, so they stay valid however long the
        // environment keeps them.
        env.accountHome = [account] { return account; };
        const QString documents = at(root, row.documents);
        env.documentsDir = [documents] { return documents; };
        // /usr and /opt are always listed; a system row adds the exe folder itself.
        env.systemFolders = {QStringLiteral("/usr"), QStringLiteral("/opt")};
        if (row.system) env.systemFolders.append(exe);

        const HomeDecision d = DecideHome(exe, env);
        ::chmod(QFile::encodeName(exe).constData(), 0755);
        // A row without a kind expects no home at all, and an error text that names HOME.
        if (!row.kind) {
            EXPECT_FALSE(d.home.has_value());
            EXPECT_TRUE(d.error.contains(QStringLiteral("HOME")));
            continue;
        }
        ASSERT_TRUE(d.home.has_value());
        const bool portable = qstrcmp(row.kind, "portable") == 0;
        EXPECT_EQ(d.home->kind, portable ? HomeKind::Portable : HomeKind::Xdg);
        EXPECT_EQ(d.home->configDir, at(root, row.configDir));
        EXPECT_EQ(d.home->userDir, at(root, row.userDir));
        EXPECT_EQ(d.home->keyDir, at(root, row.keyDir));
        // settingsFile() is configDir plus the file name. Every expected configDir ends with '/',
        // so the plain concatenation here matches.
        EXPECT_EQ(d.home->settingsFile(),
                  at(root, row.configDir) + QStringLiteral("Quellnote2.ini"));
    }
}

// An exe three levels inside a system folder counts as installed, and its help folder is found
// beside bin. For example, tmp/opt/quellnote2/bin/ gives tmp/opt/quellnote2/share/doc/quellnote2/.
// A portable exe keeps its help in its own folder.
TEST(HomeDecision, SystemFolderCoversItsSubfolders)
{
    // No permission is taken away here, so no rerun as an unprivileged user is needed.
    QTemporaryDir tmp;
    const QString exe = tmp.path() + QStringLiteral("/opt/quellnote2/bin/");
    ASSERT_TRUE(QDir().mkpath(exe));
    HomeEnvironment env;
    // With a usable HOME the XDG decision cannot fail, and the home is read without a check below.
    env.home = tmp.path();
    env.systemFolders = {tmp.path() + QStringLiteral("/opt")};
    const HomeDecision installed = DecideHome(exe, env);
    EXPECT_EQ(installed.home->kind, HomeKind::Xdg);
    EXPECT_EQ(installed.home->helpDir,
              tmp.path() + QStringLiteral("/opt/quellnote2/share/doc/quellnote2/"));
    // A folder whose name only begins like a system folder is not inside it.
    env.systemFolders = {tmp.path() + QStringLiteral("/op")};
    const HomeDecision portable = DecideHome(exe, env);
    EXPECT_EQ(portable.home->kind, HomeKind::Portable);
    EXPECT_EQ(portable.home->helpDir, exe);
}

// XdgDocumentsDir runs xdg-user-dir with the given environment. The copy of the system environment
// gets a HOME inside the temporary folder, so the running user's own user-dirs.dirs is never read.
TEST(HomeDecision, DocumentsFolderFromXdgUserDir)
{
    QTemporaryDir tmp;
    const QString home = tmp.path() + QStringLiteral("/home");
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/.config")));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    // Both variables are removed so that values inherited from the running session cannot answer
    // in place of the file written below.
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
    // Without user-dirs.dirs the tool answers the home folder itself: not set.
    EXPECT_EQ(XdgDocumentsDir(env), QString());

    // "$HOME" in the file is expanded to the test's HOME, and only the documents line is taken,
    // not the desktop line before it. The non-ASCII name checks that the path comes back as UTF-8.
    writeFile(home + QStringLiteral("/.config/user-dirs.dirs"),
              "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOCUMENTS_DIR=\"$HOME/文書\"\n");
    EXPECT_EQ(XdgDocumentsDir(env), home + QStringLiteral("/文書"));

    // The file is looked up in XDG_CONFIG_HOME when that is set.
    const QString cfg = tmp.path() + QStringLiteral("/cfg");
    ASSERT_TRUE(QDir().mkpath(cfg));
    // An absolute path is taken as written, with no $HOME to expand.
    writeFile(cfg + QStringLiteral("/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n");
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), cfg);
    EXPECT_EQ(XdgDocumentsDir(env), QStringLiteral("/srv/docs"));
}

// MakeWritableFolder answers nothing on success, and on failure the strerror text of the reason.
// The rows share one folder tree and run in order: the second row finds the folder the first one
// made.
TEST(HomeFolders, MakeWritableFolder)
{
    if (test::RerunUnprivileged()) return;
    ASSERT_NE(::geteuid(), 0u);

    QTemporaryDir tmp;
    const QString root = tmp.path();
    writeFile(root + QStringLiteral("/file"));
    // "locked" keeps read and search but not write, so making anything in it fails with EACCES.
    // "existing" inside it is already there but equally unwritable, and it must still be refused
    // rather than accepted because it exists.
    const QByteArray locked = QFile::encodeName(root + QStringLiteral("/locked"));
    const QByteArray existing = QFile::encodeName(root + QStringLiteral("/locked/existing"));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/locked/existing")));
    ASSERT_EQ(::chmod(existing.constData(), 0555), 0);
    ASSERT_EQ(::chmod(locked.constData(), 0555), 0);

    struct Row {
        const char* name;
        const char* path;
        // The errno whose message the answer must equal; 0 means made and writable.
        int error; // 0: made and writable
    } rows[] = {
        {"new nested folders", "@/a/b/Quellnote2", 0},
        {"existing folder", "@/a/b/Quellnote2", 0},
        {"below a file", "@/file/Quellnote2", ENOTDIR},
        {"a file itself", "@/file", ENOTDIR},
        {"in a folder without write permission", "@/locked/Quellnote2", EACCES},
        {"existing folder without write permission", "@/locked/existing", EACCES},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = at(root, row.path);
        const auto why = MakeWritableFolder(path, 0700);
        if (row.error == 0) {
            // The message is only built when the expectation fails, that is when why holds a
            // reason.
            EXPECT_FALSE(why.has_value()) << why->toStdString();
            EXPECT_TRUE(QFileInfo(path).isDir());
        } else {
            ASSERT_TRUE(why.has_value());
            EXPECT_EQ(*why, systemError(row.error));
        }
    }
    // Folders made on the way get the same mode, 0700: "a/b" is checked, not only the last folder.
    struct stat st {
    };
    ASSERT_EQ(::stat(QFile::encodeName(root + QStringLiteral("/a/b")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ::chmod(locked.constData(), 0755);
    ::chmod(existing.constData(), 0755);
}

// For an XDG home, CurDir is userDir, CurFile is userDir plus "/memo.txt", and AddrFile is
// configDir plus "Addr.dat" without an extra slash, because configDir ends with one.
TEST(HomeDefaults, XdgHomeDefaultsAndRelativeBase)
{
    ProgramHome h;
    h.kind = HomeKind::Xdg;
    h.configDir = QStringLiteral("/home/u/.config/Quellnote2/");
    h.userDir = QStringLiteral("/home/u/Documents/Quellnote2");
    const Settings s = defaultSettings(h);
    EXPECT_EQ(s.CurDir, QStringLiteral("/home/u/Documents/Quellnote2"));
    EXPECT_EQ(s.CurFile, QStringLiteral("/home/u/Documents/Quellnote2/memo.txt"));
    EXPECT_EQ(s.AddrFile, QStringLiteral("/home/u/.config/Quellnote2/Addr.dat"));

    // Relative paths are written against the settings file's folder.
    Settings rel = s;
    rel.RelativePath = true;
    // With the settings folder /home/u/.config/Quellnote2/, going up two levels reaches /home/u,
    // so Documents/Quellnote2 is written as ../../Documents/Quellnote2. The searches include the
    // CRLF before and after so that they match the whole line.
    const QByteArray bytes = saveSettings(rel, {}, h, nullptr);
    EXPECT_TRUE(bytes.contains("\r\nCurDir=../../Documents/Quellnote2\r\n")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("\r\nCurFile=../../Documents/Quellnote2/memo.txt\r\n"));

    // A portable home keeps user files in "usr" inside its folder and the address file in the
    // folder itself.
    const Settings portable = defaultSettings(PortableHome(QStringLiteral("/opt/qn/")));
    EXPECT_EQ(portable.CurDir, QStringLiteral("/opt/qn/usr"));
    EXPECT_EQ(portable.CurFile, QStringLiteral("/opt/qn/usr/memo.txt"));
    EXPECT_EQ(portable.AddrFile, QStringLiteral("/opt/qn/Addr.dat"));
}

namespace
{

// A program whose home is the XDG kind, with its folders inside the fixture's folder.
struct XdgProgram : test::ProgramFixture {
    // The home override is set before start() and put back by the destructor, so the next test
    // sees the previous override again.
    XdgProgram()
    {
        home.kind = HomeKind::Xdg;
        home.configDir = dir + QStringLiteral("cfg/Quellnote2/");
        home.userDir = dir + QStringLiteral("home/Documents/Quellnote2");
        // Keys go to the settings folder, as an XDG decision gives them.
        home.keyDir = home.configDir;
        // Start-up makes the settings folder before anything reads it.
        EXPECT_FALSE(MakeWritableFolder(home.configDir, 0700).has_value());
        m_old = setHomeOverride(home);
    }
    ~XdgProgram() { setHomeOverride(m_old); }

    ProgramHome home;

private:
    // The override that was in force before this object, handed back to setHomeOverride on
    // destruction.
    std::optional<ProgramHome> m_old;
};

} // namespace

// A first start on an XDG home shows one information box naming the user folder it made. Every
// file goes into the two XDG folders and nothing beside the executable.
TEST(HomeStartUp, XdgHomeKeepsEveryFileInItsFolders)
{
    XdgProgram p;
    p.start();
    ASSERT_FALSE(p.dm->terminated());
    ASSERT_EQ(p.boxes.size(), 1u);
    EXPECT_EQ(p.boxes[0].caption, kCaptionInfo);
    EXPECT_TRUE(p.boxes[0].text.endsWith(p.home.userDir));
    // The documents folder did not exist: it was made with the user directory.
    EXPECT_TRUE(QFileInfo(p.home.userDir + QStringLiteral("/memo.txt")).isFile());
    EXPECT_TRUE(QFileInfo(p.home.configDir + QStringLiteral("Quellnote2.ini")).isFile());
    EXPECT_TRUE(QFileInfo(p.home.configDir + QStringLiteral("Complist.dat")).isFile());
    EXPECT_EQ(p.dm->S.AddrFile, p.home.configDir + QStringLiteral("Addr.dat"));
    const QByteArray ini = test::readBytes(p.home.configDir + QStringLiteral("Quellnote2.ini"));
    // The written settings hold CurDir as the absolute user folder.
    EXPECT_TRUE(ini.contains(QStringLiteral("\r\nCurDir=%1\r\n").arg(p.home.userDir).toUtf8()));
    // Nothing beside the executable.
    EXPECT_FALSE(QFileInfo::exists(p.dir + QStringLiteral("Quellnote2.ini")));
    EXPECT_FALSE(QFileInfo::exists(p.dir + QStringLiteral("Complist.dat")));
    EXPECT_FALSE(QFileInfo::exists(p.dir + QStringLiteral("usr")));
}

// Relative paths in the settings are resolved against the settings folder, not the working
// directory. From dir/cfg/Quellnote2/, "../../home/Notes" gives dir/home/Notes; from the root as
// the working directory it would give /home/Notes.
TEST(HomeStartUp, RelativePathsReadAgainstTheSettingsFolder)
{
    XdgProgram p;
    ASSERT_TRUE(QDir().mkpath(p.dir + QStringLiteral("home/Notes")));
    ASSERT_TRUE(test::writeBytes(p.dir + QStringLiteral("home/Notes/a.txt"), "a"));
    ASSERT_TRUE(test::writeBytes(p.home.configDir + QStringLiteral("Quellnote2.ini"),
                                 "[Quellnote2]\r\nRelativePath=1\r\nCurDir=../../home/Notes\r\n"
                                 "CurFile=../../home/Notes/a.txt\r\n"));
    const QString oldCwd = QDir::currentPath();
    // The working directory is moved to the root only for start() and restored at once, so a
    // resolution against it would show and later tests keep their own.
    QDir::setCurrent(QDir::rootPath());
    p.start();
    QDir::setCurrent(oldCwd);
    EXPECT_EQ(p.dm->S.CurDir, p.dir + QStringLiteral("home/Notes"));
    EXPECT_EQ(p.dm->S.CurFile, p.dir + QStringLiteral("home/Notes/a.txt"));
    // Unlike a first start, no box at all is shown.
    EXPECT_TRUE(p.boxes.empty());
}

TEST(HomeStartUp, UserDirectoryThatCannotBeMadeEndsWithOneMessage)
{
    XdgProgram p;
    // A file where the user folder's parent should be makes creation fail with ENOTDIR.
    ASSERT_TRUE(test::writeBytes(p.dir + QStringLiteral("home"), "not a folder"));
    p.start();
    // The information box comes first, then one error box naming the folder and the system reason.
    // After that the program ends with exit code 1 instead of going on.
    ASSERT_EQ(p.boxes.size(), 2u);
    EXPECT_EQ(p.boxes[0].caption, kCaptionInfo);
    EXPECT_EQ(p.boxes[1].caption, kCaptionError);
    EXPECT_TRUE(p.boxes[1].text.contains(p.home.userDir));
    EXPECT_TRUE(p.boxes[1].text.contains(systemError(ENOTDIR)));
    EXPECT_TRUE(p.dm->terminated());
    EXPECT_EQ(p.dm->exitCode(), 1);
}
