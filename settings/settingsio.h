// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings file: read at start-up, written when the settings change and at the end.

namespace qn
{

class TAppData;
class TDataModule1;

// Reads the settings (writing the defaults when there is no file yet), applies them to the
// window, makes the memo folder and the current memo's file when missing, and installs the
// editing tools. False when the program cannot go on (it then ends).
bool InitSettings(TDataModule1& dm);
// Reads the settings file into the record; defaults for what it lacks, and for all of it when
// it cannot be read (it is then never written over).
bool LoadSettings(TAppData& dm);
// Writes the record, with the list's column widths, into the settings file.
bool SaveSettings(TDataModule1& dm);

} // namespace qn
