// SPDX-License-Identifier: GPL-3.0-or-later
#include "mail/sendprogress.h"

#include "platform/seams.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace qn
{

TSendProgressDlg::TSendProgressDlg(std::function<SendOutcome(SendProgress&)> job, QWidget* parent)
    : QDialog(parent), m_job(std::move(job))
{
    setWindowTitle(QStringLiteral("簡易メール送信"));
    Label1 = new QLabel(this);
    Label1->setMinimumWidth(320);
    CancelBtn = new QPushButton(QStringLiteral("キャンセル"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(CancelBtn, &QPushButton::clicked, this, &TSendProgressDlg::reject);
    // The step is reported from the sending thread; the label changes on this one.
    m_progress.onStep = [this](SendStep step) {
        QMetaObject::invokeMethod(
            this, [this, step] { showStep(step); }, Qt::QueuedConnection);
    };
}

TSendProgressDlg::~TSendProgressDlg()
{
    if (m_thread) {
        m_progress.cancelled = true;
        m_thread->wait();
        delete m_thread;
    }
}

void TSendProgressDlg::start()
{
    if (m_thread) return;
    m_thread = QThread::create([this] { m_outcome = m_job(m_progress); });
    connect(m_thread, &QThread::finished, this, [this] {
        m_finished = true;
        // The window closes itself when the send is over, however it ended.
        if (isVisible()) done(QDialog::Accepted);
    });
    m_thread->start();
}

void TSendProgressDlg::showStep(SendStep step)
{
    if (m_progress.cancelled) return;
    switch (step) {
    case SendStep::PopLogOn:
        Label1->setText(kPopStepText);
        break;
    case SendStep::PopTls:
        Label1->setText(kPopTlsStepText);
        break;
    case SendStep::Smtp:
        Label1->setText(kSmtpStepText);
        break;
    case SendStep::SmtpTls:
        Label1->setText(kSmtpTlsStepText);
        break;
    }
}

SendOutcome TSendProgressDlg::run()
{
    Label1->setText(kPreparingText);
    start();
    RunModal(*this);
    // Closed before the send was over (or never shown): stop it and wait for its end, which
    // the waits' short slices keep brief.
    if (!m_finished) {
        m_progress.cancelled = true;
        m_thread->wait();
        m_finished = true;
    }
    return m_outcome;
}

void TSendProgressDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Finished before the window came up: close it at once.
    if (m_finished || (m_thread && m_thread->isFinished()))
        QMetaObject::invokeMethod(
            this, [this] { done(QDialog::Accepted); }, Qt::QueuedConnection);
}

void TSendProgressDlg::reject()
{
    // The send ends at its next look at the cancel; the window stays until it has.
    if (m_finished) {
        QDialog::reject();
        return;
    }
    m_progress.cancelled = true;
    Label1->setText(kCancellingText);
    CancelBtn->setEnabled(false);
}

} // namespace qn
