// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The POP3 log-on that POP before SMTP needs (RFC 1939): connect, read the greeting, log on
// with USER and PASS or with APOP, then QUIT. No mail is read. The connection can run under
// TLS, begun with STLS (RFC 2595) or from the start (POP3S), the server's certificate checked
// against the trusted store, host name included. The socket blocks, with a time limit on
// every wait; the password and anything made from it stay out of every text this returns.

#include "mail/certproblem.h"
#include "mail/waitlimits.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QSslSocket;

namespace qn
{

struct Pop3Account {
    QString host;
    int port = 110;
    QByteArray user; // as sent: code page 932 bytes
    QByteArray password;
    bool apop = false;
    int security = 0; // PopSecurity: none, STLS, POP3S
};

enum class Pop3Status {
    LoggedOn,
    BadInput, // CR, LF or NUL in the user name or password, or no host
    HostNotFound,
    ConnectFailed, // refused, unreachable
    Timeout,
    ConnectionLost, // closed by the server before the log-on ended
    BadGreeting,    // no "+OK" greeting
    NoTimestamp,    // APOP asked, but the greeting carries no <...> time stamp
    Refused,        // the server answered -ERR to the user name, password or digest
    ProtocolError,  // an answer line longer than POP3 allows
    Cancelled,      // the user cancelled the send
    StlsNotOffered, // STLS asked, the server refused it
    Certificate,    // the server's certificate was refused (see cert)
    Tls,            // the TLS handshake failed otherwise
};

struct Pop3Result {
    Pop3Status status = Pop3Status::ConnectFailed;
    QString detail; // what went wrong, for diagnostics: the server's answer or the socket error
    CertProblem cert = CertProblem::None;

    bool ok() const { return status == Pop3Status::LoggedOn; }
};

class Pop3Client
{
public:
    // onTls, when given, hears when the TLS handshake begins (true) and has succeeded (false).
    explicit Pop3Client(int timeoutMs = 30000, WaitLimits limits = {},
                        std::function<void(bool tls)> onTls = {});
    ~Pop3Client();
    Pop3Client(const Pop3Client&) = delete;
    Pop3Client& operator=(const Pop3Client&) = delete;

    // Opens the connection, reads the greeting and logs on.
    Pop3Result connectAndLogOn(const Pop3Account& account);
    // Sends QUIT when connected, then closes; harmless when already closed.
    void disconnect();
    bool connected() const;

private:
    Pop3Result fail(Pop3Status status, const QString& detail);
    Pop3Result socketFailure(const QString& when, bool connecting = false);
    bool waitConnected();
    // Runs the TLS handshake that has been started; false, with the result, when it failed.
    bool waitEncrypted(Pop3Result& failure, const QString& when);
    bool readLine(QByteArray& line);
    bool command(const QByteArray& line, QByteArray& reply);
    // Whether a wait that ends at step must stop now; notes why.
    bool mustStop(const QDeadlineTimer& step);

    std::unique_ptr<QSslSocket> m_socket;
    int m_timeoutMs;
    WaitLimits m_limits;
    std::function<void(bool tls)> m_onTls;
    bool m_overlongLine = false;
    enum class Stop { None, Step, Whole, Cancelled } m_stop = Stop::None;
};

// The lower-case hexadecimal MD5 of the time stamp followed by the password.
QByteArray apopDigest(const QByteArray& timestamp, const QByteArray& password);
// The time stamp of a greeting, "<" to ">" inclusive; empty when there is none.
QByteArray greetingTimestamp(const QByteArray& greeting);

// Connects, logs on and disconnects.
Pop3Result pop3LogOn(const Pop3Account& account, int timeoutMs = 30000, WaitLimits limits = {},
                     std::function<void(bool tls)> onTls = {});

} // namespace qn
