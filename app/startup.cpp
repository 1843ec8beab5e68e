// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup.h"

#include "platform/files.h"
#include "settings/settingsio.h"
#include "store/datamodule.h"
#include "store/memohost.h"

namespace qn
{

void StartUp(TDataModule1& dm)
{
    MemoHost& host = *dm.host();
    InitSettings(dm);
    if (dm.terminated()) return;
    // A save cut short (the program killed between writing and renaming) leaves its file; one
    // still being written, here or by another copy of the program on a shared folder, is held
    // locked and stays.
    fs::removeStaleSaveFiles(dm.S.CurDir);
    if (!dm.ListMemosAtStartUp()) return;
    const QString wanted = dm.S.CurFile;
    host.SelectCurFileRow();
    if (dm.terminated()) return;
    // The stored caret belongs to the stored memo, not to one that opened in its stead.
    host.showStartMemo(dm.S.CurFile == wanted ? std::optional<int>(dm.S.EditorSelStart)
                                              : std::nullopt);
    host.followFolder();
    host.offerRecovery();
}

} // namespace qn
