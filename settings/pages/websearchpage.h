// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings page "Web検索": the search engine the web search command uses.

#include "settings/pages/settingspage.h"

class QComboBox;

namespace qn
{

class TWebSearchPage : public TSettingsPage
{
    Q_OBJECT
public:
    explicit TWebSearchPage(QWidget* parent = nullptr);

    QComboBox* ComboBox2; // SelSearch
};

} // namespace qn
