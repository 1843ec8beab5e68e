// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the date and time pages show their patterns with: each list entry is a pattern
// applied to one moment, every field on and no leading zeros.

#include "core/settings.h"

#include <QDateTime>

namespace qn
{

// Monday 10 October 2005, 13:30:10.
inline QDateTime catalogueMoment()
{
    return QDateTime(QDate(2005, 10, 10), QTime(13, 30, 10));
}

inline Settings catalogueSettings()
{
    Settings s;
    s.ShowStatusYear = s.ShowStatusMonth = s.ShowStatusDay = s.ShowStatusDayOfWeek = true;
    s.ShowStatusHour = s.ShowStatusMin = s.ShowStatusSec = true;
    s.FormatDateYear = s.FormatDateMonth = s.FormatDateDay = s.FormatDateDayOfWeek = true;
    s.FormatTimeHour = s.FormatTimeMin = s.FormatTimeSec = true;
    return s;
}

} // namespace qn
