// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/filelistmodel.h"
#include "store/scan.h"

#include "platform/filename.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qn;

namespace
{

// Creates or truncates the file and fills it with the given count of 'x' bytes. The QFile closes
// when it leaves scope, so the size is on disk once this returns. An open failure is recorded as a
// fatal failure and returns from this helper only.
void writeFile(const QString& path, qsizetype bytes = 0)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(QByteArray(bytes, 'x'));
}

// Takes the list by value and sorts the copy, so checks that ignore listing order can compare scan
// results as sets.
QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

// The memo folder most cases look at: three memos that show with the default settings, and
// entries each kept out for one reason.
class ScanFolder : public ::testing::Test
{
protected:
    // Builds the folder fresh for every test in its own temporary directory. e.txt ends up
    // read-only (0444), so a test that rewrites it must make it writable first. .h.txt counts as
    // hidden by its leading dot.
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        dir = tmp.path() + "/memos";
        ASSERT_TRUE(QDir().mkpath(dir + "/sub"));
        // The names cover an upper-case extension, an extension outside the default list, a name
        // without a dot, and a double extension where only the last dot counts. sub/f.txt sits in
        // a subfolder, where a non-recursive scan must not reach.
        for (const char* n : {"a.txt", "B.TXT", "c.dat", "d.doc", "e.txt", ".h.txt", "noext",
                              "g.dat.doc", "sub/f.txt"})
            writeFile(dir + "/" + n);
        ASSERT_EQ(::chmod(QFile::encodeName(dir + "/e.txt").constData(), 0444), 0);
    }

    // Runs the plain scan into an empty list. A false return is only a non-fatal failure, so the
    // test goes on with whatever was appended.
    QStringList scan(const QStringList& exts, quint32 mask)
    {
        QStringList out;
        EXPECT_TRUE(ScanUserDir(out, dir, exts, mask));
        return out;
    }

    QTemporaryDir tmp;
    QString dir;
};

} // namespace

