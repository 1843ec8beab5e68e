// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Sending one message over SMTP with libcurl: EHLO (or HELO), STARTTLS when asked, AUTH when
// asked, MAIL FROM, RCPT TO, DATA with the message (libcurl doubles leading dots and ends the
// data), QUIT. The connection is closed when the call returns, whatever happened. With TLS
// the server's certificate is checked against the trusted store, host name included.

#include "mail/certproblem.h"
#include "mail/waitlimits.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace qn
{

struct SmtpServer {
    QString host;
    int port = 25;
    int security = 0; // SmtpSecurity: none, STARTTLS (required, never dropped), SSL/TLS
    bool auth = false;
    QByteArray user; // as sent
    QByteArray password;
};

enum class SmtpFailure {
    None,
    BadInput,           // a host or an address that cannot go into the command
    StartTlsNotOffered, // STARTTLS asked, the server does not offer it
    Certificate,        // the server's certificate was refused (see cert)
    Tls,                // the TLS handshake failed otherwise
    AuthRefused,        // the server refused the user name or the password
    Other,              // connection, refused address or message, time-outs
};

struct SmtpResult {
    bool ok = false;
    bool cancelled = false;
    bool wholeTimedOut = false; // ended by the limit of the whole send
    SmtpFailure failure = SmtpFailure::None;
    CertProblem cert = CertProblem::None;
    int curlCode = 0;      // CURLcode
    long responseCode = 0; // the server's last reply code, 0 when none came
    QString detail;        // for diagnostics; never holds the password
};

// Where the send is, for the progress window: true while the TLS handshake runs.
using SmtpTlsStep = std::function<void(bool tls)>;

// mailFrom and rcptTo are bare addresses; message is the whole text with CR LF line ends.
// Each wait for the server ends after stepTimeoutMs; the whole call ends with limits.
SmtpResult smtpSend(const SmtpServer& server, const QByteArray& mailFrom, const QByteArray& rcptTo,
                    const QByteArray& message, int stepTimeoutMs = 30000, WaitLimits limits = {},
                    const SmtpTlsStep& onTlsStep = {});

// Without TLS or authentication.
SmtpResult smtpSend(const QString& host, int port, const QByteArray& mailFrom,
                    const QByteArray& rcptTo, const QByteArray& message, int stepTimeoutMs = 30000,
                    WaitLimits limits = {});

} // namespace qn
