// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The hot key box: captures one key combination as it is typed and keeps it in the form the
// launchers use (see NormalizeHotKey). It starts with no key.

#include <QKeyCombination>
#include <QLineEdit>

namespace qn
{

class THotKeyEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit THotKeyEdit(QWidget* parent = nullptr);

    // The combination held, Qt::Key_unknown as key when there is none.
    QKeyCombination hotKey() const { return m_combo; }
    bool isEmpty() const;
    // Takes a typed combination through the box's rules.
    void setHotKey(QKeyCombination typed);
    // Back to no key. Hides QLineEdit::clear so the key and the text cannot part.
    void clear();
    // The hot key word of the combination held (0 for none).
    quint16 hotKeyWord() const;

    // The text the box shows: "なし", or e.g. "Ctrl + Alt + M".
    static QString displayText(QKeyCombination combo);
    // The key a typed key event stands for: Qt reports the shifted symbol of a number or
    // punctuation key ("!" for Shift+1); a hot key needs the key itself.
    static QKeyCombination combinationOf(int qtKey, Qt::KeyboardModifiers modifiers);

    // Wide enough for the longest combination, so it is never shown scrolled.
    QSize sizeHint() const override;

signals:
    void hotKeyChanged(QKeyCombination combo);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QKeyCombination m_combo{Qt::Key_unknown};
};

} // namespace qn
