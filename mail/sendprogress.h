// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The small window shown while a memo is mailed: which step runs, and a cancel button. The
// send itself runs on a thread of its own, so the main window keeps painting and answering.

#include "mail/sendmail.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QThread;

namespace qn
{

inline const QString kPopStepText = QStringLiteral("POP before SMTPでログオンしています…");
inline const QString kSmtpStepText = QStringLiteral("SMTPサーバにメールを送信しています…");
inline const QString kPopTlsStepText =
    QStringLiteral("POPサーバと暗号化した接続(TLS)を確立しています…");
inline const QString kSmtpTlsStepText =
    QStringLiteral("SMTPサーバと暗号化した接続(TLS)を確立しています…");
inline const QString kPreparingText = QStringLiteral("メールの送信を準備しています…");
inline const QString kCancellingText = QStringLiteral("送信を中止しています…");

class TSendProgressDlg : public QDialog
{
    Q_OBJECT
public:
    // job runs on its own thread once the window is shown; it gets the progress to report to.
    explicit TSendProgressDlg(std::function<SendOutcome(SendProgress&)> job,
                              QWidget* parent = nullptr);
    ~TSendProgressDlg() override;

    // Runs the window (through the modal seam) until the send has ended, and gives its
    // outcome. A window closed early cancels the send and still waits for its end.
    SendOutcome run();

    QLabel* Label1;
    QPushButton* CancelBtn;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override; // Esc and the close button cancel, as the button does

private:
    void start();
    void showStep(SendStep step);

    std::function<SendOutcome(SendProgress&)> m_job;
    SendProgress m_progress;
    SendOutcome m_outcome;
    QThread* m_thread = nullptr;
    bool m_finished = false;
};

} // namespace qn
