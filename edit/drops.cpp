// SPDX-License-Identifier: GPL-3.0-or-later
#include "edit/drops.h"

#include "core/appdata.h"
#include "core/mainhost.h"
#include "core/memolines.h"
#include "edit/synedit.h"
#include "platform/cp932.h"
#include "platform/filename.h"
#include "platform/files.h"
#include "platform/seams.h"

#include <QAction>
#include <QDropEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <optional>

namespace qn
{

QStringList droppedLocalFiles(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        // The URL carries the name's bytes percent-encoded; toLocalFile() would decode them as
        // UTF-8 and lose a name that is not (platform/filename.h).
        QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        if (!url.host().isEmpty()) bytes.prepend("//" + url.host().toUtf8());
        paths << fileNameFromBytes(bytes);
    }
    return paths;
}

QByteArray fileTextForJoin(QByteArrayView bytes)
{
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0) bytes.truncate(zero);
    return normalizeLineBreaks(bytes);
}

namespace
{

// Reads a whole regular file; a folder, a vanished or unreadable file gives nothing.
std::optional<QByteArray> readWholeFile(const QString& path)
{
    return fs::readFile(path);
}

} // namespace

bool joinFilesToEnd(TSynEdit& editor, const QStringList& paths)
{
    // Appended rather than set as a whole text: setting the text would drop the modified mark,
    // and a memo switch would then leave the joined text unsaved.
    editor.beginUndoAction();
    for (const QString& path : paths) {
        const std::optional<QByteArray> bytes = readWholeFile(path);
        if (!bytes) {
            editor.endUndoAction();
            MessageBox(QStringLiteral("以下のファイルを読み込めません。\n") + displayFileName(path),
                       kCaptionError);
            return false;
        }
        // The memo's text, the file's lines and one more line break, set as the whole text,
        // where a break at the very end opens no further line: that last break only ends the
        // file's last line, so appending the file's lines gives the same text.
        // A dropped file may be UTF-8 or code page 932, whatever the memo is; its line
        // breaks become the memo's.
        QByteArray utf8 = fileTextAsUtf8(fileTextForJoin(*bytes));
        if (editor.lineBreak() != "\r\n") utf8.replace("\r\n", editor.lineBreak());
        editor.appendEditorText(utf8);
    }
    editor.endUndoAction();
    editor.setCaretOffset(editor.memoLength());
    editor.setFocus();
    return true;
}

TDropHandler::TDropHandler(MainHost& host, TAppData& dm, QObject* parent)
    : QObject(parent), m_host(host), m_dm(dm)
{
    setObjectName(QStringLiteral("DropHandler"));
    QMainWindow& window = host.mainWindow();
    PopupMenu3 = new QMenu(&window);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    PopupMenu3->addAction(host.action("actPaste2Cursor"));
    PopupMenu3->addAction(host.action("actPaste2EndLine"));
    PopupMenu3->addAction(host.action("actAddFile"));
    PopupMenu3->addSeparator();
    // Choosing it only closes the menu.
    PopupMenu3->addAction(QStringLiteral("キャンセル"))->setObjectName(QStringLiteral("Cancel3"));
    connect(host.action("actPaste2EndLine"), &QAction::triggered, this,
            &TDropHandler::actPaste2EndLineExecute);

    window.setAcceptDrops(true);
    window.installEventFilter(this);
    host.editor().installEventFilter(this);
    host.editor().viewport()->installEventFilter(this);
}

void TDropHandler::FormDropFiles(const QStringList& paths, const QPoint& globalPos)
{
    showDropMenu(paths, globalPos);
}

void TDropHandler::SynEdit1DropFiles(const QStringList& paths, const QPoint& globalPos)
{
    if (!paths.isEmpty()) showDropMenu(paths, globalPos);
}

void TDropHandler::showDropMenu(const QStringList& paths, const QPoint& globalPos)
{
    m_dm.DroppedFiles = paths;
    m_host.action("actPaste2Cursor")->setVisible(false);
    // Opened after the drop has finished, so the drag source is not kept waiting on the menu.
    QTimer::singleShot(0, PopupMenu3, [menu = PopupMenu3, globalPos] { menu->popup(globalPos); });
}

void TDropHandler::actPaste2EndLineExecute()
{
    joinFilesToEnd(m_host.editor(), m_dm.DroppedFiles);
}

bool TDropHandler::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    auto* drop = static_cast<QDropEvent*>(event);
    const QStringList paths = droppedLocalFiles(drop->mimeData());
    // Text dragged inside the editor, or anything else without files, takes its usual way.
    if (paths.isEmpty()) return QObject::eventFilter(watched, event);
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (type == QEvent::Drop) {
        auto* widget = static_cast<QWidget*>(watched);
        const QPoint at = widget->mapToGlobal(drop->position().toPoint());
        if (watched == &m_host.mainWindow())
            FormDropFiles(paths, at);
        else
            SynEdit1DropFiles(paths, at);
    }
    return true;
}

} // namespace qn
