// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/changebar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace qn
{

TChangeBar::TChangeBar(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("ChangeBar"));
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xff, 0xf4, 0xc8));
    pal.setColor(QPalette::WindowText, QColor(0x20, 0x20, 0x20));
    setPalette(pal);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(6, 3, 6, 3);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("ChangeBarText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setFocusPolicy(Qt::NoFocus);
    m_layout->addWidget(m_text, 1);
    hide();
}

void TChangeBar::clearChoices()
{
    // Hidden at once: their keys must not clash with those of the next question meanwhile.
    for (QWidget* w : m_parts) {
        w->hide();
        w->deleteLater();
    }
    m_parts.clear();
}

void TChangeBar::ask(const QString& topic, const QString& text, std::vector<Choice> choices)
{
    clearChoices();
    m_topic = topic;
    // The keys are told in the text too: a tooltip is no help to someone at the keyboard.
    QStringList keys;
    for (const Choice& c : choices)
        keys << c.key.toString(QKeySequence::NativeText) + QStringLiteral(": ") + c.caption;
    m_text->setText(text + QLatin1Char('\n') + keys.join(QStringLiteral("　")));
    for (Choice& c : choices) {
        auto* button = new QPushButton(c.caption, this);
        // Never the focus, never a default button: Enter and Space stay the editor's.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoDefault(false);
        button->setToolTip(c.key.toString(QKeySequence::NativeText));
        m_layout->addWidget(button);
        m_parts.push_back(button);
        const auto run = [this, button, run = std::move(c.run)] {
            // The bar may be asked again from inside the choice; this button is gone then.
            if (button->isHidden() || isHidden()) return;
            hide();
            run();
        };
        connect(button, &QPushButton::clicked, this, run);
        // The key works wherever the keyboard is in the window, as long as the bar shows.
        auto* key = new QAction(button);
        key->setShortcut(c.key);
        key->setShortcutContext(Qt::WindowShortcut);
        button->addAction(key);
        connect(key, &QAction::triggered, this, run);
    }
    show();
}

void TChangeBar::dismiss(const QString& topic)
{
    if (isHidden() || (!topic.isEmpty() && topic != m_topic)) return;
    hide();
    clearChoices();
}

QString TChangeBar::text() const
{
    return isHidden() ? QString() : m_text->text();
}

bool TChangeBar::choose(const QString& caption)
{
    if (isHidden()) return false;
    for (QWidget* w : m_parts) {
        auto* button = qobject_cast<QPushButton*>(w);
        if (button && button->text() == caption && !button->isHidden()) {
            button->click();
            return true;
        }
    }
    return false;
}

} // namespace qn
