// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Lists written as one line of comma-separated entries, quoted where needed, in the form the
// settings file has always used for lists such as the memo file extensions.

#include <QString>
#include <QStringList>

namespace qn
{

// Entries joined by ','; an entry holding a blank, a control character, a comma or a double
// quote is enclosed in double quotes with its inner quotes doubled. A list of one empty
// entry is written "" so that it reads back as one entry rather than none.
QString toCommaText(const QStringList& entries);

// Splits at commas and at blanks outside double quotes; blanks around entries are skipped, a
// quoted entry keeps its blanks and commas, and a comma at the very end adds an empty entry.
// A NUL character ends the text.
QStringList fromCommaText(const QString& text);

} // namespace qn
