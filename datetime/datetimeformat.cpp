// SPDX-License-Identifier: GPL-3.0-or-later
#include "datetime/datetimeformat.h"

#include "core/settings.h"

#include <array>

namespace qn
{
namespace
{

// The eras as the Japanese calendar of the desktop this program comes from dates them.
const std::array<JapaneseEra, 5> kEras = {{
    {QDate(1868, 1, 1), "明治", "明"},
    {QDate(1912, 7, 30), "大正", "大"},
    {QDate(1926, 12, 25), "昭和", "昭"},
    {QDate(1989, 1, 8), "平成", "平"},
    {QDate(2019, 5, 1), "令和", "令"},
}};

// Indexed by QDate::dayOfWeek() minus one, so Monday comes first and Sunday last; a valid date
// always gives an index from 0 to 6.
const char16_t* const kShortWeekdays[7] = {u"月", u"火", u"水", u"木", u"金", u"土", u"日"};
const char16_t* const kLongWeekdays[7] = {u"月曜日", u"火曜日", u"水曜日", u"木曜日",
                                          u"金曜日", u"土曜日", u"日曜日"};

// Pads with zeros up to minDigits but never cuts: 7 with 2 digits gives "07", 123 with 2 gives
// "123", and a minDigits of 1 adds no zero.
void appendNumber(QString& out, int value, int minDigits)
{
    const QString digits = QString::number(value);
    for (qsizetype i = digits.size(); i < minDigits; ++i)
        out += QLatin1Char('0');
    out += digits;
}

bool startsWithNoCase(const QString& s, qsizetype at, QLatin1StringView word)
{
    return QStringView(s).mid(at).startsWith(word, Qt::CaseInsensitive);
}

// Letters of the same kind from `at` on, at most `max`.
qsizetype runLength(const QString& s, qsizetype at, qsizetype max)
{
    // Letters compare without case, so "Dd" is one run of 2; with max 2, "ddd" splits into runs of
    // 2 and 1, and day 5 comes out as "055".
    const QChar c = s[at].toLower();
    qsizetype n = 1;
    while (n < max && at + n < s.size() && s[at + n].toLower() == c)
        ++n;
    return n;
}

// The hour turns 12-hour wherever the marker stands, so it is looked for before formatting.
bool usesTwelveHourClock(const QString& pattern)
{
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        // Quoted text is skipped the way the formatter skips it; an unclosed quote hides the rest
        // of the pattern, so a marker after it does not count.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype close = pattern.indexOf(c, i + 1);
            if (close < 0) return false;
            i = close;
        } else if (c == QLatin1Char('a') || c == QLatin1Char('A')) {
            // These are the three markers FormatDateTime treats as morning/afternoon; a lone 'a'
            // or an "aaa" weekday does not switch the clock.
            if (startsWithNoCase(pattern, i, QLatin1StringView("am/pm")) ||
                startsWithNoCase(pattern, i, QLatin1StringView("a/p")) ||
                startsWithNoCase(pattern, i, QLatin1StringView("ampm")))
                return true;
        }
    }
    return false;
}

} // namespace

const JapaneseEra* eraOf(QDate date)
{
    // Walks the table from its newest era back and takes the first start on or before the date,
    // which works only while kEras stays in ascending order of start.
    for (auto it = kEras.rbegin(); it != kEras.rend(); ++it) {
        if (date >= it->start) return &*it;
    }
    return nullptr;
}

int eraYear(QDate date)
{
    const JapaneseEra* era = eraOf(date);
    // Counts calendar years, not years since the start day: 2019-05-01 and 2019-12-31 give 1,
    // 2020-01-01 gives 2; a date before 1868 gets its plain year.
    return era ? date.year() - era->start.year() + 1 : date.year();
}

