// SPDX-License-Identifier: GPL-3.0-or-later
#include "datetime/insertdatetime.h"

#include "datetime/datetimeformat.h"
#include "edit/synedit.h"
#include "platform/cp932.h"
#include "platform/seams.h"

namespace qn
{
namespace
{

void insertFormatted(TSynEdit& editor, const QString& pattern)
{
    // The time is read once per insertion; FormatDateTime gives an empty string for an invalid
    // moment.
    editor.replaceSelectedString(FormatDateTime(pattern, Now()));
}

} // namespace

void InsertCurrentDate(TSynEdit& editor, const Settings& s)
{
    // The pattern is rebuilt from the settings on every call, so a changed setting applies to the
    // next insertion.
    insertFormatted(editor, BuildInsertDateFormat(s));
}

void InsertCurrentTime(TSynEdit& editor, const Settings& s)
{
    insertFormatted(editor, BuildInsertTimeFormat(s));
}

} // namespace qn
