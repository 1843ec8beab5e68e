// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/memofilter.h"

#include "app/listview.h"
#include "app/mainform.h"
#include "edit/synedit.h"
#include "store/datamodule.h"
#include "store/filelistmodel.h"
#include "store/memoindex.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace qn
{

namespace
{
// One slice of searching; the rest waits for the next turn of the event loop.
constexpr int kSliceMs = 12;
// Memos read in the background are taken into the list at most this often.
constexpr int kApplyDelayMs = 60;
} // namespace

// Draws the name column while a query is applied: the name with its matching parts in bold,
// a line of context under it.
class TFilterRowDelegate : public TNameDelegate
{
public:
    // Keeps a reference to the filter and asks it, at each paint, whether a query is applied and
    // what to draw; the filter created here is also the delegate's parent, so it outlives the
    // delegate.
    TFilterRowDelegate(TMemoFilter& filter, QObject* parent)
        : TNameDelegate(parent), m_filter(filter)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        // With no query applied, the row is drawn as a plain styled item, one line high.
        if (!m_filter.active()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The style draws the background, selection and focus with the text taken out; the name is
        // then drawn by hand so that its matching parts can switch fonts.
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString name = opt.text;
        opt.text.clear();
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

        // Insets the text area by 4 pixels on the left, 2 on the right and 1 at the top and
        // bottom.
        const QRect r = opt.rect.adjusted(4, 1, -2, -1);
        const bool selected = opt.state & QStyle::State_Selected;
        const QColor text = selected ? opt.palette.color(QPalette::HighlightedText)
                                     : opt.palette.color(QPalette::Text);
        painter->save();
        painter->setClipRect(opt.rect);
        QFont plain = opt.font;
        QFont bold = plain;
        bold.setBold(true);
        const QFontMetrics fm(plain);
        int x = r.left();
        const int baseline = r.top() + fm.ascent();
        int at = 0;
        // Draws name[from, from+length) at x in font f and moves x on by that piece's width in the
        // same font, so bold pieces take their wider room; empty or negative pieces draw nothing.
        const auto draw = [&](int from, int length, const QFont& f) {
            if (length <= 0) return;
            const QString part = name.mid(from, length);
            painter->setFont(f);
            painter->drawText(x, baseline, part);
            x += QFontMetrics(f).horizontalAdvance(part);
        };
        painter->setPen(text);
        // Ranges are taken in order of their start. A range wholly before `at` is skipped, and an
        // overlapping one is cut at `at`. Example: "abcdefgh" with (2,3) and (4,3): "ab" plain,
        // "cde" bold, at=5; then s=5, nothing plain, "fg" bold, at=7; then "h" plain.
        for (const auto& [start, length] : m_filter.nameRanges(index.row())) {
            if (start + length <= at) continue;
            const int s = std::max(start, at);
            draw(at, s - at, plain);
            draw(s, start + length - s, bold);
            at = start + length;
        }
        // The rest of the name after the last bold part, in the plain font.
        draw(at, int(name.size()) - at, plain);

        const QString context = m_filter.contextLine(index.row());
        if (!context.isEmpty()) {
            QFont small = plain;
            // A font sized in pixels reports a point size of -1, so it is only shrunk when it has
            // a point size.
            if (small.pointSizeF() > 0) small.setPointSizeF(small.pointSizeF() * 0.9);
            painter->setFont(small);
            QColor dim = text;
            // A selected row keeps the full highlighted-text colour so the context stays readable
            // on the highlight.
            if (!selected) dim.setAlphaF(0.6f);
            painter->setPen(dim);
            const QFontMetrics sm(small);
            // The context line sits under the name line, 8 pixels further in, and is cut with an
            // ellipsis to the width that remains.
            painter->drawText(r.left() + 8, r.top() + fm.height() + sm.ascent(),
                              sm.elidedText(context, Qt::ElideRight, r.width() - 8));
        }
        painter->restore();
    }

private:
    TMemoFilter& m_filter;
};

// Puts a hidden filter box at the top of the list pane, when that pane has a vertical box layout.
// It watches the box's keys and turns each text change into a new search. Its own delegate draws
// the name column.
TMemoFilter::TMemoFilter(TMainForm& form, TDataModule1& dm, QObject* parent)
    : QObject(parent), m_form(form), m_dm(dm)
{
    m_box = new QLineEdit(form.Panel2());
    m_box->setObjectName(QStringLiteral("FilterBox"));
    m_box->setPlaceholderText(QStringLiteral("メモを絞り込む"));
    m_box->setClearButtonEnabled(true);
    m_box->hide();
    if (auto* layout = qobject_cast<QVBoxLayout*>(form.Panel2()->layout()))
        layout->insertWidget(0, m_box);
    m_box->installEventFilter(this);
    connect(m_box, &QLineEdit::textChanged, this, [this] { queryEdited(); });

    m_delegate = new TFilterRowDelegate(*this, this);
    form.ListView1()->setItemDelegateForColumn(0, m_delegate);

    // A zero-interval single shot: the search goes on in the next turn of the event loop, after
    // pending keys and paints.
    m_sliceTimer.setSingleShot(true);
    m_sliceTimer.setInterval(0);
    connect(&m_sliceTimer, &QTimer::timeout, this, [this] { runSlice(); });
    m_applyTimer.setSingleShot(true);
    m_applyTimer.setInterval(kApplyDelayMs);
    connect(&m_applyTimer, &QTimer::timeout, this, [this] { applyRows(); });
    // The list changed its memos (new, added, deleted, renamed, another folder): the index
    // follows once the command is over.
    m_syncTimer.setSingleShot(true);
    // Zero interval: the list signals of one command all fall into a single index sync once the
    // command returns.
    m_syncTimer.setInterval(0);
    connect(&m_syncTimer, &QTimer::timeout, this, [this] { index().sync(m_dm.Memos.paths()); });

    TFileListModel* model = form.ListModel();
    // The set or order of memos changed: the row-to-memo ids are stale, the index syncs soon, and
    // an applied query is shown again soon.
    const auto rowsMoved = [this] {
        m_rowIdsDirty = true;
        m_syncTimer.start();
        if (m_active) applySoon();
    };
    connect(model, &QAbstractItemModel::modelReset, this, rowsMoved);
    connect(model, &QAbstractItemModel::rowsInserted, this, rowsMoved);
    connect(model, &QAbstractItemModel::rowsRemoved, this, rowsMoved);
    // A reordering such as a sort keeps the same memos, so no sync is needed. Hidden states belong
    // to row positions, though, so they are applied at once.
    connect(model, &QAbstractItemModel::layoutChanged, this, [this] {
        m_rowIdsDirty = true;
        if (m_active) applyRows();
    });
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this, rowsMoved](const QModelIndex& from, const QModelIndex& to) {
                // A caption alone changes in a rename; whole rows are rewritten after every
                // memo switch and keep their names.
                if (from.column() == 0 && to.column() == 0) rowsMoved();
            });
    // The index read new text for these memos; their matches and decorations are worked out again.
    connect(&index(), &TMemoIndex::entriesChanged, this, &TMemoFilter::entriesChanged);
    // A memo opened while a query is applied gets its first match selected.
    connect(&form, &TMainForm::memoSwitched, this, [this] { selectFirstMatch(); });
}