TEST_F(ScanFolder, ListsFilesByExtensionAndAttributes)
{
    const QStringList defaults{".txt", ".dat"};
    struct Case {
        const char* name;
        QStringList exts;
        quint32 mask;
        QStringList expected;
    };
    // Mask 1 drops only e.txt (read-only), mask 2 only .h.txt (hidden), and 15 drops both.
    // Extensions match regardless of case, the text after the last dot decides, an empty entry
    // admits names without a dot, and an empty list admits nothing. sub/f.txt never appears, so
    // the scan stays in the one folder.
    const Case cases[] = {
        {"defaults", defaults, 15, {"B.TXT", "a.txt", "c.dat"}},
        {"nothing excluded", defaults, 0, {".h.txt", "B.TXT", "a.txt", "c.dat", "e.txt"}},
        {"read-only excluded only", defaults, 1, {".h.txt", "B.TXT", "a.txt", "c.dat"}},
        {"hidden excluded only", defaults, 2, {"B.TXT", "a.txt", "c.dat", "e.txt"}},
        {"list in upper case", {".TXT"}, 15, {"B.TXT", "a.txt"}},
        {"last dot decides", {".doc"}, 15, {"d.doc", "g.dat.doc"}},
        {"empty entry admits names without a dot", {".txt", ""}, 15, {"B.TXT", "a.txt", "noext"}},
        {"no extensions", {}, 0, {}},
        {"archive bit excludes every file", defaults, 0x20, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList expected;
        // The scan appends full paths, the folder joined with '/' and the name, so the expected
        // names are built the same way.
        for (const QString& n : c.expected)
            expected << dir + "/" + n;
        EXPECT_EQ(sorted(scan(c.exts, c.mask)), sorted(expected));
    }
}

// The scan that also reads the rows lists the very paths the plain scan lists, in its order,
// and each row is the one the file's own look-up gives, whatever the attribute mask; links
// show what they lead to, and a link to nothing is listed by neither.
TEST_F(ScanFolder, RowsReadWithTheScanAreThoseOfEachFile)
{
    // Every memo its own size and time, so a row given to the wrong path shows.
    int k = 0;
    // Memo k gets 1500*k bytes and a time built from k. For example, c.dat with k = 3 gets 4500
    // bytes and 2013-03-09 03:21, which the link checks below expect.
    for (const char* n : {"a.txt", "B.TXT", "c.dat", ".h.txt", "e.txt"}) {
        const QString path = dir + "/" + n;
        // e.txt is still read-only from SetUp, so it is made writable before writeFile reopens it.
        // Its read-only mode is put back after the loop.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
        writeFile(path, 1500 * ++k);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2010 + k, k, 3 * k), QTime(k, 7 * k)),
                                  QFileDevice::FileModificationTime));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(dir + "/e.txt").constData(), 0444), 0);
    // link.txt leads to c.dat and dangling.txt to a name that does not exist. The fifo adds a .txt
    // entry that is neither a regular file nor a link.
    ASSERT_EQ(::symlink("c.dat", QFile::encodeName(dir + "/link.txt").constData()), 0);
    ASSERT_EQ(::symlink("gone", QFile::encodeName(dir + "/dangling.txt").constData()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "/pipe.txt").constData(), 0644), 0);

    const QStringList exts{".txt", ".dat"};
    for (const quint32 mask : {15u, 0u, 1u, 2u, 4u}) {
        SCOPED_TRACE(mask);
        // The preset entry proves the rows scan appends rather than replaces. It is taken off
        // before comparing.
        QStringList paths{"kept"};
        std::vector<RowTexts> rows;
        ASSERT_TRUE(ScanUserDirRows(paths, rows, dir, exts, mask));
        ASSERT_EQ(paths.takeFirst(), "kept");
        // For each mask, the rows scan must list exactly what the plain scan lists with that mask,
        // in the same order.
        EXPECT_EQ(paths, scan(exts, mask));
        EXPECT_TRUE(paths.contains(dir + "/link.txt"));
        EXPECT_FALSE(paths.contains(dir + "/dangling.txt"));
        // Rows run parallel to the appended paths, one per path, so row i belongs to paths[i].
        ASSERT_EQ(rows.size(), size_t(paths.size()));
        for (size_t i = 0; i < rows.size(); ++i) {
            // The single-path look-up is the reference. Every listed path must have one, so the
            // scan lists nothing that look-up rejects.
            const auto own = rowTextsFor(paths[qsizetype(i)]);
            ASSERT_TRUE(own) << paths[qsizetype(i)].toStdString();
            EXPECT_EQ(rows[i].name, own->name);
            EXPECT_EQ(rows[i].time, own->time) << own->name.toStdString();
            EXPECT_EQ(rows[i].size, own->size) << own->name.toStdString();
        }
    }
    // The link shows its target's time and size.
    QStringList paths;
    std::vector<RowTexts> rows;
    ASSERT_TRUE(ScanUserDirRows(paths, rows, dir, exts, 0));
    const qsizetype link = paths.indexOf(dir + "/link.txt");
    ASSERT_GE(link, 0);
    // 4500 bytes is about 4.4 KB of 1024 bytes and rounds up to 5KB. The time is c.dat's k = 3
    // stamp as year/month/day hour:minute.
    EXPECT_EQ(rows[size_t(link)].size, "5KB");
    EXPECT_EQ(rows[size_t(link)].time, "2013/03/09 03:21");

    QStringList none;
    std::vector<RowTexts> noRows;
    // A missing folder makes the rows scan return false and leaves both outputs as they were, here
    // empty.
    EXPECT_FALSE(ScanUserDirRows(none, noRows, dir + "/absent", exts, 0));
    EXPECT_TRUE(none.isEmpty() && noRows.empty());
}

