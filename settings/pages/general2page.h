// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings page "一般2": the extensions the memo list shows, and the automatic backup the
// settings file keeps but the page never shows.

#include "settings/pages/settingspage.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace qn
{

class TGeneral2Page : public TSettingsPage
{
    Q_OBJECT
public:
    explicit TGeneral2Page(QWidget* parent = nullptr);

    // 追加: the typed entry goes to the end of the list as typed.
    void Button3Click();
    // 削除: the selected entry goes, unless it is ".txt".
    void Button4Click();
    // 置換: the selected entry becomes the typed one, unless it is ".txt".
    void Button5Click();

    QGroupBox* GroupBox1;
    QCheckBox* CheckBox1; // AutoBackUp
    QSpinBox* UpDown1;    // Interval
    QCheckBox* CheckBox2; // Extension
    QGroupBox* GroupBox7;
    QListWidget* ListBox2; // PermitFileExt
    QLineEdit* Edit7;
    QPushButton* Button3;
    QPushButton* Button4;
    QPushButton* Button5;
};

// The page's warnings.
inline const QString kTxtDeleteText = QStringLiteral("\".txt\"は削除できません。");
inline const QString kTxtReplaceText = QStringLiteral("\".txt\"とは置換できません。");

} // namespace qn
