// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the program keeps its files: the settings file, the word list, the address book, the
// default user directory and the key of sealed passwords.
//
// Two homes. Run from a folder it may write (a build folder, a copy unpacked in the home), the
// program keeps everything beside its executable ("portable"). Installed in a folder it may
// not write, or in a system folder that holds no settings file yet, it uses the XDG folders:
// $XDG_CONFIG_HOME/Quellnote2/ for its files and Quellnote2 in the documents folder for memos.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace qn
{

enum class HomeKind { Portable, Xdg };

struct ProgramHome {
    HomeKind kind = HomeKind::Portable;
    // The settings file, Complist.dat and Addr.dat live here; relative paths in the settings
    // file are relative to it. Ends with "/".
    QString configDir;
    // The user directory a first start creates, without a trailing "/".
    QString userDir;
    // The user's own configuration folder for the program ($XDG_CONFIG_HOME/Quellnote2/),
    // which keeps the key of sealed passwords in both homes; empty when there is no home
    // folder to put it in.
    QString keyDir;
    // Where the help file Quellnote2.chm is looked for: beside the executable, or for an
    // installed program in its documentation folder. Ends with "/".
    QString helpDir;

    QString settingsFile() const;
    bool operator==(const ProgramHome&) const = default;
};

// A home beside the files of dir (dir ends with "/"): settings in dir, memos in dir + "usr".
ProgramHome PortableHome(const QString& dir);

// What the decision reads besides the executable's folder and the file system.
struct HomeEnvironment {
    // Values of the variables; nullopt when unset.
    std::optional<QString> xdgConfigHome;
    std::optional<QString> home;
    // The account's home folder from the user database, asked only when HOME is of no use.
    std::function<QString()> accountHome;
    // The documents folder as xdg-user-dir reports it, asked only for the XDG home.
    std::function<QString()> documentsDir;
    // Folders (and everything below them) where a program is installed, not unpacked.
    QStringList systemFolders;
};

// The environment of this process; systemFolders holds the usual system folders and the
// folder the program was built to be installed to.
HomeEnvironment CurrentHomeEnvironment();

struct HomeDecision {
    std::optional<ProgramHome> home;
    // Why there is none (no home folder for the XDG folders).
    QString error;
};

// Portable when exeDir (ending with "/") may be written and either holds Quellnote2.ini or is
// not a system folder; otherwise the XDG folders. Reads the file system for real.
HomeDecision DecideHome(const QString& exeDir, const HomeEnvironment& env);

// The documents folder `xdg-user-dir DOCUMENTS` reports under env; empty when the tool is
// missing, fails, or answers the home folder itself (its way of saying "not set").
QString XdgDocumentsDir(const QProcessEnvironment& env);

// Creates dir with its missing parents (with mode, less the umask) and checks that files can
// be made in it. Returns the system's error text, or nullopt when the folder is ready.
std::optional<QString> MakeWritableFolder(const QString& dir, unsigned mode = 0777);

// The name of the program's icon when exePath is an installed executable whose install tree
// holds the icon (prefix/bin/Quellnote2 beside prefix/share/icons/hicolor/...); empty for a
// program run from elsewhere.
QString InstalledIconName(const QString& exePath);

// The decision for this run, made from ExeDir() (see seams.h) the first time it is asked and
// again whenever ExeDir() changes.
const HomeDecision& CurrentHomeDecision();
// The home of this run. Start-up refuses to run without one; should there be none all the
// same, this is the portable home in ExeDir().
const ProgramHome& Home();
// Tests put a home of their choice in place; nullopt goes back to the decided one. Returns the
// previous override.
std::optional<ProgramHome> setHomeOverride(std::optional<ProgramHome> home);

} // namespace qn
