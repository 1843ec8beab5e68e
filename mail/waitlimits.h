// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What ends a wait for a mail server besides the wait's own time limit: the end of the time
// given to the whole send, and the user's cancel. Waits look at both every few milliseconds.

#include <QDeadlineTimer>

#include <atomic>

namespace qn
{

struct WaitLimits {
    QDeadlineTimer whole{QDeadlineTimer::Forever};
    const std::atomic<bool>* cancelled = nullptr;

    bool isCancelled() const { return cancelled && cancelled->load(); }
};

} // namespace qn
