// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/shortcuts.h"

#include "platform/files.h"
#include "platform/home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QStandardPaths>
#include <array>

namespace qn
{

namespace
{

const QString kLinkSuffix = QStringLiteral(".lnk");
const QString kEntrySuffix = QStringLiteral(".desktop");

QString baseNameOf(const QString& linkName)
{
    return linkName.endsWith(kLinkSuffix, Qt::CaseInsensitive)
               ? linkName.left(linkName.size() - kLinkSuffix.size())
               : linkName;
}

QString entryFileName(const QString& linkName)
{
    return baseNameOf(linkName) + kEntrySuffix;
}

// The folder that user-dirs.dirs names as the desktop (XDG_DESKTOP_DIR, as `xdg-user-dir
// DESKTOP` reads it), else ~/Desktop. It need not exist yet: writing a launcher makes it.
QString desktopFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

QString programsFolder(const QString& folderName)
{
    return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation) +
           QLatin1Char('/') + folderName;
}

bool isEntryFile(const QString& path)
{
    return QFileInfo(path).isFile();
}

// A launcher that silently is not there looks like success to the user, so a failed write
// is reported as a failed creation.
int writeEntry(const QString& path, const QString& linkName, const QString& target, quint16 hotKey)
{
    if (!DesktopEntryLaunchable(target)) return kCreateLinkFailed;
    // An installed program's launchers show the icon its menu entry shows.
    const QByteArray text =
        DesktopEntryText(baseNameOf(linkName), target, hotKey, InstalledIconName(target));
    if (!fs::replaceFile(path, text)) return kCreateLinkFailed;
    // Desktops run a launcher from the desktop folder only when it is executable; one that
    // is not would look made and never start.
    if (!QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                         QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                         QFile::ExeOther))
        return kCreateLinkFailed;
    return kCreateOk;
}

// Escapes of a value of type string; applied to the whole value, after any quoting.
QString escapeValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (c == QLatin1Char(' ') && i == 0)
            out += QLatin1String("\\s");
        else
            out += c;
    }
    return out;
}

struct KeyCode {
    Qt::Key key;
    int vk;
};

// Named keys with a virtual-key code of their own. Where two Qt keys share a code the first
// row is the one a code maps back to.
constexpr std::array kNamedKeys{
    KeyCode{Qt::Key_Backspace, 0x08},  KeyCode{Qt::Key_Tab, 0x09},
    KeyCode{Qt::Key_Clear, 0x0C},      KeyCode{Qt::Key_Return, 0x0D},
    KeyCode{Qt::Key_Enter, 0x0D},      KeyCode{Qt::Key_Pause, 0x13},
    KeyCode{Qt::Key_CapsLock, 0x14},   KeyCode{Qt::Key_Henkan, 0x1C},
    KeyCode{Qt::Key_Muhenkan, 0x1D},   KeyCode{Qt::Key_Escape, 0x1B},
    KeyCode{Qt::Key_Space, 0x20},      KeyCode{Qt::Key_PageUp, 0x21},
    KeyCode{Qt::Key_PageDown, 0x22},   KeyCode{Qt::Key_End, 0x23},
    KeyCode{Qt::Key_Home, 0x24},       KeyCode{Qt::Key_Left, 0x25},
    KeyCode{Qt::Key_Up, 0x26},         KeyCode{Qt::Key_Right, 0x27},
    KeyCode{Qt::Key_Down, 0x28},       KeyCode{Qt::Key_Select, 0x29},
    KeyCode{Qt::Key_Printer, 0x2A},    KeyCode{Qt::Key_Execute, 0x2B},
    KeyCode{Qt::Key_Print, 0x2C},      KeyCode{Qt::Key_Insert, 0x2D},
    KeyCode{Qt::Key_Delete, 0x2E},     KeyCode{Qt::Key_Help, 0x2F},
    KeyCode{Qt::Key_Menu, 0x5D},       KeyCode{Qt::Key_Sleep, 0x5F},
    KeyCode{Qt::Key_NumLock, 0x90},    KeyCode{Qt::Key_ScrollLock, 0x91},
    KeyCode{Qt::Key_Semicolon, 0xBA},  KeyCode{Qt::Key_Equal, 0xBB},
    KeyCode{Qt::Key_Comma, 0xBC},      KeyCode{Qt::Key_Minus, 0xBD},
    KeyCode{Qt::Key_Period, 0xBE},     KeyCode{Qt::Key_Slash, 0xBF},
    KeyCode{Qt::Key_QuoteLeft, 0xC0},  KeyCode{Qt::Key_BracketLeft, 0xDB},
    KeyCode{Qt::Key_Backslash, 0xDC},  KeyCode{Qt::Key_BracketRight, 0xDD},
    KeyCode{Qt::Key_Apostrophe, 0xDE},
};

