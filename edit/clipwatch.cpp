// SPDX-License-Identifier: GPL-3.0-or-later
#include "edit/clipwatch.h"

#include "core/appdata.h"
#include "edit/synedit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTimer>

namespace qn
{

QByteArrayList splitClipboardLines(QByteArrayView text)
{
    QByteArrayList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') continue;
        lines << text.sliced(start, i - start).toByteArray();
        if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < n) lines << text.sliced(start).toByteArray();
    return lines;
}

void appendLines(TSynEdit& editor, const QByteArrayList& lines)
{
    if (lines.isEmpty()) return;
    QByteArray chunk;
    bool first = editor.isEmpty();
    for (const QByteArray& line : lines) {
        if (!first) chunk += editor.lineBreak();
        chunk += line;
        first = false;
    }
    // Appending leaves the caret and the selection where they are, and stays one undo step.
    editor.appendEditorText(chunk);
}

TClipWatch::TClipWatch(TSynEdit& editor, QAction& insert, QAction& append, TAppData& dm,
                       QObject* parent)
    : QObject(parent), m_editor(editor), m_dm(dm), m_insert(&insert), m_append(&append)
{
    setObjectName(QStringLiteral("JvClipboardMonitor1"));
    for (QAction* a : {m_insert, m_append}) {
        a->setCheckable(true);
        a->setChecked(false);
    }
    connect(m_insert, &QAction::triggered, this, &TClipWatch::actWatchClipBrdExecute);
    connect(m_append, &QAction::triggered, this, &TClipWatch::actWatchAddClipBrdExecute);
}

// A check item has already flipped its own mark when triggered fires, so both handlers
// decide by the monitor and the other command's mark and then set both marks themselves.
void TClipWatch::actWatchClipBrdExecute()
{
    if (!m_monitor) {
        ClipWatchMode = InsertAtCaret;
        m_dm.IgnoreNextClipChange = true;
        m_insert->setChecked(true);
        m_append->setChecked(false);
        setMonitor(true);
    } else if (m_append->isChecked()) {
        ClipWatchMode = InsertAtCaret;
        m_append->setChecked(false);
        m_insert->setChecked(true);
    } else {
        setMonitor(false);
        m_insert->setChecked(false);
    }
}

void TClipWatch::actWatchAddClipBrdExecute()
{
    if (!m_monitor) {
        ClipWatchMode = AppendAtEnd;
        m_dm.IgnoreNextClipChange = true;
        m_append->setChecked(true);
        m_insert->setChecked(false);
        setMonitor(true);
    } else if (m_insert->isChecked()) {
        ClipWatchMode = AppendAtEnd;
        m_insert->setChecked(false);
        m_append->setChecked(true);
    } else {
        setMonitor(false);
        m_append->setChecked(false);
    }
}

void TClipWatch::setMonitor(bool on)
{
    if (on == m_monitor) return;
    m_monitor = on;
    if (!on) {
        disconnect(m_changed);
        return;
    }
    m_changed = connect(QApplication::clipboard(), &QClipboard::dataChanged, this,
                        &TClipWatch::ClipboardChange);
    // Joining a clipboard viewer chain reports the present content once at once; the
    // notification is kept so that IgnoreNextClipChange swallows exactly this one.
    ClipboardChange();
}

void TClipWatch::ClipboardChange()
{
    if (m_dm.IgnoreNextClipChange) {
        m_dm.IgnoreNextClipChange = false;
        return;
    }
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasText()) return;
    if (m_dm.opening() || !m_waiting.isEmpty()) {
        // A memo is being opened under its progress dialog, and the text shown is about to be
        // replaced: the text goes into the memo shown once the opening is over.
        m_waiting.append({ClipWatchMode, data->text().toUtf8()});
        if (m_waiting.size() == 1) QTimer::singleShot(50, this, &TClipWatch::takeWaitingTexts);
        return;
    }
    if (ClipWatchMode == InsertAtCaret)
        m_editor.paste();
    else
        appendLines(m_editor, splitClipboardLines(data->text().toUtf8()));
}

void TClipWatch::takeWaitingTexts()
{
    if (m_dm.opening()) {
        QTimer::singleShot(50, this, &TClipWatch::takeWaitingTexts);
        return;
    }
    for (const auto& [mode, text] : std::exchange(m_waiting, {}))
        takeText(mode, text);
}

void TClipWatch::takeText(int mode, const QByteArray& utf8)
{
    const QByteArrayList lines = splitClipboardLines(utf8);
    if (mode != InsertAtCaret) {
        appendLines(m_editor, lines);
        return;
    }
    // As a paste would put it in: the memo's own line breaks.
    QByteArray joined = lines.join(m_editor.lineBreak());
    if (utf8.endsWith('\n') || utf8.endsWith('\r')) joined += m_editor.lineBreak();
    m_editor.replaceSelectedEditorText(joined);
}

} // namespace qn
