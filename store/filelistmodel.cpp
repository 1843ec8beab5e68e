// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/filelistmodel.h"

#include "platform/filename.h"
#include "store/nameindex.h"

#include <QCollator>
#include <QHash>

#include <algorithm>
#include <iterator>
#include <numeric>

namespace qn
{

int TFileListModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has rows, one per RowTexts, and no item has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TFileListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant TFileListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size())) return {};
    const RowTexts& r = m_rows[size_t(index.row())];
    // Odd rows (the second, fourth, …) take the stripe set by setStripe; for even rows the roles
    // below return an empty variant, leaving the view's own font and colours.
    const bool stripe = index.row() % 2 == 1;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // A name that is not UTF-8 shows decoded as code page 932; the row keeps its bytes.
        return index.column() == 0   ? displayFileName(r.name)
               : index.column() == 1 ? r.time
                                     : r.size;
    case Qt::FontRole:
        if (stripe) return m_font2;
        break;
    case Qt::ForegroundRole:
        if (stripe && m_text2.isValid()) return m_text2;
        break;
    case Qt::BackgroundRole:
        // A fully transparent stripe colour is not returned, so the view paints its own background
        // there.
        if (stripe && m_back2.isValid() && m_back2.alpha() > 0) return m_back2;
        break;
    case Qt::TextAlignmentRole:
        // The size column is right-aligned and the name and time columns left-aligned, all centred
        // vertically.
        return int((index.column() == 2 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    default:
        break;
    }
    return {};
}

QVariant TFileListModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const QString names[] = {QStringLiteral("ファイル名"), QStringLiteral("更新日時"),
                                    QStringLiteral("サイズ")};
    // A section outside 0 to 2 gets an empty header rather than a read past the array.
    return section >= 0 && section < 3 ? names[section] : QString();
}

Qt::ItemFlags TFileListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == 0) f |= Qt::ItemIsEditable;
    return f;
}

bool TFileListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.column() != 0) return false;
    // The row itself is not changed here: the edited text only goes out through captionEdited, and
    // the shown name changes only when setCaption is called.
    Q_EMIT captionEdited(index.row(), value.toString());
    return true;
}

void TFileListModel::setCaption(int r, const QString& name)
{
    if (r < 0 || r >= int(m_rows.size())) return;
    m_rows[size_t(r)].name = name;
    // Only the name column is reported, the one setCaption changes.
    Q_EMIT dataChanged(index(r, 0), index(r, 0));
}

void TFileListModel::removeRowAt(int r)
{
    if (r < 0 || r >= int(m_rows.size())) return;
    beginRemoveRows({}, r, r);
    m_rows.erase(m_rows.begin() + r);
    endRemoveRows();
}

void TFileListModel::setRows(std::vector<RowTexts> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void TFileListModel::setRow(int r, const RowTexts& texts)
{
    if (r < 0 || r >= int(m_rows.size())) return;
    m_rows[size_t(r)] = texts;
    Q_EMIT dataChanged(index(r, 0), index(r, 2));
}

void TFileListModel::refreshTexts(const QStringList& names, const QStringList& paths)
{
    // One index of the names and one change report for the whole list: a search and a report
    // per row made every memo switch quadratic in the size of the folder.
    const NameIndex byName(names);
    // Rows past the end of paths are not looked at: with 3 rows and 2 paths only rows 0 and 1 are
    // checked. names[i] and paths[i] describe the same file.
    const size_t n = std::min(size_t(paths.size()), m_rows.size());
    QStringList toRead;
    std::vector<size_t> readRows;
    toRead.reserve(qsizetype(n));
    readRows.reserve(n);
    for (size_t r = 0; r < n; ++r) {
        const int at = byName.indexOf(m_rows[r].name);
        // A row whose name is not in names, or whose match has no path, keeps its texts.
        if (at < 0 || at >= paths.size()) continue;
        toRead.append(paths[at]);
        readRows.push_back(r);
    }
    // All in one pass: the files of one folder are looked up relative to it. A file whose time
    // and size are what its texts were made from keeps them.
    const std::vector<std::optional<FileTimes>> times = fileTimesOf(toRead);
    for (size_t k = 0; k < times.size(); ++k) {
        RowTexts& row = m_rows[readRows[k]];
        // A file that could not be looked at, or one unchanged since its texts were made, keeps
        // them; so does a row whose texts rowTextsFrom cannot make.
        if (!times[k] || row.madeFrom == times[k]) continue;
        if (auto t = rowTextsFrom(row.name, *times[k])) row = std::move(*t);
    }
    // The report covers every row checked, including those left unchanged.
    if (n > 0) Q_EMIT dataChanged(index(0, 0), index(int(n) - 1, 2));
}

void TFileListModel::refreshNamedRows(const QStringList& names, const QStringList& paths)
{
    if (names.isEmpty()) return;
    const NameIndex byName(names);
    QStringList toRead;
    std::vector<size_t> readRows;
    // Unlike refreshTexts, every row is checked against the names, whatever the length of paths.
    for (size_t r = 0; r < m_rows.size(); ++r) {
        const int at = byName.indexOf(m_rows[r].name);
        if (at < 0 || at >= paths.size()) continue;
        toRead.append(paths[at]);
        readRows.push_back(r);
    }
    if (readRows.empty()) return;
    const std::vector<std::optional<FileTimes>> times = fileTimesOf(toRead);
    for (size_t k = 0; k < times.size(); ++k) {
        RowTexts& row = m_rows[readRows[k]];
        if (!times[k] || row.madeFrom == times[k]) continue;
        if (auto t = rowTextsFrom(row.name, *times[k])) row = std::move(*t);
    }
    // readRows is in ascending order, so one report from its first to its last row covers each row
    // that may have changed.
    Q_EMIT dataChanged(index(int(readRows.front()), 0), index(int(readRows.back()), 2));
}

void TFileListModel::sortRows(int sortColumn)
{
    // The sign gives the direction and the magnitude the column: -1 sorts by name descending, 2 by
    // time ascending.
    const int column = sortColumn < 0 ? -sortColumn : sortColumn;
    std::vector<size_t> order(m_rows.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Names and times compare by the locale's rules, which are slow to apply to a pair of
    // strings; a collation key made once per row compares the same way in a fraction of the
    // time. Rows whose keys tie are compared by the rule itself.
    std::vector<QCollatorSortKey> keys;
    if (column == 1 || column == 2) {
        // One collator of the default locale for all the keys.
        const QCollator collator;
        keys.reserve(m_rows.size());
        for (const RowTexts& r : m_rows)
            keys.push_back(collator.sortKey(column == 1 ? r.name : r.time));
    }
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        // Without keys (any column other than 1 and 2) every pair falls through to compareRows.
        int c = keys.empty() ? 0 : keys[a].compare(keys[b]);
        if (c == 0) c = compareRows(m_rows[a], m_rows[b], column);
        // Negating c reverses the order; ties stay at 0 in both directions, so the stable sort
        // keeps tied rows in their previous order.
        return (sortColumn < 0 ? -c : c) < 0;
    });
    std::vector<RowTexts> sorted;
    sorted.reserve(m_rows.size());
    for (size_t i : order)
        sorted.push_back(std::move(m_rows[i]));
    Q_EMIT layoutAboutToBeChanged();
    m_rows = std::move(sorted);
    Q_EMIT layoutChanged();
}

