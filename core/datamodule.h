// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The data module: the settings record, the memo store's lists, the open memo and the
// operations that touch files. Its operations live in the folders of their subsystems.

#include "core/memolines.h"
#include "core/pzconv.h"
#include "core/settings.h"
#include "platform/fileidentity.h"
#include "platform/memoencoding.h"
#include "platform/memofile.h"

#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace qn
{

class MemoHost;
class TMemoIndex;
class TSynEdit;
class SecretBox;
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

class TDataModule1 : public QObject
{
    Q_OBJECT
public:
    // How long after start-up the memos' text is read for the filter, unless used sooner.
    static constexpr int kIndexReadDelayMs = 1500;

    // Runs the whole start-up of the memo store on the given main window.
    explicit TDataModule1(MemoHost* host, QObject* parent = nullptr);
    ~TDataModule1() override;

    // The settings record; every setting is named by its key.
    Settings S;
    QString SettingsPath;

    QStringList FilePaths;
    QStringList FileNames;
    TMemoLines MemoLines;
    // The encoding the editor wrote the bytes of MemoLines in, for the memo index.
    MemoEncoding MemoLinesEncoding = MemoEncoding::Cp932;
    MemoFile MemoStream;
    // The open memo's file as this program last loaded or saved it.
    FileIdentity CurIdentity;
    // Another program deleted or renamed the open memo's file; the text lives on in the editor.
    bool CurFileGone = false;
    // Another program changed the open memo while it held edits the user chose to keep: the
    // next save writes them to a new memo beside it instead of over the change.
    bool DivertSave = false;
    QStringList CaretMemory;
    QStringList DroppedFiles;
    bool IgnoreNextClipChange = false;
    // The converter of mail texts and web queries; its kana mode follows KanaConvType.
    TPzConv PzConv1;
    // The status clock's pattern, rebuilt whenever the settings are applied.
    QString StatusFormat;
    // The folded text of every listed memo, for the memo filter; read in the background
    // from start-up on and kept current by the saves.
    TMemoIndex* MemoIndex = nullptr;

    bool InitSettings();
    bool LoadSettings();
    bool SaveSettings();

    // The one way a memo is opened and shown: a switch, start-up, reopening in another
    // encoding, reading a memo again after another program changed it. Opens the file at path
    // (never creating it), reads it into MemoLines and puts it into the editor; path becomes
    // CurFile. A file of openProgressBytes() or more is read and made ready on another thread
    // under a progress dialog with Cancel, and the editor then takes it in one step.
    // Failed or cancelled, nothing changed and nothing was written: CurFile, the memo open
    // before (its file still open) and the editor's text stay as they were.
    OpenResult OpenMemo(TSynEdit& editor, const QString& path, const OpenOptions& options = {});
    // Opening is under way (its progress dialog may be up, and events run meanwhile).
    bool opening() const { return m_opening; }
    // The file size from which opening shows its progress; returns the size it replaces.
    static qsizetype setOpenProgressBytes(qsizetype bytes);
    static qsizetype openProgressBytes();
    // Opens CurFile (never creating it) and reads it into MemoLines, for a memo just created.
    // On failure it tells the user and returns false; the memo open before stays open when it
    // still can be.
    bool LoadCurFile(bool tell = true);
    // True when the file at CurFile is no longer the one last loaded or saved here (it may
    // also be gone).
    bool CurFileChangedOnDisk() const;
    // Writes MemoLines into the current memo. Unlike a plain rewrite, a failure leaves the old
    // file whole and returns false after telling the user.
    bool SaveCurFile();
    bool CreateNewMemo();
    // Writes MemoLines to a new memo "name(n).ext" beside the changed one, which becomes the
    // current memo, and says so.
    bool SaveDiverted();
    // Saves the editor's memo into the current memo's file and clears the modified flag. A code
    // page 932 memo holding characters code page 932 cannot hold asks first; false when nothing
    // was written (cancelled or failed; the text stays in the editor, marked modified).
    bool SaveEditorMemo(TSynEdit& editor);
    // The gate of every command that leaves the memo (switching, a new memo, a change of
    // folder, mail): saves the editor's memo when it holds edits not saved yet. False when they
    // stay unsaved (cancelled or failed).
    bool maybeSave(TSynEdit& editor);

    // Renames the current memo's file within CurDir and updates CurFile and both lists.
    bool RenameCurFile(const QString& newName);
    // The name, or the name with "(n)" before its extension, so that FileNames does not hold
    // it. Names are compared exactly: on Linux a.txt and A.txt are two files.
    QString MakeUniqueName(const QString& name) const;
    // Lists CurDir afresh into FilePaths and FileNames; rows gets the list's rows, read in the
    // same look at each file.
    void ScanCurDir(std::vector<RowTexts>& rows);

    // Ends the program after the operation in progress, without the closing sequence.
    void Terminate(int exitCode = 0);
    bool terminated() const { return m_terminated; }
    int exitCode() const { return m_exitCode; }

    // The main window as the data module sees it.
    MemoHost* host() const { return m_host; }
    SecretBox* secrets() const;

private:
    void StartUp();
    // Makes CurDir after telling the user, when it does not exist.
    void MakeCurDirIfMissing();
    // The memo index over the listed memos, for the filter.
    void CreateMemoIndex();
    // Lists CurDir in the window; when CurFile is not among the memos, a new memo takes its
    // place. False when that failed or the program ends.
    bool ListMemosAtStartUp();

    MemoHost* m_host;
    std::unique_ptr<SecretBox> m_secrets;
    bool m_terminated = false;
    int m_exitCode = 0;
    bool m_settingsUnreadable = false;
    bool m_opening = false;
};

extern TDataModule1* DataModule1;

// Index of the first entry that is exactly text (a file is identified by its name's bytes,
// letter case included), or -1.
int indexOfName(const QStringList& list, const QString& text);

// The message of a memo that cannot be opened, read or created; the path as the user reads it.
QString openFailedText(const QString& path);
// The message of a memo that cannot be written.
QString saveFailedText(const QString& path);

} // namespace qn