// The look-up of many paths at once gives what each path's own look-up gives, however the
// paths' folders alternate, and nothing for an entry that is missing or leads nowhere.
TEST_F(ScanFolder, TimesOfManyPathsAreThoseOfEachPath)
{
    // sub/f.txt and c.dat get sizes unlike each other and the rest, so a result put in the wrong
    // slot shows.
    writeFile(dir + "/sub/f.txt", 4000);
    writeFile(dir + "/c.dat", 2100);
    ASSERT_EQ(::symlink("sub/f.txt", QFile::encodeName(dir + "/link.txt").constData()), 0);
    ASSERT_EQ(::symlink("gone", QFile::encodeName(dir + "/dangling.txt").constData()), 0);
    // The paths switch folders back and forth, include two in a missing folder, and end with the
    // temporary directory itself.
    const QStringList paths{dir + "/a.txt",        dir + "/sub/f.txt", dir + "/c.dat",
                            dir + "/missing.txt",  dir + "/link.txt",  dir + "/dangling.txt",
                            dir + "/sub/none.txt", dir + "/e.txt",     dir + "/absent/x.txt",
                            dir + "/absent/y.txt", dir + "/B.TXT",     tmp.path()};
    // One optional comes back per input path, in input order, even when neighbouring paths share a
    // missing folder.
    const std::vector<std::optional<FileTimes>> times = fileTimesOf(paths);
    ASSERT_EQ(times.size(), size_t(paths.size()));
    int found = 0;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i].toStdString());
        const std::optional<FileTimes> own = fileTimes(paths[i]);
        EXPECT_EQ(times[size_t(i)].has_value(), own.has_value());
        if (own && times[size_t(i)]) {
            ++found;
            EXPECT_EQ(*times[size_t(i)], *own);
        }
    }
    // Seven paths have times: a.txt, sub/f.txt, c.dat, link.txt, e.txt, B.TXT and the temporary
    // directory, so a folder counts. The missing, dangling and absent-folder entries give none.
    EXPECT_EQ(found, 7);
    // Index 1 is sub/f.txt and index 4 is link.txt, which leads to it, so both carry its 4000
    // bytes.
    EXPECT_EQ(times[1]->size, 4000);
    EXPECT_EQ(times[4]->size, 4000) << "a link shows what it leads to";
    // An empty input yields an empty result rather than a failure.
    EXPECT_TRUE(fileTimesOf({}).empty());
}

TEST_F(ScanFolder, AppendsInTheOrderTheFolderIsListed)
{
    QStringList out{"kept"};
    // With mask 0 and all three extensions, every regular file in the folder is admitted except
    // noext.
    ASSERT_TRUE(ScanUserDir(out, dir, {".txt", ".dat", ".doc"}, 0));
    ASSERT_EQ(out.takeFirst(), "kept");

    QStringList enumerated;
    // The reference order is Qt's own listing of files, hidden and system entries included, with
    // subfolders left out. noext is skipped because no extension entry matches it. The scan must
    // append in exactly this order.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        if (it.fileName() != "noext") enumerated << dir + "/" + it.fileName();
    }
    EXPECT_EQ(out, enumerated);
}

TEST_F(ScanFolder, MissingFolderAppendsNothing)
{
    // A missing path and a path to a regular file both count as no folder: the scan returns false
    // and leaves the list as it was.
    for (const QString& folder : {dir + "/absent", dir + "/a.txt"}) {
        SCOPED_TRACE(folder.toStdString());
        QStringList out{"kept"};
        EXPECT_FALSE(ScanUserDir(out, folder, {".txt"}, 0));
        EXPECT_EQ(out, QStringList{"kept"});
    }
}

TEST_F(ScanFolder, SymlinksAndSpecialFiles)
{
    // All five entries are named with .txt, so only their kind decides: a link to a file, a link
    // to nothing, a link to a folder, a fifo and a real folder.
    ASSERT_EQ(::symlink("a.txt", QFile::encodeName(dir + "/link.txt").constData()), 0);
    ASSERT_EQ(::symlink("gone", QFile::encodeName(dir + "/dangling.txt").constData()), 0);
    ASSERT_EQ(::symlink("sub", QFile::encodeName(dir + "/subdir.txt").constData()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "/pipe.txt").constData(), 0644), 0);
    ASSERT_TRUE(QDir().mkdir(dir + "/folder.txt"));

    const QStringList withMask15 = scan({".txt"}, 15);
    EXPECT_TRUE(withMask15.contains(dir + "/link.txt"));
    EXPECT_FALSE(withMask15.contains(dir + "/dangling.txt"));
    EXPECT_FALSE(withMask15.contains(dir + "/pipe.txt"));

    // Mask 15 leaves the fifo out and mask 0 lists it, so a fifo passes the kind check and only
    // the attribute mask drops it. A link to a file is listed either way.
    const QStringList withMask0 = scan({".txt"}, 0);
    EXPECT_FALSE(withMask0.contains(dir + "/dangling.txt")) << "a link to nothing is no memo";
    EXPECT_TRUE(withMask0.contains(dir + "/pipe.txt"));
    EXPECT_FALSE(withMask0.contains(dir + "/subdir.txt")) << "a link to a folder is a folder";
    EXPECT_FALSE(withMask0.contains(dir + "/folder.txt"));
}

