// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Launchers for the program on the desktop and in the applications menu, with a hot key.
//
// The Windows program kept shell links ("Quellnote2.lnk"); here they are freedesktop desktop
// entries. A link name "X.lnk" names the entry file "X.desktop": the ".lnk" ending is replaced,
// any other name gets ".desktop" appended, so callers keep passing the Windows name.
// The desktop entry lies in the desktop folder; the menu entry in a folder of its own under
// the user's applications folder.

#include <QKeyCombination>
#include <QString>
#include <QtGlobal>

namespace qn
{

// Where a launcher goes (the numbers the callers pass).
inline constexpr int kShortcutPrograms = 2;
inline constexpr int kShortcutDesktop = 16;

// Results of CreateShortcut.
inline constexpr int kCreateOk = 1;
// The menu folder or the desktop folder could not be made.
inline constexpr int kCreateFolderFailed = 2;
// The entry file could not be written.
inline constexpr int kCreateLinkFailed = 3;

// Results of DeleteShortcut.
inline constexpr int kDeleteOk = 1;
inline constexpr int kDeleteProgramsFileFailed = 2;
inline constexpr int kDeleteProgramsFolderFailed = 3;
inline constexpr int kDeleteDesktopFileFailed = 4;

// hotKey is a hot key word (see HotKeyWord); 0 writes no hot key.
int CreateShortcut(const QString& target, const QString& linkName, quint16 hotKey,
                   const QString& folderName, int location);
int DeleteShortcut(const QString& linkName, int location, const QString& folderName);
bool ShortcutExists(const QString& linkName, int location, const QString& folderName);

// The entry file for a location, empty for an unknown location.
QString ShortcutFilePath(const QString& linkName, int location, const QString& folderName);

// The text of a desktop entry that starts target, with the hot key line when hotKey is set.
// A program run from its own folder starts in that folder (Path=); an installed program,
// named by installedIcon (its icon's name), gets that icon and no working folder.
QByteArray DesktopEntryText(const QString& name, const QString& target, quint16 hotKey,
                            const QString& installedIcon = QString());
// False when no desktop entry can start target the way desktops read entries (a % or a
// control character in its path); creating a launcher for it then fails.
bool DesktopEntryLaunchable(const QString& target);
// target as one argument of an Exec line, quoted and escaped as desktop entries require.
QString DesktopExecArgument(const QString& target);

// --- Hot keys ---------------------------------------------------------------------------------
// A combination is a QKeyCombination with Shift, Ctrl and Alt only; Qt::Key_unknown (or 0)
// as key means "no hot key".

// What the hot key box makes of a typed combination: a key alone, with Ctrl alone, with Alt
// alone or with Ctrl+Alt becomes Ctrl+Alt+key; with Shift alone Shift+Ctrl+Alt+key; the
// Shift+Ctrl, Shift+Alt and Shift+Ctrl+Alt combinations stay. No key stays no key.
QKeyCombination NormalizeHotKey(QKeyCombination typed);

// Windows virtual-key code of a Qt key (keypad keys when keypad is set), 0 when there is none.
int VirtualKeyOf(Qt::Key key, bool keypad = false);
// The Qt key of a virtual-key code, Qt::Key_unknown when there is none; keypad tells whether
// the code is one of the number pad's.
Qt::Key KeyOfVirtualKey(int vk, bool* keypad = nullptr);

// The hot key word: virtual-key code in the low byte, Shift 0x01, Ctrl 0x02, Alt 0x04 in the
// high byte; 0 for no key or a key without a virtual-key code.
quint16 HotKeyWord(QKeyCombination combo);
// The combination a hot key word stands for (no key when the code is unknown).
QKeyCombination HotKeyFromWord(quint16 word);
// The form desktops read from X-KDE-Shortcuts, e.g. "Ctrl+Alt+M"; empty for no key.
QString HotKeyText(QKeyCombination combo);

} // namespace qn
