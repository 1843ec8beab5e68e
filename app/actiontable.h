// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every command of the main window, as one table: name, category, caption and keys.

#include <QKeySequence>
#include <QString>
#include <vector>

namespace qn
{

struct ActionDef {
    const char* name;
    const char* category;
    const char* caption;
    QKeySequence key;
    QKeySequence key2;
};

const std::vector<ActionDef>& actionTable();

} // namespace qn
