// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files dropped on the main window or on the editor: their paths go into DroppedFiles and the
// drop menu opens at the mouse, offering to join their text to the end of the memo or to add
// them to the user directory.

#include <QObject>
#include <QPoint>
#include <QStringList>

class QMenu;
class QMimeData;

namespace qn
{

class TAppData;
class MainHost;
class TSynEdit;

// The local files a drag carries, in its order.
QStringList droppedLocalFiles(const QMimeData* data);

// A file's text as the join takes it: its bytes up to the first zero byte, every line ended by
// CR LF (nothing for an empty file).
QByteArray fileTextForJoin(QByteArrayView bytes);

// Joins the files' text to the end of the editor's text: the first file's first line continues
// the memo's last line, and as every line of a file ends with a line break, each further file
// starts a line of its own. Leaves the caret at the very end with the focus in the editor. A file
// that cannot be read stops the join there: it is reported, the files before it stay joined and the
// caret stays. The join is one undo step and marks the memo modified. Returns true when every file
// was joined.
bool joinFilesToEnd(TSynEdit& editor, const QStringList& paths);

class TDropHandler : public QObject
{
    Q_OBJECT
public:
    // Builds PopupMenu3 from the window's popup3 actions and watches the window, the editor
    // and the editor's viewport for dragged files.
    TDropHandler(MainHost& host, TAppData& dm, QObject* parent = nullptr);

    QMenu* PopupMenu3 = nullptr;

    // A drop on the window outside the editor: the menu opens whatever the number of files.
    void FormDropFiles(const QStringList& paths, const QPoint& globalPos);
    // A drop on the editor: nothing happens without a path.
    void SynEdit1DropFiles(const QStringList& paths, const QPoint& globalPos);
    void actPaste2EndLineExecute();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showDropMenu(const QStringList& paths, const QPoint& globalPos);

    MainHost& m_host;
    TAppData& m_dm;
};

} // namespace qn
