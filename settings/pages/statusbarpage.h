// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings page "ステータスバー": the pattern of the clock in the status bar and its fields.

#include "settings/pages/settingspage.h"

#include <array>

class QCheckBox;
class QListWidget;

namespace qn
{

class TStatusBarPage : public TSettingsPage
{
    Q_OBJECT
public:
    explicit TStatusBarPage(QWidget* parent = nullptr);

    QListWidget* ListBox3; // ShowStatusType
    // CheckBox18..24: 年 月 日 曜日 時 分 秒; ShowStatusYear, Month, Day, DayOfWeek, Hour, Min, Sec
    std::array<QCheckBox*, 7> StatusChecks{};
    QCheckBox* CheckBox25; // ShowStatusZeroChar
};

} // namespace qn
