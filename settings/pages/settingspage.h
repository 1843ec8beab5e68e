// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every page of the settings dialog is: a widget that owns its controls and its rows of
// the dialog's table, each row a control beside the record field it shows. reload() fills the
// controls from the record, then runs the page's rules that follow from the values;
// apply() stores the controls back. The dialog only assembles the pages.

#include "core/settings.h"

#include <QString>
#include <QWidget>
#include <variant>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QScrollBar;
class QSpinBox;

namespace qn
{

// The dialog's pages in the order of its tree.
enum class SettingsPage {
    General,   // 一般
    General2,  // 一般2, under 一般
    View,      // 表示
    Format,    // 書式, under 表示
    FontColor, // フォント/カラー, under 表示
    StatusBar, // ステータスバー, under 表示
    Mail,      // メール送信
    Startup,   // 起動設定
    WebSearch, // Web検索
};
inline constexpr int kSettingsPageCount = int(SettingsPage::WebSearch) + 1;

// One row of a page's table: a control (or a place in the page's working copy) and the field
// of the record it shows. Filling and storing walk the same rows, so a control cannot be
// filled from one field and stored into another.
class SettingRow
{
public:
    // A check box a switch; a spin box or the opacity slider a number; an edit a text.
    SettingRow(QCheckBox* c, bool Settings::*f) : m_row(Bound<QCheckBox, bool>{c, f}) {}
    SettingRow(QSpinBox* c, qint32 Settings::*f) : m_row(Bound<QSpinBox, qint32>{c, f}) {}
    SettingRow(QScrollBar* c, qint32 Settings::*f) : m_row(Bound<QScrollBar, qint32>{c, f}) {}
    SettingRow(QLineEdit* c, QString Settings::*f) : m_row(Bound<QLineEdit, QString>{c, f}) {}
    // A list holding the field's entries.
    SettingRow(QListWidget* c, QStringList Settings::*f)
        : m_row(Bound<QListWidget, QStringList>{c, f})
    {
    }
    // A drop-down or a list whose selected entry is the field's number; none selected is -1.
    SettingRow(QComboBox* c, qint32 Settings::*f) : m_row(Bound<QComboBox, qint32>{c, f}) {}
    SettingRow(QListWidget* c, qint32 Settings::*f) : m_row(Bound<QListWidget, qint32>{c, f}) {}
    // Two radio buttons: the second is on when the field is.
    SettingRow(QRadioButton* off, QRadioButton* on, bool Settings::*f)
        : m_row(RadioPair{off, on, f})
    {
    }
    // A font or a colour of a page's working copy, which its controls edit one item at a time.
    SettingRow(FontSpec* work, FontSpec Settings::*f) : m_row(Bound<FontSpec, FontSpec>{work, f}) {}
    SettingRow(qint32* work, qint32 Settings::*f) : m_row(Bound<qint32, qint32>{work, f}) {}

    void fill(const Settings& s) const;
    void store(Settings& s) const;

    template <typename C, typename T> struct Bound {
        C* control;
        T Settings::*field;
    };
    struct RadioPair {
        QRadioButton* off;
        QRadioButton* on;
        bool Settings::*field;
    };

private:
    std::variant<Bound<QCheckBox, bool>, Bound<QSpinBox, qint32>, Bound<QScrollBar, qint32>,
                 Bound<QLineEdit, QString>, Bound<QListWidget, QStringList>,
                 Bound<QComboBox, qint32>, Bound<QListWidget, qint32>, RadioPair,
                 Bound<FontSpec, FontSpec>, Bound<qint32, qint32>>
        m_row;
};

class TSettingsPage : public QWidget
{
    Q_OBJECT
public:
    TSettingsPage(SettingsPage id, const QString& title, QWidget* parent = nullptr);

    SettingsPage id() const { return m_id; }
    // The page's name in the tree and in the header bar.
    const QString& title() const { return m_title; }

    // The record into the controls: the rows in order, then the page's rules.
    virtual void reload(const Settings& s);
    // The controls into the record. Fields no row names stay as they are.
    void apply(Settings& s) const;

    // OK was pressed. A page may refuse, after telling the user why; no page is changed
    // before every page has agreed.
    virtual bool validate() { return true; }
    // OK goes through: an edit the page keeps outside its rows is taken into its working copy.
    virtual void finishEditing() {}
    // The tree selected the page and the dialog shows it, on screen or not yet.
    virtual void selected() {}

protected:
    void setRows(std::vector<SettingRow> rows) { m_rows = std::move(rows); }
    // After the rows are filled: the rules that enable controls by the values filled.
    virtual void reloaded() {}

private:
    SettingsPage m_id;
    QString m_title;
    std::vector<SettingRow> m_rows;
};

// Shared by the pages' layouts.
QSpinBox* pageSpin(int lo, int hi, QWidget* parent);
QLabel* pageLabel(const QString& text, QWidget* buddy, QWidget* parent);

} // namespace qn