QString FormatDateTime(const QString& pattern, const QDateTime& moment)
{
    // An invalid moment has no weekday, era or year to show.
    if (!moment.isValid() || !moment.date().isValid() || !moment.time().isValid()) return {};
    const QDate date = moment.date();
    const QTime time = moment.time();
    // Decided once for the whole pattern, so an hour written before the AM/PM marker is already on
    // the 12-hour clock.
    const bool twelveHour = usesTwelveHourClock(pattern);
    const bool morning = time.hour() < 12;

    QString out;
    out.reserve(pattern.size() * 2);
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern[i];
        // Switching on the lower-case letter lets every specifier match in either case, while the
        // unchanged character c is what gets copied for non-specifiers.
        switch (c.toLower().unicode()) {
        case '\'':
        case '"': {
            qsizetype close = pattern.indexOf(c, i + 1);
            // An unclosed quote copies everything after it; i then passes the end and the loop
            // stops.
            if (close < 0) close = pattern.size();
            // There is no escape for a quote inside quotes; "''" copies nothing.
            out += QStringView(pattern).mid(i + 1, close - i - 1);
            i = close + 1;
            continue;
        }
        case 'y': {
            // Unlike the other fields, the run of y has no cap: one or two letters give the year
            // mod 100 (2005 gives "05"), and three or more give four digits.
            qsizetype n = 1;
            while (i + n < pattern.size() && pattern[i + n].toLower() == QLatin1Char('y'))
                ++n;
            if (n <= 2)
                appendNumber(out, date.year() % 100, 2);
            else
                appendNumber(out, date.year(), 4);
            i += n;
            continue;
        }
        case 'm': {
            const qsizetype n = runLength(pattern, i, 2);
            appendNumber(out, date.month(), int(n));
            i += n;
            continue;
        }
        case 'd': {
            const qsizetype n = runLength(pattern, i, 2);
            appendNumber(out, date.day(), int(n));
            i += n;
            continue;
        }
        case 'e': {
            const qsizetype n = runLength(pattern, i, 2);
            appendNumber(out, eraYear(date), int(n));
            i += n;
            continue;
        }
        case 'g': {
            const qsizetype n = runLength(pattern, i, 2);
            // gg writes the full era name and g the abbreviation; before the first era the letters
            // are used up and nothing is written.
            if (const JapaneseEra* era = eraOf(date))
                out += QString::fromUtf8(n == 2 ? era->name : era->abbrev);
            i += n;
            continue;
        }
        case 'h': {
            const qsizetype n = runLength(pattern, i, 2);
            int hour = time.hour();
            if (twelveHour) {
                // 0 becomes 12 and 13 becomes 1, so midnight shows as 12 and noon stays 12.
                hour %= 12;
                if (hour == 0) hour = 12;
            }
            appendNumber(out, hour, int(n));
            i += n;
            continue;
        }
        case 'n': {
            const qsizetype n = runLength(pattern, i, 2);
            appendNumber(out, time.minute(), int(n));
            i += n;
            continue;
        }
        case 's': {
            const qsizetype n = runLength(pattern, i, 2);
            appendNumber(out, time.second(), int(n));
            i += n;
            continue;
        }
        case 'a':
            // The longer markers are tried first, and "aaaa" before "aaa", so four a's give the
            // long weekday and not the short one plus a stray 'a'; a lone 'a' or "aa" is copied
            // letter by letter.
            if (startsWithNoCase(pattern, i, QLatin1StringView("am/pm"))) {
                // The letters come from the pattern, so their case is kept.
                out += QStringView(pattern).mid(morning ? i : i + 3, 2);
                i += 5;
            } else if (startsWithNoCase(pattern, i, QLatin1StringView("a/p"))) {
                out += morning ? pattern[i] : pattern[i + 2];
                i += 3;
            } else if (startsWithNoCase(pattern, i, QLatin1StringView("ampm"))) {
                out += morning ? QStringLiteral("午前") : QStringLiteral("午後");
                i += 4;
            } else if (startsWithNoCase(pattern, i, QLatin1StringView("aaaa"))) {
                out += QString::fromUtf16(kLongWeekdays[date.dayOfWeek() - 1]);
                i += 4;
            } else if (startsWithNoCase(pattern, i, QLatin1StringView("aaa"))) {
                out += QString::fromUtf16(kShortWeekdays[date.dayOfWeek() - 1]);
                i += 3;
            } else {
                out += c;
                ++i;
            }
            continue;
        default:
            // The Japanese separators "/" and ":" are the characters themselves.
            out += c;
            ++i;
            continue;
        }
    }
    return out;
}

// ---- pattern builders ----

