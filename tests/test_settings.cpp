// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "core/commatext.h"
#include "core/inifile.h"
#include "core/relpath.h"
#include "core/settings.h"
#include "edit/fontcolor.h"
#include "platform/secret.h"
#include "testsupport.h"

#include <functional>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

using namespace qn;
using qn::test::readBytes;
using qn::test::writeBytes;

namespace
{

// The exe folder ends in a slash, so replacing "$EXE" gives "/opt/Memo/usr" with a single
// separator. On save, relative paths are written against this folder.
const QString kExeDir = QStringLiteral("/opt/Memo/");
// Relative CurDir and CurFile values in a loaded file are resolved against this folder. It differs
// from kExeDir, so a check can tell which base was used.
const QString kCurrentDir = QStringLiteral("/home/user/work");

// "ＭＳ ゴシック" in code page 932.
const QByteArray kMsGothic("\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e");

// B bool, I int, C colour, T text, R real, L list, S the sealed password.
struct KeyRow {
    // The key spelled exactly as a new file writes it. New-file output is compared against it byte
    // for byte.
    const char* key;
    // One of the letters listed above. EachKeyReadsAndWritesByItsType picks its probe value from
    // it and skips the 'S' rows.
    char type;
    // The value is a QByteArray, not text, so non-UTF-8 bytes such as kMsGothic fit unchanged.
    QByteArray value; // default as written to a new file; "$EXE" stands for the exe folder
};

// The keys of a new settings file, in the order of its lines.
const std::vector<KeyRow>& newFileRows()
{
    // The row order must equal the save order, because the new-file check compares line i+1 of the
    // file with row i. Being static, the table is built once and the returned reference stays
    // valid.
    static const std::vector<KeyRow> rows = {
        {"Version", 'R', "2.09"},
        {"RelativePath", 'B', "0"},
        {"CurDir", 'T', "$EXEusr"},
        {"CurFile", 'T', "$EXEusr/memo.txt"},
        {"WindowHeight", 'I', "600"},
        {"WindowWidth", 'I', "640"},
        {"EditorBackColor", 'C', "16252413"},
        {"EditorSelStart", 'I', "0"},
        {"CursorLineULColor", 'C', "16711680"},
        {"EditorFontCharset", 'I', "128"},
        {"EditorFontHeight", 'I', "-15"},
        {"EditorFontName", 'T', kMsGothic},
        {"EditorFontPitch", 'I', "2"},
        {"EditorFontSize", 'I', "11"},
        {"EditorFontColor", 'C', "-2147483640"},
        {"GutterFontCharset", 'I', "128"},
        {"GutterFontHeight", 'I', "-15"},
        {"GutterFontName", 'T', kMsGothic},
        {"GutterFontPitch", 'I', "2"},
        {"GutterFontSize", 'I', "11"},
        {"GutterFontColor", 'C', "16777215"},
        {"GutterFontBold", 'B', "1"},
        {"GutterFontUnderLine", 'B', "0"},
        {"GutterFontItalic", 'B', "0"},
        {"GutterBackColor", 'C', "8355711"},
        {"GutterVisible", 'B', "1"},
        {"GutterWidth", 'I', "25"},
        {"ShowGutterLineNum", 'B', "1"},
        {"ShowRightEdge", 'B', "1"},
        {"RightEdge", 'I', "80"},
        {"RightEdgeColor", 'C', "14851246"},
        {"URIColor", 'C', "16711680"},
        {"URIBackColor", 'C', "536870911"},
        {"URIStyleBold", 'B', "0"},
        {"URIStyleUnderLine", 'B', "1"},
        {"URIStyleItalic", 'B', "0"},
        {"URIVisitedColor", 'C', "8388736"},
        {"URIVisitedBackColor", 'C', "536870911"},
        {"URIVisitedStyleBold", 'B', "0"},
        {"URIVisitedStyleUnderLine", 'B', "1"},
        {"URIVisitedStyleItalic", 'B', "0"},
        {"ListViewFontColor", 'C', "-2147483640"},
        {"ListViewFontBold1", 'B', "0"},
        {"ListViewFontItalic1", 'B', "0"},
        {"ListViewFontUnderline1", 'B', "0"},
        {"ListViewBackColor1", 'C', "16252413"},
        {"ListViewFontColor2", 'C', "-2147483640"},
        {"ListViewFontBold2", 'B', "0"},
        {"ListViewFontItalic2", 'B', "0"},
        {"ListViewFontUnderline2", 'B', "0"},
        {"ListViewBackColor2", 'C', "15131898"},
        {"MiddleBarFontColor", 'C', "-2147483640"},
        {"MiddleBarFontBold", 'B', "0"},
        {"MiddleBarFontItalic", 'B', "0"},
        {"MiddleBarFontUnderline", 'B', "0"},
        {"MiddleBarBackColor", 'C', "-2147483633"},
        {"AutoBackUp", 'B', "0"},
        {"Interval", 'I', "1"},
        {"Extension", 'B', "0"},
        {"AutoIndent", 'B', "1"},
        {"ColumnSelect", 'B', "0"},
        {"TabWidth", 'I', "4"},
        {"UndoBuffer", 'I', "1024"},
        {"AutoFileMake", 'B', "1"},
        {"NoPermitAttr", 'I', "15"},
        {"PermitFileExt", 'L', ".txt,.dat"},
        {"PermitMutex", 'B', "0"},
        {"ThisSideView", 'B', "0"},
        {"AlphaBlend", 'I', "255"},
        {"ExtraLineSpacing", 'I', "0"},
        {"ShowGridLine", 'B', "1"},
        {"MailName", 'T', ""},
        {"MailAddr", 'T', ""},
        {"SMTPHost", 'T', ""},
        {"SMTPPort", 'I', "587"},
        {"SMTPSecurity", 'I', "1"},
        {"SMTPAuth", 'B', "0"},
        {"SMTPUsername", 'T', ""},
        {"SMTPPassword", 'S', ""},
        {"CountMultiByte", 'B', "0"},
        {"KanaConvType", 'I', "1"},
        {"AddrFile", 'T', "$EXEAddr.dat"},
        {"POPPort", 'I', "110"},
        {"POPbeforeSMTP", 'B', "0"},
        {"POPHost", 'T', ""},
        {"POPUsername", 'T', ""},
        {"POPPassword", 'S', ""},
        {"APOP", 'B', "0"},
        {"POPSecurity", 'I', "0"},
        {"MailCharset", 'I', "0"},
        {"WordWrap", 'B', "1"},
        {"SelSearch", 'I', "0"},
        {"FileListHeight", 'I', "150"},
        {"ListViewColumn1", 'I', "200"},
        {"ListViewColumn2", 'I', "200"},
        {"ListViewColumn3", 'I', "100"},
        {"MainFormPosX", 'I', "-1"},
        {"MainFormPosY", 'I', "-1"},
        {"ShowStatusYear", 'B', "1"},
        {"ShowStatusMonth", 'B', "1"},
        {"ShowStatusDay", 'B', "1"},
        {"ShowStatusDayOfWeek", 'B', "1"},
        {"ShowStatusHour", 'B', "1"},
        {"ShowStatusMin", 'B', "1"},
        {"ShowStatusSec", 'B', "1"},
        {"ShowStatusType", 'I', "0"},
        {"ShowStatusZeroChar", 'B', "1"},
        {"FormatDateYear", 'B', "1"},
        {"FormatDateMonth", 'B', "1"},
        {"FormatDateDay", 'B', "1"},
        {"FormatDateDayOfWeek", 'B', "1"},
        {"FormatTimeHour", 'B', "1"},
        {"FormatTimeMin", 'B', "1"},
        {"FormatTimeSec", 'B', "1"},
        {"FormatDateType", 'I', "0"},
        {"FormatTimeType", 'I', "0"},
        {"FormatDateZeroChar", 'B', "1"},
        {"FormatTimeZeroChar", 'B', "1"},
    };
    return rows;
}

// Works on a copy, because QByteArray::replace changes its object in place. For example,
// "$EXEusr/memo.txt" becomes "/opt/Memo/usr/memo.txt", and a value without "$EXE" comes back as it
// was.
QByteArray expectedValue(const KeyRow& row)
{
    QByteArray v = row.value;
    return v.replace("$EXE", kExeDir.toUtf8());
}

QList<QByteArray> fileLines(const QByteArray& file)
{
    // Splitting on '\n' and then dropping one trailing '\r' turns a CRLF file into its lines. A
    // file ending "\r\n\r\n" yields an empty line followed by an empty last element for the text
    // after the final '\n'.
    QList<QByteArray> lines = file.split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith('\r')) line.chop(1);
    }
    return lines;
}

