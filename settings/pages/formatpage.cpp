// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/pages/formatpage.h"

#include "datetime/datetimeformat.h"
#include "platform/seams.h"
#include "settings/pages/catalogue.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace qn
{

// The lists get their sample entries here, before any reload, because a list row keeps a stored
// type only when it is below the list's count. On an empty list every stored type would fill as
// -1.
TFormatPage::TFormatPage(QWidget* parent)
    : TSettingsPage(SettingsPage::Format, QStringLiteral("書式"), parent)
{
    auto* v = new QVBoxLayout(this);
    // Both groups are built by this lambda. It is generic over the array of boxes, so the same
    // code serves four date boxes and three time boxes. The list and the zero-fill box are passed
    // by reference so that the lambda sets the page's members. The names must not outnumber the
    // boxes, because boxes[i] is indexed unchecked.
    const auto group = [this](const char* title, QListWidget*& list, int rows, auto& boxes,
                              std::initializer_list<const char*> names, QCheckBox*& zero) {
        auto* g = new QGroupBox(QString::fromUtf8(title), this);
        list = new QListWidget(g);
        // The list is sized to show exactly rows lines plus 12 pixels. For example, a font height
        // of 16 and 3 rows give 3 × 16 + 12 = 60.
        list->setFixedHeight(rows * list->fontMetrics().height() + 12);
        auto* checks = new QGroupBox(QStringLiteral("表示のチェック"), g);
        auto* ch = new QHBoxLayout(checks);
        int i = 0;
        for (const char* n : names) {
            boxes[i] = new QCheckBox(QString::fromUtf8(n), checks);
            ch->addWidget(boxes[i++]);
        }
        ch->addStretch();
        zero = new QCheckBox(QStringLiteral("先頭にゼロを付けて桁数を揃える"), g);
        auto* gl = new QGridLayout(g);
        // The caption sits in row 0 above the list, and the list spans rows 1 and 2 of column 0.
        // The field boxes take row 1 of column 1, and the zero-fill box sits at the top of row 2.
        // Only column 0 stretches.
        gl->addWidget(pageLabel(QStringLiteral("種類"), list, g), 0, 0);
        gl->addWidget(list, 1, 0, 2, 1);
        gl->addWidget(checks, 1, 1);
        gl->addWidget(zero, 2, 1, Qt::AlignTop);
        gl->setColumnStretch(0, 1);
        return g;
    };
    v->addWidget(
        group("日付を挿入", ListBox4, 3, DateChecks, {"年", "月", "日", "曜日"}, CheckBox33));
    v->addWidget(group("時刻を挿入", ListBox5, 4, TimeChecks, {"時", "分", "秒"}, CheckBox35));
    v->addStretch();

    // Each sample is the catalogue settings with only the type changed, formatted at the catalogue
    // moment. An entry's position is therefore the FormatDateType value it shows, and the list row
    // stores that position.
    for (int t = 0; t < 3; ++t) {
        Settings s = catalogueSettings();
        s.FormatDateType = t;
        ListBox4->addItem(FormatDateTime(BuildInsertDateFormat(s), catalogueMoment()));
    }
    for (int t = 0; t < 4; ++t) {
        Settings s = catalogueSettings();
        s.FormatTimeType = t;
        ListBox5->addItem(FormatDateTime(BuildInsertTimeFormat(s), catalogueMoment()));
    }

    // Each list is bound as a number, so the selected row's index is stored, or -1 when nothing is
    // selected.
    setRows({
        {ListBox4, &Settings::FormatDateType},
        {DateChecks[0], &Settings::FormatDateYear},
        {DateChecks[1], &Settings::FormatDateMonth},
        {DateChecks[2], &Settings::FormatDateDay},
        {DateChecks[3], &Settings::FormatDateDayOfWeek},
        {CheckBox33, &Settings::FormatDateZeroChar},
        {ListBox5, &Settings::FormatTimeType},
        {TimeChecks[0], &Settings::FormatTimeHour},
        {TimeChecks[1], &Settings::FormatTimeMin},
        {TimeChecks[2], &Settings::FormatTimeSec},
        {CheckBox35, &Settings::FormatTimeZeroChar},
    });
}

// An inserted date or time without a field would insert nothing.
bool TFormatPage::validate()
{
    // The lambda is true when no box in the array is checked. The date boxes are tested first, so
    // with both groups empty only the date warning appears before OK is refused.
    const auto none = [](const auto& boxes) {
        return std::none_of(boxes.begin(), boxes.end(),
                            [](const QCheckBox* c) { return c->isChecked(); });
    };
    if (none(DateChecks)) {
        MessageBox(kNoDateFieldText, kCaptionWarning);
        return false;
    }
    if (none(TimeChecks)) {
        MessageBox(kNoTimeFieldText, kCaptionWarning);
        return false;
    }
    return true;
}

} // namespace qn
