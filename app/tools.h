// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The commands of the editing and tools menus that are built in their own folders, tied to
// the main window and its data module.

namespace qn
{

class TMainForm;
class TDataModule1;

// Connects the conversions, find and replace, web search, the launch and help commands,
// the mail commands, the settings dialog and printing. Called once for each data module the
// window gets.
void installTools(TMainForm& form, TDataModule1& dm);

} // namespace qn
