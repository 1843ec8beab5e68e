// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The busy cursor for work on a big memo that keeps the window from answering for a moment
// (opening a memo of several MB, replacing all through one): the user sees that it is busy
// rather than frozen. Below the size nothing changes, so small memos never flicker.

#include <QCursor>
#include <QGuiApplication>

namespace qn
{

class BusyCursor
{
public:
    // Bytes of text from which such work can take over half a second.
    static constexpr qsizetype kBusyBytes = qsizetype(4) << 20;

    explicit BusyCursor(qsizetype textBytes) : m_on(textBytes >= kBusyBytes)
    {
        if (m_on) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~BusyCursor()
    {
        if (m_on) QGuiApplication::restoreOverrideCursor();
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool m_on;
};

} // namespace qn
