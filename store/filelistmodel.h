#pragma once
// The rows of the file list: name, last-write time and size of each listed memo. The row order
// is the list's own, sorted by the signed sort code and otherwise left alone.

#include "store/scan.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <vector>

namespace qn {

class TFileListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

    void setRows(std::vector<RowTexts> rows);
    const RowTexts& row(int r) const { return m_rows[size_t(r)]; }
    void setRow(int r, const RowTexts& texts);
    // One full sort by the compare rule; equal rows keep their order.
    void sortRows(int sortColumn);
    int findCaption(const QString& caption, Qt::CaseSensitivity cs) const;

    // Every second row (the 2nd, 4th, ...) is drawn in these; the others take the list's own.
    void setStripe(const QFont& font, const QColor& text, const QColor& back);

private:
    std::vector<RowTexts> m_rows;
    QFont m_font2;
    QColor m_text2;
    QColor m_back2;
};

} // namespace qn