// A settings file whose section holds the given lines.
IniFile iniWith(const QByteArray& lines)
{
    // Callers may pass their last line without a line ending; the header always carries CRLF so
    // the first given line starts a new line.
    return IniFile::parse("[Quellnote2]\r\n" + lines);
}

// loadSettings fills a default-constructed Settings, resolving relative paths against kCurrentDir
// and defaults against kExeDir. box stays null unless a check needs sealed passwords opened.
Settings loaded(const IniFile& ini, const SecretBox* box = nullptr)
{
    Settings s;
    loadSettings(s, ini, kExeDir, kCurrentDir, box);
    return s;
}

// An absent key yields "<missing>" rather than an empty value, so a key that was never written
// cannot pass for one written empty.
QByteArray savedValue(const QByteArray& file, const char* key)
{
    return IniFile::parse(file).value("Quellnote2", key).value_or("<missing>");
}

} // namespace

TEST(SettingsNewFile, HoldsEveryKeyAtItsDefaultInSaveOrder)
{
    const QByteArray file = saveSettings(defaultSettings(kExeDir), {}, kExeDir, nullptr);
    // A save with no existing file and no box builds a new file, so the text must end with the
    // last key line followed by one empty line closing the section, giving CRLF twice.
    ASSERT_TRUE(file.endsWith("\r\n\r\n"));
    // One more element than lines appear, because of the empty remainder after the last '\n'.
    const QList<QByteArray> lines = fileLines(file);
    const auto& rows = newFileRows();
    // Header, one line per key, the empty line ending the section, and the empty rest.
    ASSERT_EQ(lines.size(), qsizetype(rows.size()) + 3);
    EXPECT_EQ(lines.front(), "[Quellnote2]");
    // Index i+1 skips the header. The key is a plain char pointer, so "=" is joined to the value
    // first to give a QByteArray before the key is prepended.
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(lines[qsizetype(i) + 1], rows[i].key + ("=" + expectedValue(rows[i])))
            << "line " << i + 1;
    // The second-to-last element is the blank line that closes the section. The last one is the
    // empty remainder.
    EXPECT_EQ(lines[lines.size() - 2], "");
}

TEST(SettingsNewFile, ReadsBackAsTheDefaults)
{
    const Settings defaults = defaultSettings(kExeDir);
    const QByteArray file = saveSettings(defaults, {}, kExeDir, nullptr);
    // The second check shows that every key absent from a file falls back to the same default a
    // new file would write.
    EXPECT_TRUE(loaded(IniFile::parse(file)) == defaults);
    EXPECT_TRUE(loaded(IniFile()) == defaults);
}

// A file written before the mail security keys existed keeps sending as it did: no TLS, no
// log-on, its own port, ISO-2022-JP. Only a file made now starts with STARTTLS on 587.
TEST(SettingsNewFile, FileWithoutTheMailSecurityKeysReadsAsBefore)
{
    // port is the SMTPPort each file should read as. Where the file names none, 25 is expected
    // rather than the table's 587.
    const struct {
        const char* name;
        QByteArray lines;
        int port;
    } rows[] = {
        {"its own port", "SMTPHost=mail.example.jp\r\nSMTPPort=25\r\n", 25},
        {"port 587 without security", "SMTPPort=587\r\n", 587},
        {"no mail keys at all", "WordWrap=1\r\n", 25},
    };
    // Each row has the section present but no security keys, so every mail security field must
    // come out at its plain, no-log-on value.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Settings s = loaded(iniWith(row.lines));
        EXPECT_EQ(s.SMTPPort, row.port);
        EXPECT_EQ(s.SMTPSecurity, int(kSmtpPlain));
        EXPECT_FALSE(s.SMTPAuth);
        EXPECT_TRUE(s.SMTPUsername.isEmpty());
        EXPECT_TRUE(s.SMTPPassword.isEmpty());
        EXPECT_EQ(s.POPSecurity, int(kPopPlain));
        EXPECT_EQ(s.MailCharset, int(kCharsetIso2022Jp));
        // Saving writes the values it read, so the next start reads the same again.
        const QByteArray file = saveSettings(s, {}, kExeDir, nullptr);
        // The saved security is "0", the value just read, not the new-file default "1", so saving
        // does not silently switch an old file to STARTTLS.
        EXPECT_EQ(savedValue(file, "SMTPSecurity"), "0");
        EXPECT_EQ(savedValue(file, "SMTPPort"), QByteArray::number(row.port));
    }
    // An IniFile with no section at all counts as new and gets port 587. The "no mail keys at all"
    // row, which has the section, reads 25 instead.
    const Settings fresh = loaded(IniFile());
    EXPECT_EQ(fresh.SMTPSecurity, int(kSmtpStartTls));
    EXPECT_EQ(fresh.SMTPPort, 587);
}

