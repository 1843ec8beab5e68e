#pragma once

namespace qn {

class TMainForm;
class TDataModule1;

// Pushes the whole settings record into the main window, the editor and the file list.
bool ApplySettings(TMainForm& form, TDataModule1& dm);

} // namespace qn
