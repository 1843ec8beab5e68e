// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Date and time patterns: the formatter for the FormatDateTime-style pattern syntax the program
// uses, with the Japanese weekday, morning/afternoon words and imperial era, and the builders
// that turn the clock and insert settings into patterns.
//
// Specifiers (letters match in either case):
//   yyyy year, four digits          yy   year, two digits
//   mm / m   month with / without leading zero
//   dd / d   day of month
//   aaa      weekday, one character (日 月 火 水 木 金 土); aaaa the long name (月曜日)
//   gg       era name (平成); g its abbreviation (平)
//   ee / e   year within the era
//   hh / h   hour; 12-hour clock (0 shows as 12) when the pattern holds AM/PM, A/P or ampm
//            anywhere outside quotes, before or after the hour
//   nn / n   minutes            ss / s   seconds
//   AM/PM    AM or PM, in the letter case written (am/pm gives am or pm); A/P likewise
//   ampm     午前 or 午後
//   /        date separator "/"     :   time separator ":"
//   '...' or "..."  copied without the quotes
// Every other character is copied as it stands.

#include <QDate>
#include <QDateTime>
#include <QString>

namespace qn
{

struct Settings;

struct JapaneseEra {
    QDate start;        // first day of the era
    const char* name;   // UTF-8, 平成
    const char* abbrev; // UTF-8, 平
};

// The era a date falls in, or nullptr for dates before the first era of the table.
const JapaneseEra* eraOf(QDate date);

// Year of the date within its era (1 for the first year); the plain year before the first era.
int eraYear(QDate date);

// The moment in the pattern; empty for an invalid moment.
QString FormatDateTime(const QString& pattern, const QDateTime& moment);

// The status clock pattern from ShowStatus*; never empty.
QString BuildStatusFormat(const Settings& s);
// The inserted-date pattern from FormatDate*; never empty.
QString BuildInsertDateFormat(const Settings& s);
// The inserted-time pattern from FormatTime*; never empty.
QString BuildInsertTimeFormat(const Settings& s);

} // namespace qn
