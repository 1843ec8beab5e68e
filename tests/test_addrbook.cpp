// SPDX-License-Identifier: GPL-3.0-or-later
#include "mail/addrbook.h"
#include "platform/cp932.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>

using namespace qn::test;

namespace
{

using qn::AddressEntry;

// Joins each entry as [name|address|note] into one string so a mismatch in a whole list prints
// readably; an empty list gives an empty string.
std::string show(const QList<AddressEntry>& entries)
{
    std::string s;
    for (const auto& e : entries)
        s += "[" + e.name.toStdString() + "|" + e.address.toStdString() + "|" +
             e.note.toStdString() + "]";
    return s;
}

// Gives a marker text when the file cannot be opened, so a missing file never compares equal to an
// expected empty book.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Each case is checked both ways: formatting must give exactly these bytes (every field quoted,
// quotes doubled, a comma after each field, CR LF after each entry), and parsing those bytes must
// give the entries back with no damaged lines.
TEST(AddrBook, FormatsByteForByte)
{
    const struct {
        const char* name;
        QList<AddressEntry> entries;
        QByteArray bytes;
    } cases[] = {
        {"empty book is an empty file", {}, ""},
        {"one entry",
         {{"Taro", "taro@example.jp", "work"}},
         "\"Taro\",\"taro@example.jp\",\"work\",\r\n"},
        {"all fields empty", {{"", "", ""}}, "\"\",\"\",\"\",\r\n"},
        {"quote doubled",
         {{"a\"b", "x", "say \"hi\""}},
         "\"a\"\"b\",\"x\",\"say \"\"hi\"\"\",\r\n"},
        {"comma and blanks kept inside quotes",
         {{"Yamada, Taro", " y@x ", ""}},
         "\"Yamada, Taro\",\" y@x \",\"\",\r\n"},
        {"Shift_JIS bytes as they are",
         {{sj("山田表"), "y@x", sj("ﾒﾓ")}},
         "\"" + sj("山田表") + "\",\"y@x\",\"" + sj("ﾒﾓ") + "\",\r\n"},
        {"two entries in order",
         {{"b", "2", ""}, {"a", "1", ""}},
         "\"b\",\"2\",\"\",\r\n\"a\",\"1\",\"\",\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qn::formatAddressBook(c.entries), c.bytes);
        const auto back = qn::parseAddressBook(c.bytes);
        EXPECT_EQ(show(back.entries), show(c.entries));
        EXPECT_FALSE(back.damaged());
    }
}

// A line that cannot be read as one entry is dropped and its 1-based number listed in damagedLines
// while the lines around it are still read; a quoted field that runs over a line break spoils both
// lines, 1 and 2, while an unclosed quote on the last line just runs to the end and a NUL ends the
// text.
TEST(AddrBook, ReadingRules)
{
    const struct {
        const char* name;
        QByteArray bytes;
        QList<AddressEntry> entries;
        QList<int> damagedLines;
    } cases[] = {
        {"last line without a line break",
         "\"a\",\"b\",\"c\",\r\n\"d\",\"e\",\"f\",",
         {{"a", "b", "c"}, {"d", "e", "f"}},
         {}},
        {"no trailing comma", "\"a\",\"b\",\"c\"\r\n", {{"a", "b", "c"}}, {}},
        {"unquoted fields", "a,b,c\r\n", {{"a", "b", "c"}}, {}},
        {"blanks around unquoted fields", "  a ,\tb , c ,\r\n", {{"a", "b", "c"}}, {}},
        {"empty unquoted field between commas", "a,,c\r\n", {{"a", "", "c"}}, {}},
        {"LF line ends",
         "\"a\",\"b\",\"c\",\n\"d\",\"e\",\"f\",\n",
         {{"a", "b", "c"}, {"d", "e", "f"}},
         {}},
        {"CR line ends",
         "\"a\",\"b\",\"c\",\r\"d\",\"e\",\"f\",\r",
         {{"a", "b", "c"}, {"d", "e", "f"}},
         {}},
        {"doubled quote then more entries",
         "\"n\",\"a\",\"x\"\"y\",\r\n\"m\",\"b\",\"z\",\r\n",
         {{"n", "a", "x\"y"}, {"m", "b", "z"}},
         {}},
        {"missing closing quote runs to the end", "\"a\",\"b\",\"c,d", {{"a", "b", "c,d"}}, {}},
        {"Shift_JIS trail byte 0x5C unquoted", sj("表,b,c") + "\r\n", {{sj("表"), "b", "c"}}, {}},
        {"NUL ends the text", QByteArray("a,b,c\r\n\0d,e", 11), {{"a", "b", "c"}}, {}},
        // Hand-edited files: the sound lines are read, the others reported.
        {"blank line in the middle",
         "a,b,c\r\n\r\nd,e,f\r\n",
         {{"a", "b", "c"}, {"d", "e", "f"}},
         {2}},
        {"blank line at the end", "a,b,c\r\n\r\n", {{"a", "b", "c"}}, {2}},
        {"two fields on a line",
         "a,b,c\r\nd,e\r\ng,h,i\r\n",
         {{"a", "b", "c"}, {"g", "h", "i"}},
         {2}},
        {"four fields on a line", "a b,c,d\r\ng,h,i\r\n", {{"g", "h", "i"}}, {1}},
        {"only blanks", "  \r\n", {}, {1}},
        {"quoted field across a line break", "\"a\r\nb\",\"x\",\"y\",\r\n", {}, {1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto book = qn::parseAddressBook(c.bytes);
        EXPECT_EQ(show(book.entries), show(c.entries));
        EXPECT_EQ(book.damagedLines, c.damagedLines);
    }
}

// CR, LF and CR LF each end a line, CR LF counting once, and text after the last break is one more
// line: "a\rb\nc\r\nd" is 4, while "\n\r" is 2 because LF then CR are two breaks.
TEST(AddrBook, LineCount)
{
    const struct {
        const char* name;
        QByteArray bytes;
        int lines;
    } cases[] = {
        {"empty", "", 0},
        {"one line with break", "a\r\n", 1},
        {"no final break", "a", 1},
        {"mixed breaks", "a\rb\nc\r\nd", 4},
        {"only a break", "\r\n", 1},
        {"LF CR is two", "\n\r", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qn::addressBookLineCount(c.bytes), c.lines) << c.name;
}

// Any single-line fields come back unchanged.
TEST(AddrBook, RandomEntriesRoundTrip)
{
    // The fixed seed keeps the 200 rounds reproducible; the alphabet mixes quote, comma, tab,
    // semicolon and blank with Shift_JIS bytes, the characters that quoting and trimming could
    // disturb.
    std::mt19937 rng(8);
    const QByteArray alphabet = "ab \",\t;" + sj("山ｱ表ソ");
    for (int round = 0; round < 200; ++round) {
        QList<AddressEntry> entries;
        // Gives 0 to 4 entries with each field 0 to 5 bytes; because single bytes are drawn from
        // multibyte text, fields can hold lone lead or trail bytes, and those must survive too.
        for (int n = int(rng() % 5); n > 0; --n) {
            AddressEntry e;
            for (QByteArray* f : {&e.name, &e.address, &e.note})
                for (int k = int(rng() % 6); k > 0; --k)
                    f->append(alphabet[qsizetype(rng() % alphabet.size())]);
            entries.append(e);
        }
        const auto book = qn::parseAddressBook(qn::formatAddressBook(entries));
        ASSERT_EQ(show(book.entries), show(entries));
        ASSERT_FALSE(book.damaged());
    }
}

// Each test gets its own temporary folder, removed when the fixture goes away, with the book at
// Addr.dat inside it.
class AddrBookFile : public ::testing::Test
{
protected:
    QTemporaryDir tmp;
    QString path() const { return tmp.filePath("Addr.dat"); }
};

// Loading a path that does not exist counts as success: the file is created with no bytes and the
// book comes back empty.
TEST_F(AddrBookFile, MissingFileIsCreatedEmpty)
{
    const auto loaded = qn::loadAddressBookFile(path());
    ASSERT_TRUE(loaded.ok) << loaded.error.toStdString();
    EXPECT_TRUE(loaded.book.entries.isEmpty());
    ASSERT_TRUE(QFile::exists(path()));
    EXPECT_EQ(QFile(path()).size(), 0);
}

TEST_F(AddrBookFile, SavesAndReloads)
{
    // One entry with Shift_JIS text and a quote and one entry with all fields empty; saving an
    // empty list afterwards must truncate the file to zero bytes rather than leave the old ones.
    const QList<AddressEntry> entries{{sj("山田"), "y@example.jp", "a\"b"}, {"", "", ""}};
    QString error;
    ASSERT_TRUE(qn::saveAddressBookFile(path(), entries, &error)) << error.toStdString();
    EXPECT_EQ(readAll(path()), qn::formatAddressBook(entries));
    EXPECT_EQ(show(qn::loadAddressBookFile(path()).book.entries), show(entries));
    ASSERT_TRUE(qn::saveAddressBookFile(path(), {}, &error));
    EXPECT_EQ(QFile(path()).size(), 0);
}

// A damaged file still loads with ok set, and loading must not rewrite it; the message built from
// the damaged line numbers names the line as "2 行目" and gives the path.
TEST_F(AddrBookFile, DamagedFileIsReadAndLeftAlone)
{
    const QByteArray bytes = "a,b,c\r\nbroken\r\nd,e,f\r\n";
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const auto loaded = qn::loadAddressBookFile(path());
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(show(loaded.book.entries), show({{"a", "b", "c"}, {"d", "e", "f"}}));
    EXPECT_EQ(loaded.book.damagedLines, QList<int>{2});
    EXPECT_EQ(readAll(path()), bytes);
    const QString text = qn::damagedAddressBookText(path(), loaded.book.damagedLines);
    EXPECT_TRUE(text.contains(QStringLiteral("2 行目"))) << text.toStdString();
    EXPECT_TRUE(text.contains(path()));
}

// Fields holding CR, LF or NUL would not parse back as one entry, so addressEntryProblem reports
// them and saving refuses the whole list; the error names the entry by its 1-based position, "2
// 件目" for the second, and the file keeps its old bytes.
TEST_F(AddrBookFile, WhatWouldNotReadBackIsRefused)
{
    const QList<AddressEntry> before{{"old", "old@example.jp", ""}};
    ASSERT_TRUE(qn::saveAddressBookFile(path(), before));
    const QByteArray oldBytes = readAll(path());
    const struct {
        const char* name;
        AddressEntry entry;
    } rows[] = {
        {"LF in the note", {"Taro", "t@example.jp", "one\ntwo"}},
        {"CR LF in the note", {"Taro", "t@example.jp", "one\r\ntwo"}},
        {"CR in the name", {"Ta\rro", "t@example.jp", ""}},
        {"NUL in the address", {"Taro", QByteArray("t@ex\0ample.jp", 13), ""}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(qn::addressEntryProblem(row.entry).isEmpty());
        QString error;
        EXPECT_FALSE(qn::saveAddressBookFile(path(), {{"A", "a@x", ""}, row.entry}, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("2 件目"))) << error.toStdString();
        EXPECT_EQ(readAll(path()), oldBytes);
    }
    // Everything else that can be written reads back as it was.
    const QList<AddressEntry> odd{{sj("山田, \"太郎\""), " t@example.jp ", sj("\tｱ表,\x7F")}};
    EXPECT_TRUE(qn::addressEntryProblem(odd[0]).isEmpty());
    QString error;
    ASSERT_TRUE(qn::saveAddressBookFile(path(), odd, &error)) << error.toStdString();
    const auto loaded = qn::loadAddressBookFile(path());
    EXPECT_FALSE(loaded.book.damaged());
    EXPECT_EQ(show(loaded.book.entries), show(odd));
}

TEST_F(AddrBookFile, FailuresComeBackAsMessages)
{
    // A missing folder makes loading fail instead of creating the file; a directory standing where
    // the file should be makes saving fail; both errors carry the path, and the directory is left
    // in place.
    const QString inMissingFolder = tmp.filePath("no/such/Addr.dat");
    const auto loaded = qn::loadAddressBookFile(inMissingFolder);
    EXPECT_FALSE(loaded.ok);
    EXPECT_TRUE(loaded.error.contains(inMissingFolder));

    QString error;
    ASSERT_TRUE(QDir(tmp.path()).mkdir("Addr.dat"));
    EXPECT_FALSE(qn::saveAddressBookFile(path(), {{"a", "b", "c"}}, &error));
    EXPECT_TRUE(error.contains(path()));
    EXPECT_TRUE(QFileInfo(path()).isDir());
}

} // namespace
