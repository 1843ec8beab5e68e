// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/hotkeyedit.h"

#include "platform/shortcuts.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QStyle>
#include <QStyleOptionFrame>

namespace qn
{

namespace
{

struct Unshifted {
    int shifted;
    Qt::Key key;
};

// The keys behind the shifted symbols of the common (US) layout.
constexpr Unshifted kUnshifted[] = {
    {Qt::Key_Exclam, Qt::Key_1},
    {Qt::Key_At, Qt::Key_2},
    {Qt::Key_NumberSign, Qt::Key_3},
    {Qt::Key_Dollar, Qt::Key_4},
    {Qt::Key_Percent, Qt::Key_5},
    {Qt::Key_AsciiCircum, Qt::Key_6},
    {Qt::Key_Ampersand, Qt::Key_7},
    {Qt::Key_Asterisk, Qt::Key_8},
    {Qt::Key_ParenLeft, Qt::Key_9},
    {Qt::Key_ParenRight, Qt::Key_0},
    {Qt::Key_Underscore, Qt::Key_Minus},
    {Qt::Key_Plus, Qt::Key_Equal},
    {Qt::Key_BraceLeft, Qt::Key_BracketLeft},
    {Qt::Key_BraceRight, Qt::Key_BracketRight},
    {Qt::Key_Bar, Qt::Key_Backslash},
    {Qt::Key_Colon, Qt::Key_Semicolon},
    {Qt::Key_QuoteDbl, Qt::Key_Apostrophe},
    {Qt::Key_Less, Qt::Key_Comma},
    {Qt::Key_Greater, Qt::Key_Period},
    {Qt::Key_Question, Qt::Key_Slash},
    {Qt::Key_AsciiTilde, Qt::Key_QuoteLeft},
    {Qt::Key_Backtab, Qt::Key_Tab},
};

} // namespace

THotKeyEdit::THotKeyEdit(QWidget* parent) : QLineEdit(parent)
{
    setReadOnly(true);
    setContextMenuPolicy(Qt::NoContextMenu);
    setText(displayText(m_combo));
}

bool THotKeyEdit::isEmpty() const
{
    return HotKeyWord(m_combo) == 0;
}

void THotKeyEdit::setHotKey(QKeyCombination typed)
{
    QKeyCombination combo = NormalizeHotKey(typed);
    // A key without a virtual-key code could not go into a launcher's hot key word.
    if (HotKeyWord(combo) == 0) combo = QKeyCombination(Qt::Key_unknown);
    const bool changed = combo != m_combo;
    m_combo = combo;
    setText(displayText(m_combo));
    if (changed) emit hotKeyChanged(m_combo);
}

void THotKeyEdit::clear()
{
    setHotKey(QKeyCombination(Qt::Key_unknown));
}

quint16 THotKeyEdit::hotKeyWord() const
{
    return HotKeyWord(m_combo);
}

QString THotKeyEdit::displayText(QKeyCombination combo)
{
    const QString text = HotKeyText(combo);
    if (text.isEmpty()) return QStringLiteral("なし");
    // The portable form orders the modifiers Ctrl, Alt, Shift; the box shows Shift first as
    // the hot key boxes of the Windows program did.
    QStringList parts;
    const Qt::KeyboardModifiers mods = combo.keyboardModifiers();
    if (mods & Qt::ShiftModifier) parts << QStringLiteral("Shift");
    if (mods & Qt::ControlModifier) parts << QStringLiteral("Ctrl");
    if (mods & Qt::AltModifier) parts << QStringLiteral("Alt");
    parts << QKeySequence(QKeyCombination(mods & Qt::KeypadModifier, combo.key()))
                 .toString(QKeySequence::NativeText);
    return parts.join(QStringLiteral(" + "));
}

QSize THotKeyEdit::sizeHint() const
{
    const QString longest = displayText(QKeyCombination(
        Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, Qt::Key_PageDown));
    const QSize base = QLineEdit::sizeHint();
    // The text, its margins and the line edit's own inner margin of 2 pixels a side, framed
    // by the style the way QLineEdit frames its own hint.
    const QMargins margins = textMargins();
    const int textWidth =
        fontMetrics().horizontalAdvance(longest) + margins.left() + margins.right() + 4;
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    const QSize framed = style()->sizeFromContents(QStyle::CT_LineEdit, &opt,
                                                   QSize(textWidth, fontMetrics().height()), this);
    return QSize(qMax(base.width(), framed.width()), base.height());
}

QKeyCombination THotKeyEdit::combinationOf(int qtKey, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::ShiftModifier) {
        for (const Unshifted& u : kUnshifted)
            if (u.shifted == qtKey && !(modifiers & Qt::KeypadModifier))
                return QKeyCombination(modifiers, u.key);
    }
    return QKeyCombination(modifiers, Qt::Key(qtKey));
}

bool THotKeyEdit::event(QEvent* e)
{
    // Take every key before the dialog's shortcuts and mnemonics see it, except the focus
    // moves of Tab and Shift+Tab.
    if (e->type() == QEvent::ShortcutOverride) {
        auto* ke = static_cast<QKeyEvent*>(e);
        const Qt::KeyboardModifiers mods = ke->modifiers() & ~Qt::KeypadModifier;
        const bool focusMove = (ke->key() == Qt::Key_Tab && mods == Qt::NoModifier) ||
                               (ke->key() == Qt::Key_Backtab && mods == Qt::ShiftModifier);
        if (!focusMove) {
            e->accept();
            return true;
        }
    }
    return QLineEdit::event(e);
}

void THotKeyEdit::keyPressEvent(QKeyEvent* e)
{
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                         Qt::AltModifier | Qt::KeypadModifier);
    const QKeyCombination combo = combinationOf(e->key(), mods);
    // A modifier pressed on its own is the start of a combination, and a key without a
    // virtual-key code cannot be a hot key: both leave the box as it is.
    if (HotKeyWord(NormalizeHotKey(combo)) != 0) setHotKey(combo);
    e->accept();
}

} // namespace qn
