// SPDX-License-Identifier: GPL-3.0-or-later
// Launchers on the desktop and in the applications menu, the hot key rules and words, and the
// page that drives them; every launcher is written under a temporary home.

#include "platform/home.h"
#include "platform/seams.h"
#include "platform/shortcuts.h"
#include "settings/hotkeyedit.h"
#include "settings/pages/startuppage.h"
#include "settings/settingsdlg.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QKeySequence>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

using namespace qn::test;

using namespace qn;

namespace
{

// kLink carries the .lnk extension; ShortcutFilePath swaps it for Quellnote2.desktop. kFolder
// names the subfolder of the applications folder that holds the menu entry.
const QString kLink = QStringLiteral("Quellnote2.lnk");
const QString kFolder = QStringLiteral("Quellnote2");

// Points the desktop and the applications folder into a temporary home for one test.
class TempHome
{
public:
    // Each variable's value and whether it was set are saved before anything is overwritten, so
    // the destructor can put them back. The paths computed below are the ones the launcher
    // functions are expected to arrive at under this home. Desktop is what they fall back to when
    // no user-dirs.dirs names another folder.
    TempHome()
    {
        // Whether a variable was set is kept apart from its value: an unset variable and an empty
        // one differ, and the destructor unsets the ones that had not been set.
        for (const char* name : kVars)
            m_saved.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        // tmp is declared before home, so it is already built, and its folder made, when the
        // constructor body reads its path.
        home = tmp.path();
        // XDG_CONFIG_HOME is where user-dirs.dirs is looked up, and XDG_DATA_HOME holds the
        // applications folder. Pointing both into the temporary home keeps every launcher out of
        // the real one.
        qputenv("HOME", home.toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toLocal8Bit());
        desktop = home + QStringLiteral("/Desktop");
        applications = home + QStringLiteral("/.local/share/applications");
        menuFolder = applications + QStringLiteral("/Quellnote2");
        desktopEntry = desktop + QStringLiteral("/Quellnote2.desktop");
        menuEntry = menuFolder + QStringLiteral("/Quellnote2.desktop");
    }
    // The body runs before the members are destroyed, so the variables are restored while tmp
    // still exists; tmp then removes the whole folder.
    ~TempHome()
    {
        for (const Saved& s : m_saved) {
            if (s.set)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }
    // The desktop folder is not made by the constructor. Tests that need it in place call this;
    // others rely on CreateShortcut making it, or on its absence.
    bool makeDesktop() const { return QDir().mkpath(desktop); }
    // A regular file where the data folder should be: no folder can be made below it, even
    // by a user whom permissions do not stop.
    bool blockApplications() const
    {
        return QDir().mkpath(home + QStringLiteral("/.local")) &&
               writeBytes(home + QStringLiteral("/.local/share"), "not a folder");
    }

    QTemporaryDir tmp;
    QString home, desktop, applications, menuFolder, desktopEntry, menuEntry;

private:
    // These are the three variables the constructor overwrites and the destructor restores.
    static constexpr const char* kVars[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"};
    struct Saved {
        const char* name;
        QByteArray value;
        bool set;
    };
    std::vector<Saved> m_saved;
};

// This is a short helper so the tables below read as modifiers followed by a key.
QKeyCombination combo(Qt::KeyboardModifiers mods, Qt::Key key)
{
    return QKeyCombination(mods, key);
}

constexpr auto kShift = Qt::ShiftModifier;
constexpr auto kCtrl = Qt::ControlModifier;
constexpr auto kAlt = Qt::AltModifier;
constexpr auto kNone = Qt::NoModifier;
// kNoKey is Key_unknown with no modifiers. The tables use it both as the empty input and as what a
// lone modifier press normalises to.
const QKeyCombination kNoKey{Qt::Key_unknown};

} // namespace

// --- Hot key rules, words and text -------------------------------------------------------------

TEST(HotKey, NormalisationTable)
{
    // Each row is a pressed combination and the hot key it must become.
    struct Row {
        const char* name;
        QKeyCombination typed;
        QKeyCombination expected;
    };
    // The rows show the rule. No modifier, or just one of Shift, Ctrl or Alt, gets Ctrl+Alt added.
    // Any two of them are kept as they are. Meta is dropped and the keypad flag is kept. A
    // modifier key pressed on its own gives no key at all.
    const Row rows[] = {
        {"F5 alone", combo(kNone, Qt::Key_F5), combo(kCtrl | kAlt, Qt::Key_F5)},
        {"Shift+F5", combo(kShift, Qt::Key_F5), combo(kShift | kCtrl | kAlt, Qt::Key_F5)},
        {"Shift+Ctrl+F5 stays", combo(kShift | kCtrl, Qt::Key_F5),
         combo(kShift | kCtrl, Qt::Key_F5)},
        {"Shift+Alt+F5 stays", combo(kShift | kAlt, Qt::Key_F5), combo(kShift | kAlt, Qt::Key_F5)},
        {"Shift+Ctrl+Alt+F5 stays", combo(kShift | kCtrl | kAlt, Qt::Key_F5),
         combo(kShift | kCtrl | kAlt, Qt::Key_F5)},
        {"Ctrl+M", combo(kCtrl, Qt::Key_M), combo(kCtrl | kAlt, Qt::Key_M)},
        {"Alt+M", combo(kAlt, Qt::Key_M), combo(kCtrl | kAlt, Qt::Key_M)},
        {"Ctrl+Alt+M", combo(kCtrl | kAlt, Qt::Key_M), combo(kCtrl | kAlt, Qt::Key_M)},
        {"M alone", combo(kNone, Qt::Key_M), combo(kCtrl | kAlt, Qt::Key_M)},
        {"Meta is dropped", combo(Qt::MetaModifier, Qt::Key_M), combo(kCtrl | kAlt, Qt::Key_M)},
        {"keypad 5 keeps the pad", combo(Qt::KeypadModifier, Qt::Key_5),
         combo(kCtrl | kAlt | Qt::KeypadModifier, Qt::Key_5)},
        {"no key", kNoKey, kNoKey},
        {"Ctrl pressed alone", combo(kCtrl, Qt::Key_Control), kNoKey},
        {"Shift pressed alone", combo(kShift, Qt::Key_Shift), kNoKey},
    };
    // The row name is streamed into each failure, so a broken row can be identified within the
    // loop.
    for (const Row& r : rows)
        EXPECT_EQ(NormalizeHotKey(r.typed), r.expected) << r.name;
}

// Each row pairs a normalised combination with the 16-bit word stored in a launcher.
TEST(HotKey, WordTable)
{
    struct Row {
        const char* name;
        QKeyCombination combo;
        quint16 word;
    };
    // The high byte holds the modifiers. The rows give Shift+Ctrl 0x03, Shift+Alt 0x05 and
    // Ctrl+Alt 0x06, so Shift is 0x01, Ctrl 0x02 and Alt 0x04. The low byte is the key code: M is
    // 0x4D (see KeyOfVirtualKey below), F1 to F24 run from 0x70 to 0x87, and keypad 0 (0x60) and
    // keypad minus (0x6D) differ from the main keys (0x30, 0xBD). A key with no code gives 0.
    const Row rows[] = {
        {"Ctrl+Alt+M", combo(kCtrl | kAlt, Qt::Key_M), 0x064D},
        {"Shift+Ctrl+Alt+F5", combo(kShift | kCtrl | kAlt, Qt::Key_F5), 0x0774},
        {"Shift+Ctrl+F5", combo(kShift | kCtrl, Qt::Key_F5), 0x0374},
        {"Shift+Alt+A", combo(kShift | kAlt, Qt::Key_A), 0x0541},
        {"Ctrl+Alt+Z", combo(kCtrl | kAlt, Qt::Key_Z), 0x065A},
        {"Ctrl+Alt+0", combo(kCtrl | kAlt, Qt::Key_0), 0x0630},
        {"Ctrl+Alt+9", combo(kCtrl | kAlt, Qt::Key_9), 0x0639},
        {"Ctrl+Alt+F1", combo(kCtrl | kAlt, Qt::Key_F1), 0x0670},
        {"Ctrl+Alt+F24", combo(kCtrl | kAlt, Qt::Key_F24), 0x0687},
        {"Ctrl+Alt+keypad 0", combo(kCtrl | kAlt | Qt::KeypadModifier, Qt::Key_0), 0x0660},
        {"Ctrl+Alt+keypad minus", combo(kCtrl | kAlt | Qt::KeypadModifier, Qt::Key_Minus), 0x066D},
        {"Ctrl+Alt+minus", combo(kCtrl | kAlt, Qt::Key_Minus), 0x06BD},
        {"Ctrl+Alt+Delete", combo(kCtrl | kAlt, Qt::Key_Delete), 0x062E},
        {"Ctrl+Alt+Home", combo(kCtrl | kAlt, Qt::Key_Home), 0x0624},
        {"Ctrl+Alt+Space", combo(kCtrl | kAlt, Qt::Key_Space), 0x0620},
        {"Ctrl+Alt+comma", combo(kCtrl | kAlt, Qt::Key_Comma), 0x06BC},
        {"Ctrl+Alt+Enter", combo(kCtrl | kAlt, Qt::Key_Enter), 0x060D},
        {"no key", kNoKey, 0},
        {"key without a code", combo(kCtrl | kAlt, Qt::Key_Exclam), 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(HotKeyWord(r.combo), r.word) << r.name;
}

// Each code from 1 to 255 that maps to a key must map back to the same code, with the same keypad
// flag. Its word with Shift+Ctrl+Alt in the high byte must also survive a round trip through
// HotKeyFromWord.
TEST(HotKey, EveryMappedKeyComesBackFromItsWord)
{
    // A code listed twice or mapped back to another key would break the launcher's hot key.
    for (int vk = 1; vk < 256; ++vk) {
        bool keypad = false;
        const Qt::Key key = KeyOfVirtualKey(vk, &keypad);
        if (key == Qt::Key_unknown) continue;
        EXPECT_EQ(VirtualKeyOf(key, keypad), vk) << "code " << vk;
        // 0x0700 sets all three modifier bits, matching the 0x0774 of Shift+Ctrl+Alt+F5 in
        // WordTable.
        const quint16 word = quint16(0x0700 | vk);
        EXPECT_EQ(HotKeyWord(HotKeyFromWord(word)), word) << "code " << vk;
    }
    EXPECT_EQ(KeyOfVirtualKey(0x4D), Qt::Key_M);
    EXPECT_EQ(KeyOfVirtualKey(0x74), Qt::Key_F5);
    // A code with no mapping gives Key_unknown; these are the codes the loop above skips.
    EXPECT_EQ(KeyOfVirtualKey(0x07), Qt::Key_unknown);
}

// HotKeyText writes the X-KDE-Shortcuts value. Word 0x064D reads as Ctrl+Alt+M, and both an
// unknown key and word 0 give an empty text.
TEST(HotKey, TextThatDesktopsRead)
{
    EXPECT_EQ(HotKeyText(HotKeyFromWord(0x064D)), QStringLiteral("Ctrl+Alt+M"));
    EXPECT_EQ(HotKeyText(kNoKey), QString());
    EXPECT_EQ(HotKeyText(HotKeyFromWord(0)), QString());
    // Desktops parse the line as a key sequence; each form must read back as the same keys.
    const QKeyCombination combos[] = {
        combo(kShift | kCtrl | kAlt, Qt::Key_F5), combo(kShift | kCtrl, Qt::Key_F12),
        combo(kCtrl | kAlt, Qt::Key_Delete),      combo(kShift | kAlt, Qt::Key_Comma),
        combo(kCtrl | kAlt, Qt::Key_PageDown),
    };
    // Each text is parsed back in PortableText form, the form the entry is read in, and must give
    // exactly the one combination it came from.
    for (const QKeyCombination c : combos) {
        const QString text = HotKeyText(c);
        const QKeySequence back = QKeySequence::fromString(text, QKeySequence::PortableText);
        // This is an ASSERT so that back[0] is never read from an empty or longer sequence.
        ASSERT_EQ(back.count(), 1) << text.toStdString();
        EXPECT_EQ(back[0], c) << text.toStdString();
    }
}

// --- Desktop entry text ------------------------------------------------------------------------

TEST(DesktopEntry, ExecArgumentQuoting)
{
    // Each row pairs a program path with the Exec line expected in the entry file.
    struct Row {
        const char* name;
        QString target;
        QString execLine; // as it stands in the file
    };
    // The path is wrapped in double quotes. In the file, $, " and ` are each preceded by two
    // backslashes, and a backslash becomes four. % is doubled, and a newline becomes the two
    // characters \n. A semicolon, a single quote, spaces and Japanese text stay as they are.
    const Row rows[] = {
        {"plain", QStringLiteral("/opt/qn/Quellnote2"),
         QStringLiteral("Exec=\"/opt/qn/Quellnote2\"")},
        {"space", QStringLiteral("/opt/my apps/Quellnote2"),
         QStringLiteral("Exec=\"/opt/my apps/Quellnote2\"")},
        {"dollar", QStringLiteral("/opt/$HOME/q"), QStringLiteral("Exec=\"/opt/\\\\$HOME/q\"")},
        {"double quote", QStringLiteral("/opt/a\"b/q"), QStringLiteral("Exec=\"/opt/a\\\\\"b/q\"")},
        {"backquote", QStringLiteral("/opt/a`b/q"), QStringLiteral("Exec=\"/opt/a\\\\`b/q\"")},
        {"backslash", QStringLiteral("/opt/a\\b/q"), QStringLiteral("Exec=\"/opt/a\\\\\\\\b/q\"")},
        {"percent", QStringLiteral("/opt/100%/q"), QStringLiteral("Exec=\"/opt/100%%/q\"")},
        {"semicolon and quote", QStringLiteral("/opt/a;b'c/q"),
         QStringLiteral("Exec=\"/opt/a;b'c/q\"")},
        {"newline", QStringLiteral("/opt/a\nb/q"), QStringLiteral("Exec=\"/opt/a\\nb/q\"")},
        {"japanese", QStringLiteral("/home/u/メモ/Quellnote2"),
         QStringLiteral("Exec=\"/home/u/メモ/Quellnote2\"")},
    };
    // The entry is split on newlines and the line is searched as a whole. A raw line break left in
    // the path would split the Exec line, and the row would fail. Word 0 keeps the hot key line
    // out.
    for (const Row& r : rows) {
        const QStringList lines =
            QString::fromUtf8(DesktopEntryText(QStringLiteral("Quellnote2"), r.target, 0))
                .split(QLatin1Char('\n'));
        EXPECT_TRUE(lines.contains(r.execLine))
            << r.name << ": " << lines.join(QLatin1Char('|')).toStdString();
    }
}

// The whole file is compared, so the order of its lines is fixed. The X-KDE-Shortcuts line is
// added only for a non-zero word. Path is the folder part of the target.
TEST(DesktopEntry, WholeTextWithAndWithoutHotKey)
{
    EXPECT_EQ(DesktopEntryText(QStringLiteral("Quellnote2"), QStringLiteral("/opt/qn/Quellnote2"),
                               0x064D),
              QByteArray("[Desktop Entry]\n"
                         "Type=Application\n"
                         "Name=Quellnote2\n"
                         "Exec=\"/opt/qn/Quellnote2\"\n"
                         "Path=/opt/qn\n"
                         "X-KDE-Shortcuts=Ctrl+Alt+M\n"));
    EXPECT_EQ(
        DesktopEntryText(QStringLiteral("Quellnote2"), QStringLiteral("/opt/qn/Quellnote2"), 0),
        QByteArray("[Desktop Entry]\n"
                   "Type=Application\n"
                   "Name=Quellnote2\n"
                   "Exec=\"/opt/qn/Quellnote2\"\n"
                   "Path=/opt/qn\n"));
}

// Each row pairs a program path with the Path line expected for its folder.
TEST(DesktopEntry, WorkingFolderIsTheProgramsFolder)
{
    // A relative memo folder in the settings then means the same from the menu as from a
    // terminal started in the program's folder.
    struct Row {
        const char* name;
        QString target;
        QString pathLine;
    };
    // Path is not quoted, so spaces and Japanese text stay as they are. A backslash is written as
    // two and a newline as \n, unlike the doubled escaping of Exec.
    const Row rows[] = {
        {"plain", QStringLiteral("/opt/qn/Quellnote2"), QStringLiteral("Path=/opt/qn")},
        {"blank and japanese", QStringLiteral("/home/u/my メモ/Quellnote2"),
         QStringLiteral("Path=/home/u/my メモ")},
        {"backslash", QStringLiteral("/opt/a\\b/q"), QStringLiteral("Path=/opt/a\\\\b")},
        {"newline", QStringLiteral("/opt/a\nb/q"), QStringLiteral("Path=/opt/a\\nb")},
    };
    for (const Row& r : rows) {
        const QStringList lines =
            QString::fromUtf8(DesktopEntryText(QStringLiteral("Quellnote2"), r.target, 0))
                .split(QLatin1Char('\n'));
        EXPECT_TRUE(lines.contains(r.pathLine))
            << r.name << ": " << lines.join(QLatin1Char('|')).toStdString();
    }
}

// --- Launcher files ----------------------------------------------------------------------------

TEST(Shortcuts, LinkNameMapsToDesktopEntry)
{
    // The .lnk extension is matched regardless of case. The desktop location ignores the folder
    // argument, the programs location puts the entry into applications/kFolder, and an unknown
    // location such as 5 gives an empty path.
    TempHome h;
    EXPECT_EQ(ShortcutFilePath(kLink, kShortcutDesktop, QString()), h.desktopEntry);
    EXPECT_EQ(ShortcutFilePath(QStringLiteral("Quellnote2.LNK"), kShortcutDesktop, QString()),
              h.desktopEntry);
    EXPECT_EQ(ShortcutFilePath(kLink, kShortcutPrograms, kFolder), h.menuEntry);
    EXPECT_EQ(ShortcutFilePath(kLink, 5, kFolder), QString());
}

TEST(Shortcuts, CreateDetectDeleteInBothPlaces)
{
    TempHome h;
    ASSERT_TRUE(h.makeDesktop());
    const QString target = QStringLiteral("/opt/qn/Quellnote2");
    EXPECT_FALSE(ShortcutExists(kLink, kShortcutDesktop, QString()));
    EXPECT_FALSE(ShortcutExists(kLink, kShortcutPrograms, kFolder));

    // Word 0x064D is Ctrl+Alt+M, which the checks below expect to find as text in both files.
    EXPECT_EQ(CreateShortcut(target, kLink, 0x064D, QString(), kShortcutDesktop), kCreateOk);
    // The applications folder does not exist yet in a fresh home; it is made on the way.
    ASSERT_FALSE(QFileInfo::exists(h.applications));
    EXPECT_EQ(CreateShortcut(target, kLink, 0x064D, kFolder, kShortcutPrograms), kCreateOk);

    for (const QString& path : {h.desktopEntry, h.menuEntry}) {
        const QByteArray text = readBytes(path);
        EXPECT_TRUE(text.contains("\nExec=\"/opt/qn/Quellnote2\"\n")) << path.toStdString();
        EXPECT_TRUE(text.contains("\nX-KDE-Shortcuts=Ctrl+Alt+M\n")) << path.toStdString();
        // Each entry must carry the owner's execute bit as well as its text.
        EXPECT_TRUE(QFileInfo(path).permissions() & QFile::ExeOwner) << path.toStdString();
    }
    EXPECT_TRUE(ShortcutExists(kLink, kShortcutDesktop, QString()));
    EXPECT_TRUE(ShortcutExists(kLink, kShortcutPrograms, kFolder));

    // Deleting the desktop entry removes only that file; the menu entry stays and is still found.
    EXPECT_EQ(DeleteShortcut(kLink, kShortcutDesktop, QString()), kDeleteOk);
    EXPECT_FALSE(QFileInfo::exists(h.desktopEntry));
    EXPECT_FALSE(ShortcutExists(kLink, kShortcutDesktop, QString()));
    EXPECT_TRUE(ShortcutExists(kLink, kShortcutPrograms, kFolder));

    // Deleting the menu entry also removes its Quellnote2 subfolder, now empty, but keeps the
    // applications folder itself.
    EXPECT_EQ(DeleteShortcut(kLink, kShortcutPrograms, kFolder), kDeleteOk);
    EXPECT_FALSE(QFileInfo::exists(h.menuEntry));
    EXPECT_FALSE(QFileInfo::exists(h.menuFolder));
    EXPECT_TRUE(QFileInfo(h.applications).isDir());
    EXPECT_FALSE(ShortcutExists(kLink, kShortcutPrograms, kFolder));
}

TEST(Shortcuts, AbsentLaunchersAndOtherLocations)
{
    // No desktop folder is made here, so each call below works on a home that is still empty.
    TempHome h;
    // Nothing to delete on the desktop is a success; a missing menu folder cannot be removed.
    EXPECT_EQ(DeleteShortcut(kLink, kShortcutDesktop, QString()), kDeleteOk);
    EXPECT_EQ(DeleteShortcut(kLink, kShortcutPrograms, kFolder), kDeleteProgramsFolderFailed);
    // Other locations are left alone and count as present.
    EXPECT_TRUE(ShortcutExists(kLink, 5, kFolder));
    EXPECT_EQ(CreateShortcut(QStringLiteral("/x"), kLink, 0, kFolder, 5), kCreateOk);
    EXPECT_EQ(DeleteShortcut(kLink, 5, kFolder), kDeleteOk);
    EXPECT_TRUE(
        QDir(h.home).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
}

TEST(Shortcuts, DesktopEntryIsOverwrittenWithTheNewHotKey)
{
    TempHome h;
    ASSERT_TRUE(h.makeDesktop());
    // The first entry points at /a/q with Ctrl+Alt+M. The second call, with word 0, must replace
    // the whole file, not add to it.
    ASSERT_EQ(CreateShortcut(QStringLiteral("/a/q"), kLink, 0x064D, QString(), kShortcutDesktop),
              kCreateOk);
    ASSERT_EQ(CreateShortcut(QStringLiteral("/b/q"), kLink, 0, QString(), kShortcutDesktop),
              kCreateOk);
    const QByteArray text = readBytes(h.desktopEntry);
    EXPECT_TRUE(text.contains("Exec=\"/b/q\"")) << text.toStdString();
    EXPECT_FALSE(text.contains("X-KDE-Shortcuts")) << text.toStdString();
}

// When the menu folder already exists, CreateShortcut reports success but writes nothing. An empty
// folder stays empty, and an old entry keeps its bytes, including its old target and hot key
// 0x0774.
TEST(Shortcuts, ExistingMenuFolderWritesNothing)
{
    struct Row {
        const char* name;
        QByteArray oldEntry; // empty: the folder is empty
    };
    const Row rows[] = {
        {"empty folder", QByteArray()},
        {"entry with its old hot key",
         DesktopEntryText(QStringLiteral("Quellnote2"), QStringLiteral("/old/q"), 0x0774)},
    };
    for (const Row& r : rows) {
        TempHome h;
        ASSERT_TRUE(QDir().mkpath(h.menuFolder)) << r.name;
        // A row with no old entry leaves the folder empty, so creation finds the folder but no
        // entry.
        if (!r.oldEntry.isEmpty()) {
            ASSERT_TRUE(writeBytes(h.menuEntry, r.oldEntry)) << r.name;
        }
        EXPECT_EQ(
            CreateShortcut(QStringLiteral("/new/q"), kLink, 0x064D, kFolder, kShortcutPrograms),
            kCreateOk)
            << r.name;
        EXPECT_EQ(QFileInfo::exists(h.menuEntry), !r.oldEntry.isEmpty()) << r.name;
        EXPECT_EQ(readBytes(h.menuEntry), r.oldEntry) << r.name;
    }
}

// A foreign file keeps the menu folder from being removed. The entry is still deleted, the call
// reports kDeleteProgramsFolderFailed, and the foreign file is left untouched.
TEST(Shortcuts, MenuFolderWithOtherFilesStays)
{
    TempHome h;
    ASSERT_EQ(CreateShortcut(QStringLiteral("/a/q"), kLink, 0, kFolder, kShortcutPrograms),
              kCreateOk);
    const QString other = h.menuFolder + QStringLiteral("/readme.txt");
    ASSERT_TRUE(writeBytes(other, "keep"));
    EXPECT_EQ(DeleteShortcut(kLink, kShortcutPrograms, kFolder), kDeleteProgramsFolderFailed);
    EXPECT_FALSE(QFileInfo::exists(h.menuEntry));
    EXPECT_EQ(readBytes(other), QByteArray("keep"));
}

TEST(Shortcuts, MenuFolderThatCannotBeMade)
{
    TempHome h;
    // With the data folder blocked, the menu folder cannot be made. Creation must say so and leave
    // no entry behind.
    ASSERT_TRUE(h.blockApplications());
    EXPECT_EQ(CreateShortcut(QStringLiteral("/a/q"), kLink, 0, kFolder, kShortcutPrograms),
              kCreateFolderFailed);
    EXPECT_FALSE(ShortcutExists(kLink, kShortcutPrograms, kFolder));
}

TEST(Shortcuts, DesktopFolderFromUserDirsIsCreatedWhenMissing)
{
    // Each row is the content of user-dirs.dirs, empty for no file, and the desktop folder it
    // should lead to.
    struct Row {
        const char* name;
        QByteArray userDirs; // the line of user-dirs.dirs; empty: no such file
        QString folder;      // below the home
    };
    // $HOME in XDG_DESKTOP_DIR is replaced by the temporary home. Other lines, such as
    // XDG_DOCUMENTS_DIR, are ignored. The desktop folder, even a nested one, does not exist
    // beforehand and must be made by CreateShortcut.
    const Row rows[] = {
        {"no user-dirs.dirs", QByteArray(), QStringLiteral("Desktop")},
        {"japanese desktop", "XDG_DESKTOP_DIR=\"$HOME/デスクトップ\"\n",
         QStringLiteral("デスクトップ")},
        {"nested", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_DESKTOP_DIR=\"$HOME/a/b\"\n",
         QStringLiteral("a/b")},
    };
    for (const Row& r : rows) {
        TempHome h;
        if (!r.userDirs.isEmpty()) {
            // The file goes under .config because TempHome points XDG_CONFIG_HOME there.
            ASSERT_TRUE(QDir().mkpath(h.home + QStringLiteral("/.config"))) << r.name;
            ASSERT_TRUE(writeBytes(h.home + QStringLiteral("/.config/user-dirs.dirs"), r.userDirs))
                << r.name;
        }
        const QString entry =
            h.home + QLatin1Char('/') + r.folder + QStringLiteral("/Quellnote2.desktop");
        // The path is checked before creation, so ShortcutFilePath must read user-dirs.dirs
        // itself, not just find a folder that is already there.
        EXPECT_EQ(ShortcutFilePath(kLink, kShortcutDesktop, QString()), entry) << r.name;
        EXPECT_EQ(CreateShortcut(QStringLiteral("/a/q"), kLink, 0, QString(), kShortcutDesktop),
                  kCreateOk)
            << r.name;
        EXPECT_TRUE(readBytes(entry).contains("\nExec=\"/a/q\"\n")) << r.name;
        EXPECT_TRUE(ShortcutExists(kLink, kShortcutDesktop, QString())) << r.name;
    }
}

TEST(Shortcuts, FailedDesktopWritesAreReported)
{
    struct Row {
        const char* name;
        // A true value puts a file where the desktop folder belongs, so the folder cannot be made.
        // A false value puts a folder where the entry goes, so the entry cannot be written.
        bool blockFolder; // a file where the folder should be, else a folder where the entry goes
        int result;
    };
    const Row rows[] = {
        {"desktop folder cannot be made", true, kCreateFolderFailed},
        {"desktop entry cannot be written", false, kCreateLinkFailed},
    };
    for (const Row& r : rows) {
        TempHome h;
        if (r.blockFolder) {
            ASSERT_TRUE(writeBytes(h.desktop, "not a folder")) << r.name;
        } else {
            // Nothing can be renamed over a folder, whoever runs the test.
            ASSERT_TRUE(QDir().mkpath(h.desktopEntry)) << r.name;
        }
        EXPECT_EQ(CreateShortcut(QStringLiteral("/a/q"), kLink, 0, QString(), kShortcutDesktop),
                  r.result)
            << r.name;
        // In the second row a folder stands at the entry's path, and ShortcutExists must still
        // report false.
        EXPECT_FALSE(ShortcutExists(kLink, kShortcutDesktop, QString())) << r.name;
    }
}

// Entries are checked as desktops read them: what desktop-file-validate accepts for a plain
// path, and a failure (and no file) for a path no entry can start.
TEST(Shortcuts, ProgramPathsNoEntryCanStartAreReportedAsFailures)
{
    // The made field is both what DesktopEntryLaunchable must return and whether CreateShortcut
    // writes the entry. A percent sign, a line break or an escape character in the path is refused
    // with kCreateLinkFailed, even though DesktopEntryText itself escapes % and newlines.
    const struct {
        const char* name;
        const char* target;
        bool made;
    } rows[] = {
        {"plain", "/opt/my apps/Quellnote2", true},
        {"quote and dollar", "/opt/a\"b$c/Quellnote2", true},
        {"percent", "/opt/100%/Quellnote2", false},
        {"line break", "/opt/a\nb/Quellnote2", false},
        {"escape character",
         "/opt/a\x1b"
         "b/Quellnote2",
         false},
    };
    // The validator is optional. Where it is not found on the search path, only the checks that
    // need no external tool run.
    const bool haveValidator = !QStandardPaths::findExecutable("desktop-file-validate").isEmpty();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        TempHome h;
        const QString target = QString::fromUtf8(r.target);
        EXPECT_EQ(DesktopEntryLaunchable(target), r.made);
        EXPECT_EQ(CreateShortcut(target, kLink, 0, QString(), kShortcutDesktop),
                  r.made ? kCreateOk : kCreateLinkFailed);
        EXPECT_EQ(ShortcutExists(kLink, kShortcutDesktop, QString()), r.made);
        // Only entries that were written are validated, and only when the tool exists.
        if (!r.made || !haveValidator) continue;
        QProcess v;
        v.start(QStringLiteral("desktop-file-validate"), {h.desktopEntry});
        // This is an ASSERT so the exit code is never read from a process that did not finish
        // within 30 seconds; the tool's output is printed on failure.
        ASSERT_TRUE(v.waitForFinished(30000));
        EXPECT_EQ(v.exitCode(), 0) << v.readAllStandardOutput().toStdString();
    }
}

// --- The hot key box ---------------------------------------------------------------------------

TEST(HotKeyEdit, TypedKeysFollowTheRules)
{
    // Each row is a key press sent to the box, with the text it must show and the word it must
    // hold. The text joins the parts with " + ", and the pressed keys are normalised as in
    // NormalisationTable.
    struct Row {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
        QString shown;
        quint16 word;
    };
    const Row rows[] = {
        {"F5", Qt::Key_F5, kNone, QStringLiteral("Ctrl + Alt + F5"), 0x0674},
        {"Shift+F5", Qt::Key_F5, kShift, QStringLiteral("Shift + Ctrl + Alt + F5"), 0x0774},
        {"Shift+Ctrl+F5", Qt::Key_F5, kShift | kCtrl, QStringLiteral("Shift + Ctrl + F5"), 0x0374},
        {"Ctrl+Alt+M", Qt::Key_M, kCtrl | kAlt, QStringLiteral("Ctrl + Alt + M"), 0x064D},
        {"Alt+M", Qt::Key_M, kAlt, QStringLiteral("Ctrl + Alt + M"), 0x064D},
        // Qt reports Shift+1 as "!"; the hot key is the key 1.
        {"Shift+1 as typed", Qt::Key_Exclam, kShift, QStringLiteral("Shift + Ctrl + Alt + 1"),
         0x0731},
    };
    for (const Row& r : rows) {
        THotKeyEdit box;
        QKeyEvent press(QEvent::KeyPress, r.key, r.mods);
        QCoreApplication::sendEvent(&box, &press);
        EXPECT_EQ(box.text(), r.shown) << r.name;
        EXPECT_EQ(box.hotKeyWord(), r.word) << r.name;
    }
}

TEST(HotKeyEdit, StartsEmptyIgnoresModifiersAloneAndClears)
{
    // A new box shows なし and holds word 0.
    THotKeyEdit box;
    EXPECT_TRUE(box.isEmpty());
    EXPECT_EQ(box.text(), QStringLiteral("なし"));
    EXPECT_EQ(box.hotKeyWord(), 0);

    QKeyEvent m(QEvent::KeyPress, Qt::Key_M, kCtrl | kAlt);
    QCoreApplication::sendEvent(&box, &m);
    ASSERT_EQ(box.hotKeyWord(), 0x064D);
    // Holding down a modifier on its way to the next combination keeps the one there.
    QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_Control, kCtrl);
    QCoreApplication::sendEvent(&box, &ctrl);
    EXPECT_EQ(box.hotKeyWord(), 0x064D);

    box.clear();
    EXPECT_TRUE(box.isEmpty());
    EXPECT_EQ(box.hotKeyWord(), 0);
    EXPECT_EQ(box.text(), QStringLiteral("なし"));
}

// Each row is a ShortcutOverride event and whether the box must accept it. Accepting it makes the
// key reach the box as a press instead of firing the dialog's shortcut. Alt+E would otherwise
// trigger the &E mnemonic of Button2, but Tab must stay with focus handling.
TEST(HotKeyEdit, TakesKeysBeforeTheDialogsShortcuts)
{
    THotKeyEdit box;
    struct Row {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
        bool taken;
    };
    const Row rows[] = {
        {"Alt+E (a button's mnemonic)", Qt::Key_E, kAlt, true},
        {"Escape", Qt::Key_Escape, kNone, true},
        {"Tab moves the focus", Qt::Key_Tab, kNone, false},
    };
    for (const Row& r : rows) {
        QKeyEvent e(QEvent::ShortcutOverride, r.key, r.mods);
        // A new event starts out accepted, so it is ignored first; isAccepted then reflects only
        // what the box decided.
        e.ignore();
        QCoreApplication::sendEvent(&box, &e);
        EXPECT_EQ(e.isAccepted(), r.taken) << r.name;
    }
}

// --- The page ----------------------------------------------------------------------------------

TEST(StartupPage, Controls)
{
    // A new page has no item chosen in either group, an empty hot key box, and E as the mnemonic
    // of the execute button.
    TStartupPage page;
    EXPECT_EQ(page.RadioGroup1->title(), QStringLiteral("デスクトップ"));
    EXPECT_EQ(page.RadioGroup2->title(), QStringLiteral("スタートメニュー->プログラム"));
    for (auto* group : {page.RadioGroup1, page.RadioGroup2}) {
        ASSERT_EQ(group->count(), 2);
        EXPECT_EQ(group->item(0)->text(), QStringLiteral("ショートカットを作成する"));
        EXPECT_EQ(group->item(1)->text(), QStringLiteral("ショートカットを削除する"));
        EXPECT_EQ(group->itemIndex(), -1);
    }
    EXPECT_EQ(page.Button2->text(), QStringLiteral("実行（&E)"));
    EXPECT_TRUE(page.HotKey1->isEmpty());
}

// Each row says which launchers exist before the page is shown.
TEST(StartupPage, ShowingSelectsWhatExists)
{
    struct Row {
        const char* name;
        bool desktop;
        bool menu;
    };
    const Row rows[] = {
        {"none", false, false},
        {"desktop only", true, false},
        {"menu only", false, true},
        {"both", true, true},
    };
    // In each group, item 0 (create) is chosen when the launcher exists and item 1 (delete) when
    // it does not.
    for (const Row& r : rows) {
        TempHome h;
        ASSERT_TRUE(h.makeDesktop());
        if (r.desktop) {
            ASSERT_EQ(CreateShortcut(QStringLiteral("/q"), kLink, 0, QString(), kShortcutDesktop),
                      kCreateOk);
        }
        if (r.menu) {
            ASSERT_EQ(CreateShortcut(QStringLiteral("/q"), kLink, 0, kFolder, kShortcutPrograms),
                      kCreateOk);
        }
        TStartupPage page;
        // The selection is first made by calling the show handler directly, then by a real show,
        // then through the dialog.
        page.TabSheet5Show();
        EXPECT_EQ(page.RadioGroup1->itemIndex(), r.desktop ? 0 : 1) << r.name;
        EXPECT_EQ(page.RadioGroup2->itemIndex(), r.menu ? 0 : 1) << r.name;

        // Becoming visible reads the files afresh.
        page.RadioGroup1->setItemIndex(-1);
        page.RadioGroup2->setItemIndex(-1);
        page.show();
        EXPECT_EQ(page.RadioGroup1->itemIndex(), r.desktop ? 0 : 1) << r.name;
        EXPECT_EQ(page.RadioGroup2->itemIndex(), r.menu ? 0 : 1) << r.name;

        // Opened on the page before the dialog is on screen, the page still reads them.
        TSettingsDlg dlg;
        dlg.startup->RadioGroup1->setItemIndex(-1);
        dlg.startup->RadioGroup2->setItemIndex(-1);
        dlg.showPage(SettingsPage::Startup);
        // The page is not yet visible, so this selection must come from showPage itself, not from
        // a show event.
        ASSERT_FALSE(dlg.startup->isVisible());
        EXPECT_EQ(dlg.startup->RadioGroup1->itemIndex(), r.desktop ? 0 : 1) << r.name;
        EXPECT_EQ(dlg.startup->RadioGroup2->itemIndex(), r.menu ? 0 : 1) << r.name;
    }
}

TEST(StartupPage, ButtonWritesHotKeyAndRewritesWithoutIt)
{
    TempHome h;
    ASSERT_TRUE(h.makeDesktop());
    // BoxRecorder gathers the message boxes for the checks at the end; none is expected here.
    BoxRecorder rec;
    TStartupPage page;
    // Item 0 creates the desktop entry, and -1 leaves the menu alone, as the absent menu folder
    // below confirms.
    page.RadioGroup1->setItemIndex(0);
    page.RadioGroup2->setItemIndex(-1);
    QKeyEvent m(QEvent::KeyPress, Qt::Key_M, kCtrl | kAlt);
    QCoreApplication::sendEvent(page.HotKey1, &m);
    page.Button2->click();

    const QByteArray first = readBytes(h.desktopEntry);
    // The expected Exec line is built with DesktopExecArgument from the test program's own path,
    // so it matches however that path has to be quoted.
    const QByteArray exec =
        "\nExec=" + DesktopExecArgument(QCoreApplication::applicationFilePath()).toUtf8() + "\n";
    EXPECT_TRUE(first.contains(exec)) << first.toStdString();
    EXPECT_TRUE(first.contains("\nX-KDE-Shortcuts=Ctrl+Alt+M\n")) << first.toStdString();
    EXPECT_FALSE(QFileInfo::exists(h.menuFolder));

    // The next opening clears the box; pressing the button again drops the hot key.
    page.clearHotKey();
    page.Button2->click();
    const QByteArray second = readBytes(h.desktopEntry);
    EXPECT_TRUE(second.contains(exec)) << second.toStdString();
    EXPECT_FALSE(second.contains("X-KDE-Shortcuts")) << second.toStdString();
    EXPECT_TRUE(rec.boxes.empty());
}

TEST(StartupPage, ButtonCarriesOutBothChoices)
{
    // Each row gives whether both launchers exist at the start, the item chosen in each group, and
    // which launchers must exist afterwards.
    struct Row {
        const char* name;
        bool before; // both launchers exist at the start
        int desktop; // item chosen for the desktop
        int menu;    // item chosen for the menu
        bool desktopAfter;
        bool menuAfter;
    };
    // Item 0 creates, item 1 deletes, and -1 leaves a launcher as it was. Deleting the menu entry
    // also removes its folder.
    const Row rows[] = {
        {"create both", false, 0, 0, true, true},
        {"delete both", true, 1, 1, false, false},
        {"create desktop, delete menu", true, 0, 1, true, false},
        {"neither chosen", true, -1, -1, true, true},
    };
    for (const Row& r : rows) {
        TempHome h;
        ASSERT_TRUE(h.makeDesktop());
        if (r.before) {
            ASSERT_EQ(CreateShortcut(QStringLiteral("/q"), kLink, 0, QString(), kShortcutDesktop),
                      kCreateOk);
            ASSERT_EQ(CreateShortcut(QStringLiteral("/q"), kLink, 0, kFolder, kShortcutPrograms),
                      kCreateOk);
        }
        BoxRecorder rec;
        TStartupPage page;
        page.RadioGroup1->setItemIndex(r.desktop);
        page.RadioGroup2->setItemIndex(r.menu);
        page.Button2Click();
        EXPECT_EQ(QFileInfo::exists(h.desktopEntry), r.desktopAfter) << r.name;
        EXPECT_EQ(QFileInfo::exists(h.menuEntry), r.menuAfter) << r.name;
        EXPECT_EQ(QFileInfo::exists(h.menuFolder), r.menuAfter) << r.name;
        EXPECT_TRUE(rec.boxes.empty()) << r.name;
    }
}

TEST(StartupPage, FailedMenuFolderShowsTheCreationError)
{
    struct Row {
        const char* name;
        int desktop;
        int menu;
        bool box;
    };
    const Row rows[] = {
        {"menu created last", 0, 0, true},
        {"menu only", -1, 0, true},
        // Deleting reports nothing, and the desktop creation that ran succeeded.
        {"menu deleted", 0, 1, false},
    };
    // With the data folder blocked, creating the menu fails. Each row where the menu is to be
    // created expects exactly one error box with an OK button.
    for (const Row& r : rows) {
        TempHome h;
        ASSERT_TRUE(h.makeDesktop());
        ASSERT_TRUE(h.blockApplications());
        BoxRecorder rec;
        TStartupPage page;
        page.RadioGroup1->setItemIndex(r.desktop);
        page.RadioGroup2->setItemIndex(r.menu);
        page.Button2Click();
        if (!r.box) {
            EXPECT_TRUE(rec.boxes.empty()) << r.name;
            continue;
        }
        ASSERT_EQ(rec.boxes.size(), 1u) << r.name;
        EXPECT_EQ(rec.boxes[0].text, QStringLiteral("ショートカットの作成に失敗しました"))
            << r.name;
        EXPECT_EQ(rec.boxes[0].caption, QStringLiteral("エラー")) << r.name;
        EXPECT_EQ(rec.boxes[0].buttons, MsgButtons::Ok) << r.name;
    }
}

// A file blocks the desktop folder, so only the desktop entry fails. The menu entry is still
// created, and the single box reports the desktop failure.
TEST(StartupPage, FailedDesktopEntryIsReportedThoughTheMenuFollows)
{
    TempHome h;
    ASSERT_TRUE(writeBytes(h.desktop, "not a folder"));
    BoxRecorder rec;
    TStartupPage page;
    page.RadioGroup1->setItemIndex(0);
    page.RadioGroup2->setItemIndex(0);
    page.Button2Click();
    EXPECT_TRUE(QFileInfo::exists(h.menuEntry));
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, QStringLiteral("ショートカットの作成に失敗しました"));
    EXPECT_EQ(rec.boxes[0].caption, QStringLiteral("エラー"));
}

// --- Launchers of an installed program ---------------------------------------------------------

TEST(Shortcuts, InstalledProgramLaunchersCarryItsIcon)
{
    // An install tree is built under the home: the program in prefix/bin and an SVG named after
    // QN_APP_ID under share/icons/hicolor/scalable/apps. From this layout InstalledIconName must
    // return that id.
    TempHome h;
    ASSERT_TRUE(h.makeDesktop());
    const QString id = QStringLiteral(QN_APP_ID);
    const QString prefix = h.home + QStringLiteral("/prefix");
    const QString installed = prefix + QStringLiteral("/bin/Quellnote2");
    ASSERT_TRUE(QDir().mkpath(prefix + QStringLiteral("/bin")));
    ASSERT_TRUE(QDir().mkpath(prefix + QStringLiteral("/share/icons/hicolor/scalable/apps")));
    ASSERT_TRUE(writeBytes(installed, "#!/bin/sh\n"));
    ASSERT_TRUE(writeBytes(prefix + QStringLiteral("/share/icons/hicolor/scalable/apps/") + id +
                               QStringLiteral(".svg"),
                           "<svg/>"));
    EXPECT_EQ(InstalledIconName(installed), id);

    ASSERT_EQ(CreateShortcut(installed, kLink, 0, QString(), kShortcutDesktop), kCreateOk);
    ASSERT_EQ(CreateShortcut(installed, kLink, 0, kFolder, kShortcutPrograms), kCreateOk);
    // Both launchers of the installed program must start it by its full path and name the icon
    // with an Icon line.
    for (const QString& entry : {h.desktopEntry, h.menuEntry}) {
        const QStringList lines = QString::fromUtf8(readBytes(entry)).split(QLatin1Char('\n'));
        EXPECT_TRUE(lines.contains(QStringLiteral("Exec=\"") + installed + QLatin1Char('"')))
            << entry.toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("Icon=") + id)) << entry.toStdString();
    }

