// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QByteArray>
#include <random>

#include "core/inifile.h"

using qn::IniFile;

namespace
{

// One row: its name, what is parsed, and what toBytes() must give.
struct RewriteCase {
    const char* name;
    QByteArray input;
    // An empty expectation means nothing at all is written, not an empty section.
    QByteArray expected; // toBytes() of the parsed input
};

// Failures name the row instead of dumping its bytes.
void PrintTo(const RewriteCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each row of the table below becomes its own test.
class IniRewrite : public ::testing::TestWithParam<RewriteCase>
{
};

// The rows say: line ends of any kind become CRLF, and every section is followed by one blank
// line. Lines before the first section, comments and blank lines are dropped, while ';' inside a
// value is kept. Blanks around names and values are trimmed, and a missing ']' is tolerated.
// Sections keep their order and are not merged even when they differ only in case, as [B] and [b].
TEST_P(IniRewrite, KeepsWhatItShould)
{
    const RewriteCase& c = GetParam();
    EXPECT_EQ(IniFile::parse(c.input).toBytes(), c.expected);
}

// Test names are taken from the row names, which is why these use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, IniRewrite,
    ::testing::Values(
        RewriteCase{"empty", "", ""}, RewriteCase{"only_blank_lines", "\r\n\r\n  \r\n\t\r\n", ""},
        RewriteCase{"crlf", "[S]\r\na=1\r\nb=2\r\n", "[S]\r\na=1\r\nb=2\r\n\r\n"},
        RewriteCase{"lf", "[S]\na=1\nb=2\n", "[S]\r\na=1\r\nb=2\r\n\r\n"},
        RewriteCase{"lone_cr", "[S]\ra=1\rb=2", "[S]\r\na=1\r\nb=2\r\n\r\n"},
        RewriteCase{"no_final_line_end", "[S]\r\na=1", "[S]\r\na=1\r\n\r\n"},
        RewriteCase{"lines_before_first_section_dropped", "x=1\r\nplain\r\n[S]\r\na=1\r\n",
                    "[S]\r\na=1\r\n\r\n"},
        RewriteCase{"comments_and_blank_lines_dropped",
                    "; top\r\n[S]\r\n  ; indented comment\r\n\r\na=1\r\n;a=2\r\n\r\n",
                    "[S]\r\na=1\r\n\r\n"},
        RewriteCase{"semicolon_inside_value_kept", "[S]\r\na=b;c\r\n", "[S]\r\na=b;c\r\n\r\n"},
        RewriteCase{"blanks_trimmed", "  [ S ]  \r\n \t key \t=  some value \t\r\n",
                    "[S]\r\nkey=some value\r\n\r\n"},
        RewriteCase{"equals_in_value", "[S]\r\na = b=c= \r\n", "[S]\r\na=b=c=\r\n\r\n"},
        RewriteCase{"line_without_equals_kept", "[S]\r\n  lonely  \r\na=1\r\n",
                    "[S]\r\nlonely\r\na=1\r\n\r\n"},
        RewriteCase{"header_text_after_bracket_ignored", "[S] trailing\r\na=1\r\n",
                    "[S]\r\na=1\r\n\r\n"},
        RewriteCase{"header_without_bracket", "[S\r\na=1\r\n", "[S]\r\na=1\r\n\r\n"},
        RewriteCase{"several_sections_in_order", "[B]\r\nx=1\r\n[A]\r\ny=2\r\n[b]\r\nz=3\r\n",
                    "[B]\r\nx=1\r\n\r\n[A]\r\ny=2\r\n\r\n[b]\r\nz=3\r\n\r\n"},
        RewriteCase{"empty_section", "[E]\r\n[S]\r\na=1", "[E]\r\n\r\n[S]\r\na=1\r\n\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// nullopt expects "not found", which differs from a found empty value.
struct LookupCase {
    const char* name;
    const char* section;
    const char* key;
    // Returned from value() for the given section and key.
    std::optional<QByteArray> expected;
};

void PrintTo(const LookupCase& c, std::ostream* os)
{
    *os << c.name;
}

class IniLookup : public ::testing::TestWithParam<LookupCase>
{
};

// Names compare without case only within ASCII. The first matching key and the first matching
// section win, and a second [quellnote2] is never searched.
TEST_P(IniLookup, FindsTheFirstMatch)
{
    const IniFile ini = IniFile::parse("[Quellnote2]\r\n"
                                       "WindowWidth = 800\r\n"
                                       "Empty=\r\n"
                                       "NoEquals\r\n"
                                       "Twice=first\r\n"
                                       "twice=second\r\n"
                                       "\xC0=katakana ta\r\n"
                                       "[Other]\r\n"
                                       "WindowWidth=1\r\n"
                                       "[quellnote2]\r\n"
                                       "Later=x\r\n");
    const LookupCase& c = GetParam();
    // A line without '=' counts as a key with an empty value.
    EXPECT_EQ(ini.value(c.section, c.key), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, IniLookup,
    ::testing::Values(
        LookupCase{"exact", "Quellnote2", "WindowWidth", QByteArray("800")},
        LookupCase{"section_case", "QUELLNOTE2", "WindowWidth", QByteArray("800")},
        LookupCase{"key_case", "Quellnote2", "windowWIDTH", QByteArray("800")},
        LookupCase{"other_section", "other", "windowwidth", QByteArray("1")},
        LookupCase{"empty_value", "Quellnote2", "Empty", QByteArray("")},
        LookupCase{"line_without_equals_is_empty_key", "Quellnote2", "NoEquals", QByteArray("")},
        LookupCase{"first_of_duplicate_keys", "Quellnote2", "TWICE", QByteArray("first")},
        // Bytes above 0x7F are code page 932: 0xC0 and 0xE0 are different characters.
        LookupCase{"no_case_fold_above_ascii", "Quellnote2", "\xE0", std::nullopt},
        LookupCase{"same_bytes_above_ascii", "Quellnote2", "\xC0", QByteArray("katakana ta")},
        LookupCase{"duplicate_section_not_merged", "Quellnote2", "Later", std::nullopt},
        LookupCase{"missing_key", "Quellnote2", "Nope", std::nullopt},
        LookupCase{"missing_section", "Nope", "WindowWidth", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The key is found without case and keeps its own spelling and place; only the value changes.
TEST(IniSetValue, PresentKeyKeepsItsPlaceAndSpelling)
{
    IniFile ini = IniFile::parse("[S]\r\nFirst=1\r\nWindowWidth=2\r\nLast=3\r\n");
    ini.setValue("s", "windowwidth", "640");
    EXPECT_EQ(ini.toBytes(), "[S]\r\nFirst=1\r\nWindowWidth=640\r\nLast=3\r\n\r\n");
}

TEST(IniSetValue, MissingKeyGoesToTheEndOfItsSection)
{
    // The new key goes after the section's last line, before the blank line that ends the section.
    IniFile ini = IniFile::parse("[A]\r\nx=1\r\n[Quellnote2]\r\ny=2\r\n[C]\r\nz=3\r\n");
    ini.setValue("QUELLNOTE2", "New", "v");
    EXPECT_EQ(ini.toBytes(),
              "[A]\r\nx=1\r\n\r\n[Quellnote2]\r\ny=2\r\nNew=v\r\n\r\n[C]\r\nz=3\r\n\r\n");
}

TEST(IniSetValue, MissingSectionGoesToTheEndOfTheFile)
{
    IniFile ini = IniFile::parse("[A]\r\nx=1\r\n");
    ini.setValue("Quellnote2", "k", "v");
    // The second key finds the section the first call made and joins it instead of making another.
    ini.setValue("Quellnote2", "k2", "v2");
    EXPECT_EQ(ini.toBytes(), "[A]\r\nx=1\r\n\r\n[Quellnote2]\r\nk=v\r\nk2=v2\r\n\r\n");
}

TEST(IniSetValue, OnEmptyFile)
{
    // An empty file gets the section made for it.
    IniFile ini;
    ini.setValue("Quellnote2", "Version", "2.09");
    EXPECT_EQ(ini.toBytes(), "[Quellnote2]\r\nVersion=2.09\r\n\r\n");
}

TEST(IniSetValue, LineWithoutEqualsBecomesAKey)
{
    // "flag" becomes "flag" with a value, keeping the spelling found in the file.
    IniFile ini = IniFile::parse("[S]\r\nflag\r\nz=1\r\n");
    ini.setValue("S", "FLAG", "on");
    EXPECT_EQ(ini.toBytes(), "[S]\r\nflag=on\r\nz=1\r\n\r\n");
}

TEST(IniSetValue, SetsOnlyTheFirstOfDuplicateKeys)
{
    // "a" and "A" are the same key, so only the first of them changes.
    IniFile ini = IniFile::parse("[S]\r\na=1\r\nA=2\r\n");
    ini.setValue("S", "a", "9");
    EXPECT_EQ(ini.toBytes(), "[S]\r\na=9\r\nA=2\r\n\r\n");
}

TEST(IniSetValue, LineBreaksInValueCannotMakeNewLines)
{
    IniFile ini;
    // On reading back, each CR and each LF has become a space and the ends are trimmed. "\r\n"
    // gives two spaces, the lone "\n" one, and the trailing "\r  " goes, so no section or key can
    // be smuggled in.
    ini.setValue("S", "a", "  one\r\n[Evil]\nb=2\r  ");
    const IniFile back = IniFile::parse(ini.toBytes());
    EXPECT_EQ(back.value("S", "a"), QByteArray("one  [Evil] b=2"));
    EXPECT_FALSE(back.hasSection("Evil"));
    EXPECT_EQ(back.value("S", "b"), std::nullopt);
}

TEST(IniSetValue, ValueWithEqualsAndNulSurvives)
{
    IniFile ini;
    // The explicit length keeps the NUL. Only the first '=' on a line separates the key, so the
    // later one stays in the value.
    const QByteArray value("a=b\0c", 5);
    ini.setValue("S", "k", value);
    EXPECT_EQ(IniFile::parse(ini.toBytes()).value("S", "k"), value);
}

// Whatever comes in, parsing does not crash, and what it writes reads back to the same file.
TEST(IniJunk, RandomBytesParseAndRewriteStably)
{
    // A fixed seed makes every run see the same junk, so a failing round can be repeated.
    std::mt19937 rng(20070216);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(0, 4000);
    // Mostly the bytes that give structure, so the junk has sections, keys and line ends.
    const char structural[] = {'[', ']', '=', ';', '\r', '\n', ' ', '\t', '\0', 'a', 'A'};
    for (int round = 0; round < 300; ++round) {
        QByteArray junk;
        const int n = length(rng);
        for (int i = 0; i < n; ++i) {
            const int b = byte(rng);
            // Bytes below 128 are folded onto the structural table by modulo 11, so for example 13
            // gives '='. Bytes from 128 upward are kept as they are, which puts bytes above ASCII
            // into names and values.
            junk += b < 128 ? structural[size_t(b) % sizeof structural] : char(b);
        }
        IniFile ini = IniFile::parse(junk);
        // Setting a value makes sure there is at least one section for the checks below.
        ini.setValue("Quellnote2", "Version", "2.09");
        const QByteArray once = ini.toBytes();
        const IniFile again = IniFile::parse(once);
        // What is written once must be a fixed point: parsing it and writing again gives the same
        // bytes.
        ASSERT_EQ(again.toBytes(), once) << "round " << round;
        ASSERT_EQ(again.value("quellnote2", "version"), QByteArray("2.09")) << "round " << round;
    }
}

TEST(IniJunk, VeryLongLineAndNuls)
{
    // An 8 MiB value with a NUL at position 100 must come back whole.
    QByteArray longValue(8 * 1024 * 1024, 'x');
    longValue[100] = '\0';
    const QByteArray file = "[S]\r\nk=" + longValue + QByteArray("\r\n\0\0\0=\0\r\n", 10);
    const IniFile ini = IniFile::parse(file);
    EXPECT_EQ(ini.value("S", "k"), longValue);
    // A key of three NULs is found, and its value is the single NUL after the '='.
    EXPECT_EQ(ini.value("S", QByteArray("\0\0\0", 3)), QByteArray("\0", 1));
}

TEST(IniJunk, LargeSection)
{
    QByteArray file = "[Quellnote2]\r\n";
    for (int i = 0; i < 200000; ++i)
        file += "Key" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\r\n";
    IniFile ini = IniFile::parse(file);
    // Every thousandth key, up to Key199000, is set through a lower-case spelling; the neighbours
    // in between keep their values.
    for (int i = 0; i < 200000; i += 1000)
        ini.setValue("Quellnote2", "key" + QByteArray::number(i), "v");
    EXPECT_EQ(ini.value("Quellnote2", "KEY199000"), QByteArray("v"));
    EXPECT_EQ(ini.value("Quellnote2", "Key199001"), QByteArray("199001"));
}

} // namespace
