// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/pages/websearchpage.h"

#include "web/searchengines.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace qn
{

// Adds every entry of searchEngineTable in table order, so the combo's index is the engine's
// position in that table. That index is what gets bound to SelSearch.
TWebSearchPage::TWebSearchPage(QWidget* parent)
    : TSettingsPage(SettingsPage::WebSearch, QStringLiteral("Web検索"), parent)
{
    auto* v = new QVBoxLayout(this);
    ComboBox2 = new QComboBox(this);
    // Up to 36 engines show at once before the drop-down scrolls.
    ComboBox2->setMaxVisibleItems(36);
    for (const SearchEngine& e : searchEngineTable())
        ComboBox2->addItem(QString::fromUtf8(e.label));
    ComboBox2->setCurrentIndex(0);
    v->addWidget(pageLabel(QStringLiteral("検索エンジン"), ComboBox2, this));
    auto* row = new QHBoxLayout;
    row->addWidget(ComboBox2);
    row->addStretch();
    v->addLayout(row);
    v->addStretch();

    setRows({{ComboBox2, &Settings::SelSearch}});
}

} // namespace qn
