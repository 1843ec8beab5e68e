// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings.h"
#include "datetime/datetimeformat.h"
#include "datetime/insertdatetime.h"
#include "edit/synedit.h"
#include "platform/cp932.h"
#include "platform/seams.h"

#include <gtest/gtest.h>

using namespace qn;

// Failures show the text, not its UTF-16 units.
void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace
{

// Monday 10 October 2005, 13:30:10: the moment every sample of the settings dialog shows.
const QDateTime kSample(QDate(2005, 10, 10), QTime(13, 30, 10));

// Every field of the three groups ticked, types at 0.
Settings allFieldsOn(bool zero)
{
    // Applies the one zero flag to all three groups, so a single call gives the status, date and
    // time builders the same choice between doubled, zero-padded letters and single letters.
    Settings s;
    s.ShowStatusYear = s.ShowStatusMonth = s.ShowStatusDay = s.ShowStatusDayOfWeek = true;
    s.ShowStatusHour = s.ShowStatusMin = s.ShowStatusSec = true;
    s.ShowStatusZeroChar = zero;
    s.FormatDateYear = s.FormatDateMonth = s.FormatDateDay = s.FormatDateDayOfWeek = true;
    s.FormatDateZeroChar = zero;
    s.FormatTimeHour = s.FormatTimeMin = s.FormatTimeSec = true;
    s.FormatTimeZeroChar = zero;
    return s;
}

// Chooses which of the three pattern builders build() calls and which of the three Type fields it
// writes before the call.
enum class Group { Status, Date, Time };

// Takes Settings by value, so writing the type into this copy leaves the caller's Settings
// untouched and one Settings can be built under several types.
QString build(Group g, Settings s, int type)
{
    switch (g) {
    case Group::Status:
        s.ShowStatusType = type;
        return BuildStatusFormat(s);
    case Group::Date:
        s.FormatDateType = type;
        return BuildInsertDateFormat(s);
    case Group::Time:
        s.FormatTimeType = type;
        return BuildInsertTimeFormat(s);
    }
    // Reached only if g holds a value outside the three enumerators; the caller then gets an empty
    // QString.
    return {};
}

// Goes through fromUtf8 so Japanese patterns written as UTF-8 source literals reach FormatDateTime
// as the intended characters rather than raw bytes.
QString fmt(const char* pattern, const QDateTime& moment)
{
    return FormatDateTime(QString::fromUtf8(pattern), moment);
}

// Hour, minute and second default to 0, so at(2005, 1, 2) is midnight at the start of that day.
QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

// Freezes qn::Now() for one test.
class FrozenClock
{
public:
    // The lambda captures t by value, so the frozen moment outlives the constructor argument; the
    // handler that setClockHandler hands back is kept so it can be put back later.
    explicit FrozenClock(const QDateTime& t) : m_old(setClockHandler([t] { return t; })) {}
    // Restoring on destruction ends the freeze at the close of the enclosing block; nested or
    // successive clocks each put back exactly what they replaced.
    ~FrozenClock() { setClockHandler(m_old); }

private:
    // The handler that was active before this object was built; the destructor reinstates it.
    ClockHandler m_old;
};

} // namespace

// Doubled letters (yyyy, mm, dd, hh, nn, ss) mark zero-padded fields, Japanese unit characters are
// single-quoted as literal text, status 4/5 and date 2 put ggee in place of yyyy, and status 1/3/5
// and time 1/3 add a 12-hour marker.
TEST(DateTimePatterns, EveryTypeWithAllFieldsAndLeadingZeros)
{
    struct Case {
        const char* name;
        Group group;
        int type;
        const char* pattern;
    };
    const Case cases[] = {
        {"status 0", Group::Status, 0, "yyyy/mm/dd(aaa) hh:nn:ss"},
        {"status 1", Group::Status, 1, "yyyy/mm/dd(aaa) hh:nn:ss AM/PM"},
        {"status 2", Group::Status, 2, "yyyy'年'mm'月'dd'日'(aaa) hh'時'nn'分'ss'秒'"},
        {"status 3", Group::Status, 3, "yyyy'年'mm'月'dd'日'(aaa) ampmhh'時'nn'分'ss'秒'"},
        {"status 4", Group::Status, 4, "ggee'年'mm'月'dd'日'(aaa) hh'時'nn'分'ss'秒'"},
        {"status 5", Group::Status, 5, "ggee'年'mm'月'dd'日'(aaa) ampmhh'時'nn'分'ss'秒'"},
        {"date 0", Group::Date, 0, "yyyy/mm/dd(aaa)"},
        {"date 1", Group::Date, 1, "yyyy'年'mm'月'dd'日'(aaa)"},
        {"date 2", Group::Date, 2, "ggee'年'mm'月'dd'日'(aaa)"},
        {"time 0", Group::Time, 0, "hh:nn:ss"},
        {"time 1", Group::Time, 1, "hh:nn:ss AM/PM"},
        {"time 2", Group::Time, 2, "hh'時'nn'分'ss'秒'"},
        {"time 3", Group::Time, 3, "ampmhh'時'nn'分'ss'秒'"},
    };
    for (const Case& c : cases) {
        // Every case runs through the same EXPECT line, so the trace tags each failure with the
        // case name.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(build(c.group, allFieldsOn(true), c.type), QString::fromUtf8(c.pattern));
    }
}