TEST_F(ScanFolder, NamesThatAreNotUtf8KeepTheirBytes)
{
    // "メモ.txt" and "モメ.txt" in code page 932; a lossy decoding makes one name of both.
    const QByteArray names[] = {"\x83\x81\x83\x82.txt", "\x83\x82\x83\x81.txt"};
    // The files are made with raw open() on byte names, so Qt's name decoding plays no part in
    // creating them.
    for (const QByteArray& n : names) {
        const QByteArray path = QFile::encodeName(dir) + "/" + n;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "12345", 5), 5);
        ::close(fd);
    }
    const QStringList out = scan({".txt"}, 15);
    for (const QByteArray& n : names) {
        SCOPED_TRACE(n.toHex().constData());
        QString found;
        for (const QString& p : out)
            if (fileNameBytes(p) == QFile::encodeName(dir) + "/" + n) found = p;
        ASSERT_FALSE(found.isEmpty());
        const auto row = rowTextsFor(found);
        ASSERT_TRUE(row.has_value());
        // Five bytes round up to 1KB.
        EXPECT_EQ(row->size, "1KB");
        EXPECT_EQ(fileNameBytes(row->name), n);
        QStringList names;
        // MakeNameList must give the same name text as the row look-up, so the name a row shows
        // and the name made from the path agree.
        MakeNameList(names, {found});
        EXPECT_EQ(names, QStringList{row->name});
    }
}

TEST_F(ScanFolder, NameStartingWithAByteOrderMarkKeepsIt)
{
    // Two empty files whose names differ only by the three prefix bytes.
    for (const QByteArray& n : {QByteArray("memo.txt"), QByteArray("\xEF\xBB\xBFmemo.txt")}) {
        const QByteArray path = QFile::encodeName(dir) + "/" + n;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    QList<QByteArray> bytes;
    for (const QString& p : scan({".txt"}, 15))
        if (p.endsWith("memo.txt")) bytes << fileNameBytes(p);
    // Sorted so the check does not depend on listing order. Both full byte paths must come back,
    // so the scan keeps the prefix instead of merging the two names.
    std::sort(bytes.begin(), bytes.end());
    EXPECT_EQ(bytes, (QList<QByteArray>{QFile::encodeName(dir) + "/memo.txt",
                                        QFile::encodeName(dir) + "/\xEF\xBB\xBFmemo.txt"}));
}

TEST_F(ScanFolder, AttributeBits)
{
    ASSERT_EQ(::symlink("a.txt", QFile::encodeName(dir + "/link.txt").constData()), 0);
    ASSERT_EQ(::symlink("gone", QFile::encodeName(dir + "/.dangling").constData()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "/pipe").constData(), 0644), 0);
    writeFile(dir + "/.ro");
    ASSERT_EQ(::chmod(QFile::encodeName(dir + "/.ro").constData(), 0400), 0);

    struct Case {
        const char* name;
        quint32 expected;
    };
    // Regular files and links to them carry kAttrArchive. A leading dot adds kAttrHidden, and a
    // mode without write permission adds kAttrReadOnly. A dangling link and a fifo carry
    // kAttrSystem without kAttrArchive, a folder only kAttrDirectory, and a missing path
    // kInvalidFileAttributes.
    const Case cases[] = {
        {"a.txt", kAttrArchive},
        {"e.txt", kAttrArchive | kAttrReadOnly},
        {".h.txt", kAttrArchive | kAttrHidden},
        {".ro", kAttrArchive | kAttrHidden | kAttrReadOnly},
        {"link.txt", kAttrArchive},
        {".dangling", kAttrSystem | kAttrHidden},
        {"pipe", kAttrSystem},
        {"sub", kAttrDirectory},
        {"absent", kInvalidFileAttributes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fileAttributes(dir + "/" + c.name), c.expected);
    }
}

TEST(ScanNames, MakeNameListAppendsNameParts)
{
    QStringList names{"kept"};
    // Each entry adds the text after its last slash. A dot in a folder name plays no part, and a
    // path without a slash is kept whole. The preset entry stays first.
    EXPECT_TRUE(MakeNameList(names, {"/m/a.txt", "/m/sub.d/B.TXT", "/m/.h.txt", "plain.txt"}));
    EXPECT_EQ(names, (QStringList{"kept", "a.txt", "B.TXT", ".h.txt", "plain.txt"}));
}

