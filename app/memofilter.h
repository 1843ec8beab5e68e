// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The filter box above the file list: as the user types, the list keeps only the memos whose
// name or text holds every word of the box, with the matching part of the name in bold and a
// line of context under it. The search runs over the memo index in slices short enough that
// typing never waits for it.

#include "store/textfold.h"

#include <QElapsedTimer>
#include <QHash>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <vector>

namespace qn
{

class TMainForm;
class TDataModule1;
class TMemoIndex;
class TFilterRowDelegate;

class TMemoFilter : public QObject
{
    Q_OBJECT
public:
    TMemoFilter(TMainForm& form, TDataModule1& dm, QObject* parent = nullptr);
    ~TMemoFilter() override;

    QLineEdit* FilterBox() const { return m_box; }
    // A query is applied to the list.
    bool active() const { return m_active; }
    // Rows shown while a query is applied, else -1.
    qsizetype shownCount() const { return m_active ? m_shown : -1; }
    const FoldedQuery& query() const { return m_query; }
    // Runs the search of the current text to its end at once (the box does it in slices).
    void finishSearch();

    // Shows the box and gives it the focus.
    void actFilterMemosExecute();
    // Esc: clears and hides the box; every row comes back, the open memo's row selected.
    void closeFilter();
    // Enter: opens the first row shown, the first match selected, the editor focused.
    void openFirstRow();
    // Down: into the list, on the open memo's row when it is shown, else the first row.
    void focusList();
    // F3 and Shift+F3: the next and the previous match in the open memo, wrapping around.
    void actNextMatchExecute() { gotoMatch(false); }
    void actPrevMatchExecute() { gotoMatch(true); }
    // Puts the caret on the first match of the open memo and selects it.
    void selectFirstMatch();

    // What the list draws for a row while a query is applied.
    QList<QPair<int, int>> nameRanges(int row);
    QString contextLine(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TMemoIndex& index() const;
    void queryEdited();
    void runSlice();
    void evaluate(int id);
    void activate();
    void deactivate();
    void applyRows();
    void applySoon();
    void rebuildRowIds();
    int idOfRow(int row);
    int firstShownRow() const;
    void entriesChanged(const QList<int>& ids);
    void gotoMatch(bool backward);

    TMainForm& m_form;
    TDataModule1& m_dm;
    QPointer<QLineEdit> m_box;
    TFilterRowDelegate* m_delegate = nullptr;

    FoldedQuery m_query;
    bool m_active = false;
    int m_oneLineHeight = 0;
    // Per index entry: matched, and the entry version it was matched against.
    std::vector<char> m_match;
    std::vector<std::uint32_t> m_checked;
    std::vector<int> m_todo;
    size_t m_next = 0;
    bool m_searchDone = true;
    QTimer m_sliceTimer;
    QTimer m_applyTimer;
    QTimer m_syncTimer;
    qsizetype m_shown = 0;

    std::vector<int> m_rowIds;
    bool m_rowIdsDirty = true;

    struct Decor {
        std::uint32_t version = 0;
        QList<QPair<int, int>> ranges;
        QString context;
    };
    QHash<int, Decor> m_decor;
    const Decor& decorOf(int id);
};

} // namespace qn