// Keys of the number pad (Qt reports them with the keypad modifier).
constexpr std::array kKeypadKeys{
    KeyCode{Qt::Key_Asterisk, 0x6A}, KeyCode{Qt::Key_Plus, 0x6B},  KeyCode{Qt::Key_Minus, 0x6D},
    KeyCode{Qt::Key_Period, 0x6E},   KeyCode{Qt::Key_Slash, 0x6F},
};

constexpr int kVkDigit0 = 0x30;
constexpr int kVkLetterA = 0x41;
constexpr int kVkNumpad0 = 0x60;
constexpr int kVkF1 = 0x70;
constexpr int kFunctionKeys = 24;

constexpr quint16 kFlagShift = 0x01;
constexpr quint16 kFlagCtrl = 0x02;
constexpr quint16 kFlagAlt = 0x04;

bool isModifierKey(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
           key == Qt::Key_Meta || key == Qt::Key_AltGr || key == Qt::Key_Super_L ||
           key == Qt::Key_Super_R || key == Qt::Key_Hyper_L || key == Qt::Key_Hyper_R;
}

bool hasKey(QKeyCombination combo)
{
    const int key = combo.key();
    return key != 0 && key != Qt::Key_unknown && !isModifierKey(key);
}

const QKeyCombination kNoKey{Qt::Key_unknown};

} // namespace

QString ShortcutFilePath(const QString& linkName, int location, const QString& folderName)
{
    switch (location) {
    case kShortcutPrograms:
        return programsFolder(folderName) + QLatin1Char('/') + entryFileName(linkName);
    case kShortcutDesktop:
        return desktopFolder() + QLatin1Char('/') + entryFileName(linkName);
    default:
        return {};
    }
}

int CreateShortcut(const QString& target, const QString& linkName, quint16 hotKey,
                   const QString& folderName, int location)
{
    if (location == kShortcutPrograms) {
        const QString folder = programsFolder(folderName);
        // An existing folder means the menu entry is already there; it keeps its hot key.
        if (QFileInfo(folder).isDir()) return kCreateOk;
        // Unlike the Windows programs folder, ~/.local/share/applications may not exist yet
        // on a fresh account, so its parents are created too.
        if (!QDir().mkpath(folder)) return kCreateFolderFailed;
        return writeEntry(folder + QLatin1Char('/') + entryFileName(linkName), linkName, target,
                          hotKey);
    }
    if (location == kShortcutDesktop) {
        // A fresh account, or one whose desktop was renamed, may not have the folder yet.
        if (!QDir().mkpath(desktopFolder())) return kCreateFolderFailed;
        return writeEntry(ShortcutFilePath(linkName, location, folderName), linkName, target,
                          hotKey);
    }
    return kCreateOk;
}

int DeleteShortcut(const QString& linkName, int location, const QString& folderName)
{
    if (location == kShortcutPrograms) {
        const QString folder = programsFolder(folderName);
        const QString path = folder + QLatin1Char('/') + entryFileName(linkName);
        if (isEntryFile(path) && !QFile::remove(path)) return kDeleteProgramsFileFailed;
        // Removes the folder only when nothing else is left in it.
        return QDir().rmdir(folder) ? kDeleteOk : kDeleteProgramsFolderFailed;
    }
    if (location == kShortcutDesktop) {
        const QString path = ShortcutFilePath(linkName, location, folderName);
        if (isEntryFile(path) && !QFile::remove(path)) return kDeleteDesktopFileFailed;
    }
    return kDeleteOk;
}

bool ShortcutExists(const QString& linkName, int location, const QString& folderName)
{
    if (location != kShortcutPrograms && location != kShortcutDesktop) return true;
    return isEntryFile(ShortcutFilePath(linkName, location, folderName));
}

QString DesktopExecArgument(const QString& target)
{
    // Quoted in whole; inside the quotes ", `, $ and \ take a backslash, and % is doubled
    // because the Exec line gives it the meaning of a field code.
    QString arg = QStringLiteral("\"");
    for (const QChar c : target) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            arg += QLatin1Char('\\');
        else if (c == QLatin1Char('%'))
            arg += QLatin1Char('%');
        arg += c;
    }
    arg += QLatin1Char('"');
    return arg;
}

