// SPDX-License-Identifier: GPL-3.0-or-later
#include "edit/progress.h"

#include "platform/seams.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <thread>

namespace qn
{

namespace
{
constexpr int kBackgroundPollMs = 40;
}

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
    QTimer::singleShot(m_interval, this, &TProgressDialog::runStep);
}

bool RunWithProgress(const QString& title, const QString& text, std::function<double()> step,
                     QWidget* parent)
{
    TProgressDialog dialog(title, text, std::move(step), parent);
    return RunModal(dialog) == QDialog::Accepted;
}

bool RunInBackgroundWithProgress(const QString& title, const QString& text,
                                 std::function<void()> begin,
                                 std::function<void(const ProgressReport&)> work, QWidget* parent)
{
    std::atomic<int> permille{0};
    std::atomic<bool> stop{false}, done{false};
    std::exception_ptr failure;
    const ProgressReport report = [&](double fraction) {
        permille.store(int(std::clamp(fraction, 0.0, 1.0) * 1000), std::memory_order_relaxed);
        return !stop.load(std::memory_order_relaxed);
    };
    const auto run = [&] {
        try {
            work(report);
        } catch (...) {
            failure = std::current_exception();
        }
        done.store(true, std::memory_order_release);
    };
    std::thread worker;
    TProgressDialog dialog(
        title, text,
        [&]() -> double {
            if (!worker.joinable()) {
                worker = std::thread(run);
                if (begin) begin();
                // Above nothing, so the bar moves once the work is under way.
                return 0.001;
            }
            if (done.load(std::memory_order_acquire)) return 1.0;
            return std::max(0.001, permille.load(std::memory_order_relaxed) / 1000.0);
        },
        parent);
    // The main thread only looks in now and then, leaving the processor to the work.
    dialog.setStepInterval(kBackgroundPollMs);
    const bool accepted = RunModal(dialog) == QDialog::Accepted;
    if (!accepted) stop.store(true, std::memory_order_relaxed);
    if (worker.joinable())
        worker.join();
    else if (accepted) {
        // The dialog was closed as accepted before its first step.
        if (begin) begin();
        run();
    }
    if (failure) std::rethrow_exception(failure);
    return accepted;
}

} // namespace qn
