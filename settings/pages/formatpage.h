// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings page "書式": the patterns of the inserted date and time and their fields. OK is
// refused while either has no field checked.

#include "settings/pages/settingspage.h"

#include <array>

class QCheckBox;
class QListWidget;

namespace qn
{

class TFormatPage : public TSettingsPage
{
    Q_OBJECT
public:
    explicit TFormatPage(QWidget* parent = nullptr);

    bool validate() override;

    QListWidget* ListBox4; // FormatDateType
    // CheckBox32, 31, 30, 29: 年 月 日 曜日; FormatDateYear, Month, Day, DayOfWeek
    std::array<QCheckBox*, 4> DateChecks{};
    QCheckBox* CheckBox33; // FormatDateZeroChar
    QListWidget* ListBox5; // FormatTimeType
    // CheckBox26, 28, 27: 時 分 秒; FormatTimeHour, Min, Sec
    std::array<QCheckBox*, 3> TimeChecks{};
    QCheckBox* CheckBox35; // FormatTimeZeroChar
};

// Why OK was refused.
inline const QString kNoDateFieldText = QStringLiteral(
    "[日付を挿入]-[表示のチェック]欄にチェックが入っていません。\n最低一つはチェックして下さい。");
inline const QString kNoTimeFieldText = QStringLiteral(
    "[時刻を挿入]-[表示のチェック]欄にチェックが入っていません。\n最低一つはチェックして下さい。");

} // namespace qn
