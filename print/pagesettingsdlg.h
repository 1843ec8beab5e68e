// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The page settings dialog ("ページ設定"): six margins in whole millimetres, the switches of
// line numbers, header and footer, and the print font, which is the editor font.

#include "core/settings.h"
#include "print/printlayout.h"

#include <QDialog>

class QCheckBox;
class QPushButton;
class QSpinBox;

namespace qn
{

class TPageSettingDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TPageSettingDlg(QWidget* parent = nullptr);

    // Fills the controls: margins cut to whole millimetres, the switches, and the font choice
    // reset to the editor font.
    void load(const TPrintSettings& settings, const FontSpec& editorFont);
    // Margins and switches as the controls hold them.
    TPrintSettings settings() const;
    const FontSpec& fontChoice() const { return m_choice; }

    // The font button: the chooser starts from the editor font every time; whatever it
    // returns (the editor font after Cancel) becomes the choice.
    void Button1Click();

    QSpinBox* UpDown1;    // top
    QSpinBox* UpDown2;    // bottom
    QSpinBox* UpDown3;    // left
    QSpinBox* UpDown4;    // right
    QSpinBox* UpDown5;    // header
    QSpinBox* UpDown6;    // footer
    QCheckBox* CheckBox1; // line numbers
    QCheckBox* CheckBox2; // header
    QCheckBox* CheckBox3; // footer
    QPushButton* Button1; // font
    QPushButton* Button3; // OK
    QPushButton* Button4; // cancel

private:
    FontSpec m_editorFont;
    FontSpec m_choice;
};

} // namespace qn
