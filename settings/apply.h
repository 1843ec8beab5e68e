// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace qn
{

class MainHost;
class TDataModule1;

// Pushes the whole settings record into the main window, the editor and the file list.
bool ApplySettings(MainHost& host, TDataModule1& dm);

} // namespace qn