// Gives the list its full rows and one-line height back, and takes the delegate off column 0 only
// while it is still the one set there.
TMemoFilter::~TMemoFilter()
{
    if (m_active) deactivate();
    if (m_form.ListView1()->itemDelegateForColumn(0) == m_delegate)
        m_form.ListView1()->setItemDelegateForColumn(0, nullptr);
    delete m_box;
}

// The index belongs to the data module; the filter searches the memos it holds.
TMemoIndex& TMemoFilter::index() const
{
    return *m_dm.MemoIndex;
}

void TMemoFilter::actFilterMemosExecute()
{
    // The memos' text is wanted now, even if start-up put its reading off.
    index().releaseReads();
    // Selecting all lets new typing replace the last query, while Escape or a click keeps it.
    m_box->show();
    m_box->setFocus(Qt::ShortcutFocusReason);
    m_box->selectAll();
}

void TMemoFilter::closeFilter()
{
    // Clearing the text leads to queryEdited with an empty query, which deactivates the filter and
    // shows every row again; the selected row is then scrolled into view.
    m_box->clear();
    m_box->hide();
    const int row = m_form.selectedRow();
    if (row >= 0) m_form.ListView1()->scrollTo(m_form.ListModel()->index(row, 0));
    m_form.ListView1()->setFocus();
}