// With leading zeros off every field becomes a single letter, and each pattern is then run through
// FormatDateTime on kSample.
TEST(DateTimePatterns, WithoutLeadingZerosGiveTheCatalogueSamples)
{
    // The samples listed in the settings dialog are what each type shows with every field on
    // and leading zeros off.
    struct Case {
        const char* name;
        Group group;
        int type;
        const char* pattern;
        // Expected output for kSample; for status 1 the hour 13 under AM/PM becomes 1 with the
        // marker PM, and 2005 in 平成 is era year 2005 - 1989 + 1 = 17.
        const char* sample;
    };
    const Case cases[] = {
        {"status 0", Group::Status, 0, "yyyy/m/d(aaa) h:n:s", "2005/10/10(月) 13:30:10"},
        {"status 1", Group::Status, 1, "yyyy/m/d(aaa) h:n:s AM/PM", "2005/10/10(月) 1:30:10 PM"},
        {"status 2", Group::Status, 2, "yyyy'年'm'月'd'日'(aaa) h'時'n'分's'秒'",
         "2005年10月10日(月) 13時30分10秒"},
        {"status 3", Group::Status, 3, "yyyy'年'm'月'd'日'(aaa) ampmh'時'n'分's'秒'",
         "2005年10月10日(月) 午後1時30分10秒"},
        {"status 4", Group::Status, 4, "gge'年'm'月'd'日'(aaa) h'時'n'分's'秒'",
         "平成17年10月10日(月) 13時30分10秒"},
        {"status 5", Group::Status, 5, "gge'年'm'月'd'日'(aaa) ampmh'時'n'分's'秒'",
         "平成17年10月10日(月) 午後1時30分10秒"},
        {"date 0", Group::Date, 0, "yyyy/m/d(aaa)", "2005/10/10(月)"},
        {"date 1", Group::Date, 1, "yyyy'年'm'月'd'日'(aaa)", "2005年10月10日(月)"},
        {"date 2", Group::Date, 2, "gge'年'm'月'd'日'(aaa)", "平成17年10月10日(月)"},
        {"time 0", Group::Time, 0, "h:n:s", "13:30:10"},
        {"time 1", Group::Time, 1, "h:n:s AM/PM", "1:30:10 PM"},
        {"time 2", Group::Time, 2, "h'時'n'分's'秒'", "13時30分10秒"},
        {"time 3", Group::Time, 3, "ampmh'時'n'分's'秒'", "午後1時30分10秒"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pattern is built once, so the string compared against the catalogue is the very
        // string that is formatted, and each step's failure shows separately.
        const QString pattern = build(c.group, allFieldsOn(false), c.type);
        EXPECT_EQ(pattern, QString::fromUtf8(c.pattern));
        EXPECT_EQ(FormatDateTime(pattern, kSample), QString::fromUtf8(c.sample));
    }
}

// Padding also applies to the 12-hour hour: at 13:30 with zeros on, status 1 gives 01:30:10 PM and
// time 3 gives 午後01時.
TEST(DateTimePatterns, WorkedExamples)
{
    struct Case {
        const char* name;
        Group group;
        int type;
        bool zero;
        const char* output;
    };
    const Case cases[] = {
        {"status 0, zeros", Group::Status, 0, true, "2005/10/10(月) 13:30:10"},
        {"status 1, zeros", Group::Status, 1, true, "2005/10/10(月) 01:30:10 PM"},
        {"status 1, no zeros", Group::Status, 1, false, "2005/10/10(月) 1:30:10 PM"},
        {"status 3, no zeros", Group::Status, 3, false, "2005年10月10日(月) 午後1時30分10秒"},
        {"status 5, zeros", Group::Status, 5, true, "平成17年10月10日(月) 午後01時30分10秒"},
        {"date 2, no zeros", Group::Date, 2, false, "平成17年10月10日(月)"},
        {"time 3, zeros", Group::Time, 3, true, "午後01時30分10秒"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormatDateTime(build(c.group, allFieldsOn(c.zero), c.type), kSample),
                  QString::fromUtf8(c.output));
    }
}

// Only separators between fields that are still present survive, the blank between the date and
// time groups survives whenever the group's pattern has one, and types outside each catalogue drop
// every field.
TEST(DateTimePatterns, FlagCombinationsAndTypesOutsideTheCatalogue)
{
    struct Case {
        const char* name;
        Group group;
        int type;
        // A plain function pointer, which is why every adjusting lambda here captures nothing and
        // so converts to it.
        void (*adjust)(Settings&);
        const char* pattern;
    };
    // Clears the field flags of all three groups while leaving the zero flags and types as
    // allFieldsOn set them.
    auto noFields = [](Settings& s) {
        s.ShowStatusYear = s.ShowStatusMonth = s.ShowStatusDay = s.ShowStatusDayOfWeek = false;
        s.ShowStatusHour = s.ShowStatusMin = s.ShowStatusSec = false;
        s.FormatDateYear = s.FormatDateMonth = s.FormatDateDay = s.FormatDateDayOfWeek = false;
        s.FormatTimeHour = s.FormatTimeMin = s.FormatTimeSec = false;
    };
    // noTime and noDate clear only status-bar fields, so every case that uses them builds the
    // Status group.
    auto noTime = [](Settings& s) { s.ShowStatusHour = s.ShowStatusMin = s.ShowStatusSec = false; };
    auto noDate = [](Settings& s) {
        s.ShowStatusYear = s.ShowStatusMonth = s.ShowStatusDay = s.ShowStatusDayOfWeek = false;
    };
    // Leaves every field on, so an out-of-range type is the only thing that differs from the
    // catalogue cases.
    auto keep = [](Settings&) {};
    const Case cases[] = {
        {"status 0, no fields", Group::Status, 0, noFields, " "},
        {"status 1, no fields", Group::Status, 1, noFields, "AM/PM"},
        {"status 3, no fields", Group::Status, 3, noFields, "ampm"},
        {"status 5, no fields", Group::Status, 5, noFields, "ampm"},
        {"status 0, date only", Group::Status, 0, noTime, "yyyy/mm/dd(aaa) "},
        {"status 2, date only", Group::Status, 2, noTime, "yyyy'年'mm'月'dd'日'(aaa) "},
        {"status 4, date only", Group::Status, 4, noTime, "ggee'年'mm'月'dd'日'(aaa) "},
        // The blank after the date and the one before AM/PM both stand.
        {"status 1, date only", Group::Status, 1, noTime, "yyyy/mm/dd(aaa)  AM/PM"},
        {"status 3, time only", Group::Status, 3, noDate, "ampmhh'時'nn'分'ss'秒'"},
        {"status 0, time only", Group::Status, 0, noDate, "hh:nn:ss"},
        {"status 0, year and day", Group::Status, 0,
         [](Settings& s) {
             // With month and weekday gone, yyyy and dd are joined by one slash, and the trailing
             // blank is the date-time separator left behind by the empty time group.
             s.ShowStatusMonth = s.ShowStatusDayOfWeek = false;
             s.ShowStatusHour = s.ShowStatusMin = s.ShowStatusSec = false;
         },
         "yyyy/dd "},
        {"status 1, hour and second", Group::Status, 1,
         [](Settings& s) {
             // Hour and second are joined by a single colon, and the AM/PM suffix is still
             // appended after the blank.
             s.ShowStatusYear = s.ShowStatusMonth = s.ShowStatusDay = false;
             s.ShowStatusDayOfWeek = s.ShowStatusMin = false;
         },
         "hh:ss AM/PM"},
        {"status 0, weekday alone", Group::Status, 0,
         [](Settings& s) {
             // The weekday keeps its parentheses even with no other date field beside it.
             s.ShowStatusYear = s.ShowStatusMonth = s.ShowStatusDay = false;
             s.ShowStatusHour = s.ShowStatusMin = s.ShowStatusSec = false;
         },
         "(aaa) "},
        {"status 0, month and second", Group::Status, 0,
         [](Settings& s) {
             // With one field in each group, the blank between groups is the only separator,
             // giving mm ss.
             s.ShowStatusYear = s.ShowStatusDay = s.ShowStatusDayOfWeek = false;
             s.ShowStatusHour = s.ShowStatusMin = false;
         },
         "mm ss"},
        {"status type 6", Group::Status, 6, keep, " "},
        {"status type -1", Group::Status, -1, keep, " "},
        {"date 0, no fields", Group::Date, 0, noFields, " "},
        {"date 0, year and day", Group::Date, 0,
         [](Settings& s) { s.FormatDateMonth = s.FormatDateDayOfWeek = false; }, "yyyy/dd"},
        {"date 1, month and weekday", Group::Date, 1,
         [](Settings& s) { s.FormatDateYear = s.FormatDateDay = false; }, "mm'月'(aaa)"},
        {"date type 3 drops the weekday too", Group::Date, 3, keep, " "},
        {"time 0, hour and second", Group::Time, 0, [](Settings& s) { s.FormatTimeMin = false; },
         "hh:ss"},
        {"time 0, minute and second", Group::Time, 0, [](Settings& s) { s.FormatTimeHour = false; },
         "nn:ss"},
        {"time 1, no fields", Group::Time, 1, noFields, "AM/PM"},
        {"time 3, no fields", Group::Time, 3, noFields, "ampm"},
        {"time 2, no fields", Group::Time, 2, noFields, " "},
        {"time type 4", Group::Time, 4, keep, " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from all fields on with zeros, which is why the expected patterns use
        // doubled letters.
        Settings s = allFieldsOn(true);
        c.adjust(s);
        EXPECT_EQ(build(c.group, s, c.type), QString::fromUtf8(c.pattern));
    }
}

// Under a marker, hour 0 shows as 12 AM/午前12 and 13-23 become 1-11 PM/午後. Without one the hour
// stays 24-hour. The marker's case is kept, a/p gives one letter, and a quoted marker is plain
// text.
TEST(FormatDateTime, TwelveHourClockAroundMidnightAndNoon)
{
    struct Case {
        const char* name;
        const char* pattern;
        QTime time;
        const char* output;
    };
    const Case cases[] = {
        {"midnight, AM/PM", "h:nn AM/PM", QTime(0, 5), "12:05 AM"},
        {"midnight, ampm", "ampmh'時'", QTime(0, 5), "午前12時"},
        {"noon, AM/PM", "hh:nn AM/PM", QTime(12, 0), "12:00 PM"},
        {"noon, ampm", "ampmhh'時'", QTime(12, 0), "午後12時"},
        {"last morning hour", "h AM/PM", QTime(11, 59), "11 AM"},
        {"last hour of the day", "h ampm", QTime(23, 59), "11 午後"},
        {"midnight, 24 hours", "hh:nn", QTime(0, 5), "00:05"},
        {"noon, 24 hours", "h", QTime(12, 0), "12"},
        {"afternoon, 24 hours", "h", QTime(13, 0), "13"},
        {"marker case kept", "h am/pm", QTime(13, 0), "1 pm"},
        {"A/P", "h a/p", QTime(9, 0), "9 a"},
        {"quoted marker does not switch", "h 'AM/PM'", QTime(13, 0), "13 AM/PM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fmt(c.pattern, QDateTime(QDate(2005, 10, 10), c.time)),
                  QString::fromUtf8(c.output));
    }
}

// Specifier letters match in either case; yy keeps the last two digits; yyyy pads to four (987
// gives 0987); single or double quotes make literal text, and an unterminated quote runs to the
// end; aaa and aaaa give the short and long weekday, and g alone the era abbreviation.
TEST(FormatDateTime, SpecifiersAndLiterals)
{
    struct Case {
        const char* name;
        const char* pattern;
        QDateTime moment;
        const char* output;
    };
    const Case cases[] = {
        {"single digits", "yyyy/m/d h:n:s", at(2005, 1, 2, 3, 4, 5), "2005/1/2 3:4:5"},
        {"leading zeros", "yyyy/mm/dd hh:nn:ss", at(2005, 1, 2, 3, 4, 5), "2005/01/02 03:04:05"},
        {"two-digit year", "yy", at(2005, 1, 2), "05"},
        {"four-digit year below 1000", "yyyy", at(987, 1, 2), "0987"},
        {"upper case specifiers", "YYYY/MM/DD HH:NN:SS", at(2005, 1, 2, 3, 4, 5),
         "2005/01/02 03:04:05"},
        {"single quotes", "yyyy'年'", kSample, "2005年"},
        {"double quotes", "\"d=\"d", kSample, "d=10"},
        {"quoted specifiers stay text", "'yyyy mm dd'", kSample, "yyyy mm dd"},
        {"unterminated quote runs to the end", "d'日", kSample, "10日"},
        {"parentheses and blanks", "( aaa )", kSample, "( 月 )"},
        {"long weekday", "aaaa", kSample, "月曜日"},
        {"era abbreviation", "ge", kSample, "平17"},
        {"other characters copied", "d-m.x", kSample, "10-10.x"},
        {"sunday", "aaa", at(2005, 10, 9), "日"},
        {"tuesday", "aaa", at(2005, 10, 11), "火"},
        {"wednesday", "aaa", at(2005, 10, 12), "水"},
        {"thursday", "aaa", at(2005, 10, 13), "木"},
        {"friday", "aaa", at(2005, 10, 14), "金"},
        {"saturday", "aaa", at(2005, 10, 15), "土"},
        {"empty pattern", "", kSample, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fmt(c.pattern, c.moment), QString::fromUtf8(c.output));
    }
}

// A QDate for 30 February is invalid, so both moments are invalid QDateTimes; the whole result is
// empty, the pattern's blanks and parentheses included.
TEST(FormatDateTime, InvalidMomentGivesNothing)
{
    const struct {
        const char* name;
        QDateTime moment;
    } cases[] = {
        {"null", QDateTime()},
        {"invalid date", QDateTime(QDate(2005, 2, 30), QTime(1, 2, 3))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            FormatDateTime(QStringLiteral("yyyy/mm/dd(aaa) aaaa gg ee hh:nn:ss ampm"), c.moment),
            QString());
    }
}

// An era year below ten is padded to 05 under ee with zeros on and shown as 5 under e with zeros
// off, just like the month, day and time fields.
TEST(FormatDateTime, EraYearBelowTenInClockAndInsertedDate)
{
    const QDateTime moment = at(1993, 4, 1, 9, 5, 7); // 平成5年
    struct Case {
        const char* name;
        Group group;
        int type;
        bool zero;
        const char* output;
    };
    const Case cases[] = {
        {"status, zeros", Group::Status, 4, true, "平成05年04月01日(木) 09時05分07秒"},
        {"status, no zeros", Group::Status, 5, false, "平成5年4月1日(木) 午前9時5分7秒"},
        {"date, zeros", Group::Date, 2, true, "平成05年04月01日(木)"},
        {"date, no zeros", Group::Date, 2, false, "平成5年4月1日(木)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormatDateTime(build(c.group, allFieldsOn(c.zero), c.type), moment),
                  QString::fromUtf8(c.output));
    }
}

TEST(FormatDateTime, EraBoundaries)
{
    struct Case {
        const char* name;
        QDate date;
        const char* output;
    };
    // Each era's first day counts as year 01 and the day before belongs to the previous era;
    // 1989-01-07 is 昭和64 and 1989-01-08 is 平成01.
    const Case cases[] = {
        {"last day of 明治", QDate(1912, 7, 29), "明治45年07月29日"},
        {"first day of 大正", QDate(1912, 7, 30), "大正01年07月30日"},
        {"last day of 大正", QDate(1926, 12, 24), "大正15年12月24日"},
        {"first day of 昭和", QDate(1926, 12, 25), "昭和01年12月25日"},
        {"last day of 昭和", QDate(1989, 1, 7), "昭和64年01月07日"},
        {"first day of 平成", QDate(1989, 1, 8), "平成01年01月08日"},
        {"last day of 平成", QDate(2019, 4, 30), "平成31年04月30日"},
        {"first day of 令和", QDate(2019, 5, 1), "令和01年05月01日"},
        {"first day of 明治", QDate(1868, 1, 1), "明治01年01月01日"},
        // Before the first era there is no era name; the year is the plain year.
        {"before 明治", QDate(1867, 12, 31), "1867年12月31日"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The time is held at noon, so only the date decides the era.
        EXPECT_EQ(fmt("ggee'年'mm'月'dd'日'", QDateTime(c.date, QTime(12, 0))),
                  QString::fromUtf8(c.output));
    }
}

// ---- inserting into the editor ----

namespace
{

// date selects InsertCurrentDate or InsertCurrentTime; type is written to both FormatDateType and
// FormatTimeType, and only the one matching the call matters.
struct InsertCase {
    const char* name;
    bool date;
    int type;
    const char* inserted;
};

} // namespace

TEST(InsertDateTime, ReplacesTheSelectionAsOneUndoStep)
{
    FrozenClock clock(kSample);
    const InsertCase cases[] = {
        {"date 0", true, 0, "2005/10/10(月)"},       {"date 1", true, 1, "2005年10月10日(月)"},
        {"date 2", true, 2, "平成17年10月10日(月)"}, {"time 1", false, 1, "01:30:10 PM"},
        {"time 3", false, 3, "午後01時30分10秒"},
    };
    for (const InsertCase& c : cases) {
        SCOPED_TRACE(c.name);
        TSynEdit ed;
        // The memo holds CP932 bytes, so offsets count bytes, and each katakana character here
        // takes two.
        const QByteArray before = cp932::encode(u"メモ\r\nabcXYZdef");
        ed.setMemoText(before);
        // Offsets trace as メモ at 4 bytes, CRLF at 2 and abc at 3, for 9.
        ed.setSelection(9, 3); // XYZ
        Settings s = allFieldsOn(true);
        s.FormatDateType = s.FormatTimeType = c.type;
        c.date ? InsertCurrentDate(ed, s) : InsertCurrentTime(ed, s);
        const QByteArray inserted = cp932::encode(QString::fromUtf8(c.inserted));
        EXPECT_EQ(ed.memoText(), cp932::encode(u"メモ\r\nabc") + inserted + "def");
        EXPECT_EQ(ed.selLength(), 0);
        // The caret lands just past the inserted bytes; 01:30:10 PM is 11 bytes, so it ends at 20.
        EXPECT_EQ(ed.caretOffset(), 9 + inserted.size());
        // A single undo brings back XYZ and the original text and leaves nothing more to undo, so
        // deleting the selection and inserting form one undo step.
        ed.undo();
        EXPECT_EQ(ed.memoText(), before);
        EXPECT_FALSE(ed.isUndoAvailable());
    }
}

TEST(InsertDateTime, InsertsAtTheCaretWithoutBlanksOrBreaks)
{
    // 2019-05-01 is the first day of 令和, and 00:00:09 under the ampm marker reads 午前12時.
    FrozenClock clock(at(2019, 5, 1, 0, 0, 9));
    TSynEdit ed;
    ed.setMemoText("ab");
    ed.setCaretOffset(1);
    Settings s = allFieldsOn(false);
    s.FormatTimeType = 3;
    InsertCurrentTime(ed, s);
    // With zeros off the minute shows as 0 and the second as 9, and nothing is added around the
    // inserted text.
    EXPECT_EQ(ed.memoText(), "a" + cp932::encode(u"午前12時0分9秒") + "b");
    s.FormatDateType = 2;
    ed.setCaretOffset(0);
    // Inserting at offset 0 puts the date before a; FormatTimeType is still 3 but only the date
    // type is read here.
    InsertCurrentDate(ed, s);
    EXPECT_EQ(ed.memoText(), cp932::encode(u"令和1年5月1日(水)a午前12時0分9秒b"));
}

TEST(InsertDateTime, FollowsTheSettingsOfTheMomentAndTheClockOfTheMoment)
{
    // The editor starts empty, and each insertion leaves the caret after its text, so the second
    // result follows the first directly.
    TSynEdit ed;
    Settings s = allFieldsOn(true);
    {
        FrozenClock clock(at(2005, 10, 10, 13, 30, 10));
        InsertCurrentTime(ed, s);
    }
    // The type is changed between calls; the second insertion picking it up shows the settings are
    // read at each call.
    s.FormatTimeType = 2;
    {
        // The first clock is restored at its block's end, so this one freezes a fresh moment; its
        // 8:01:02 under type 2 with zeros gives 08時01分02秒.
        FrozenClock clock(at(2005, 10, 10, 8, 1, 2));
        InsertCurrentTime(ed, s);
    }
    EXPECT_EQ(ed.memoText(), cp932::encode(u"13:30:1008時01分02秒"));
}