namespace
{

// Slash joins fields with "/" and ":"; Kanji follows each field with its quoted unit; Era is Kanji
// with the year replaced by era name and era year.
enum class Style { Slash, Kanji, Era };

struct DateFlags {
    bool year, month, day;
};
struct TimeFlags {
    bool hour, min, sec;
};

// A field's specifier, doubled for leading zeros, with its kanji unit outside the slash style.
QString piece(Style style, bool zero, QLatin1Char letter, const char* kanji)
{
    // Kanji style with zero and 'm' gives "mm'月'"; Slash style without zero gives "m".
    QString p(letter);
    if (zero) p += letter;
    if (style != Style::Slash)
        p += QLatin1Char('\'') + QString::fromUtf8(kanji) + QLatin1Char('\'');
    return p;
}

void appendDate(QString& f, Style style, bool zero, DateFlags d)
{
    const bool slash = style == Style::Slash;
    if (d.year) {
        if (style == Style::Era)
            f += zero ? QStringLiteral("ggee'年'") : QStringLiteral("gge'年'");
        else
            f += slash ? QStringLiteral("yyyy") : QStringLiteral("yyyy'年'");
        // A separator is written only when a later field follows, so year and day without month
        // give "yyyy/dd" (with zero) and a lone year gives "yyyy".
        if (slash && (d.month || d.day)) f += QLatin1Char('/');
    }
    if (d.month) {
        f += piece(style, zero, QLatin1Char('m'), "月");
        if (slash && d.day) f += QLatin1Char('/');
    }
    if (d.day) f += piece(style, zero, QLatin1Char('d'), "日");
}

void appendTime(QString& f, Style style, bool zero, TimeFlags t)
{
    const bool slash = style == Style::Slash;
    if (t.hour) {
        f += piece(style, zero, QLatin1Char('h'), "時");
        if (slash && (t.min || t.sec)) f += QLatin1Char(':');
    }
    if (t.min) {
        f += piece(style, zero, QLatin1Char('n'), "分");
        if (slash && t.sec) f += QLatin1Char(':');
    }
    if (t.sec) f += piece(style, zero, QLatin1Char('s'), "秒");
}

// The formatter is never handed an empty pattern.
QString orBlank(const QString& f)
{
    return f.isEmpty() ? QStringLiteral(" ") : f;
}

} // namespace

QString BuildStatusFormat(const Settings& s)
{
    const int type = s.ShowStatusType;
    // An out-of-range type gives the single-space pattern, just as a setting with no fields does.
    if (type < 0 || type > 5) return orBlank({});
    // Types 0-1 are slash, 2-3 kanji and 4-5 era; the odd types add a morning/afternoon marker,
    // which also puts every hour on the 12-hour clock.
    const Style style = type <= 1 ? Style::Slash : type <= 3 ? Style::Kanji : Style::Era;
    const DateFlags d{s.ShowStatusYear, s.ShowStatusMonth, s.ShowStatusDay};
    const TimeFlags t{s.ShowStatusHour, s.ShowStatusMin, s.ShowStatusSec};
    const bool anyDate = d.year || d.month || d.day || s.ShowStatusDayOfWeek;

    QString f;
    appendDate(f, style, s.ShowStatusZeroChar, d);
    if (s.ShowStatusDayOfWeek) f += QStringLiteral("(aaa)");
    // The blank follows the date even when no time field comes after it.
    if (anyDate) f += QLatin1Char(' ');
    // The Japanese word goes in front of the time fields, whereas type 1's "AM/PM" goes after
    // them.
    if (type == 3 || type == 5) f += QStringLiteral("ampm");
    appendTime(f, style, s.ShowStatusZeroChar, t);
    if (type == 1) {
        // A blank separates AM/PM from whatever came before; with no field at all the marker
        // stands alone.
        if (anyDate || t.hour || t.min || t.sec) f += QLatin1Char(' ');
        f += QStringLiteral("AM/PM");
    }
    return orBlank(f);
}

QString BuildInsertDateFormat(const Settings& s)
{
    const int type = s.FormatDateType;
    if (type < 0 || type > 2) return orBlank({});
    // Types 0, 1 and 2 pick slash, kanji and era; there is no time part and no blank after the
    // weekday.
    const Style style = type == 0 ? Style::Slash : type == 1 ? Style::Kanji : Style::Era;
    QString f;
    appendDate(f, style, s.FormatDateZeroChar,
               {s.FormatDateYear, s.FormatDateMonth, s.FormatDateDay});
    if (s.FormatDateDayOfWeek) f += QStringLiteral("(aaa)");
    return orBlank(f);
}

QString BuildInsertTimeFormat(const Settings& s)
{
    const int type = s.FormatTimeType;
    if (type < 0 || type > 3) return orBlank({});
    // There is no era style here; type 1 appends "AM/PM" and type 3 puts "ampm" in front, as the
    // status clock does.
    const Style style = type <= 1 ? Style::Slash : Style::Kanji;
    const TimeFlags t{s.FormatTimeHour, s.FormatTimeMin, s.FormatTimeSec};
    QString f;
    if (type == 3) f += QStringLiteral("ampm");
    appendTime(f, style, s.FormatTimeZeroChar, t);
    if (type == 1) {
        if (t.hour || t.min || t.sec) f += QLatin1Char(' ');
        f += QStringLiteral("AM/PM");
    }
    return orBlank(f);
}

} // namespace qn