// Gives -1 when the list is empty or every row is hidden.
int TMemoFilter::firstShownRow() const
{
    const int n = m_form.ListModel()->rowCount();
    for (int r = 0; r < n; ++r)
        if (!m_form.ListView1()->isRowHidden(r)) return r;
    return -1;
}

void TMemoFilter::openFirstRow()
{
    // The search is completed first so that the hidden states are final before the first shown row
    // is chosen.
    finishSearch();
    const int row = firstShownRow();
    if (row < 0) return;
    // On the row that is already selected, the first match is selected here.
    if (row == m_form.selectedRow())
        selectFirstMatch();
    else
        m_form.selectRow(row); // opens the memo, which selects its first match
    m_form.SynEdit1()->setFocus();
}

void TMemoFilter::focusList()
{
    finishSearch();
    const int sel = m_form.selectedRow();
    // When no row is selected or the selected one is filtered out, the selection moves to the
    // first shown row.
    if (sel < 0 || m_form.ListView1()->isRowHidden(sel)) m_form.selectRow(firstShownRow());
    m_form.ListView1()->setFocus();
}

void TMemoFilter::selectFirstMatch()
{
    if (!m_active) return;
    TSynEdit& ed = *m_form.SynEdit1();
    // Searches forward from offset 0, folding case the way the memo's encoding calls for.
    const TextSpan s = findInText(ed.memoText(), m_query, 0, false, foldKindOf(ed.memoEncoding()));
    if (s.found()) ed.setSelection(int(s.start), int(s.length));
}

void TMemoFilter::gotoMatch(bool backward)
{
    if (!m_active) return;
    TSynEdit& ed = *m_form.SynEdit1();
    const QByteArray text = ed.memoText();
    // As Find Next: forward from just after the start of the selected match.
    const qsizetype from = backward             ? ed.selStart()
                           : ed.selLength() > 0 ? ed.selStart() + 1
                                                : ed.caretOffset();
    const FoldKind kind = foldKindOf(ed.memoEncoding());
    TextSpan s = findInText(text, m_query, from, backward, kind);
    // Wraps around: from the end (size + 1) when going back, from 0 when going forward. Example:
    // Find Next past the last match finds nothing and then finds the first match.
    if (!s.found()) s = findInText(text, m_query, backward ? text.size() + 1 : 0, backward, kind);
    if (s.found()) ed.setSelection(int(s.start), int(s.length));
}

