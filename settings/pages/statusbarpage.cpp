// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/pages/statusbarpage.h"

#include "datetime/datetimeformat.h"
#include "settings/pages/catalogue.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace qn
{

// Builds the clock group with a list of six patterns, seven field checks and the zero-padding
// check, then binds each control to its field of the settings record through setRows.
TStatusBarPage::TStatusBarPage(QWidget* parent)
    : TSettingsPage(SettingsPage::StatusBar, QStringLiteral("ステータスバー"), parent)
{
    auto* v = new QVBoxLayout(this);
    auto* clock = new QGroupBox(QStringLiteral("日時"), this);
    ListBox3 = new QListWidget(clock);
    // The list is tall enough for six text lines plus a margin, one line for each pattern added
    // below.
    ListBox3->setFixedHeight(6 * ListBox3->fontMetrics().height() + 16);
    auto* checks = new QGroupBox(QStringLiteral("表示のチェック"), clock);
    auto* cg = new QGridLayout(checks);
    const char* const names[] = {"年", "月", "日", "曜日", "時", "分", "秒"};
    for (int i = 0; i < 7; ++i) {
        StatusChecks[i] = new QCheckBox(QString::fromUtf8(names[i]), checks);
        // The boxes run four to a row, so 分 (i = 5) lands at row 1, column 1, and the seven boxes
        // fill two rows.
        cg->addWidget(StatusChecks[i], i / 4, i % 4);
    }
    CheckBox25 = new QCheckBox(QStringLiteral("先頭にゼロを付けて桁数を揃える"), clock);
    auto* gv = new QVBoxLayout(clock);
    gv->addWidget(pageLabel(QStringLiteral("種類"), ListBox3, clock));
    gv->addWidget(ListBox3);
    gv->addWidget(checks);
    gv->addWidget(CheckBox25);
    v->addWidget(clock);
    v->addStretch();

    // Each entry is the sample moment drawn with pattern t. It uses a fresh copy of the catalogue
    // settings in which only ShowStatusType differs, so row t shows what ShowStatusType t looks
    // like.
    for (int t = 0; t < 6; ++t) {
        Settings s = catalogueSettings();
        s.ShowStatusType = t;
        ListBox3->addItem(FormatDateTime(BuildStatusFormat(s), catalogueMoment()));
    }

    // The list is bound to ShowStatusType, so its rows must keep the 0..5 order in which they were
    // added above.
    setRows({
        {ListBox3, &Settings::ShowStatusType},
        {StatusChecks[0], &Settings::ShowStatusYear},
        {StatusChecks[1], &Settings::ShowStatusMonth},
        {StatusChecks[2], &Settings::ShowStatusDay},
        {StatusChecks[3], &Settings::ShowStatusDayOfWeek},
        {StatusChecks[4], &Settings::ShowStatusHour},
        {StatusChecks[5], &Settings::ShowStatusMin},
        {StatusChecks[6], &Settings::ShowStatusSec},
        {CheckBox25, &Settings::ShowStatusZeroChar},
    });
}

} // namespace qn