TEST(SettingsDefaults, TypedFields)
{
    // Expanded paths, parsed lists and signed colour values are checked here as typed fields, not
    // as the text of the file.
    const Settings s = defaultSettings(kExeDir);
    EXPECT_EQ(s.Version, 2.09);
    EXPECT_EQ(s.CurDir, "/opt/Memo/usr");
    EXPECT_EQ(s.CurFile, "/opt/Memo/usr/memo.txt");
    EXPECT_EQ(s.AddrFile, "/opt/Memo/Addr.dat");
    EXPECT_EQ(s.PermitFileExt, QStringList({".txt", ".dat"}));
    // In memory the face name is text; the file holds its code page 932 bytes, as in kMsGothic.
    EXPECT_EQ(s.EditorFont.name, QStringLiteral("ＭＳ ゴシック"));
    EXPECT_EQ(s.EditorFont.charset, 128);
    EXPECT_EQ(s.EditorFont.height, -15);
    // The same value the table writes as 536870911. The no_colour colour row shows toQColor
    // turning it into transparent.
    EXPECT_EQ(s.URIBackColor, 0x1FFFFFFF);
    // The table writes this as -2147483633, because colours are stored as signed 32-bit decimals.
    EXPECT_EQ(s.MiddleBarBackColor, qint32(0x8000000F));
    EXPECT_TRUE(s.GutterFont.bold);
    EXPECT_TRUE(s.URIFont.underline);
    // The style-only fonts keep the face and size of a default font object.
    EXPECT_EQ(s.URIFont.name, QString());
    EXPECT_EQ(s.URIFont.size, 0);
    EXPECT_EQ(s.ListViewFont1.color, qint32(0x80000008));
    // The table has no charset key for ListViewFont2, so this 1 comes from the default font
    // object, not from any file line.
    EXPECT_EQ(s.ListViewFont2.charset, 1);
}

TEST(SettingsKeys, ReadOrderPutsPermitMutexAfterFileListHeight)
{
    // settingKeyNames gives the read order, which differs from the save order of newFileRows.
    // There, PermitMutex follows PermitFileExt; here it sits between FileListHeight and
    // ListViewColumn1.
    const QList<QByteArray> names = settingKeyNames();
    const qsizetype at = names.indexOf("PermitMutex");
    ASSERT_GT(at, 0);
    EXPECT_EQ(names[at - 1], "FileListHeight");
    EXPECT_EQ(names[at + 1], "ListViewColumn1");
    // RelativePath is read before CurDir, which comes right after it.
    EXPECT_EQ(names.indexOf("RelativePath"), 1);
    EXPECT_EQ(names.indexOf("CurDir"), 2);
}

// Every key keeps its type: a value of the file goes through the type's rules and comes back
// in the type's written form.
TEST(SettingsKeys, EachKeyReadsAndWritesByItsType)
{
    // Each probe differs from the row's default and must survive one load and one save. A value
    // left at its default would make the check pass without reading anything.
    for (const KeyRow& row : newFileRows()) {
        QByteArray probe;
        QByteArray expected;
        switch (row.type) {
        case 'B':
            // A bool whose default is 1 is probed with "0". One whose default is 0 gets "7", which
            // shows that any nonzero integer reads as true and is written back as "1".
            probe = row.value == "1" ? "0" : "7";
            expected = row.value == "1" ? "0" : "1";
            break;
        case 'I':
        case 'C':
            // Hex with a '$' prefix, equal to 2147483647, the largest 32-bit int. It comes back in
            // decimal, and no int or colour default equals it.
            probe = "$7fffffff";
            expected = "2147483647";
            break;
        case 'T':
            // Text loses its outer blanks but keeps the inner one.
            probe = "  a b  ";
            expected = "a b";
            break;
        case 'R':
            probe = "0.25";
            expected = "0.25";
            break;
        case 'L':
            // Blanks around unquoted entries are dropped. The quoted entry keeps its inner blank,
            // so it is quoted again on save.
            probe = "a , \"b c\"";
            expected = "a,\"b c\"";
            break;
        case 'S':
            continue; // sealed; see the POPPassword tests
        }
        // The section holds only this one key, with every other key at its default, so only
        // row.key is compared after saving.
        const Settings s = loaded(iniWith(row.key + ("=" + probe)));
        const QByteArray file = saveSettings(s, {}, kExeDir, nullptr);
        EXPECT_EQ(savedValue(file, row.key), expected) << row.key;
    }
}

// The changed values cover non-ASCII paths, a negative size, changed font parts and system
// colours. The check depends on Settings' operator== comparing every field.
TEST(SettingsRoundTrip, NonDefaultValuesSurvive)
{
    Settings s = defaultSettings(kExeDir);
    s.Version = 1.5;
    s.CurDir = QStringLiteral("/data/メモ");
    s.CurFile = QStringLiteral("/data/メモ/日記.txt");
    s.WindowHeight = 768;
    s.WindowWidth = -3;
    s.EditorBackColor = 0x00123456;
    s.EditorSelStart = 123456;
    // Positional initialisation, so the value order follows FontSpec's own field order.
    s.EditorFont = FontSpec{
        1, -20, QStringLiteral("IPAGothic"), 1, 14, 0x000000FF, false, false, false, false};
    s.GutterFont.bold = false;
    s.GutterFont.italic = true;
    s.GutterFont.underline = true;
    s.GutterFont.color = qint32(0x80000012);
    s.URIFont.bold = true;
    s.URIFont.underline = false;
    s.URIVisitedFont.italic = true;
    s.ListViewFont1.color = 0x00010203;
    s.ListViewFont2.underline = true;
    s.MiddleBarFont.bold = true;
    s.URIBackColor = 0;
    s.GutterVisible = false;
    // The entries need every quoting rule of the comma text: an empty entry, a blank, a comma and
    // a quote.
    s.PermitFileExt = {".md", "", "with space", "a,b", "q\"uote"};
    s.MailName = QStringLiteral("山田 太郎");
    s.POPHost = QStringLiteral("pop.example.jp");
    s.PermitMutex = true;
    s.ListViewColumn3 = 55;
    s.MainFormPosX = 10;
    s.FormatTimeZeroChar = false;
    s.AutoBackUp = true;
    s.Interval = 1440;

    const QByteArray file = saveSettings(s, {}, kExeDir, nullptr);
    EXPECT_TRUE(loaded(IniFile::parse(file)) == s);
}

// holds tests the expected rule on the loaded settings. Being a function lets each row check a
// different field.
struct BadValueCase {
    const char* name;
    QByteArray lines;
    std::function<bool(const Settings&)> holds;
};

// Failures name the row instead of dumping its bytes.
void PrintTo(const BadValueCase& c, std::ostream* os)
{
    *os << c.name;
}

class SettingsBadValues : public ::testing::TestWithParam<BadValueCase>
{
};

TEST_P(SettingsBadValues, GiveTheRule)
{
    // Each row's lines are loaded alone under the section header, with every other key at its
    // default.
    EXPECT_TRUE(GetParam().holds(loaded(iniWith(GetParam().lines))));
}

