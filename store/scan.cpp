// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/scan.h"

#include "store/memolist.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace qn
{

namespace
{

// Built by hand: QDateTime::toString parses its pattern on every call, and the list asks for
// this once per memo.
QString timeText(int year, int month, int day, int hour, int minute)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d", year, month, day, hour, minute);
    return QString::fromLatin1(buf);
}

} // namespace

bool MakeNameList(QStringList& names, const QStringList& paths)
{
    names.reserve(names.size() + paths.size());
    for (const QString& p : paths)
        names.append(memoNameOf(p));
    return true;
}

QString fileTimeText(const QDateTime& lastWriteLocal)
{
    const QDate d = lastWriteLocal.date();
    const QTime t = lastWriteLocal.time();
    return timeText(d.year(), d.month(), d.day(), t.hour(), t.minute());
}

QString fileSizeText(quint64 size)
{
    const quint64 low = size & 0xFFFFFFFFu;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lluKB", static_cast<unsigned long long>((low + 1023) / 1024));
    return QString::fromLatin1(buf);
}

std::optional<RowTexts> rowTextsFrom(QString name, const FileTimes& times)
{
    RowTexts row;
    row.name = std::move(name);
    // localtime_r rather than QDateTime: Qt re-reads the time zone on every local conversion,
    // which costs more than the stat itself when a whole folder is listed.
    struct tm local;
    if (!localtime_r(&times.lastWrite, &local)) return std::nullopt;
    row.time = timeText(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                        local.tm_min);
    row.size = fileSizeText(static_cast<quint64>(times.size));
    row.madeFrom = times;
    return row;
}

std::optional<RowTexts> rowTextsFor(const QString& path)
{
    const std::optional<FileTimes> times = fileTimes(path);
    if (!times) return std::nullopt;
    return rowTextsFrom(memoNameOf(path), *times);
}

bool ScanUserDirRows(QStringList& out, std::vector<RowTexts>& rows, const QString& folder,
                     const QStringList& permitFileExt, quint32 noPermitAttr)
{
    const qsizetype first = out.size();
    std::vector<FileTimes> times;
    if (!ScanUserDir(out, times, folder, permitFileExt, noPermitAttr)) return false;
    rows.reserve(rows.size() + times.size());
    for (size_t i = 0; i < times.size(); ++i) {
        const QString& path = out[first + qsizetype(i)];
        QString name = memoNameOf(path);
        auto row = rowTextsFrom(name, times[i]);
        // A time beyond what the calendar can tell: the name alone, as the list shows a memo
        // it cannot read.
        rows.push_back(row ? std::move(*row) : RowTexts{std::move(name), {}, {}, {}});
    }
    return true;
}

int compareRows(const RowTexts& a, const RowTexts& b, int sortColumn)
{
    int result = 0;
    switch (sortColumn < 0 ? -sortColumn : sortColumn) {
    case 1:
        result = QString::localeAwareCompare(a.name, b.name);
        break;
    case 2:
        result = QString::localeAwareCompare(a.time, b.time);
        break;
    case 3: {
        // Sizes compare as the rounded kilobytes the row shows, not as bytes.
        const auto kb = [](const QString& s) { return QStringView(s).chopped(2).toInt(); };
        result = a.size.size() < 2 || b.size.size() < 2 ? 0 : kb(a.size) - kb(b.size);
        break;
    }
    default:
        break;
    }
    return sortColumn < 0 ? -result : result;
}

int nextSortColumn(int sortColumn, int clickedPosition)
{
    const int column = clickedPosition + 1;
    const int current = sortColumn < 0 ? -sortColumn : sortColumn;
    return column == current ? -sortColumn : column;
}

int nextRow(int selected, int count)
{
    if (count <= 0) return -1;
    if (selected < 0 || selected >= count - 1) return 0;
    return selected + 1;
}

int prevRow(int selected, int count)
{
    if (count <= 0) return -1;
    if (selected <= 0 || selected >= count) return count - 1;
    return selected - 1;
}

} // namespace qn
