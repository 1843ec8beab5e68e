#include "edit/progress.h"

#include "platform/seams.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace qn
{

TProgressDialog::TProgressDialog(const QString& title, const QString& text,
                                 std::function<double()> step, QWidget* parent)
    : QDialog(parent), m_step(std::move(step))
{
    setObjectName(QStringLiteral("ProgressDialog"));
    setWindowTitle(title);
    setModal(true);
    Label = new QLabel(text, this);
    Bar = new QProgressBar(this);
    Bar->setRange(0, 1000);
    Bar->setValue(0);
    Bar->setTextVisible(false);
    CancelButton = new QPushButton(QStringLiteral("キャンセル"), this);
    CancelButton->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label);
    layout->addWidget(Bar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    setMinimumWidth(360);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TProgressDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_queued) {
        m_queued = true;
        // The first step once the dialog is up; each step queues the next behind the events
        // that came meanwhile, so the bar is drawn and Cancel is heard between steps.
        QTimer::singleShot(0, this, &TProgressDialog::runStep);
    }
}

void TProgressDialog::runStep()
{
    if (!isVisible()) return; // cancelled: no step after that
    ++m_steps;
    const double done = m_step();
    if (!std::isfinite(done) || done >= 1.0) {
        Bar->setValue(Bar->maximum());
        accept();
        return;
    }
    Bar->setValue(int(std::max(0.0, done) * Bar->maximum()));
    QTimer::singleShot(0, this, &TProgressDialog::runStep);
}

bool RunWithProgress(const QString& title, const QString& text, std::function<double()> step,
                     QWidget* parent)
{
    TProgressDialog dialog(title, text, std::move(step), parent);
    return RunModal(dialog) == QDialog::Accepted;
}

} // namespace qn
