// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The texts of the file list's rows and their order; the memo files themselves are found by
// platform/dirscan.h. Everything here is free of widgets so the list window only shows what
// these compute.

#include "platform/dirscan.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace qn
{

// Appends the file-name part (after the last "/") of every path. Always true.
bool MakeNameList(QStringList& names, const QStringList& paths);

// "yyyy/MM/dd hh:mm" of a local last-write time, e.g. "2007/02/16 09:05".
QString fileTimeText(const QDateTime& lastWriteLocal);
// The size in 1024-byte units rounded up, from the low 32 bits only, followed by "KB".
QString fileSizeText(quint64 size);

// The three texts of one row of the file list, and what the time and size texts were made
// from (nothing for a row made from texts alone).
struct RowTexts {
    QString name, time, size;
    std::optional<FileTimes> madeFrom;
};

// Reads the entry at path (whatever its attributes) and formats its row; nullopt when the
// entry can no longer be read.
std::optional<RowTexts> rowTextsFor(const QString& path);
// The row of the file named name whose look-up gave times; nullopt when its time cannot be
// told.
std::optional<RowTexts> rowTextsFrom(QString name, const FileTimes& times);

// ScanUserDir that also appends each listed memo's row, in the order of the paths, from the
// same look at the file: the list is then filled without reading every file again.
bool ScanUserDirRows(QStringList& out, std::vector<RowTexts>& rows, const QString& folder,
                     const QStringList& permitFileExt, quint32 noPermitAttr);

// Order of two rows under the signed sort code: 1 name, 2 time, 3 size; negative descends.
int compareRows(const RowTexts& a, const RowTexts& b, int sortColumn);
// The sort code after a click on the column at clickedPosition (0-based).
int nextSortColumn(int sortColumn, int clickedPosition);

// The row to select for "next" and "previous" memo, wrapping around; -1 means no selection
// and is also what an empty list gives.
int nextRow(int selected, int count);
int prevRow(int selected, int count);

} // namespace qn
