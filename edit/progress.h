// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Work on a big memo that can take seconds (replacing all in a memo of tens of MB, opening one)
// runs in steps, or on a thread of its own, under a modal progress bar with a cancel button, so
// the window keeps answering and the user can stop it. The dialog is run through RunModal,
// where tests answer it.

#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace qn
{

class TProgressDialog : public QDialog
{
    Q_OBJECT
public:
    // step does one slice of the work and returns how far the whole is done, from 0 to 1;
    // 1 (or more) ends the dialog as accepted. Cancel (or Escape, or closing it) rejects it;
    // no step runs after that.
    TProgressDialog(const QString& title, const QString& text, std::function<double()> step,
                    QWidget* parent = nullptr);

    // Steps run so far.
    int steps() const { return m_steps; }
    // The pause between two steps; 0 (the default) runs the next step as soon as the events
    // that came meanwhile are handled.
    void setStepInterval(int ms) { m_interval = ms; }

    QLabel* Label = nullptr;
    QProgressBar* Bar = nullptr;
    QPushButton* CancelButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void runStep();

    std::function<double()> m_step;
    int m_steps = 0;
    int m_interval = 0;
    bool m_queued = false;
};

// Runs step under a TProgressDialog until it reports the whole done (true) or the user
// cancels (false).
bool RunWithProgress(const QString& title, const QString& text, std::function<double()> step,
                     QWidget* parent = nullptr);

// Tells how far work is, from 0 to 1; false once the user cancelled, and the work should then
// stop soon.
using ProgressReport = std::function<bool(double)>;

// Runs work on a thread of its own under a TProgressDialog; the main thread only shows how far
// it is and hears Cancel. Once the dialog is up the work starts, and begin runs on the main
// thread meanwhile (what only the main thread may do for the work). True when the work ran to
// its end; false when the user cancelled, after the work has stopped. An exception the work
// throws comes out here.
bool RunInBackgroundWithProgress(const QString& title, const QString& text,
                                 std::function<void()> begin,
                                 std::function<void(const ProgressReport&)> work,
                                 QWidget* parent = nullptr);

} // namespace qn
