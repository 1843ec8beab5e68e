#pragma once
// Keeps the memo lists, the file list and the open memo true to the disk while other programs
// (a file manager, git, a sync tool, an editor) change the memo folder.

#include "platform/dirwatch.h"

#include <QObject>
#include <QTimer>
#include <functional>

namespace qn
{

class TDataModule1;
class TFileListModel;
class TSynEdit;

// What the follower needs of the window around the list and the editor.
struct FolderFollowHost {
    std::function<int()> sortColumn;
    // Selection changes made while quiet do not switch memos.
    std::function<void(bool)> setQuietSelection;
    std::function<void()> updateHeader;
    std::function<void(const QString&)> showStatus;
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
    // Looks at the open memo's file: reloads it, asks, or marks the text as orphaned when
    // another program changed, replaced or removed it.
    void checkCurrent();

Q_SIGNALS:
    // After every pass that changed the list; tests and benchmarks wait on it.
    void passDone();
    // The open memo was read again; edits made here were dropped on purpose.
    void reloaded(const QString& path);
    // The open memo's text now lives only in the editor (its file or folder vanished).
    void orphaned();

private:
    TDataModule1& m_dm;
    TFileListModel& m_model;
    TSynEdit& m_editor;
    FolderFollowHost m_host;
    DirWatch m_watch;
    QTimer m_comeBack; // looks for a vanished user directory to return
    QString m_goneDir;
    bool m_asking = false;
    bool m_askAgain = false;

    void reload();
    void orphan();
};

} // namespace qn
