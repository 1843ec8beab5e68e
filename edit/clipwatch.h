// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Clipboard watching: while it is on, every new text on the system clipboard goes into the
// editor at once, inserted at the caret or appended as lines after the last line. Two check
// commands switch it and choose the mode; they act as radio items that can also both be off.

#include <QByteArrayList>
#include <QList>
#include <QMetaObject>
#include <QObject>

#include <utility>

class QAction;

namespace qn
{

class TAppData;
class TSynEdit;

// The lines of a text as clipboard watching appends them: CR LF, a lone CR and a lone LF each
// end a line, and a break at the very end opens no further line.
QByteArrayList splitClipboardLines(QByteArrayView utf8);

// Appends lines after the editor's last line (the first becomes the only line of an empty
// editor) without moving the caret.
void appendLines(TSynEdit& editor, const QByteArrayList& utf8Lines);

class TClipWatch : public QObject
{
    Q_OBJECT
public:
    enum Mode { InsertAtCaret = 0, AppendAtEnd = 1 };

    // Takes the actions actWatchClipBrd (insert) and actWatchAddClipBrd (append), makes them
    // check items and connects them. Watching starts off.
    TClipWatch(TSynEdit& editor, QAction& insert, QAction& append, TAppData& dm,
               QObject* parent = nullptr);

    void actWatchClipBrdExecute();
    void actWatchAddClipBrdExecute();
    // A change of the clipboard's content while the monitor is on.
    void ClipboardChange();

    bool monitorEnabled() const { return m_monitor; }
    int ClipWatchMode = InsertAtCaret;

private:
    void setMonitor(bool on);
    void takeText(int mode, const QByteArray& utf8);
    // Texts that came while a memo was being opened, each with the mode it came in.
    void takeWaitingTexts();

    TSynEdit& m_editor;
    TAppData& m_dm;
    QAction* m_insert;
    QAction* m_append;
    bool m_monitor = false;
    QMetaObject::Connection m_changed;
    QList<std::pair<int, QByteArray>> m_waiting;
};

} // namespace qn