bool DesktopEntryLaunchable(const QString& target)
{
    // Desktops look for the program named by the Exec line's first word, unquoted but with
    // its field codes left as they stand, before they expand "%%" to "%": no spelling of a
    // path holding % both finds the program and starts it. Control characters make Exec and
    // Path lines that desktops refuse to read.
    for (const QChar c : target)
        if (c == QLatin1Char('%') || c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
    return !target.isEmpty();
}

QByteArray DesktopEntryText(const QString& name, const QString& target, quint16 hotKey,
                            const QString& installedIcon)
{
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n");
    text += QStringLiteral("Name=") + escapeValue(name) + QLatin1Char('\n');
    text += QStringLiteral("Exec=") + escapeValue(DesktopExecArgument(target)) + QLatin1Char('\n');
    if (installedIcon.isEmpty()) {
        // Started from the menu, the program works in its own folder, so a relative memo
        // folder in its settings means the same as when it is started there from a terminal.
        text += QStringLiteral("Path=") + escapeValue(QFileInfo(target).absolutePath()) +
                QLatin1Char('\n');
    } else {
        // An installed program reads relative paths against its settings folder, wherever
        // it was started.
        text += QStringLiteral("Icon=") + escapeValue(installedIcon) + QLatin1Char('\n');
    }
    const QString keys = HotKeyText(HotKeyFromWord(hotKey));
    if (!keys.isEmpty()) text += QStringLiteral("X-KDE-Shortcuts=") + keys + QLatin1Char('\n');
    return text.toUtf8();
}

QKeyCombination NormalizeHotKey(QKeyCombination typed)
{
    if (!hasKey(typed)) return kNoKey;
    const Qt::KeyboardModifiers chord =
        typed.keyboardModifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    Qt::KeyboardModifiers result = chord;
    // No modifier, Ctrl alone, Alt alone and Ctrl+Alt are not allowed and get Ctrl+Alt;
    // Shift alone gets Ctrl+Alt added.
    if (!(chord & Qt::ShiftModifier))
        result = Qt::ControlModifier | Qt::AltModifier;
    else if (chord == Qt::ShiftModifier)
        result |= Qt::ControlModifier | Qt::AltModifier;
    result |= typed.keyboardModifiers() & Qt::KeypadModifier;
    return QKeyCombination(result, typed.key());
}

int VirtualKeyOf(Qt::Key key, bool keypad)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return kVkLetterA + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return (keypad ? kVkNumpad0 : kVkDigit0) + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key < Qt::Key_F1 + kFunctionKeys) return kVkF1 + (key - Qt::Key_F1);
    if (keypad) {
        for (const KeyCode& k : kKeypadKeys)
            if (k.key == key) return k.vk;
    }
    for (const KeyCode& k : kNamedKeys)
        if (k.key == key) return k.vk;
    return 0;
}

Qt::Key KeyOfVirtualKey(int vk, bool* keypad)
{
    if (keypad) *keypad = false;
    if (vk >= kVkLetterA && vk < kVkLetterA + 26) return Qt::Key(Qt::Key_A + (vk - kVkLetterA));
    if (vk >= kVkDigit0 && vk < kVkDigit0 + 10) return Qt::Key(Qt::Key_0 + (vk - kVkDigit0));
    if (vk >= kVkF1 && vk < kVkF1 + kFunctionKeys) return Qt::Key(Qt::Key_F1 + (vk - kVkF1));
    const bool numpadDigit = vk >= kVkNumpad0 && vk < kVkNumpad0 + 10;
    if (numpadDigit || vk == 0x6A || vk == 0x6B || (vk >= 0x6D && vk <= 0x6F)) {
        if (keypad) *keypad = true;
        if (numpadDigit) return Qt::Key(Qt::Key_0 + (vk - kVkNumpad0));
        for (const KeyCode& k : kKeypadKeys)
            if (k.vk == vk) return k.key;
    }
    for (const KeyCode& k : kNamedKeys)
        if (k.vk == vk) return k.key;
    return Qt::Key_unknown;
}

quint16 HotKeyWord(QKeyCombination combo)
{
    if (!hasKey(combo)) return 0;
    const Qt::KeyboardModifiers mods = combo.keyboardModifiers();
    const int vk = VirtualKeyOf(combo.key(), mods & Qt::KeypadModifier);
    if (vk == 0) return 0;
    quint16 flags = 0;
    if (mods & Qt::ShiftModifier) flags |= kFlagShift;
    if (mods & Qt::ControlModifier) flags |= kFlagCtrl;
    if (mods & Qt::AltModifier) flags |= kFlagAlt;
    return quint16((flags << 8) | (vk & 0xFF));
}

QKeyCombination HotKeyFromWord(quint16 word)
{
    bool keypad = false;
    const Qt::Key key = KeyOfVirtualKey(word & 0xFF, &keypad);
    if (key == Qt::Key_unknown) return kNoKey;
    const int flags = word >> 8;
    Qt::KeyboardModifiers mods;
    if (flags & kFlagShift) mods |= Qt::ShiftModifier;
    if (flags & kFlagCtrl) mods |= Qt::ControlModifier;
    if (flags & kFlagAlt) mods |= Qt::AltModifier;
    if (keypad) mods |= Qt::KeypadModifier;
    return QKeyCombination(mods, key);
}

QString HotKeyText(QKeyCombination combo)
{
    if (!hasKey(combo)) return {};
    return QKeySequence(combo).toString(QKeySequence::PortableText);
}

} // namespace qn
