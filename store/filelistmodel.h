// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rows of the file list: name, last-write time and size of each listed memo. The row order
// is the list's own, sorted by the signed sort code and otherwise left alone.

#include "store/scan.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <vector>

namespace qn
{

class TFileListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // An in-place edit does not change the caption itself: it is reported, and the rename
    // decides what the caption becomes.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    void setRows(std::vector<RowTexts> rows);
    const RowTexts& row(int r) const { return m_rows[size_t(r)]; }
    const std::vector<RowTexts>& rows() const { return m_rows; }
    // Reads every row's file again and rewrites its texts in place: the row's caption is
    // looked up in names and its file is the entry of paths at that index. Rows whose file
    // cannot be found or read keep their texts; the rows visited are at most paths' count.
    void refreshTexts(const QStringList& names, const QStringList& paths);
    // The same for the rows named in names only (paths parallel to it), wherever they stand.
    void refreshNamedRows(const QStringList& names, const QStringList& paths);
    void setRow(int r, const RowTexts& texts);
    void setCaption(int r, const QString& name);
    void removeRowAt(int r);
    // One full sort by the compare rule; equal rows keep their order.
    void sortRows(int sortColumn);
    int findCaption(const QString& caption, Qt::CaseSensitivity cs) const;
    // Removes, adds and rewrites rows by name in one layout change: added rows and rows whose
    // texts changed take their place under the sort code, the others keep their order, and the
    // view's selection stays on its row. False (and no signal) when no row changed.
    bool applyChanges(const QStringList& removed, const std::vector<RowTexts>& added,
                      const std::vector<RowTexts>& rewritten, int sortColumn);

    // Every second row (the 2nd, 4th, ...) is drawn in these; the others take the list's own.
    void setStripe(const QFont& font, const QColor& text, const QColor& back);

Q_SIGNALS:
    void captionEdited(int row, const QString& typed);

private:
    std::vector<RowTexts> m_rows;
    QFont m_font2;
    QColor m_text2;
    QColor m_back2;
};

} // namespace qn
