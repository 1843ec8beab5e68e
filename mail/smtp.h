#pragma once
// Sending one message over SMTP with libcurl, without authentication: EHLO (or HELO), MAIL
// FROM, RCPT TO, DATA with the message (libcurl doubles leading dots and ends the data),
// QUIT. The connection is closed when the call returns, whatever happened.

#include <QByteArray>
#include <QString>

namespace qn
{

struct SmtpResult {
    bool ok = false;
    int curlCode = 0;      // CURLcode
    long responseCode = 0; // the server's last reply code, 0 when none came
    QString detail;        // for diagnostics
};

// mailFrom and rcptTo are bare addresses; message is the whole text with CR LF line ends.
SmtpResult smtpSend(const QString& host, int port, const QByteArray& mailFrom,
                    const QByteArray& rcptTo, const QByteArray& message,
                    int connectTimeoutSec = 30);

} // namespace qn
