// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings record: every user setting of the program, one field per key of the settings
// file and named by that key, and the reading and writing of the file. One table of keys
// (settings.cpp) holds each key's type and default and drives defaults, loading and saving.

#include "platform/home.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace qn
{

class IniFile;
class SecretBox;

inline constexpr char kSettingsSection[] = "Quellnote2";

// How the connection to a mail server is protected (SMTPSecurity, POPSecurity).
enum SmtpSecurity { kSmtpPlain = 0, kSmtpStartTls = 1, kSmtpImplicitTls = 2 };
enum PopSecurity { kPopPlain = 0, kPopStls = 1, kPopImplicitTls = 2 };
enum MailCharsetKind { kCharsetIso2022Jp = 0, kCharsetUtf8 = 1 };
inline constexpr char kSettingsFileName[] = "Quellnote2.ini";

// The parts of a font the settings file stores, in Windows terms. A default-constructed parts
// is a platform default font: default character set (1), height and size 0 for the
// application's default size, no name for the application's default face, default pitch,
// the window text colour, no styles.
struct FontSpec {
    int charset = 1;
    int height = 0; // pixels; negative: character height without internal leading
    QString name;   // face name; empty: the application's default face
    int pitch = 0;  // 0 default, 1 variable, 2 fixed
    int size = 0;   // points, applied after height; 0: the application's default size
    qint32 color = qint32(0x80000008u);
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false; // never stored in the file

    bool operator==(const FontSpec&) const = default;
};

// Colours are colour values: 0x00BBGGRR, 0x80000000 + system colour index, or 0x1FFFFFFF for
// none (see fontcolor.h). The fields start zeroed; defaultSettings() gives the defaults.
struct Settings {
    double Version = 0;
    bool RelativePath = false;
    QString CurDir;
    QString CurFile;
    int WindowHeight = 0;
    int WindowWidth = 0;
    qint32 EditorBackColor = 0;
    int EditorSelStart = 0;
    qint32 CursorLineULColor = 0;
    FontSpec EditorFont; // EditorFontCharset .. EditorFontColor
    FontSpec GutterFont; // GutterFontCharset .. GutterFontItalic
    qint32 GutterBackColor = 0;
    bool GutterVisible = false;
    int GutterWidth = 0;
    bool ShowGutterLineNum = false;
    bool ShowRightEdge = false;
    int RightEdge = 0;
    qint32 RightEdgeColor = 0;
    qint32 URIColor = 0;
    qint32 URIBackColor = 0;
    FontSpec URIFont; // URIStyleBold, URIStyleUnderLine, URIStyleItalic
    qint32 URIVisitedColor = 0;
    qint32 URIVisitedBackColor = 0;
    FontSpec URIVisitedFont; // URIVisitedStyleBold, URIVisitedStyleUnderLine, URIVisitedStyleItalic
    FontSpec ListViewFont1;  // ListViewFontColor, ListViewFontBold1 .. ListViewFontUnderline1
    qint32 ListViewBackColor1 = 0;
    FontSpec ListViewFont2; // ListViewFontColor2, ListViewFontBold2 .. ListViewFontUnderline2
    qint32 ListViewBackColor2 = 0;
    FontSpec MiddleBarFont; // MiddleBarFontColor .. MiddleBarFontUnderline
    qint32 MiddleBarBackColor = 0;
    bool AutoBackUp = false;
    int Interval = 0;
    bool Extension = false;
    bool AutoIndent = false;
    bool ColumnSelect = false;
    int TabWidth = 0;
    int UndoBuffer = 0;
    bool AutoFileMake = false;
    int NoPermitAttr = 0;
    QStringList PermitFileExt;
    bool ThisSideView = false;
    int AlphaBlend = 0;
    int ExtraLineSpacing = 0;
    bool ShowGridLine = false;
    QString MailName;
    QString MailAddr;
    QString SMTPHost;
    int SMTPPort = 0;
    int SMTPSecurity = 0; // SmtpSecurity
    bool SMTPAuth = false;
    QString SMTPUsername;
    QString SMTPPassword; // plain in memory; protected in the file
    bool CountMultiByte = false;
    int KanaConvType = 0;
    QString AddrFile;
    int POPPort = 0;
    bool POPbeforeSMTP = false;
    QString POPHost;
    QString POPUsername;
    QString POPPassword; // plain in memory; protected in the file
    bool APOP = false;
    int POPSecurity = 0; // PopSecurity
    int MailCharset = 0; // 0 ISO-2022-JP, 1 UTF-8
    bool WordWrap = false;
    int SelSearch = 0;
    int FileListHeight = 0;
    bool PermitMutex = false;
    int ListViewColumn1 = 0;
    int ListViewColumn2 = 0;
    int ListViewColumn3 = 0;
    int MainFormPosX = 0;
    int MainFormPosY = 0;
    bool ShowStatusYear = false;
    bool ShowStatusMonth = false;
    bool ShowStatusDay = false;
    bool ShowStatusDayOfWeek = false;
    bool ShowStatusHour = false;
    bool ShowStatusMin = false;
    bool ShowStatusSec = false;
    int ShowStatusType = 0;
    bool ShowStatusZeroChar = false;
    bool FormatDateYear = false;
    bool FormatDateMonth = false;
    bool FormatDateDay = false;
    bool FormatDateDayOfWeek = false;
    bool FormatTimeHour = false;
    bool FormatTimeMin = false;
    bool FormatTimeSec = false;
    int FormatDateType = 0;
    int FormatTimeType = 0;
    bool FormatDateZeroChar = false;
    bool FormatTimeZeroChar = false;

    bool operator==(const Settings&) const = default;
};

// exeDir + "Quellnote2.ini".
QString settingsFilePath(const QString& exeDir);

// Every key at the value a new settings file starts with; that is the key's default except
// for mail, which a new file sends with STARTTLS on port 587. The user directory and the current
// memo default to places in home.userDir, the address book to one in home.configDir.
Settings defaultSettings(const ProgramHome& home);
// The same for the portable home in dir (ending with "/").
Settings defaultSettings(const QString& dir);

// Fills every field from the file, key by key in table order; a missing key or a value that
// does not convert gives the key's default, which for a key added later is what files
// without it always meant (SMTPSecurity none, no SMTP authentication, ISO-2022-JP); a file
// without the section at all reads as a new file. With RelativePath on, CurDir and CurFile
// are made absolute against currentDir. A POPPassword or SMTPPassword value box can open is
// taken as what it holds, any other value as the password itself (a file may hold it in
// clear). Without a box, the value is taken as it stands.
void loadSettings(Settings& s, const IniFile& ini, const ProgramHome& home,
                  const QString& currentDir, const SecretBox* box);
void loadSettings(Settings& s, const IniFile& ini, const QString& dir, const QString& currentDir,
                  const SecretBox* box);

// The settings file's new bytes: existingFileBytes (empty for a new file) with every key of
// the record set, in table order except that PermitMutex follows PermitFileExt. With
// RelativePath on, CurDir and CurFile are written relative to home.configDir, the settings
// file's folder. POPPassword and SMTPPassword are written sealed by box; an empty password,
// or one that cannot be sealed (no box, no key), is written empty rather than in clear.
QByteArray saveSettings(const Settings& s, const QByteArray& existingFileBytes,
                        const ProgramHome& home, const SecretBox* box);
QByteArray saveSettings(const Settings& s, const QByteArray& existingFileBytes, const QString& dir,
                        const SecretBox* box);

// True when the settings file gives this path back as it is, written as saveSettings writes
// a path: the file's rules drop blanks around a value and turn line breaks into blanks.
bool settingsKeepPath(const Settings& s, const ProgramHome& home, const QString& path);

// The keys in the order they are read.
QList<QByteArray> settingKeyNames();

// The value rules of the file, for readers that need one key before the record exists
// (the single-instance guard reads PermitMutex this way).
std::optional<qint32> parseIniInt(QByteArrayView value);  // decimal, "0x" or "$" hex
std::optional<double> parseIniReal(QByteArrayView value); // '.' as decimal separator
bool readIniBool(const IniFile& ini, QByteArrayView key, bool fallback);

} // namespace qn