    // No working folder for an installed program: its relative paths do not depend on it.
    EXPECT_FALSE(readBytes(h.desktopEntry).contains("\nPath="));

    // A program run from a folder without an install tree around it names no icon and starts
    // in its own folder.
    const QString portable = h.home + QStringLiteral("/build/Quellnote2");
    EXPECT_EQ(InstalledIconName(portable), QString());
    ASSERT_EQ(CreateShortcut(portable, kLink, 0, QString(), kShortcutDesktop), kCreateOk);
    EXPECT_FALSE(readBytes(h.desktopEntry).contains("Icon="));
    EXPECT_TRUE(readBytes(h.desktopEntry).contains("\nPath=" + h.home.toUtf8() + "/build\n"));
}

TEST(DesktopEntry, IconLine)
{
    // With an icon name as the fourth argument, the Icon line follows Exec and no Path line is
    // written, as for an installed program.
    EXPECT_EQ(DesktopEntryText(QStringLiteral("Quellnote2"), QStringLiteral("/usr/bin/Quellnote2"),
                               0, QStringLiteral("io.example.Q")),
              QByteArray("[Desktop Entry]\n"
                         "Type=Application\n"
                         "Name=Quellnote2\n"
                         "Exec=\"/usr/bin/Quellnote2\"\n"
                         "Icon=io.example.Q\n"));
}
