// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings.h"

#include <QByteArrayView>
#include <QLocale>
#include <cmath>
#include <optional>
#include <variant>
#include <vector>

#include "core/commatext.h"
#include "core/inifile.h"
#include "core/relpath.h"
#include "platform/cp932.h"
#include "platform/filename.h"
#include "platform/files.h"
#include "platform/memoencoding.h"
#include "platform/secret.h"

namespace qn
{

namespace
{

// The kind of value a key holds. Int and Color keys both land in a qint32 field, and the
// conversions below go by the type of the field in the variant, so the two are read and written
// the same way.
enum class KeyType { Bool, Int, Color, Text, Real, List };

// What a key needs beyond its type when it is read or written.
enum class Treatment {
    // Read and written only through the field's own conversion, with nothing added.
    Plain,
    Path,     // CurDir, CurFile: relative to the executable's folder when RelativePath is on
    FileName, // AddrFile: a path, written as its bytes like the two above
    Secret,   // POPPassword, SMTPPassword: sealed in the file
};

// Where a key lives in the record: a field of its own, or a part of one of the font fields.
template <typename T> struct Field {
    // Set for a key with a field of its own. When it is null, font names the FontSpec field and
    // part names the member inside it.
    T Settings::*own = nullptr;
    FontSpec Settings::*font = nullptr;
    T FontSpec::*part = nullptr;

    // Takes the key's own field when own is set, else the part of the named font. The macros below
    // fill either own alone or font and part, so one of the two ways is always complete.
    T& of(Settings& s) const { return own ? s.*own : (s.*font).*part; }
    const T& of(const Settings& s) const { return own ? s.*own : (s.*font).*part; }
};

using AnyField =
    std::variant<Field<bool>, Field<qint32>, Field<double>, Field<QString>, Field<QStringList>>;

// A text default inside one of the home's folders.
struct InUserDir {
    // Appended as it stands to home.userDir, so u"" gives the user directory itself and
    // u"/memo.txt" a file in it.
    const char16_t* suffix;
};
struct InConfigDir {
    // Appended as it stands to home.configDir.
    const char16_t* suffix;
};
using Default = std::variant<bool, qint32, double, const char16_t*, InUserDir, InConfigDir>;

// One row of the key table, joining the name in the file, the field in the record and the default.
struct SettingKey {
    // The key in the file. For keys made by the macros, it is also the spelling of the field or
    // font part.
    const char* name;
    KeyType type;
    AnyField field;
    Default fallback; // also what a file without the key means
    // Every key made by the macros is Plain; only the rows written out in full choose another
    // treatment.
    Treatment treatment = Treatment::Plain;
    // What a settings file made now starts with, when that differs from the fallback: a
    // key that came later must leave older files working as they did.
    std::optional<Default> newFile = std::nullopt;
};

// The key names come from the field names, so a key and its field cannot drift apart.
// clang-format off
#define QN_OWN(key, type, T, def) SettingKey{#key, type, Field<T>{&Settings::key}, Default{def}}
// A bool literal goes straight into the bool alternative of Default.
#define QN_BOOL(key, def) QN_OWN(key, KeyType::Bool, bool, def)
// The cast puts the default in the qint32 alternative, which setDefault fetches with
// std::get<qint32>; any other alternative would throw there.
#define QN_INT(key, def) QN_OWN(key, KeyType::Int, qint32, qint32(def))
// Same storage as QN_INT. Colour values such as 0x00F7FDFD fit a qint32 unchanged.
#define QN_COLOR(key, def) QN_OWN(key, KeyType::Color, qint32, qint32(def))
// The default is a char16_t literal, read later by defaultText.
#define QN_TEXT(key, def) QN_OWN(key, KeyType::Text, QString, def)
// For a key stored in one member of a FontSpec field. Several keys share one FontSpec, so the key
// name is given apart from the font and part.
#define QN_PART(key, type, T, font, part, def)                                                    \
    SettingKey { #key, type, Field<T>{nullptr, &Settings::font, &FontSpec::part}, Default{def} }
// Bool font parts: bold, italic, underline.
#define QN_FBOOL(key, font, part, def) QN_PART(key, KeyType::Bool, bool, font, part, def)
// Integer font parts, with the same qint32 cast as QN_INT.
#define QN_FINT(key, font, part, def) QN_PART(key, KeyType::Int, qint32, font, part, qint32(def))
// The colour part of a font.
#define QN_FCOLOR(key, font, part, def) \
    QN_PART(key, KeyType::Color, qint32, font, part, qint32(def))
// clang-format on

constexpr qint32 kWindowText = qint32(0x80000008u);
// A system colour value in the 0x80000000 + index form. The cast to qint32 keeps the bit pattern,
// which makes it a negative number.
constexpr qint32 kButtonFace = qint32(0x8000000Fu);
// The "no colour" value, used as the default back colour of both URI kinds.
constexpr qint32 kNoColor = 0x1FFFFFFF;

// Every key in the order it is read.
const std::vector<SettingKey>& keyTable()
{
    // Built once on the first call and shared by every later one. saveOrder keeps pointers into
    // it, which stay valid for that reason. Order matters: RelativePath must come before CurDir
    // and CurFile for loadSettings.
    static const std::vector<SettingKey> table = {
        QN_OWN(Version, KeyType::Real, double, 2.09),
        QN_BOOL(RelativePath, false),
        SettingKey{"CurDir", KeyType::Text, Field<QString>{&Settings::CurDir}, InUserDir{u""},
                   Treatment::Path},
        SettingKey{"CurFile", KeyType::Text, Field<QString>{&Settings::CurFile},
                   InUserDir{u"/memo.txt"}, Treatment::Path},
        QN_INT(WindowHeight, 600),
        QN_INT(WindowWidth, 640),
        QN_COLOR(EditorBackColor, 0x00F7FDFD),
        QN_INT(EditorSelStart, 0),
        QN_COLOR(CursorLineULColor, 0x00FF0000),
        QN_FINT(EditorFontCharset, EditorFont, charset, 128),
        QN_FINT(EditorFontHeight, EditorFont, height, -15),
        QN_PART(EditorFontName, KeyType::Text, QString, EditorFont, name, u"ＭＳ ゴシック"),
        QN_FINT(EditorFontPitch, EditorFont, pitch, 2),
        QN_FINT(EditorFontSize, EditorFont, size, 11),
        QN_FCOLOR(EditorFontColor, EditorFont, color, kWindowText),
        QN_FINT(GutterFontCharset, GutterFont, charset, 128),
        QN_FINT(GutterFontHeight, GutterFont, height, -15),
        QN_PART(GutterFontName, KeyType::Text, QString, GutterFont, name, u"ＭＳ ゴシック"),
        QN_FINT(GutterFontPitch, GutterFont, pitch, 2),
        QN_FINT(GutterFontSize, GutterFont, size, 11),
        QN_FCOLOR(GutterFontColor, GutterFont, color, 0x00FFFFFF),
        QN_FBOOL(GutterFontBold, GutterFont, bold, true),
        QN_FBOOL(GutterFontUnderLine, GutterFont, underline, false),
        QN_FBOOL(GutterFontItalic, GutterFont, italic, false),
        QN_COLOR(GutterBackColor, 0x007F7F7F),
        QN_BOOL(GutterVisible, true),
        QN_INT(GutterWidth, 25),
        QN_BOOL(ShowGutterLineNum, true),
        QN_BOOL(ShowRightEdge, true),
        QN_INT(RightEdge, 80),
        QN_COLOR(RightEdgeColor, 0x00E29CAE),
        QN_COLOR(URIColor, 0x00FF0000),
        QN_COLOR(URIBackColor, kNoColor),
        QN_FBOOL(URIStyleBold, URIFont, bold, false),
        QN_FBOOL(URIStyleUnderLine, URIFont, underline, true),
        QN_FBOOL(URIStyleItalic, URIFont, italic, false),
        QN_COLOR(URIVisitedColor, 0x00800080),
        QN_COLOR(URIVisitedBackColor, kNoColor),
        QN_FBOOL(URIVisitedStyleBold, URIVisitedFont, bold, false),
        QN_FBOOL(URIVisitedStyleUnderLine, URIVisitedFont, underline, true),
        QN_FBOOL(URIVisitedStyleItalic, URIVisitedFont, italic, false),
        QN_FCOLOR(ListViewFontColor, ListViewFont1, color, kWindowText),
        QN_FBOOL(ListViewFontBold1, ListViewFont1, bold, false),
        QN_FBOOL(ListViewFontItalic1, ListViewFont1, italic, false),
        QN_FBOOL(ListViewFontUnderline1, ListViewFont1, underline, false),
        QN_COLOR(ListViewBackColor1, 0x00F7FDFD),
        QN_FCOLOR(ListViewFontColor2, ListViewFont2, color, kWindowText),
        QN_FBOOL(ListViewFontBold2, ListViewFont2, bold, false),
        QN_FBOOL(ListViewFontItalic2, ListViewFont2, italic, false),
        QN_FBOOL(ListViewFontUnderline2, ListViewFont2, underline, false),
        QN_COLOR(ListViewBackColor2, 0x00E6E4FA),
        QN_FCOLOR(MiddleBarFontColor, MiddleBarFont, color, kWindowText),
        QN_FBOOL(MiddleBarFontBold, MiddleBarFont, bold, false),
        QN_FBOOL(MiddleBarFontItalic, MiddleBarFont, italic, false),
        QN_FBOOL(MiddleBarFontUnderline, MiddleBarFont, underline, false),
        QN_COLOR(MiddleBarBackColor, kButtonFace),
        QN_BOOL(AutoBackUp, false),
        QN_INT(Interval, 1),
        QN_BOOL(Extension, false),
        QN_BOOL(AutoIndent, true),
        QN_BOOL(ColumnSelect, false),
        QN_INT(TabWidth, 4),
        QN_INT(UndoBuffer, 1024),
        QN_BOOL(AutoFileMake, true),
        QN_INT(NoPermitAttr, 15),
        QN_OWN(PermitFileExt, KeyType::List, QStringList, u".txt,.dat"),
        QN_BOOL(ThisSideView, false),
        QN_INT(AlphaBlend, 255),
        QN_INT(ExtraLineSpacing, 0),
        QN_BOOL(ShowGridLine, true),
        QN_TEXT(MailName, u""),
        QN_TEXT(MailAddr, u""),
        QN_TEXT(SMTPHost, u""),
        SettingKey{"SMTPPort", KeyType::Int, Field<qint32>{&Settings::SMTPPort},
                   Default{qint32(25)}, Treatment::Plain, Default{qint32(587)}},
        SettingKey{"SMTPSecurity", KeyType::Int, Field<qint32>{&Settings::SMTPSecurity},
                   Default{qint32(0)}, Treatment::Plain, Default{qint32(1)}},
        QN_BOOL(SMTPAuth, false),
        QN_TEXT(SMTPUsername, u""),
        SettingKey{"SMTPPassword", KeyType::Text, Field<QString>{&Settings::SMTPPassword},
                   Default{u""}, Treatment::Secret},
        QN_BOOL(CountMultiByte, false),
        QN_INT(KanaConvType, 1),
        SettingKey{"AddrFile", KeyType::Text, Field<QString>{&Settings::AddrFile},
                   InConfigDir{u"Addr.dat"}, Treatment::FileName},
        QN_INT(POPPort, 110),
        QN_BOOL(POPbeforeSMTP, false),
        QN_TEXT(POPHost, u""),
        QN_TEXT(POPUsername, u""),
        SettingKey{"POPPassword", KeyType::Text, Field<QString>{&Settings::POPPassword},
                   Default{u""}, Treatment::Secret},
        QN_BOOL(APOP, false),
        QN_INT(POPSecurity, 0),
        QN_INT(MailCharset, 0),
        QN_BOOL(WordWrap, true),
        QN_INT(SelSearch, 0),
        QN_INT(FileListHeight, 150),
        QN_BOOL(PermitMutex, false),
        QN_INT(ListViewColumn1, 200),
        QN_INT(ListViewColumn2, 200),
        QN_INT(ListViewColumn3, 100),
        QN_INT(MainFormPosX, -1),
        QN_INT(MainFormPosY, -1),
        QN_BOOL(ShowStatusYear, true),
        QN_BOOL(ShowStatusMonth, true),
        QN_BOOL(ShowStatusDay, true),
        QN_BOOL(ShowStatusDayOfWeek, true),
        QN_BOOL(ShowStatusHour, true),
        QN_BOOL(ShowStatusMin, true),
        QN_BOOL(ShowStatusSec, true),
        QN_INT(ShowStatusType, 0),
        QN_BOOL(ShowStatusZeroChar, true),
        QN_BOOL(FormatDateYear, true),
        QN_BOOL(FormatDateMonth, true),
        QN_BOOL(FormatDateDay, true),
        QN_BOOL(FormatDateDayOfWeek, true),
        QN_BOOL(FormatTimeHour, true),
        QN_BOOL(FormatTimeMin, true),
        QN_BOOL(FormatTimeSec, true),
        QN_INT(FormatDateType, 0),
        QN_INT(FormatTimeType, 0),
        QN_BOOL(FormatDateZeroChar, true),
        QN_BOOL(FormatTimeZeroChar, true),
    };
    return table;
}

#undef QN_OWN
#undef QN_BOOL
#undef QN_INT
#undef QN_COLOR
#undef QN_TEXT
#undef QN_PART
#undef QN_FBOOL
#undef QN_FINT
#undef QN_FCOLOR

// Table order, except that PermitMutex is written right after PermitFileExt.
std::vector<const SettingKey*> saveOrder()
{
    // Pointers into the static table, with PermitMutex left out at first.
    std::vector<const SettingKey*> order;
    // Stays null only if the table has no PermitMutex row.
    const SettingKey* permitMutex = nullptr;
    for (const SettingKey& key : keyTable()) {
        // Names are C strings, so they are compared by content, not by pointer.
        if (qstrcmp(key.name, "PermitMutex") == 0)
            permitMutex = &key;
        else
            order.push_back(&key);
    }
    // If no PermitFileExt row is found, PermitMutex is never put back and is not written.
    for (auto it = order.begin(); it != order.end(); ++it) {
        if (qstrcmp((*it)->name, "PermitFileExt") == 0) {
            // The insert invalidates it, but the break right after keeps it from being used again.
            order.insert(it + 1, permitMutex);
            break;
        }
    }
    return order;
}

// Builds the text default. Only text and list keys call it; a numeric Default would make std::get
// throw bad_variant_access here.
QString defaultText(const Default& def, const ProgramHome& home)
{
    if (const auto* in = std::get_if<InUserDir>(&def))
        return home.userDir + QString::fromUtf16(in->suffix);
    if (const auto* in = std::get_if<InConfigDir>(&def))
        return home.configDir + QString::fromUtf16(in->suffix);
    return QString::fromUtf16(std::get<const char16_t*>(def));
}

void setDefault(Settings& s, const SettingKey& key, const ProgramHome& home, bool newFile)
{
    // The new-file value is used only when asked for and present. For example, SMTPPort gives 587
    // to a new file and 25 to an old file that lacks the key.
    const Default& def = newFile && key.newFile ? *key.newFile : key.fallback;
    std::visit(
        [&](const auto& field) {
            using F = std::decay_t<decltype(field)>;
            // The branch is chosen at compile time from the field's type. The table must pair each
            // field with a Default of the matching alternative.
            if constexpr (std::is_same_v<F, Field<bool>>)
                field.of(s) = std::get<bool>(def);
            else if constexpr (std::is_same_v<F, Field<qint32>>)
                field.of(s) = std::get<qint32>(def);
            else if constexpr (std::is_same_v<F, Field<double>>)
                field.of(s) = std::get<double>(def);
            else if constexpr (std::is_same_v<F, Field<QString>>)
                field.of(s) = defaultText(def, home);
            else
                field.of(s) = fromCommaText(defaultText(def, home));
        },
        key.field);
}

// Sets the field from a value of the file; false when the value does not convert.
bool setFromValue(Settings& s, const SettingKey& key, const QByteArray& value)
{
    // Numbers go through parseIniInt or parseIniReal, so an empty or malformed value fails and the
    // caller falls back to the default. Text and lists always succeed, so an empty text value
    // gives an empty field rather than the default.
    return std::visit(
        [&](const auto& field) -> bool {
            using F = std::decay_t<decltype(field)>;
            // Any integer that is not zero is true: "2" and "$10" both give true, while "true"
            // does not parse and so gives the default.
            if constexpr (std::is_same_v<F, Field<bool>>) {
                const auto n = parseIniInt(value);
                if (n) field.of(s) = *n != 0;
                return n.has_value();
            } else if constexpr (std::is_same_v<F, Field<qint32>>) {
                const auto n = parseIniInt(value);
                if (n) field.of(s) = *n;
                return n.has_value();
            } else if constexpr (std::is_same_v<F, Field<double>>) {
                const auto d = parseIniReal(value);
                if (d) field.of(s) = *d;
                return d.has_value();
            } else if constexpr (std::is_same_v<F, Field<QString>>) {
                field.of(s) = cp932::decode(value);
                return true;
            } else {
                field.of(s) = fromCommaText(cp932::decode(value));
                return true;
            }
        },
        key.field);
}

// Gives the file bytes for a Plain key: the reverse of setFromValue, with text encoded as code
// page 932.
QByteArray valueOf(const Settings& s, const SettingKey& key)
{
    return std::visit(
        [&](const auto& field) -> QByteArray {
            using F = std::decay_t<decltype(field)>;
            // Bools are always written as "1" or "0", which parseIniInt reads back.
            if constexpr (std::is_same_v<F, Field<bool>>)
                return field.of(s) ? QByteArray("1") : QByteArray("0");
            else if constexpr (std::is_same_v<F, Field<qint32>>)
                return QByteArray::number(field.of(s));
            else if constexpr (std::is_same_v<F, Field<double>>)
                // Shortest text that reads back as the same number: 2.09 stays "2.09".
                return QByteArray::number(field.of(s), 'g', QLocale::FloatingPointShortest);
            else if constexpr (std::is_same_v<F, Field<QString>>)
                return cp932::encode(field.of(s));
            else
                return cp932::encode(toCommaText(field.of(s)));
        },
        key.field);
}

// A path is written as its bytes, whatever they hold, and read back as the same bytes. Files
// written before held a path in code page 932: a value that is no UTF-8, names nothing, and
// names something when read as code page 932, is read that way. `full` makes a value a full
// path.
template <typename Full> QString pathFromValue(const QByteArray& value, Full full)
{
    // full is applied before the existence test, so a relative stored path is tested where it will
    // be used.
    const QString asBytes = full(fileNameFromBytes(value));
    // A value that is valid UTF-8 is taken as its bytes without touching the file system. Only a
    // non-UTF-8 value that names nothing is tried as code page 932, and if that names nothing too,
    // the byte reading wins.
    if (isValidUtf8(value) || fs::exists(asBytes)) return asBytes;
    const QString asCp932 = full(cp932::decode(value));
    return fs::exists(asCp932) ? asCp932 : asBytes;
}

// std::get throws unless the key has a QString field. The callers use it only for Path, FileName
// and Secret keys, all of which are text keys.
const QString& textField(const Settings& s, const SettingKey& key)
{
    return std::get<Field<QString>>(key.field).of(s);
}

QString& textField(Settings& s, const SettingKey& key)
{
    return std::get<Field<QString>>(key.field).of(s);
}

// Gives -1 for a character that is not a hex digit. The caller also rejects a digit at or above
// the base, so "1a" fails in decimal.
int digitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

// Worked examples: "-0x10" gives -16; "$FFFFFFFF" gives -1; "-2147483648" gives the lowest qint32;
// "2147483648" fails. A sign or prefix with no digits after it, such as "+" or "0x", also fails.
std::optional<qint32> parseIniInt(QByteArrayView value)
{
    // Blanks are dropped only at the two ends, so "1 2" fails at the blank.
    value = value.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
        negative = value[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < value.size() && value[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < value.size() && value[i] == '0' &&
               (value[i + 1] == 'x' || value[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i == value.size()) return std::nullopt;
    // Hexadecimal takes any 32-bit pattern (0xFFFFFFFF is -1); decimal must fit a signed
    // 32-bit integer.
    const quint64 limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    quint64 magnitude = 0;
    for (; i < value.size(); ++i) {
        const int d = digitValue(value[i]);
        if (d < 0 || d >= base) return std::nullopt;
        magnitude = magnitude * quint64(base) + quint64(d);
        // The check after each digit keeps magnitude at most limit * 16 + 15, far below the
        // quint64 range.
        if (magnitude > limit) return std::nullopt;
    }
    const quint32 bits = quint32(magnitude);
    // A negative value is its magnitude negated in unsigned arithmetic: 0x80000000 becomes
    // 0x80000000, the lowest qint32.
    return qint32(negative ? quint32(0u - bits) : bits);
}

std::optional<double> parseIniReal(QByteArrayView value)
{
    const QByteArray text = value.trimmed().toByteArray();
    if (text.isEmpty()) return std::nullopt;
    bool ok = false;
    const double d = text.toDouble(&ok);
    // Infinity and NaN are refused even when the text converts to them.
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}

// A missing key or a value that is not an integer gives the fallback. Otherwise the value is read
// the way setFromValue reads a bool.
bool readIniBool(const IniFile& ini, QByteArrayView key, bool fallback)
{
    const auto value = ini.value(kSettingsSection, key);
    if (!value) return fallback;
    const auto n = parseIniInt(*value);
    return n ? *n != 0 : fallback;
}

QString settingsFilePath(const QString& exeDir)
{
    // Plain concatenation: exeDir must already end with "/".
    return exeDir + QLatin1StringView(kSettingsFileName);
}

QList<QByteArray> settingKeyNames()
{
    QList<QByteArray> names;
    for (const SettingKey& key : keyTable())
        names.append(QByteArray(key.name));
    return names;
}

Settings defaultSettings(const ProgramHome& home)
{
    Settings s;
    // Called with newFile set, so keys with a new-file value take it: SMTPPort 587 and
    // SMTPSecurity 1.
    for (const SettingKey& key : keyTable())
        setDefault(s, key, home, true);
    return s;
}

Settings defaultSettings(const QString& dir)
{
    // The home is a PortableHome built from dir.
    return defaultSettings(PortableHome(dir));
}

void loadSettings(Settings& s, const IniFile& ini, const QString& dir, const QString& currentDir,
                  const SecretBox* box)
{
    loadSettings(s, ini, PortableHome(dir), currentDir, box);
}

void loadSettings(Settings& s, const IniFile& ini, const ProgramHome& home,
                  const QString& currentDir, const SecretBox* box)
{
    // No section at all: a file about to be made, which starts with the new file's values.
    const bool newFile = !ini.hasSection(kSettingsSection);
    // Table order is what lets the Path treatment see RelativePath, which is already read by then.
    for (const SettingKey& key : keyTable()) {
        const auto value = ini.value(kSettingsSection, key.name);
        // newFile is true only when the whole section is missing. A file that has the section but
        // lacks SMTPPort gets 25, as older files did.
        if (!value || !setFromValue(s, key, *value)) setDefault(s, key, home, newFile);
        // The treatment runs after the plain read, overriding or adjusting what it set.
        switch (key.treatment) {
        case Treatment::Plain:
            break;
        case Treatment::Path:
        case Treatment::FileName: {
            // A present value replaces the code page 932 reading with the path reading. FileName
            // keys are never made absolute.
            if (value && !value->isEmpty())
                textField(s, key) = pathFromValue(*value, [&](const QString& p) {
                    // RelativePath comes earlier in the table, so it is already read here.
                    return key.treatment == Treatment::Path && s.RelativePath
                               ? absoluteAgainst(currentDir, p)
                               : p;
                });
            else if (key.treatment == Treatment::Path && s.RelativePath)
                textField(s, key) = absoluteAgainst(currentDir, textField(s, key));
            break;
        }
        case Treatment::Secret:
            // Without a box, or when unprotect gives nothing, the field keeps the stored text.
            // That text may be a clear password or a sealed value that saveSettings writes back
            // unchanged.
            if (box) {
                if (auto plain = box->unprotect(textField(s, key)))
                    textField(s, key) = std::move(*plain);
            }
            break;
        }
    }
}

// The portable form of saveSettings, built the same way as the portable defaultSettings.
QByteArray saveSettings(const Settings& s, const QByteArray& existingFileBytes, const QString& dir,
                        const SecretBox* box)
{
    return saveSettings(s, existingFileBytes, PortableHome(dir), box);
}

QByteArray saveSettings(const Settings& s, const QByteArray& existingFileBytes,
                        const ProgramHome& home, const SecretBox* box)
{
    // Each key is set into the parsed existing bytes, so a new file starts from empty bytes.
    IniFile ini = IniFile::parse(existingFileBytes);
    // The order is rebuilt on each save from the table.
    for (const SettingKey* key : saveOrder()) {
        QByteArray value;
        switch (key->treatment) {
        case Treatment::Plain:
            value = valueOf(s, *key);
            break;
        case Treatment::Path:
            // With RelativePath on, the path is written relative to home.configDir. Example: a
            // base of /a/b/ and a target of /a/c/memo.txt give ../c/memo.txt.
            value =
                fileNameBytes(s.RelativePath ? relativeToBase(home.configDir, textField(s, *key))
                                             : textField(s, *key));
            break;
        case Treatment::FileName:
            value = fileNameBytes(textField(s, *key));
            break;
        // value starts empty, so a password that is empty, has no box, or fails to seal is written
        // as an empty value.
        case Treatment::Secret: {
            const QString& plain = textField(s, *key);
            // A sealed value that could not be opened (another key, a key refused) stays as it
            // is: sealing it again, or dropping it, would lose it.
            if (plain.startsWith(QLatin1StringView(SecretBox::kPrefix))) {
                value = plain.toLatin1();
            } else if (!plain.isEmpty() && box) {
                if (const auto sealed = box->protect(plain)) value = sealed->toLatin1();
            }
            break;
        }
        }
        // Every key is set, even with an empty value.
        ini.setValue(kSettingsSection, key->name, value);
    }
    return ini.toBytes();
}

// Writes the path into a one-key file the way saveSettings would, parses the bytes back and
// compares. Example: a path ending in a blank comes back trimmed, so the result is false.
bool settingsKeepPath(const Settings& s, const ProgramHome& home, const QString& path)
{
    const QByteArray v =
        fileNameBytes(s.RelativePath ? relativeToBase(home.configDir, path) : path);
    // Through the file's own rules: what a written file gives back when read.
    IniFile ini;
    ini.setValue(kSettingsSection, "Path", v);
    return IniFile::parse(ini.toBytes()).value(kSettingsSection, "Path") == v;
}

} // namespace qn