TEST(ScanTexts, SizeText)
{
    struct Case {
        const char* name;
        quint64 size;
        const char* expected;
    };
    // The size is rounded up to whole kilobytes of 1024 bytes, using only its low 32 bits.
    // 0xFFFFFFFF bytes is 4194303.99 KB and gives 4194304KB. 0x100000000 has a low word of 0 and
    // gives 0KB, and 0x100000001 gives 1KB.
    const Case cases[] = {
        {"empty", 0, "0KB"},
        {"one byte", 1, "1KB"},
        {"exactly one unit", 1024, "1KB"},
        {"one past a unit", 1025, "2KB"},
        {"largest 32-bit size", 0xFFFFFFFFull, "4194304KB"},
        {"4 GiB wraps to nothing", 0x100000000ull, "0KB"},
        {"4 GiB + 1 keeps the low word", 0x100000001ull, "1KB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fileSizeText(c.size), QString::fromLatin1(c.expected));
    }
}

TEST(ScanTexts, TimeText)
{
    struct Case {
        const char* name;
        QDateTime when;
        const char* expected;
    };
    // The format is four-digit year/month/day with a 24-hour hour:minute, all zero-padded. Seconds
    // are cut, not rounded, so 09:05:59 shows 09:05.
    const Case cases[] = {
        {"padded fields, seconds dropped", QDateTime(QDate(2007, 2, 16), QTime(9, 5, 59)),
         "2007/02/16 09:05"},
        {"24-hour clock", QDateTime(QDate(2023, 12, 31), QTime(23, 59)), "2023/12/31 23:59"},
        {"midnight", QDateTime(QDate(2000, 1, 1), QTime(0, 0)), "2000/01/01 00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fileTimeText(c.when), QString::fromLatin1(c.expected));
    }
}

TEST_F(ScanFolder, RowTextsReadTheEntry)
{
    const QString path = dir + "/e.txt"; // read-only rows are shown all the same
    // SetUp left e.txt at 0444, so it is opened up for writing and then made read-only again
    // before the look-up.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    writeFile(path, 1025);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2007, 2, 16), QTime(9, 5, 30)),
                                  QFileDevice::FileModificationTime));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);

    const std::optional<RowTexts> row = rowTextsFor(path);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->name, "e.txt");
    EXPECT_EQ(row->time, "2007/02/16 09:05");
    // 1025 bytes is one byte past a kilobyte and rounds up to 2KB. The 30 seconds of the stamp are
    // dropped from the time.
    EXPECT_EQ(row->size, "2KB");

    // A hidden entry still gives a row, and its empty file shows 0KB.
    const std::optional<RowTexts> hidden = rowTextsFor(dir + "/.h.txt");
    ASSERT_TRUE(hidden.has_value());
    EXPECT_EQ(hidden->size, "0KB");

    EXPECT_FALSE(rowTextsFor(dir + "/vanished.txt").has_value());
}

