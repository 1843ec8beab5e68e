// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The application object: shows an exception that escapes an event handler the way the
// program shows every failure, and keeps running.

#include <QApplication>

namespace qn
{

class TApplication : public QApplication
{
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
    // The standard exception display: a box with the exception's message.
    static void ShowException(const QString& message);
};

// The whole program: guard, start-up, message loop. Returns the exit code.
int RunProgram(int argc, char** argv);

} // namespace qn
