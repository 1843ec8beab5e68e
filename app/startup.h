// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's start-up on a window and its data module.

namespace qn
{

class TDataModule1;

// Reads the settings, lists the memo folder, opens the current memo with its stored caret,
// starts following the folder and offers what a crash left behind. Stops early when the
// program ends meanwhile (dm.terminated()).
void StartUp(TDataModule1& dm);

} // namespace qn