TEST(ScanCompare, CompareRule)
{
    const RowTexts small{"b.txt", "2007/02/16 09:05", fileSizeText(100), {}};
    const RowTexts alsoSmall{"a.txt", "2007/02/16 09:06", fileSizeText(900), {}};
    const RowTexts two{"c.txt", "2006/12/01 10:00", fileSizeText(2048), {}};
    const RowTexts ten{"C.txt", "2008/01/01 00:00", fileSizeText(10 * 1024), {}};

    struct Case {
        const char* name;
        const RowTexts& a;
        const RowTexts& b;
        int column;
        int expectedSign;
    };
    // Column 1 is the name, 2 the time and 3 the size; a negative column reverses the order. Time
    // compares the formatted text, which already sorts by date ("2006/12/01" before "2007/02/16").
    // Size compares the kilobyte numbers: 100 and 900 bytes both show 1KB and tie, while 2KB
    // against 10KB gives 2 − 10 = −8, where text order would put "10KB" first.
    const Case cases[] = {
        {"name ascending", alsoSmall, small, 1, -1},
        {"name descending", alsoSmall, small, -1, 1},
        {"same name", small, small, 1, 0},
        {"time ascending", small, alsoSmall, 2, -1},
        {"time across years", two, small, 2, -1},
        {"time descending", small, alsoSmall, -2, 1},
        {"100 and 900 bytes are both 1KB", small, alsoSmall, 3, 0},
        {"sizes compare as numbers, not text", two, ten, 3, -1},
        {"size descending", two, ten, -3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int r = compareRows(c.a, c.b, c.column);
        // Only the sign of the result is checked here, since magnitudes other than the size
        // difference are not fixed.
        EXPECT_EQ((r > 0) - (r < 0), c.expectedSign) << r;
    }
    EXPECT_EQ(compareRows(two, ten, 3), 2 - 10) << "the difference of the kilobytes";
    EXPECT_NE(compareRows(two, ten, 1), 0) << "letter case is significant";
}

// The list sorts by collation keys made once per row; the order must be the one the compare
// rule gives pair by pair, ties (same minute, same kilobytes) keeping their order.
TEST(ScanCompare, ListSortFollowsTheCompareRule)
{
    const QStringList names = {"b.txt",  "B.txt",        "a.txt",       "メモ.txt", "めも.txt",
                               "ﾒﾓ.txt", "memo(10).txt", "memo(2).txt", "あ.dat",   "ア.dat",
                               "亜.txt", "Ａ.txt",       "a b.txt",     "a-b.txt",  "a.TXT"};
    std::vector<RowTexts> rows;
    // Times cycle over four days (i % 4) and sizes over 0, 1000 and 2000 bytes, shown as 0KB, 1KB
    // and 2KB, so the time and size columns hold many ties.
    for (int i = 0; i < names.size(); ++i)
        rows.push_back({names[i],
                        QStringLiteral("2024/01/%1 10:00").arg(1 + i % 4, 2, 10, QChar('0')),
                        fileSizeText(quint64(i % 3) * 1000),
                        {}});
    for (const int column : {1, -1, 2, -2, 3, -3}) {
        SCOPED_TRACE(column);
        std::vector<RowTexts> expected = rows;
        // The reference is a stable sort with the pairwise rule, so tied rows stay in insertion
        // order. The model's sort must give the same sequence for every column and direction.
        std::stable_sort(expected.begin(), expected.end(),
                         [column](const RowTexts& a, const RowTexts& b) {
                             return compareRows(a, b, column) < 0;
                         });
        TFileListModel model;
        model.setRows(rows);
        model.sortRows(column);
        ASSERT_EQ(model.rowCount(), int(expected.size()));
        for (int r = 0; r < model.rowCount(); ++r)
            EXPECT_EQ(model.row(r).name, expected[size_t(r)].name) << r;
    }
}

TEST(ScanCompare, ColumnClicks)
{
    // Maps a header caption to its index 0 to 2, which nextSortColumn turns into column 1 to 3.
    const auto position = [](const QString& header) {
        return QStringList{"ファイル名", "更新日時", "サイズ"}.indexOf(header);
    };
    struct Case {
        const char* name;
        int before;
        const char* clicked;
        int after;
    };
    // Clicking the column that is already sorted, in either direction, flips the sign. Clicking
    // any other column sorts it ascending, whatever the previous direction was.
    const Case cases[] = {
        {"new column starts ascending", 1, "サイズ", 3},
        {"same column again reverses", 3, "サイズ", -3},
        {"another column after descending", -3, "ファイル名", 1},
        {"reversed column reverses back", -3, "サイズ", 3},
        {"name column reverses", 1, "ファイル名", -1},
        {"time column from descending name", -1, "更新日時", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nextSortColumn(c.before, position(QString::fromUtf8(c.clicked))), c.after);
    }
}

TEST(ScanRows, NextAndPreviousWrap)
{
    struct Case {
        const char* name;
        int (*step)(int, int);
        int selected;
        int count;
        int expected;
    };
    // Both steps wrap around count. With no selection (−1), next picks the first row and prev the
    // last. A one-row list stays on row 0, and an empty list gives −1.
    const Case cases[] = {
        {"next from first", nextRow, 0, 3, 1},
        {"next from last wraps", nextRow, 2, 3, 0},
        {"next without selection", nextRow, -1, 3, 0},
        {"prev from last", prevRow, 2, 3, 1},
        {"prev from first wraps", prevRow, 0, 3, 2},
        {"prev without selection", prevRow, -1, 3, 2},
        {"next in one row", nextRow, 0, 1, 0},
        {"next in empty list", nextRow, -1, 0, -1},
        {"prev in empty list", prevRow, -1, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.step(c.selected, c.count), c.expected);
    }
}
