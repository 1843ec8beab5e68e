// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A bar above the editor that tells of something another program did to the open memo and
// offers what can be done about it. Unlike a message box it never takes the keyboard: typing
// goes on into the editor while it stands, and its choices are reached with the mouse or with
// a key that holds a modifier, so no letter typed into the memo can answer it.

#include <QFrame>
#include <QKeySequence>
#include <QString>
#include <functional>
#include <vector>

class QLabel;
class QHBoxLayout;

namespace qn
{

class TChangeBar : public QFrame
{
    Q_OBJECT
public:
    struct Choice {
        QString caption;
        QKeySequence key;
        std::function<void()> run;
    };

    explicit TChangeBar(QWidget* parent = nullptr);

    // Shows the text with one button per choice, in place of whatever it showed before. The
    // bar goes away before a choice runs.
    void ask(const QString& topic, const QString& text, std::vector<Choice> choices);
    // Hides the bar when it stands for this topic (any topic when empty).
    void dismiss(const QString& topic = QString());
    // What the bar stands for now; empty while hidden.
    QString topic() const { return isHidden() ? QString() : m_topic; }
    QString text() const;
    // Runs the choice with that caption as a click on its button does; false when none shows.
    bool choose(const QString& caption);

private:
    void clearChoices();

    QLabel* m_text = nullptr;
    QHBoxLayout* m_layout = nullptr;
    QString m_topic;
    std::vector<QWidget*> m_parts; // the buttons and key actions of the current question
};

} // namespace qn
