// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the memo commands and the data module's start-up need of the main window besides the
// editor: the file list and the memo switch it drives.

#include "core/mainhost.h"

#include <optional>
#include <vector>

namespace qn
{

class TDataModule1;
struct RowTexts;

class MemoHost : public MainHost
{
public:
    // Ties the window to its data module (nullptr unties it).
    virtual void setDataModule(TDataModule1* dm) = 0;
    virtual TDataModule1* dataModule() const = 0;

    // The rows again from the data module's lists, sorted as the list is.
    virtual void FillFileList() = 0;
    // The same with the rows the folder scan read along with the paths.
    virtual void FillFileList(std::vector<RowTexts>&& scanned) = 0;
    // Selects the current memo's row, which switches to it.
    virtual void SelectCurFileRow() = 0;
    virtual int selectedRow() const = 0;
    // A full memo switch, as a click on the row.
    virtual void selectRow(int row) = 0;
    virtual void removeRowQuietly(int row) = 0;
    virtual void clearRows() = 0;
    virtual void setSortColumn(int column) = 0;
    // Starts editing the caption of the row in place, in the list.
    virtual void editCaption(int row) = 0;
    // The list has the keys and no caption is being edited.
    virtual bool listHasFocus() const = 0;
    virtual void StoreCaretPos() = 0;
    // Starts following the memo folder on disk when it is not followed yet.
    virtual void followFolder() = 0;
    // At start-up: offers a recovery copy that a crash left behind.
    virtual void offerRecovery() = 0;
    // At start-up, once the memo is shown: the caret to caretOffset when given (kept inside
    // the text), the window raised and the keys in the editor.
    virtual void showStartMemo(std::optional<int> caretOffset) = 0;
};

} // namespace qn
