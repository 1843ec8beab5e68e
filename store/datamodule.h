// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The data module: owns what the program shares (the settings record and the session's flags,
// core/appdata.h), the memo list, the open memo and the memo index, and coordinates the
// operations that go between them and the editor: opening a memo, saving it, making a new
// one. Reading and writing the settings file is settings/'s (settings/settingsio.h); the
// start-up sequence that uses both is app/'s (app/startup.h).

#include "core/appdata.h"
#include "platform/memoencoding.h"
#include "store/memolist.h"
#include "store/openmemo.h"

#include <optional>
#include <vector>

namespace qn
{

class MemoHost;
class TMemoIndex;
class TSynEdit;
struct RowTexts;

enum class OpenResult { Opened, Failed, Cancelled };

struct OpenOptions {
    // A memo that cannot be opened or read is told of in a box.
    bool tell = true;
    // Read in this encoding instead of the one its bytes show.
    std::optional<MemoEncoding> as;
    // The current memo again, after another program changed it: the editor takes the new text
    // as one undoable step when the encoding stays.
    bool reload = false;
};

class TDataModule1 : public TAppData
{
    Q_OBJECT
public:
    // How long after start-up the memos' text is read for the filter, unless used sooner.
    static constexpr int kIndexReadDelayMs = 1500;

    // Ties itself to the window; app/startup.h's StartUp then reads the settings and shows the
    // memos.
    explicit TDataModule1(MemoHost* host, QObject* parent = nullptr);
    ~TDataModule1() override;

    // The memos listed from S.CurDir.
    TMemoList Memos;
    // The memo S.CurFile names, as a file.
    TOpenMemo Memo;
    // The folded text of every listed memo, for the memo filter; read in the background
    // from start-up on and kept current by the saves.
    TMemoIndex* MemoIndex = nullptr;

    // The one way a memo is opened and shown: a switch, start-up, reopening in another
    // encoding, reading a memo again after another program changed it. Opens the file at path
    // (never creating it) and puts it into the editor; path becomes CurFile. A file of
    // openProgressBytes() or more is read and made ready on another thread under a progress
    // dialog with Cancel, and the editor then takes it in one step.
    // Failed or cancelled, nothing changed and nothing was written: CurFile, the memo open
    // before (its file still open) and the editor's text stay as they were.
    OpenResult OpenMemo(TSynEdit& editor, const QString& path, const OpenOptions& options = {});
    // The file size from which opening shows its progress; returns the size it replaces.
    static qsizetype setOpenProgressBytes(qsizetype bytes);
    static qsizetype openProgressBytes();
    // Opens CurFile (never creating it) and reads it, for a memo just created. On failure it
    // tells the user and returns false; the memo open before stays open when it still can be.
    bool LoadCurFile(bool tell = true);
    // Writes the bytes, in that encoding, into the current memo. Unlike a plain rewrite, a
    // failure leaves the old file whole and returns false after telling the user.
    bool SaveCurFile(const QByteArray& bytes, MemoEncoding encoding);
    bool CreateNewMemo();
    // Saves the editor's memo into the current memo's file and clears the modified flag. A code
    // page 932 memo holding characters code page 932 cannot hold asks first; false when nothing
    // was written (cancelled or failed; the text stays in the editor, marked modified).
    bool SaveEditorMemo(TSynEdit& editor);
    // The gate of every command that leaves the memo (switching, a new memo, a change of
    // folder, mail): saves the editor's memo when it holds edits not saved yet. False when they
    // stay unsaved (cancelled or failed).
    bool maybeSave(TSynEdit& editor);

    // True when the file at CurFile is no longer the one last loaded or saved here (it may
    // also be gone).
    bool CurFileChangedOnDisk() const { return Memo.changedOnDisk(S.CurFile); }

    // Renames the current memo's file within CurDir and updates CurFile and the list.
    bool RenameCurFile(const QString& newName);
    // The name, or the name with "(n)" before its extension, so that no listed memo has it.
    // Names are compared exactly: on Linux a.txt and A.txt are two files.
    QString MakeUniqueName(const QString& name) const;
    // Lists CurDir afresh; rows gets the list's rows, read in the same look at each file.
    void ScanCurDir(std::vector<RowTexts>& rows);
    // Lists CurDir in the window; when CurFile is not among the memos, a new memo takes its
    // place. False when that failed or the program ends.
    bool ListMemosAtStartUp();
    // Makes CurDir after telling the user, when it does not exist.
    void MakeCurDirIfMissing();

    // The main window as the data module sees it.
    MemoHost* host() const { return m_host; }

private:
    // Writes the bytes to a new memo "name(n).ext" beside the changed one, which becomes the
    // current memo, and says so.
    bool SaveDiverted(const QByteArray& bytes);
    // The memo index over the listed memos, for the filter.
    void CreateMemoIndex();

    MemoHost* m_host;
};

extern TDataModule1* DataModule1;

// The message of a memo that cannot be opened, read or created; the path as the user reads it.
QString openFailedText(const QString& path);
// The message of a memo that cannot be written.
QString saveFailedText(const QString& path);

} // namespace qn
