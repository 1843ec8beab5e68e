// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two editor commands that type the current date or time: the text replaces the selection
// (or goes in at the caret) as one undo step, shaped by the insert settings of that moment.

namespace qn
{

class TSynEdit;
struct Settings;

// Alt+; in the main window.
void InsertCurrentDate(TSynEdit& editor, const Settings& s);
// Alt+: in the main window.
void InsertCurrentTime(TSynEdit& editor, const Settings& s);

} // namespace qn
