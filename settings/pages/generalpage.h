// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings page "一般": editing switches, the undo depth and how the user folder is kept.

#include "settings/pages/settingspage.h"

class QCheckBox;
class QSpinBox;

namespace qn
{

class TGeneralPage : public TSettingsPage
{
    Q_OBJECT
public:
    explicit TGeneralPage(QWidget* parent = nullptr);

    // The spin boxes stand for an edit with its up-down control.
    QCheckBox* CheckBox6;  // AutoIndent
    QCheckBox* CheckBox7;  // ColumnSelect
    QSpinBox* UpDown5;     // UndoBuffer
    QCheckBox* CheckBox12; // CountMultiByte
    QCheckBox* CheckBox14; // AutoFileMake
    QCheckBox* CheckBox16; // PermitMutex
    QCheckBox* CheckBox17; // RelativePath
};

} // namespace qn
