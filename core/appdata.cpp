// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/appdata.h"

#include "platform/secret.h"

#include <QCoreApplication>
#include <QTimer>

namespace qn
{

TAppData::TAppData(QObject* parent)
    : QObject(parent), m_secrets(std::make_unique<SecretBox>(SecretBox::defaultKeyPath()))
{
}

TAppData::~TAppData() = default;

void TAppData::Terminate(int exitCode)
{
    if (m_terminated) return;
    m_terminated = true;
    m_exitCode = exitCode;
    // Leaves the message loop once the operation in progress is over; at start-up, before the
    // loop runs, the entry point checks terminated() instead.
    QTimer::singleShot(0, qApp, [exitCode] { QCoreApplication::exit(exitCode); });
}

} // namespace qn