bool TMemoFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_box && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // A key with any modifier other than the keypad one, such as Shift+Down, goes to the box
        // as usual; keypad Enter still opens the first row.
        if (key->modifiers() & ~Qt::KeypadModifier) return QObject::eventFilter(watched, event);
        switch (key->key()) {
        case Qt::Key_Escape:
            closeFilter();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            openFirstRow();
            return true;
        case Qt::Key_Down:
            focusList();
            return true;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// ---- searching ----

void TMemoFilter::queryEdited()
{
    // An empty query stops the search, shows every row again and forgets the old query.
    FoldedQuery q = foldQuery(m_box->text(), &index().byteCounts());
    if (q.isEmpty()) {
        m_sliceTimer.stop();
        if (m_active) deactivate();
        m_query = {};
        return;
    }
    // Typing on at the end of a word can only drop memos: only the last matches need a look,
    // and memos whose text changed since.
    const bool narrowing = m_active && m_searchDone && queryNarrows(q, m_query);
    m_query = std::move(q);
    m_decor.clear();
    if (!m_active) activate();
    const size_t n = size_t(index().size());
    // Resizing keeps the old flags that narrowing relies on; memos new to the index start as
    // unmatched and unchecked.
    m_match.resize(n, 0);
    m_checked.resize(n, 0);
    m_todo.clear();
    for (size_t id = 0; id < n; ++id) {
        const TMemoIndex::Entry& e = index().entry(int(id));
        // Dead entries are unmatched and are not searched.
        if (!e.live) {
            m_match[id] = 0;
            continue;
        }
        // Skipped only when the memo did not match the shorter query and its text has the version
        // checked then. Memos that matched are always checked again.
        if (narrowing && !m_match[id] && m_checked[id] == e.version) continue;
        m_todo.push_back(int(id));
    }
    m_next = 0;
    m_searchDone = false;
    runSlice();
}

void TMemoFilter::evaluate(int id)
{
    const size_t n = size_t(index().size());
    // The index may have grown through a sync since the query was set, so the arrays are widened
    // before the write.
    if (m_match.size() < n) {
        m_match.resize(n, 0);
        m_checked.resize(n, 0);
    }
    m_match[size_t(id)] = index().matches(id, m_query) ? 1 : 0;
    // The version that was checked lets a later narrowing skip this memo while its text stays the
    // same.
    m_checked[size_t(id)] = index().entry(id).version;
}

void TMemoFilter::runSlice()
{
    QElapsedTimer clock;
    clock.start();
    while (m_next < m_todo.size()) {
        evaluate(m_todo[m_next++]);
        // The clock is read only every 16 memos (m_next = 16, 32, ...), and the slice gives way
        // after 12 ms only while work remains.
        if ((m_next & 15) == 0 && clock.elapsed() >= kSliceMs && m_next < m_todo.size()) {
            // Show what is known so far and let the keys in.
            applyRows();
            m_sliceTimer.start();
            return;
        }
    }
    // The search is complete: rows are applied now, so a pending delayed apply is cancelled.
    m_searchDone = true;
    m_todo.clear();
    m_applyTimer.stop();
    applyRows();
}

// Completes the remaining work at once, for actions that need the final set of rows.
void TMemoFilter::finishSearch()
{
    if (!m_active) return;
    m_sliceTimer.stop();
    while (m_next < m_todo.size())
        evaluate(m_todo[m_next++]);
    m_searchDone = true;
    m_todo.clear();
    m_applyTimer.stop();
    applyRows();
}

void TMemoFilter::entriesChanged(const QList<int>& ids)
{
    // Cached decorations of changed memos are dropped even with no query applied, so none outlive
    // the text they were made from.
    for (int id : ids)
        m_decor.remove(id);
    if (!m_active) return;
    for (int id : ids)
        evaluate(id);
    m_rowIdsDirty = true;
    // Rows are applied at most every 60 ms while background reads keep arriving.
    applySoon();
}

void TMemoFilter::applySoon()
{
    // A running timer is not restarted, so a steady stream of changes is still shown within 60 ms
    // of the first.
    if (!m_applyTimer.isActive()) m_applyTimer.start();
}

// ---- rows ----

// Changes many rows' heights or hidden states at once. One by one, each change would make the
// header recompute its layout and the view queue a repaint of its row; the view is laid out
// once afterwards instead.
template <typename F> void changeRows(QTableView* view, F&& change)
{
    QHeaderView* vh = view->verticalHeader();
    // Restores the header's earlier blocked state instead of unblocking it outright.
    const bool wasBlocked = vh->blockSignals(true);
    vh->setUpdatesEnabled(false);
    change();
    vh->setUpdatesEnabled(true);
    vh->blockSignals(wasBlocked);
    view->doItemsLayout();
}

void TMemoFilter::activate()
{
    index().releaseReads();
    m_active = true;
    QHeaderView* vh = m_form.ListView1()->verticalHeader();
    // The one-line height is kept so that deactivate can restore it.
    m_oneLineHeight = vh->defaultSectionSize();
    // Room for the line of context under the name.
    changeRows(m_form.ListView1(), [&] {
        vh->setDefaultSectionSize(m_oneLineHeight +
                                  QFontMetrics(m_form.ListView1()->font()).height());
    });
}

void TMemoFilter::deactivate()
{
    // Clears the decoration cache and any pending work; row heights and hidden states return to
    // one line and all shown.
    m_active = false;
    m_applyTimer.stop();
    m_searchDone = true;
    m_todo.clear();
    m_decor.clear();
    QTableView* view = m_form.ListView1();
    const int n = m_form.ListModel()->rowCount();
    changeRows(view, [&] {
        for (int r = 0; r < n; ++r)
            if (view->isRowHidden(r)) view->setRowHidden(r, false);
        view->verticalHeader()->setDefaultSectionSize(m_oneLineHeight);
    });
}

void TMemoFilter::rebuildRowIds()
{
    // A row is tied to its memo by its name, as everywhere in the list.
    QHash<QString, int> pathOfName;
    pathOfName.reserve(m_dm.Memos.size());
    // Walking backwards lets the lowest index win when two memos share a name, since a later
    // insert overwrites.
    for (int i = int(m_dm.Memos.size()) - 1; i >= 0; --i)
        pathOfName.insert(m_dm.Memos[i].name, i);
    const int n = m_form.ListModel()->rowCount();
    // Rows whose name has no memo keep -1 and are never shown while a query is applied.
    m_rowIds.assign(size_t(n), -1);
    for (int r = 0; r < n; ++r) {
        const int i = pathOfName.value(m_form.ListModel()->row(r).name, -1);
        if (i >= 0) m_rowIds[size_t(r)] = index().idOf(m_dm.Memos[i].path);
    }
    m_rowIdsDirty = false;
}

int TMemoFilter::idOfRow(int row)
{
    // A changed row count also makes the ids stale, even when no signal marked them.
    if (m_rowIdsDirty || m_rowIds.size() != size_t(m_form.ListModel()->rowCount())) rebuildRowIds();
    return row >= 0 && size_t(row) < m_rowIds.size() ? m_rowIds[size_t(row)] : -1;
}

void TMemoFilter::applyRows()
{
    if (!m_active) return;
    // A sync that is still pending runs now, so memos the list gained have ids before rows are
    // chosen.
    if (m_syncTimer.isActive()) {
        // Memos the list gained are in the index before their rows are decided.
        m_syncTimer.stop();
        index().sync(m_dm.Memos.paths());
    }
    if (m_rowIdsDirty || m_rowIds.size() != size_t(m_form.ListModel()->rowCount())) rebuildRowIds();
    QTableView* view = m_form.ListView1();
    const auto shows = [&](size_t r) {
        const int id = m_rowIds[r];
        // A memo with an id beyond the match flags has not been searched yet and stays hidden.
        return id >= 0 && size_t(id) < m_match.size() && m_match[size_t(id)] != 0;
    };
    qsizetype shown = 0;
    bool differs = false;
    for (size_t r = 0; r < m_rowIds.size(); ++r) {
        const bool show = shows(r);
        shown += show;
        // A row differs when its hidden state equals show, meaning it is hidden but should be
        // shown or the other way round.
        differs = differs || view->isRowHidden(int(r)) == show;
    }
    m_shown = shown;
    if (differs) {
        changeRows(view, [&] {
            for (size_t r = 0; r < m_rowIds.size(); ++r)
                if (view->isRowHidden(int(r)) == shows(r)) view->setRowHidden(int(r), !shows(r));
        });
    } else {
        // Other words: the bold parts and context lines change.
        view->viewport()->update();
    }
}

const TMemoFilter::Decor& TMemoFilter::decorOf(int id)
{
    const TMemoIndex::Entry& e = index().entry(id);
    auto it = m_decor.find(id);
    // Decorations are cached per memo and made again when its text version changes; a new query
    // clears the cache in queryEdited.
    if (it == m_decor.end() || it->version != e.version) {
        Decor d;
        d.version = e.version;
        d.ranges = matchRanges(e.name, m_query);
        d.context = index().contextLine(id, m_query, 60);
        // The reference returned points into the hash and stays valid only until the next insert;
        // the callers below copy it at once.
        it = m_decor.insert(id, d);
    }
    return *it;
}

QList<QPair<int, int>> TMemoFilter::nameRanges(int row)
{
    // Rows with no memo id get no bold parts.
    const int id = idOfRow(row);
    return id < 0 ? QList<QPair<int, int>>() : decorOf(id).ranges;
}

QString TMemoFilter::contextLine(int row)
{
    // Rows with no memo id get no context line, so the second line stays empty.
    const int id = idOfRow(row);
    return id < 0 ? QString() : decorOf(id).context;
}

} // namespace qn
