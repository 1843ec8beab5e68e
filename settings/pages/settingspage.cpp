// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/pages/settingspage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>

namespace qn
{

namespace
{

using Row = SettingRow;

// Each fillRow and storeRow pair moves one kind of control. std::visit picks the pair by the row's
// alternative.
void fillRow(const Row::Bound<QCheckBox, bool>& r, const Settings& s)
{
    r.control->setChecked(s.*r.field);
}
void storeRow(const Row::Bound<QCheckBox, bool>& r, Settings& s)
{
    s.*r.field = r.control->isChecked();
}

void fillRow(const Row::Bound<QSpinBox, qint32>& r, const Settings& s)
{
    r.control->setValue(s.*r.field);
}
void storeRow(const Row::Bound<QSpinBox, qint32>& r, Settings& s)
{
    s.*r.field = r.control->value();
}

void fillRow(const Row::Bound<QScrollBar, qint32>& r, const Settings& s)
{
    // The window already shows the record's opacity; no preview while filling.
    const QSignalBlocker block(r.control);
    r.control->setValue(s.*r.field);
}
void storeRow(const Row::Bound<QScrollBar, qint32>& r, Settings& s)
{
    s.*r.field = r.control->value();
}

void fillRow(const Row::Bound<QLineEdit, QString>& r, const Settings& s)
{
    r.control->setText(s.*r.field);
}
void storeRow(const Row::Bound<QLineEdit, QString>& r, Settings& s)
{
    s.*r.field = r.control->text();
}

void fillRow(const Row::Bound<QListWidget, QStringList>& r, const Settings& s)
{
    // Clearing first makes the list hold exactly the field's entries, with none kept from an
    // earlier opening.
    r.control->clear();
    r.control->addItems(s.*r.field);
}
void storeRow(const Row::Bound<QListWidget, QStringList>& r, Settings& s)
{
    QStringList& items = s.*r.field;
    // The field is rebuilt in list order, including empty entries.
    items.clear();
    for (int i = 0; i < r.control->count(); ++i)
        items << r.control->item(i)->text();
}

void fillRow(const Row::Bound<QComboBox, qint32>& r, const Settings& s)
{
    const qint32 n = s.*r.field;
    // A number outside the entries fills as no selection. For example, 5 with three entries gives
    // -1, and storing then writes -1.
    r.control->setCurrentIndex(n >= 0 && n < r.control->count() ? n : -1);
}
void storeRow(const Row::Bound<QComboBox, qint32>& r, Settings& s)
{
    s.*r.field = r.control->currentIndex();
}

void fillRow(const Row::Bound<QListWidget, qint32>& r, const Settings& s)
{
    QListWidget* list = r.control;
    const qint32 n = s.*r.field;
    if (n >= 0 && n < list->count())
        list->setCurrentRow(n);
    else {
        // Both calls are needed so that no row stays selected, because the store side reads the
        // selection.
        list->setCurrentRow(-1);
        list->clearSelection();
    }
}
void storeRow(const Row::Bound<QListWidget, qint32>& r, Settings& s)
{
    const QListWidget* list = r.control;
    // The number is stored only when the current item is also selected, otherwise -1.
    s.*r.field = list->currentItem() && list->currentItem()->isSelected() ? list->currentRow() : -1;
}

// Only one button is checked. Radio buttons sharing a parent are auto-exclusive, so the other one
// turns off.
void fillRow(const Row::RadioPair& r, const Settings& s)
{
    (s.*r.field ? r.on : r.off)->setChecked(true);
}
void storeRow(const Row::RadioPair& r, Settings& s)
{
    // The field is true whenever the off button is unchecked, including when neither button is
    // checked.
    s.*r.field = !r.off->isChecked();
}

// A place in a page's working copy.
template <typename T> void fillRow(const Row::Bound<T, T>& r, const Settings& s)
{
    *r.control = s.*r.field;
}
// This serves the working-copy rows, fonts and colour numbers, whose controls edit the copy
// directly.
template <typename T> void storeRow(const Row::Bound<T, T>& r, Settings& s)
{
    s.*r.field = *r.control;
}

} // namespace

void SettingRow::fill(const Settings& s) const
{
    // Overload resolution picks the exact non-template pair for a control row. Bound<FontSpec,
    // FontSpec> and Bound<qint32, qint32> match only the template.
    std::visit([&s](const auto& r) { fillRow(r, s); }, m_row);
}

void SettingRow::store(Settings& s) const
{
    std::visit([&s](const auto& r) { storeRow(r, s); }, m_row);
}

TSettingsPage::TSettingsPage(SettingsPage id, const QString& title, QWidget* parent)
    : QWidget(parent), m_id(id), m_title(title)
{
}

void TSettingsPage::reload(const Settings& s)
{
    // Rows fill in the order the page gave them, and only then do the page's rules run, so the
    // rules see every filled value.
    for (const SettingRow& row : m_rows)
        row.fill(s);
    reloaded();
}

void TSettingsPage::apply(Settings& s) const
{
    // apply has no hook after the rows. Anything a page keeps outside its rows must reach its
    // working copy first, through finishEditing.
    for (const SettingRow& row : m_rows)
        row.store(s);
}

QSpinBox* pageSpin(int lo, int hi, QWidget* parent)
{
    auto* b = new QSpinBox(parent);
    b->setRange(lo, hi);
    // All pages' number boxes share one fixed width of 72 pixels, whatever their range.
    b->setFixedWidth(72);
    return b;
}

QLabel* pageLabel(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    // The buddy makes the label's & mnemonic move focus to the control.
    l->setBuddy(buddy);
    return l;
}

} // namespace qn
