#pragma once
// Work on a big memo that can take seconds (replacing all in a memo of tens of MB) runs in
// steps under a modal progress bar with a cancel button, so the window keeps answering and
// the user can stop it. The dialog is run through RunModal, where tests answer it.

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

    QLabel* Label = nullptr;
    QProgressBar* Bar = nullptr;
    QPushButton* CancelButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void runStep();

    std::function<double()> m_step;
    int m_steps = 0;
    bool m_queued = false;
};

// Runs step under a TProgressDialog until it reports the whole done (true) or the user
// cancels (false).
bool RunWithProgress(const QString& title, const QString& text, std::function<double()> step,
                     QWidget* parent = nullptr);

} // namespace qn
