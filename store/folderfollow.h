// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Keeps the memo lists, the file list and the open memo true to the disk while other programs
// (a file manager, git, a sync tool, an editor) change the memo folder.

#include "platform/dirwatch.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>

namespace qn
{

class TDataModule1;
class TFileListModel;
class TSynEdit;
class TChangeBar;

// What the follower needs of the window around the list and the editor.
struct FolderFollowHost {
    std::function<int()> sortColumn;
    // Selection changes made while quiet do not switch memos.
    std::function<void(bool)> setQuietSelection;
    std::function<void()> updateHeader;
    std::function<void(const QString&)> showStatus;
    // The bar above the editor that tells of changes without taking the keyboard.
    TChangeBar* bar = nullptr;
    // Selects the named row without a memo switch (none selected when it is not listed).
    std::function<void(const QString&)> selectQuietly;
    // Opens the memo at that row as a click on it does (the last row when it is past the end,
    // a new memo when the list is empty).
    std::function<void(int)> openRow;
    // Writes the open memo's recovery copy now and keeps it until the memo is saved, even when
    // the editor no longer holds what it holds.
    std::function<void()> keepRecoveryCopy;
};

class TFolderFollow : public QObject
{
    Q_OBJECT
public:
    TFolderFollow(TDataModule1& dm, TFileListModel& model, TSynEdit& editor, FolderFollowHost host,
                  QObject* parent = nullptr);

    // Starts watching CurDir when it is not watched yet (start-up, a new user directory).
    void follow();
    DirWatch& watcher() { return m_watch; }

    // One pass over the named entries (or the whole folder); what a watcher report runs.
    void applyChanges(const std::set<QByteArray>& names, bool rescan);
    // The user directory vanished: the list empties, the open text stays.
    void folderGone();
    // Looks at the open memo's file after another program changed, renamed, replaced or
    // removed it: follows a rename, reads an unedited memo again or leaves a deleted one,
    // and with edits tells of it in the bar.
    void checkCurrent();
    // The memo shown changed: a question about the one before is over.
    void memoChanged();
    // Takes the bar's question away once the memo it asked about is no longer the open one
    // (renamed, saved as a new memo, another memo opened); cheap enough for every idle turn.
    void dropStaleQuestion();

    // How long a vanished memo is waited for to turn up under another name, as a sync tool
    // delivers a rename: the new file may come a moment after the old one went.
    static constexpr int kRenameWaitMs = 1500;

Q_SIGNALS:
    // After every pass that changed the list; tests and benchmarks wait on it.
    void passDone();
    // The open memo was read again; edits made here were dropped on purpose.
    void reloaded(const QString& path);
    // The open memo's text now lives only in the editor (its file or folder vanished).
    void orphaned();
    // Another program renamed the open memo; it is open under the new name now.
    void followed(const QString& from, const QString& to);

private:
    TDataModule1& m_dm;
    TFileListModel& m_model;
    TSynEdit& m_editor;
    FolderFollowHost m_host;
    DirWatch m_watch;
    QTimer m_comeBack; // looks for a vanished user directory to return
    QString m_goneDir;
    QTimer m_recheck; // looks again once a vanished memo had time to turn up renamed
    QElapsedTimer m_missingFor;
    // Names that appeared lately, newest last: where a vanished memo may have gone.
    struct Arrival {
        QString name;
        qint64 at;
    };
    std::deque<Arrival> m_arrivals;
    QElapsedTimer m_clock;
    // The row the open memo had before the last pass, for opening its neighbour once it is
    // gone.
    int m_currentRow = -1;
    QString m_askedAbout; // the memo the bar's question is about

    void reload();
    // The open memo's edits are kept while its file changed (or went) elsewhere: the bar.
    void askAboutChange();
    void askAboutMissing();
    // Looks for the open memo under a new name; true when it was found and is open there.
    bool followRename();
    // Opens path, which holds what the open memo's file held, in its place.
    bool adopt(const QString& path, bool sameFile);
    void memoGone();
    void orphan();
};

} // namespace qn
