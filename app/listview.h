#pragma once
// The file list's view: a table whose rows are the memos. Home and End go to the first and the
// last row, as in every list (a plain table moves between columns instead), and a text that its
// column cuts off shows whole in a tooltip.

#include <QTableView>

namespace qn
{

class TListView : public QTableView
{
    Q_OBJECT
public:
    explicit TListView(QWidget* parent = nullptr);

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    bool viewportEvent(QEvent* event) override;
};

} // namespace qn
