// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings page "表示": tab width and line spacing, the gutter, the right margin, staying
// on top and the window's opacity, which the slider previews while the dialog is open.

#include "settings/pages/settingspage.h"

class QCheckBox;
class QLabel;
class QScrollBar;
class QSpinBox;

namespace qn
{

class TViewPage : public TSettingsPage
{
    Q_OBJECT
public:
    explicit TViewPage(QWidget* parent = nullptr);

    // The gutter's own controls follow its switch.
    void CheckBox3Click();
    void ScrollBar1Change();

    QSpinBox* UpDown4;     // TabWidth
    QSpinBox* UpDown6;     // ExtraLineSpacing
    QCheckBox* CheckBox15; // ShowGridLine
    QCheckBox* CheckBox3;  // GutterVisible
    QSpinBox* UpDown2;     // GutterWidth
    QLabel* GutterWidthLabel;
    QCheckBox* CheckBox5;   // ShowGutterLineNum
    QCheckBox* CheckBox4;   // ShowRightEdge
    QSpinBox* UpDown3;      // RightEdge
    QCheckBox* CheckBox11;  // ThisSideView
    QScrollBar* ScrollBar1; // AlphaBlend

signals:
    // The user moved the opacity slider (filling the page does not).
    void opacityPreviewed(int blend);

protected:
    void reloaded() override;
};

} // namespace qn