// Rows for one rule each. Ints keep the default 640 on letters, trailing letters, an empty value,
// 2147483648 or hex longer than 32 bits, yet INT_MIN, a plus sign and 0x, 0X or $ hex are read. A
// bool is any integer (2 and -1 are true), but a word keeps the default. Reals reject a comma
// separator and inf. Key names match in any case. Text is trimmed, tab included, and decoded from
// code page 932.
INSTANTIATE_TEST_SUITE_P(
    Rows, SettingsBadValues,
    ::testing::Values(
        BadValueCase{"letters_in_int", "WindowWidth=abc",
                     [](const Settings& s) { return s.WindowWidth == 640; }},
        BadValueCase{"trailing_letters_in_int", "WindowWidth=12px",
                     [](const Settings& s) { return s.WindowWidth == 640; }},
        BadValueCase{"empty_int",
                     "WindowWidth=", [](const Settings& s) { return s.WindowWidth == 640; }},
        BadValueCase{"int_out_of_range", "WindowWidth=2147483648",
                     [](const Settings& s) { return s.WindowWidth == 640; }},
        BadValueCase{"int_lowest", "WindowWidth=-2147483648",
                     [](const Settings& s) { return s.WindowWidth == INT_MIN; }},
        BadValueCase{"int_plus_sign", "WindowWidth=+12",
                     [](const Settings& s) { return s.WindowWidth == 12; }},
        BadValueCase{"hex_0x", "WindowWidth=0x10",
                     [](const Settings& s) { return s.WindowWidth == 16; }},
        BadValueCase{"hex_dollar", "WindowWidth=$10",
                     [](const Settings& s) { return s.WindowWidth == 16; }},
        BadValueCase{"hex_upper", "WindowWidth=0XfF",
                     [](const Settings& s) { return s.WindowWidth == 255; }},
        BadValueCase{"hex_without_digits", "WindowWidth=0x",
                     [](const Settings& s) { return s.WindowWidth == 640; }},
        BadValueCase{"hex_too_long", "WindowWidth=$100000000",
                     [](const Settings& s) { return s.WindowWidth == 640; }},
        BadValueCase{"bool_two_is_true", "GutterFontBold=2\r\nAutoIndent=0",
                     [](const Settings& s) { return s.GutterFont.bold && !s.AutoIndent; }},
        BadValueCase{"bool_negative_is_true", "RelativePath=-1",
                     [](const Settings& s) { return s.RelativePath; }},
        BadValueCase{"bool_word_gives_default", "GutterFontBold=false\r\nAutoBackUp=true",
                     [](const Settings& s) { return s.GutterFont.bold && !s.AutoBackUp; }},
        BadValueCase{"colour_missing_is_no_colour", "URIColor=0",
                     [](const Settings& s) { return s.URIBackColor == 536870911; }},
        BadValueCase{"colour_signed_decimal", "EditorFontColor=-2147483633",
                     [](const Settings& s) { return s.EditorFont.color == qint32(0x8000000F); }},
        BadValueCase{"colour_hex_high_bit", "URIColor=0x80000005",
                     [](const Settings& s) { return s.URIColor == qint32(0x80000005); }},
        BadValueCase{"real_letters", "Version=abc",
                     [](const Settings& s) { return s.Version == 2.09; }},
        BadValueCase{"real_comma_separator", "Version=1,5",
                     [](const Settings& s) { return s.Version == 2.09; }},
        BadValueCase{"real_not_finite", "Version=inf",
                     [](const Settings& s) { return s.Version == 2.09; }},
        BadValueCase{"real_integer", "Version=3",
                     [](const Settings& s) { return s.Version == 3.0; }},
        BadValueCase{"key_names_any_case", "WINDOWWIDTH=1\r\nurivisitedstylebold=1",
                     [](const Settings& s) { return s.WindowWidth == 1 && s.URIVisitedFont.bold; }},
        BadValueCase{"text_blanks_lost", "MailName=   a  b \t",
                     [](const Settings& s) { return s.MailName == "a  b"; }},
        BadValueCase{"text_cp932", "MailName=\x8e\x52\x93\x63",
                     [](const Settings& s) { return s.MailName == QStringLiteral("山田"); }},
        BadValueCase{"empty_extension_list",
                     "PermitFileExt=", [](const Settings& s) { return s.PermitFileExt.isEmpty(); }},
        BadValueCase{"font_parts_set_alone", "EditorFontName=Sans\r\nGutterFontSize=20",
                     [](const Settings& s) {
                         // Setting one part of a font leaves its other parts at their defaults:
                         // the editor size stays 11 and the gutter height stays -15.
                         return s.EditorFont.name == "Sans" && s.EditorFont.size == 11 &&
                                s.GutterFont.size == 20 && s.GutterFont.height == -15;
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsSave, VersionIsWrittenAsRead)
{
    // Each text must come back exactly, so "2" is not widened to "2.0" and "2.09" keeps its two
    // decimals.
    for (const char* v : {"1.5", "2.09", "2", "0.1", "-3.25"}) {
        const Settings s = loaded(iniWith(QByteArray("Version=") + v));
        EXPECT_EQ(savedValue(saveSettings(s, {}, kExeDir, nullptr), "Version"), v);
    }
}

TEST(SettingsSave, KeepsOtherSectionsAndKeysInPlaceAndDropsComments)
{
    // The file mixes a comment before any section, a section name and key in other letter case, an
    // unknown key, a comment inside the section and a following section.
    const QByteArray existing = "; written by hand\r\n"
                                "[Other]\r\n"
                                "Keep=1\r\n"
                                "\r\n"
                                "[QUELLNOTE2]\r\n"
                                "windowwidth=800\r\n"
                                "Unknown=stays\r\n"
                                "; comment inside\r\n"
                                "[Last]\r\n"
                                "x=y\r\n";
    // Both the upper-case section name and the lower-case key are found, so names match regardless
    // of case.
    Settings s = loaded(IniFile::parse(existing));
    EXPECT_EQ(s.WindowWidth, 800);
    s.WindowWidth = 1024;
    // Passing the existing text makes saveSettings edit that file rather than write a new one.
    const QByteArray file = saveSettings(s, existing, kExeDir, nullptr);
    const QList<QByteArray> lines = fileLines(file);
    ASSERT_GE(lines.size(), 8);
    // The leading comment line is gone, so [Other] is now the first line.
    EXPECT_EQ(lines[0], "[Other]");
    EXPECT_EQ(lines[1], "Keep=1");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "[QUELLNOTE2]");
    // The value is replaced on its own line under the file's own spelling of the key, and no
    // second spelling is added; the two counts at the end confirm this.
    EXPECT_EQ(lines[4], "windowwidth=1024");
    EXPECT_EQ(lines[5], "Unknown=stays");
    // The appended keys come after all of the section's existing lines, Unknown included.
    EXPECT_EQ(lines[6], "Version=2.09"); // missing keys follow, in save order
    EXPECT_FALSE(file.contains(';'));
    // The last section also gets an empty line after it, as a new file's section does.
    EXPECT_TRUE(file.endsWith("[Last]\r\nx=y\r\n\r\n"));
    EXPECT_EQ(file.count("WindowWidth="), 0);
    EXPECT_EQ(file.count("windowwidth="), 1);
}

TEST(SettingsFonts, SizeDecidesOverHeight)
{
    // Both parts are given: the height is kept as read, but the font built from it uses the size.
    const Settings s = loaded(iniWith("EditorFontHeight=-20\r\nEditorFontSize=11"));
    EXPECT_EQ(s.EditorFont.height, -20);
    const QFont f = toQFont(s.EditorFont);
    EXPECT_EQ(f.pointSize(), 11);
}

TEST(SettingsFonts, HeightAloneGivesPixels)
{
    // With only a negative height set, toQFont gives a pixel size equal to its magnitude: -20
    // gives 20 px.
    FontSpec parts;
    parts.height = -20;
    EXPECT_EQ(toQFont(parts).pixelSize(), 20);
    // A height of 0 gives no pixel size, so the point size of the base font passed as the second
    // argument stays.
    parts.height = 0;
    const QFont base(QStringLiteral("Sans"), 13);
    EXPECT_EQ(toQFont(parts, base).pointSize(), 13); // a default font object keeps the size
}

TEST(SettingsFonts, StylesAndPitch)
{
    FontSpec parts;
    parts.bold = true;
    parts.underline = true;
    parts.strikeOut = true;
    // Pitch 2, the table's value for the editor and gutter fonts, gives a fixed-pitch font.
    parts.pitch = 2;
    const QFont f = toQFont(parts);
    EXPECT_TRUE(f.bold());
    EXPECT_FALSE(f.italic());
    EXPECT_TRUE(f.underline());
    EXPECT_TRUE(f.strikeOut());
    EXPECT_TRUE(f.fixedPitch());
}

TEST(SettingsFonts, WindowsJapaneseFaceBecomesAnInstalledJapaneseFace)
{
    // Each name, with the table's charset 128 and pitch 2, must resolve to a family that is
    // installed and supports Japanese. The machine therefore needs some Japanese font.
    for (const QString& name : {QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic"),
                                QStringLiteral("ＭＳ 明朝")}) {
        FontSpec parts;
        parts.name = name;
        parts.charset = 128;
        parts.pitch = 2;
        const QString family = toQFont(parts).family();
        EXPECT_TRUE(QFontDatabase::hasFamily(family)) << family.toStdString();
        EXPECT_TRUE(QFontDatabase::writingSystems(family).contains(QFontDatabase::Japanese))
            << family.toStdString();
    }
    // With charset and pitch left unset, the code page face name alone still maps to
    // japaneseMonospaceFamily().
    FontSpec gothic;
    gothic.name = QStringLiteral("ＭＳ ゴシック");
    EXPECT_EQ(toQFont(gothic).family(), japaneseMonospaceFamily());
    // Checked only where that family is installed, so machines without it still pass.
    if (QFontDatabase::hasFamily(QStringLiteral("IPAGothic"))) {
        EXPECT_EQ(japaneseMonospaceFamily(), QStringLiteral("IPAGothic")); // the first choice
    }
}

TEST(SettingsFonts, MissingFaceWithJapaneseCharset)
{
    FontSpec parts;
    parts.name = QStringLiteral("No Such Face 12345");
    parts.charset = 128;
    // With charset 128, an unknown face still resolves to a family that covers Japanese.
    const QString family = toQFont(parts).family();
    EXPECT_TRUE(QFontDatabase::writingSystems(family).contains(QFontDatabase::Japanese));

    parts.charset = 0; // not Japanese: the name is left for Qt's own substitution
    EXPECT_EQ(toQFont(parts).family(), parts.name);
}

// value is in the file's colour form, and expected is the QColor it must become.
struct ColorCase {
    const char* name;
    qint32 value;
    QColor expected;
};

void PrintTo(const ColorCase& c, std::ostream* os)
{
    *os << c.name;
}

class SettingsColors : public ::testing::TestWithParam<ColorCase>
{
};

// A palette whose roles all differ, so a wrong role cannot pass by chance.
QPalette distinctPalette()
{
    // Every role gets its own red of role*7, and each colour group its own green and blue. A
    // colour taken from the wrong role or group therefore differs.
    QPalette pal;
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        if (role == QPalette::NoRole) continue;
        pal.setColor(QPalette::Active, QPalette::ColorRole(role), QColor(role * 7, 100, 200));
        pal.setColor(QPalette::Inactive, QPalette::ColorRole(role), QColor(role * 7, 50, 10));
        pal.setColor(QPalette::Disabled, QPalette::ColorRole(role), QColor(role * 7, 0, 90));
    }
    return pal;
}

TEST_P(SettingsColors, MapToQt)
{
    // The palette is passed in so that values naming system colours resolve through it rather than
    // through the application's palette.
    const QColor got = toQColor(GetParam().value, distinctPalette());
    EXPECT_EQ(got, GetParam().expected) << got.name(QColor::HexArgb).toStdString();
}

// A plain colour keeps red in the lowest byte, so 0x00E29CAE gives red 0xAE, green 0x9C, blue
// 0xE2. Values with the top bit set pick a palette entry by their low bits: 0x11 picks the
// Disabled Text, the others Active roles. An index past the table gives black, and 0x1FFFFFFF
// gives transparent.
INSTANTIATE_TEST_SUITE_P(
    Rows, SettingsColors,
    ::testing::Values(ColorCase{"red_in_lowest_byte", 0x000000FF, QColor(255, 0, 0)},
                      ColorCase{"byte_order", 0x00E29CAE, QColor(0xAE, 0x9C, 0xE2)},
                      ColorCase{"window_text", qint32(0x80000008),
                                distinctPalette().color(QPalette::Active, QPalette::Text)},
                      ColorCase{"window", qint32(0x80000005),
                                distinctPalette().color(QPalette::Active, QPalette::Base)},
                      ColorCase{"button_face", qint32(0x8000000F),
                                distinctPalette().color(QPalette::Active, QPalette::Button)},
                      ColorCase{"button_text", qint32(0x80000012),
                                distinctPalette().color(QPalette::Active, QPalette::ButtonText)},
                      ColorCase{"highlight", qint32(0x8000000D),
                                distinctPalette().color(QPalette::Active, QPalette::Highlight)},
                      ColorCase{
                          "highlight_text", qint32(0x8000000E),
                          distinctPalette().color(QPalette::Active, QPalette::HighlightedText)},
                      ColorCase{"grey_text", qint32(0x80000011),
                                distinctPalette().color(QPalette::Disabled, QPalette::Text)},
                      ColorCase{"index_past_table", qint32(0x8000001F), QColor(Qt::black)},
                      ColorCase{"no_colour", 0x1FFFFFFF, QColor(Qt::transparent)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsColorsBack, FromQColor)
{
    // The bytes are reversed back and alpha is ignored, so alpha 128 still gives 0x00E29CAE.
    // Transparent and invalid colours both give kColorNone.
    EXPECT_EQ(fromQColor(QColor(0xAE, 0x9C, 0xE2)), 0x00E29CAE);
    EXPECT_EQ(fromQColor(QColor(0xAE, 0x9C, 0xE2, 128)), 0x00E29CAE);
    EXPECT_EQ(fromQColor(QColor(Qt::transparent)), kColorNone);
    EXPECT_EQ(fromQColor(QColor()), kColorNone);
    // A plain colour needs no palette, so a round trip through an empty one returns the same
    // value.
    EXPECT_EQ(fromQColor(toQColor(0x00F7FDFD, QPalette())), 0x00F7FDFD);
}

struct RelCase {
    const char* name;
    const char* base;
    const char* target;
    const char* expected;
};

void PrintTo(const RelCase& c, std::ostream* os)
{
    *os << c.name;
}

class SettingsRelativePath : public ::testing::TestWithParam<RelCase>
{
};

TEST_P(SettingsRelativePath, Rule)
{
    // The base ends in a slash, and the result is compared segment by segment with letter case
    // counting.
    const RelCase& c = GetParam();
    EXPECT_EQ(relativeToBase(QString::fromUtf8(c.base), QString::fromUtf8(c.target)),
              QString::fromUtf8(c.expected));
}

// The result walks up from the base to the common folder and then down. For other_root_tree, going
// up from /opt/Memo/ twice reaches /, then home/u/m.txt follows. A target equal to the base
// without its slash gives "../Memo". A relative target comes back as it is. "/opt/MemoX" is not
// inside "/opt/Memo/", since matching stops at folder boundaries.
INSTANTIATE_TEST_SUITE_P(
    Rows, SettingsRelativePath,
    ::testing::Values(
        RelCase{"user_directory", "/opt/Memo/", "/opt/Memo/usr", "usr"},
        RelCase{"memo", "/opt/Memo/", "/opt/Memo/usr/memo.txt", "usr/memo.txt"},
        RelCase{"sibling", "/opt/Memo/", "/opt/Notes", "../Notes"},
        RelCase{"two_up", "/opt/Memo/bin/", "/opt/x/y.txt", "../../x/y.txt"},
        RelCase{"other_root_tree", "/opt/Memo/", "/home/u/m.txt", "../../home/u/m.txt"},
        RelCase{"letter_case_counts", "/opt/Memo/", "/OPT/memo/usr", "../../OPT/memo/usr"},
        RelCase{"folder_differing_in_case", "/opt/Memo/", "/opt/memo/usr", "../memo/usr"},
        RelCase{"japanese", "/opt/メモ/", "/opt/メモ/日記/a.txt", "日記/a.txt"},
        RelCase{"the_base_itself", "/opt/Memo/", "/opt/Memo", "../Memo"},
        RelCase{"already_relative", "/opt/Memo/", "usr/memo.txt", "usr/memo.txt"},
        RelCase{"prefix_is_not_a_folder", "/opt/Memo/", "/opt/MemoX/a", "../MemoX/a"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsRelativePathFile, ReadAgainstTheCurrentDirectory)
{
    // With RelativePath on, values are resolved against kCurrentDir and normalised, so
    // "usr/./old/../memo.txt" becomes "/home/user/work/usr/memo.txt".
    const Settings s = loaded(iniWith("RelativePath=1\r\nCurDir=usr\r\n"
                                      "CurFile=usr/./old/../memo.txt"));
    EXPECT_EQ(s.CurDir, kCurrentDir + "/usr");
    EXPECT_EQ(s.CurFile, kCurrentDir + "/usr/memo.txt");

    const Settings up = loaded(iniWith("RelativePath=1\r\nCurDir=../Notes"));
    // "../Notes" from /home/user/work leads to /home/user/Notes.
    EXPECT_EQ(up.CurDir, "/home/user/Notes");
    EXPECT_EQ(up.CurFile, "/opt/Memo/usr/memo.txt"); // the default, already full

    // With RelativePath off, the value is kept as written, without normalising.
    const Settings off = loaded(iniWith("RelativePath=0\r\nCurDir=usr/../x"));
    EXPECT_EQ(off.CurDir, "usr/../x");
}

TEST(SettingsRelativePathFile, WrittenRelativeToTheExeFolderOnlyWhenOn)
{
    Settings s = defaultSettings(kExeDir);
    s.CurDir = QStringLiteral("/opt/Notes");
    // RelativePath is off by default, so full paths are written.
    QByteArray file = saveSettings(s, {}, kExeDir, nullptr);
    EXPECT_EQ(savedValue(file, "CurDir"), "/opt/Notes");
    EXPECT_EQ(savedValue(file, "CurFile"), "/opt/Memo/usr/memo.txt");

    s.RelativePath = true;
    // When on, both paths are written relative to kExeDir, not to the current folder used when
    // reading: /opt/Notes from /opt/Memo/ gives "../Notes".
    file = saveSettings(s, {}, kExeDir, nullptr);
    EXPECT_EQ(savedValue(file, "CurDir"), "../Notes");
    EXPECT_EQ(savedValue(file, "CurFile"), "usr/memo.txt");
    EXPECT_EQ(s.CurDir, "/opt/Notes"); // memory keeps the full path
}

// list and text must convert into each other exactly, in both directions.
struct CommaCase {
    const char* name;
    QStringList list;
    const char* text;
};

void PrintTo(const CommaCase& c, std::ostream* os)
{
    *os << c.name;
}

class SettingsCommaText : public ::testing::TestWithParam<CommaCase>
{
};

TEST_P(SettingsCommaText, BothWays)
{
    const CommaCase& c = GetParam();
    EXPECT_EQ(toCommaText(c.list), QString::fromUtf8(c.text));
    EXPECT_EQ(fromCommaText(QString::fromUtf8(c.text)), c.list);
}

// A lone empty entry is written as "", which keeps it apart from the empty list written as
// nothing. Other empty entries are written as nothing between commas. Blanks, commas, quotes and
// control characters force quoting, with quotes doubled: say "hi" becomes "say ""hi""" inside
// outer quotes.
INSTANTIATE_TEST_SUITE_P(
    Rows, SettingsCommaText,
    ::testing::Values(CommaCase{"two", {".txt", ".dat"}, ".txt,.dat"}, CommaCase{"none", {}, ""},
                      CommaCase{"one_empty", {""}, "\"\""},
                      CommaCase{"empty_between", {"a", "", "b"}, "a,,b"},
                      CommaCase{"empty_last", {"a", ""}, "a,"},
                      CommaCase{"blank_quoted", {"a b"}, "\"a b\""},
                      CommaCase{"comma_quoted", {"a,b", "c"}, "\"a,b\",c"},
                      CommaCase{"quote_doubled", {"say \"hi\""}, "\"say \"\"hi\"\"\""},
                      CommaCase{"lone_quote", {"a\"b"}, "\"a\"\"b\""},
                      CommaCase{"control_char", {"a\tb"}, "\"a\tb\""},
                      CommaCase{"japanese", {".メモ", ".txt"}, ".メモ,.txt"}),
    [](const auto& info) { return std::string(info.param.name); });

struct CommaReadCase {
    const char* name;
    const char* text;
    QStringList list;
};

void PrintTo(const CommaReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class SettingsCommaRead : public ::testing::TestWithParam<CommaReadCase>
{
};

TEST_P(SettingsCommaRead, Splits)
{
    EXPECT_EQ(fromCommaText(QString::fromUtf8(GetParam().text)), GetParam().list);
}

// Rules seen only when reading. Unquoted blanks split entries as commas do, and blanks around
// entries are skipped. Text right after a closing quote starts a new entry. An unclosed quote runs
// to the end. "," gives two empty entries, yet a trailing comma and blank after "a" give only "a",
// and blanks alone give none.
INSTANTIATE_TEST_SUITE_P(
    Rows, SettingsCommaRead,
    ::testing::Values(CommaReadCase{"blanks_split", "a b  c", {"a", "b", "c"}},
                      CommaReadCase{"blanks_around_skipped", "  a ,  b  ", {"a", "b"}},
                      CommaReadCase{"quoted_keeps_blanks", "\" a , b \",c", {" a , b ", "c"}},
                      CommaReadCase{"text_after_quote_is_next_entry", "\"a\"b,c", {"a", "b", "c"}},
                      CommaReadCase{"unclosed_quote_runs_to_end", "x,\"ab c", {"x", "ab c"}},
                      CommaReadCase{"only_comma", ",", {"", ""}},
                      CommaReadCase{"comma_then_blank_at_end", "a, ", {"a"}},
                      CommaReadCase{"only_blanks", "   ", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each password check gets its own temporary folder, so key files never carry over between checks.
class SettingsPassword : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // The key sits two folders below the temporary folder, which do not exist yet, so the first
    // seal must create them.
    QString keyPath() const { return dir.path() + "/config/Quellnote2/secret.key"; }
};

// The two passwords of the file, sealed alike with the same key.
const struct PasswordKey {
    const char* name;
    // A pointer to a Settings member, so one loop can read and set either password through
    // s.*field.
    QString Settings::*field;
} kPasswordKeys[] = {{"POPPassword", &Settings::POPPassword},
                     {"SMTPPassword", &Settings::SMTPPassword}};

TEST_F(SettingsPassword, PlainInFileIsReadThenSavedSealed)
{
    ASSERT_TRUE(dir.isValid());
    const QString plain = QStringLiteral("s3cret-パス");
    // The ASCII start of the password. Once saved, the file must not contain it.
    const QByteArray plainBytes = "s3cret-";
    for (const PasswordKey& key : kPasswordKeys) {
        SCOPED_TRACE(key.name);
        // Removing any key left by the previous pass means each password starts with no key file.
        QFile::remove(keyPath());
        const SecretBox box(keyPath());
        const Settings first =
            loaded(iniWith(key.name + QByteArray("=s3cret-\x83\x70\x83\x58")), &box);
        EXPECT_TRUE(first.*key.field == plain);
        EXPECT_FALSE(QFileInfo::exists(keyPath())); // reading alone makes no key

        const QByteArray file = saveSettings(first, {}, kExeDir, &box);
        const QByteArray stored = savedValue(file, key.name);
        // The sealed form is marked by kPrefix, which is how a stored value is told apart from a
        // plain one.
        EXPECT_TRUE(stored.startsWith(SecretBox::kPrefix));
        EXPECT_FALSE(file.contains(plainBytes));

        const Settings back = loaded(IniFile::parse(file), &box);
        EXPECT_TRUE(back.*key.field == plain);
        // A fresh box reads the same key from its file.
        const SecretBox again(keyPath());
        EXPECT_TRUE(loaded(IniFile::parse(file), &again).*key.field == plain);
    }
}

TEST_F(SettingsPassword, KeyFileIsPrivate)
{
    ASSERT_TRUE(dir.isValid());
    const SecretBox box(keyPath());
    // The first seal creates the key file, 32 bytes long.
    ASSERT_TRUE(box.protect(QStringLiteral("x")).has_value());
    const QFileInfo key(keyPath());
    EXPECT_EQ(key.size(), 32);
    // Only owner read and write bits may be set. ReadUser and WriteUser are masked too, since
    // QFileInfo reports the bits for the current user.
    EXPECT_EQ(key.permissions() &
                  ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFile::Permissions());
    const QFileInfo folder(key.absolutePath());
    // The folder created for the key must give group and others no access at all.
    EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
    EXPECT_EQ(QDir(folder.absoluteFilePath())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"secret.key"})); // no temporary left behind
}

TEST_F(SettingsPassword, EachSealIsDifferent)
{
    const SecretBox box(keyPath());
    const auto a = box.protect(QStringLiteral("same"));
    const auto b = box.protect(QStringLiteral("same"));
    ASSERT_TRUE(a && b);
    // Sealing the same text twice gives different values, yet both open to the same text.
    EXPECT_FALSE(*a == *b);
    EXPECT_TRUE(box.unprotect(*a) == box.unprotect(*b));
}

TEST_F(SettingsPassword, ValuesThatCannotBeOpenedAreTakenAsPlain)
{
    const SecretBox box(keyPath());
    const QString sealed = box.protect(QStringLiteral("pw")).value();

    QString tampered = sealed;
    // Swapping one character five from the end between 'A' and 'B' always changes the sealed
    // value.
    const qsizetype at = tampered.size() - 5;
    tampered[at] = tampered[at] == u'A' ? u'B' : u'A';

    QTemporaryDir otherDir;
    const SecretBox other(otherDir.path() + "/k/secret.key");
    ASSERT_TRUE(other.protect(QStringLiteral("make the other key")).has_value());

    const QString prefix = QString::fromLatin1(SecretBox::kPrefix);
    // The tampered seal, bad base64, the prefix alone and a too-short payload all fail to open.
    // Loading each as a password keeps the value exactly as the file holds it.
    for (const QString& value : {tampered, prefix + "not base64 !!", prefix, prefix + "AAAA"}) {
        EXPECT_FALSE(box.unprotect(value).has_value());
        for (const PasswordKey& key : kPasswordKeys) {
            const Settings s = loaded(iniWith(key.name + ("=" + value.toLatin1())), &box);
            EXPECT_TRUE(s.*key.field == value) << key.name;
        }
    }
    // A seal made with one key does not open under another.
    EXPECT_FALSE(other.unprotect(sealed).has_value());
}

TEST_F(SettingsPassword, NeverWrittenInClear)
{
    // A key file that is not a key: nothing can be sealed, so nothing is written.
    QFile broken(dir.path() + "/broken.key");
    // Five bytes cannot be a valid key, so this box can never seal.
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("short");
    broken.close();
    const SecretBox bad(broken.fileName());
    for (const PasswordKey& key : kPasswordKeys) {
        SCOPED_TRACE(key.name);
        Settings s = defaultSettings(kExeDir);
        const SecretBox box(keyPath());
        // An empty password is written empty without asking the box, so no key file is made.
        EXPECT_EQ(savedValue(saveSettings(s, {}, kExeDir, &box), key.name), "");
        EXPECT_FALSE(QFileInfo::exists(keyPath())); // an empty password needs no key

        s.*key.field = QStringLiteral("hunter2");
        // Without a box, or with the unusable one, a set password is written empty, never as plain
        // text.
        EXPECT_EQ(savedValue(saveSettings(s, {}, kExeDir, nullptr), key.name), "");
        EXPECT_EQ(savedValue(saveSettings(s, {}, kExeDir, &bad), key.name), "");
        // The broken key file keeps its five bytes.
        EXPECT_EQ(QFileInfo(broken.fileName()).size(), 5); // and it is not replaced
    }
}

// As ssh does with a private key: a key that others may read, or that is not ours, is not
// used, and it is never replaced by a new one.
TEST_F(SettingsPassword, KeyOthersMayReadOrNotOursIsRefused)
{
    const QString good = dir.path() + "/good.key";
    {
        // The inner scope ends this box before the key bytes are copied for the refused cases.
        const SecretBox maker(good);
        ASSERT_TRUE(maker.protect(QStringLiteral("x")).has_value());
    }
    const QByteArray keyBytes = readBytes(good);
    struct Case {
        const char* name;
        // make sets up the key at the given path and returns false when that setup cannot be done
        // here, in which case the case is skipped.
        std::function<bool(const QString&)> make;
    };
    const Case cases[] = {
        {"readable by the group",
         [&](const QString& p) {
             writeBytes(p, keyBytes);
             // 0640 lets the group read the key. The next case uses 0602, which lets others write
             // it.
             return ::chmod(QFile::encodeName(p).constData(), 0640) == 0;
         }},
        {"writable by others",
         [&](const QString& p) {
             writeBytes(p, keyBytes);
             return ::chmod(QFile::encodeName(p).constData(), 0602) == 0;
         }},
        {"a symbolic link to a key", [&](const QString& p) { return QFile::link(good, p); }},
        {"another user's",
         [&](const QString& p) {
             // Only runs when the process is root, since chown to other ids needs it.
             writeBytes(p, keyBytes);
             ::chmod(QFile::encodeName(p).constData(), 0600);
             // Only root can give a file away.
             return ::geteuid() == 0 &&
                    ::chown(QFile::encodeName(p).constData(), 65534, 65534) == 0;
         }},
    };
    // Each refused box must fail to open, seal or tag, must report keyRefused, and must leave the
    // good key untouched.
    const QString sealed = SecretBox(good).protect(QStringLiteral("pw")).value();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.path() + "/" + c.name + ".key";
        // A case that cannot be set up is reported on stdout and skipped, not failed.
        if (!c.make(path)) {
            std::cout << "skipped: " << c.name << "\n";
            continue;
        }
        const SecretBox box(path);
        EXPECT_FALSE(box.unprotect(sealed).has_value());
        EXPECT_FALSE(box.protect(QStringLiteral("pw")).has_value());
        EXPECT_FALSE(box.authenticate("data").has_value());
        EXPECT_TRUE(box.keyRefused());
        EXPECT_EQ(readBytes(good), keyBytes);
    }
    // The same key, private and ours, works.
    const SecretBox box(good);
    EXPECT_TRUE(box.unprotect(sealed) == QStringLiteral("pw"));
    EXPECT_FALSE(box.keyRefused());
}

// A value sealed with a key that is not usable now is kept as it is, not dropped.
TEST_F(SettingsPassword, SealedValueThatCannotBeOpenedIsWrittenBackUnchanged)
{
    // The value has the sealed prefix, but this box has no key that opens it.
    const QByteArray value = "qn2sb1:c2VhbGVkIGJ5IGFub3RoZXIga2V5IHRoYXQgaXMgbm90IGhlcmU=";
    const SecretBox box(keyPath());
    // It loads as the stored text and is written back byte for byte, both with this box and with
    // none.
    const Settings s = loaded(iniWith("POPPassword=" + value), &box);
    EXPECT_EQ(savedValue(saveSettings(s, {}, kExeDir, &box), "POPPassword"), value);
    EXPECT_EQ(savedValue(saveSettings(s, {}, kExeDir, nullptr), "POPPassword"), value);
}

TEST_F(SettingsPassword, TagsProveTheWriter)
{
    const SecretBox box(keyPath());
    // authenticate gives a tag over data that only the same key verifies; one changed letter
    // fails.
    const auto tag = box.authenticate("text");
    ASSERT_TRUE(tag.has_value());
    EXPECT_TRUE(box.verify("text", *tag));
    EXPECT_FALSE(box.verify("texT", *tag));
    QTemporaryDir otherDir;
    const SecretBox other(otherDir.path() + "/k/secret.key");
    ASSERT_TRUE(other.authenticate("x").has_value());
    EXPECT_FALSE(other.verify("text", *tag));

    // Tags made once under a nonce: they hold for that data, nonce and key alone.
    const QByteArray nonce = SecretBox::newNonce();
    // Two fresh nonces must differ and have kOnceNonceSize bytes.
    const QByteArray otherNonce = SecretBox::newNonce();
    ASSERT_EQ(nonce.size(), SecretBox::kOnceNonceSize);
    ASSERT_NE(nonce, otherNonce);
    // The data may be given in pieces, an empty one included. The tag matches verifyOnce over the
    // joined "text".
    const QByteArrayView pieces[] = {"te", "", "xt"};
    const auto once = box.authenticateOnce(pieces, nonce);
    ASSERT_TRUE(once.has_value());
    EXPECT_TRUE(box.verifyOnce("text", nonce, *once));
    EXPECT_FALSE(box.verifyOnce("texT", nonce, *once));
    EXPECT_FALSE(box.verifyOnce("text", otherNonce, *once));
    EXPECT_FALSE(other.verifyOnce("text", nonce, *once));
    // A nonce shortened to 8 bytes is refused both when verifying and when making a tag.
    EXPECT_FALSE(box.verifyOnce("text", nonce.first(8), *once));
    EXPECT_FALSE(box.authenticateOnce(pieces, nonce.first(8)).has_value());
}

TEST_F(SettingsPassword, UnwritableKeyFolder)
{
    // The folders for the key cannot be created under /proc, so sealing gives no value.
    const SecretBox box(QStringLiteral("/proc/no/such/place/secret.key"));
    EXPECT_FALSE(box.protect(QStringLiteral("pw")).has_value());
}