int TFileListModel::findCaption(const QString& caption, Qt::CaseSensitivity cs) const
{
    // A linear search returning the first row whose name matches under cs, or -1 when none does.
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].name.compare(caption, cs) == 0) return int(i);
    return -1;
}

bool TFileListModel::applyChanges(const QStringList& removed, const std::vector<RowTexts>& added,
                                  const std::vector<RowTexts>& rewritten, int sortColumn)
{
    QHash<QString, size_t> rowOf;
    rowOf.reserve(qsizetype(m_rows.size()));
    for (size_t i = 0; i < m_rows.size(); ++i)
        rowOf.insert(m_rows[i].name, i);

    // 0 stays where it is, 1 goes, 2 is placed again.
    std::vector<char> fate(m_rows.size(), 0);
    std::vector<RowTexts> placed;
    for (const QString& name : removed)
        if (auto it = rowOf.constFind(name); it != rowOf.cend()) fate[it.value()] = 1;
    for (const RowTexts& r : rewritten) {
        auto it = rowOf.constFind(r.name);
        // A rewritten memo not listed yet is placed as a new row.
        if (it == rowOf.cend()) {
            placed.push_back(r);
            continue;
        }
        const RowTexts& old = m_rows[it.value()];
        // A listed row is placed again only when its time or size changed and it was not removed;
        // otherwise it keeps its place and texts.
        if (fate[it.value()] == 0 && (old.time != r.time || old.size != r.size)) {
            fate[it.value()] = 2;
            placed.push_back(r);
        }
    }
    for (const RowTexts& r : added) {
        auto it = rowOf.constFind(r.name);
        // An added name that is already listed is taken as a rewrite, unless that row is already
        // removed or placed again.
        if (it != rowOf.cend()) { // listed already: a rewrite
            if (fate[it.value()] == 0) {
                fate[it.value()] = 2;
                placed.push_back(r);
            }
            continue;
        }
        placed.push_back(r);
    }
    const bool anyGone = std::find(fate.begin(), fate.end(), 1) != fate.end();
    // Nothing removed and nothing placed: no layout signals are sent and the caller gets false.
    if (placed.empty() && !anyGone) return false;

    Q_EMIT layoutAboutToBeChanged();
    std::vector<QString> oldNames;
    oldNames.reserve(m_rows.size());
    for (const RowTexts& r : m_rows)
        oldNames.push_back(r.name);
    std::vector<RowTexts> kept;
    kept.reserve(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (fate[i] == 0) kept.push_back(std::move(m_rows[i]));
    const auto less = [sortColumn](const RowTexts& a, const RowTexts& b) {
        return compareRows(a, b, sortColumn) < 0;
    };
    std::stable_sort(placed.begin(), placed.end(), less);
    std::vector<RowTexts> rows;
    rows.reserve(kept.size() + placed.size());
    // The merge relies on the kept rows already standing in the order less gives; among equal rows
    // the kept ones come first.
    std::merge(std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()),
               std::make_move_iterator(placed.begin()), std::make_move_iterator(placed.end()),
               std::back_inserter(rows), less);
    QHash<QString, int> newRow;
    newRow.reserve(qsizetype(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i)
        newRow.insert(rows[i].name, int(i));

    m_rows = std::move(rows);
    // The view's selection and current row are persistent indexes: move them with their rows.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& idx : from) {
        // A removed row's index becomes invalid; any other follows its name, so a row 5 placed
        // again at row 2 moves its index to row 2, same column.
        const int r = idx.row() < int(oldNames.size()) && fate[size_t(idx.row())] != 1
                          ? newRow.value(oldNames[size_t(idx.row())], -1)
                          : -1;
        to << (r < 0 ? QModelIndex() : index(r, idx.column()));
    }
    changePersistentIndexList(from, to);
    Q_EMIT layoutChanged();
    return true;
}

void TFileListModel::setStripe(const QFont& font, const QColor& text, const QColor& back)
{
    m_font2 = font;
    m_text2 = text;
    m_back2 = back;
    // One report over all rows, so the views repaint the stripe; an empty list sends none.
    if (!m_rows.empty()) Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, 2));
}

} // namespace qn
