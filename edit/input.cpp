// SPDX-License-Identifier: GPL-3.0-or-later
// What the user does in the editor: keys, the mouse and the input method. Column selection
// with Shift and drags, caret moves in big wrapped memos that lay out only what they show, and
// edits whose notices go out once they are done.
#include "edit/synedit.h"

#include <QAccessible>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace qn
{

// The editor component tells of every insertion and deletion with the count of characters
// before it, counted from the start of the text for assistive technologies, whether one listens
// or not: a key typed at the end of a 10 MB memo cost over 100 ms for that count alone. While
// no assistive technology listens, keys, input method text, undo and redo have the editor tell
// only of the edits about to be made, which costs nothing, and the notices it would have given
// go out once the edit is done, in the same order and with the same contents.
void TSynEdit::quietEdits(const std::function<void()>& edit)
{
    if (m_quietDepth > 0 || QAccessible::isActive()) {
        edit();
        return;
    }
    m_quietMask = SendScintilla(SCI_GETMODEVENTMASK);
    ++m_quietDepth;
    SendScintilla(SCI_SETMODEVENTMASK, SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE);
    const auto tell = [this] {
        takeHeldInsertion();
        SendScintilla(SCI_SETMODEVENTMASK, static_cast<unsigned long>(m_quietMask));
        --m_quietDepth;
        std::vector<HeldEdit> held = std::exchange(m_heldEdits, {});
        const int linesNow = int(SendScintilla(SCI_GETLINECOUNT));
        for (size_t i = 0; i < held.size(); ++i) {
            const HeldEdit& h = held[i];
            if (!(h.type & m_quietMask)) continue;
            const int linesAfter = i + 1 < held.size() ? held[i + 1].linesBefore : linesNow;
            const bool wasTrimming = std::exchange(m_trimming, h.trimming);
            emit SCN_MODIFIED(h.pos, h.type, h.text.constData(), int(h.text.size()),
                              linesAfter - h.linesBefore, 0, 0, 0, 0, 0);
            m_trimming = wasTrimming;
        }
    };
    try {
        edit();
    } catch (...) {
        tell();
        throw;
    }
    tell();
}

void TSynEdit::takeHeldInsertion()
{
    if (m_heldEdits.empty()) return;
    HeldEdit& last = m_heldEdits.back();
    if (last.pendingLength > 0)
        last.text = QByteArray(rangePointer(last.pos, last.pendingLength), last.pendingLength);
    last.pendingLength = 0;
}

void TSynEdit::keyPressEvent(QKeyEvent* e)
{
    quietEdits([this, e] { handleKey(e); });
}

void TSynEdit::handleKey(QKeyEvent* e)
{
    // In an empty, untouched memo End behaves as Home.
    if (e->key() == Qt::Key_End && !memoModified() && SendScintilla(SCI_GETLENGTH) == 0) {
        QKeyEvent home(e->type(), Qt::Key_Home, e->modifiers(), e->text(), e->isAutoRepeat(),
                       ushort(e->count()));
        QsciScintilla::keyPressEvent(&home);
        e->setAccepted(home.isAccepted());
        return;
    }
    // Column selection: Shift with a movement key extends a rectangle, as the editor does for
    // Alt+Shift.
    static const int kMoves[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up,     Qt::Key_Down,
                                 Qt::Key_Home, Qt::Key_End,   Qt::Key_PageUp, Qt::Key_PageDown};
    if (m_columnSelect && (e->modifiers() & Qt::ShiftModifier) &&
        !(e->modifiers() & Qt::ControlModifier) &&
        std::find(std::begin(kMoves), std::end(kMoves), e->key()) != std::end(kMoves)) {
        QKeyEvent rect(e->type(), e->key(), e->modifiers() | Qt::AltModifier, e->text(),
                       e->isAutoRepeat(), ushort(e->count()));
        QsciScintilla::keyPressEvent(&rect);
        e->setAccepted(rect.isAccepted());
        return;
    }
    QsciScintilla::keyPressEvent(e);
}

void TSynEdit::setColumnSelect(bool on)
{
    m_columnSelect = on;
    SendScintilla(SCI_SETSELECTIONMODE, on ? SC_SEL_RECTANGLE : SC_SEL_STREAM);
    // Setting the mode also makes every later caret move extend the selection, as if Shift
    // were held; the user would then type over whatever the next Ctrl+End selected.
    SendScintilla(SCI_CANCEL);
}

Qt::KeyboardModifier TSynEdit::rectangleModifier() const
{
    // The editor component takes Ctrl with a drag for a rectangle here (Alt with a drag
    // belongs to the window manager), Alt on macOS.
#ifdef Q_OS_MACOS
    return Qt::AltModifier;
#else
    return Qt::ControlModifier;
#endif
}

// A left-button drag in column selection mode is the editor's own rectangle drag.
bool TSynEdit::forwardAsRectangle(QMouseEvent* e, bool press)
{
    if (!m_columnSelect || !(e->buttons() & Qt::LeftButton)) return false;
    QMouseEvent rect(e->type(), e->position(), e->scenePosition(), e->globalPosition(), e->button(),
                     e->buttons(), e->modifiers() | rectangleModifier());
    press ? QsciScintilla::mousePressEvent(&rect) : QsciScintilla::mouseMoveEvent(&rect);
    e->setAccepted(rect.isAccepted());
    return true;
}

void TSynEdit::mousePressEvent(QMouseEvent* e)
{
    if (!forwardAsRectangle(e, true)) QsciScintilla::mousePressEvent(e);
}

void TSynEdit::mouseMoveEvent(QMouseEvent* e)
{
    if (!forwardAsRectangle(e, false)) QsciScintilla::mouseMoveEvent(e);
}

void TSynEdit::inputMethodEvent(QInputMethodEvent* e)
{
    if (!m_composing)
        m_cleanBeforeComposing =
            !m_markedModified && !m_formatChanged && SendScintilla(SCI_GETMODIFY) == 0;
    const bool commits = !e->commitString().isEmpty() || e->replacementLength() != 0;
    // The header is shown again on the text's change, which must already see the new state.
    m_composing = !e->preeditString().isEmpty();
    if (commits) m_cleanBeforeComposing = false;
    quietEdits([this, e] {
        QsciScintilla::inputMethodEvent(e);
        m_preedit.apply(*this, *e);
    });
}

void TSynEdit::undo()
{
    holdWrap();
    quietEdits([this] { QsciScintilla::undo(); });
    releaseWrap();
}

void TSynEdit::redo()
{
    holdWrap();
    quietEdits([this] { QsciScintilla::redo(); });
    releaseWrap();
}

} // namespace qn
