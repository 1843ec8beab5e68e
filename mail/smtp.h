#pragma once
// Sending one message over SMTP with libcurl, without authentication: EHLO (or HELO), MAIL
// FROM, RCPT TO, DATA with the message (libcurl doubles leading dots and ends the data),
// QUIT. The connection is closed when the call returns, whatever happened.

#include "mail/waitlimits.h"

#include <QByteArray>
#include <QString>

namespace qn
{

struct SmtpResult {
    bool ok = false;
    bool cancelled = false;
    bool wholeTimedOut = false; // ended by the limit of the whole send
    int curlCode = 0;           // CURLcode
    long responseCode = 0;      // the server's last reply code, 0 when none came
    QString detail;             // for diagnostics
};

// mailFrom and rcptTo are bare addresses; message is the whole text with CR LF line ends.
// Each wait for the server ends after stepTimeoutMs; the whole call ends with limits.
SmtpResult smtpSend(const QString& host, int port, const QByteArray& mailFrom,
                    const QByteArray& rcptTo, const QByteArray& message, int stepTimeoutMs = 30000,
                    WaitLimits limits = {});

} // namespace qn
