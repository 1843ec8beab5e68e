// SPDX-License-Identifier: GPL-3.0-or-later
#include "mail/pop3.h"

#include "core/settings.h"
#include "platform/castore.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include <algorithm>

namespace qn
{
namespace
{

// The most bytes of an unfinished answer line that readLine lets wait in the socket's buffer, and
// the most it takes for one line.
constexpr qsizetype kMaxReplyLine = 4096;
// How often a wait looks at the cancel and the limit of the whole send.
constexpr int kSliceMs = 50;

// Any of these in the user name or password would end the USER, PASS or APOP line early, and the
// rest would reach the server as a command of its own.
bool hasForbiddenByte(const QByteArray& s)
{
    return s.contains('\r') || s.contains('\n') || s.contains('\0');
}

// The server's answer without its line end, cut short: never the command that was sent.
QString replyText(const QByteArray& reply)
{
    // trimmed() drops the CR LF and other surrounding blanks, left(200) caps the length, and
    // Latin-1 maps every byte to a character, so no answer fails to convert.
    return QString::fromLatin1(reply.trimmed().left(200));
}

// The one reason the user is told, the most telling first: whom to trust decides before how
// long or for which name.
CertProblem certProblemOf(const QList<QSslError>& errors)
{
    // found only moves to a higher rank. For example, HostNameMismatch (2) and then
    // SelfSignedCertificate (4) give UnknownIssuer. An empty list gives None.
    CertProblem found = CertProblem::None;
    const auto rank = [](CertProblem p) {
        switch (p) {
        case CertProblem::UnknownIssuer:
            return 4;
        case CertProblem::Expired:
        case CertProblem::NotYetValid:
            return 3;
        case CertProblem::NameMismatch:
            return 2;
        case CertProblem::Other:
            return 1;
        case CertProblem::None:
            break;
        }
        return 0;
    };
    for (const QSslError& e : errors) {
        // Error kinds not named below stay Other, ranked 1, so they still beat None but lose to
        // every named kind.
        CertProblem p = CertProblem::Other;
        switch (e.error()) {
        case QSslError::CertificateExpired:
            p = CertProblem::Expired;
            break;
        case QSslError::CertificateNotYetValid:
            p = CertProblem::NotYetValid;
            break;
        case QSslError::HostNameMismatch:
            p = CertProblem::NameMismatch;
            break;
        case QSslError::UnableToGetIssuerCertificate:
        case QSslError::UnableToGetLocalIssuerCertificate:
        case QSslError::UnableToVerifyFirstCertificate:
        case QSslError::SelfSignedCertificate:
        case QSslError::SelfSignedCertificateInChain:
        case QSslError::CertificateUntrusted:
            p = CertProblem::UnknownIssuer;
            break;
        default:
            break;
        }
        if (rank(p) > rank(found)) found = p;
    }
    return found;
}

} // namespace

QByteArray apopDigest(const QByteArray& timestamp, const QByteArray& password)
{
    // The digest covers the time stamp with its angle brackets and the password appended directly,
    // with nothing between them; toHex yields 32 lower-case hex digits.
    return QCryptographicHash::hash(timestamp + password, QCryptographicHash::Md5).toHex();
}

QByteArray greetingTimestamp(const QByteArray& greeting)
{
    // Takes the first '<' and the first '>' after it, so "+OK hi <12.34@host>" gives
    // "<12.34@host>". A '>' that only comes before the '<' gives an empty result.
    const qsizetype open = greeting.indexOf('<');
    if (open < 0) return {};
    const qsizetype close = greeting.indexOf('>', open);
    if (close < 0) return {};
    return greeting.mid(open, close - open + 1);
}

Pop3Client::Pop3Client(int timeoutMs, WaitLimits limits, std::function<void(bool tls)> onTls)
    : m_socket(new QSslSocket), m_timeoutMs(timeoutMs), m_limits(limits), m_onTls(std::move(onTls))
{
    // Starts from Qt's default trust store with peer verification on. A non-empty path from
    // caBundleOverride replaces the CA list with the PEM certificates read from it.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (const QString bundle = caBundleOverride(); !bundle.isEmpty())
        tls.setCaCertificates(QSslCertificate::fromPath(bundle, QSsl::Pem));
    m_socket->setSslConfiguration(tls);
}

bool Pop3Client::mustStop(const QDeadlineTimer& step)
{
    // The cancel is checked first, then the whole send's deadline, then the step. m_stop is never
    // cleared here, so once set, every later call returns true until connectAndLogOn resets it.
    if (m_limits.isCancelled())
        m_stop = Stop::Cancelled;
    else if (m_limits.whole.hasExpired())
        m_stop = Stop::Whole;
    else if (step.hasExpired())
        m_stop = Stop::Step;
    return m_stop != Stop::None;
}

Pop3Client::~Pop3Client()
{
    // Goes through disconnect, so a connection still open gets a QUIT unless a cancel or the whole
    // limit stopped it.
    disconnect();
}

bool Pop3Client::connected() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

Pop3Result Pop3Client::fail(Pop3Status status, const QString& detail)
{
    return Pop3Result{status, detail, CertProblem::None};
}

Pop3Result Pop3Client::socketFailure(const QString& when, bool connecting)
{
    // An overlong line makes readLine stop without any socket error, so it is checked first. A
    // stop reason comes next, because it explains the wait's end better than whatever error the
    // socket shows.
    if (m_overlongLine)
        return fail(Pop3Status::ProtocolError, when + QStringLiteral(": answer line too long"));
    switch (m_stop) {
    case Stop::Cancelled:
        return fail(Pop3Status::Cancelled, when + QStringLiteral(": cancelled"));
    case Stop::Whole:
        return fail(Pop3Status::Timeout,
                    when + QStringLiteral(": the whole send took longer than its limit"));
    case Stop::Step:
        return fail(Pop3Status::Timeout, when + QStringLiteral(": timed out"));
    case Stop::None:
        break;
    }
    switch (m_socket->error()) {
    case QAbstractSocket::HostNotFoundError:
        return fail(Pop3Status::HostNotFound,
                    when + QStringLiteral(": ") + m_socket->errorString());
    case QAbstractSocket::SocketTimeoutError:
        return fail(Pop3Status::Timeout, when + QStringLiteral(": timed out"));
    case QAbstractSocket::RemoteHostClosedError:
        return fail(Pop3Status::ConnectionLost, when + QStringLiteral(": closed by the server"));
    default:
        // Still connected: the wait ended on our own deadline.
        if (connected()) return fail(Pop3Status::Timeout, when + QStringLiteral(": timed out"));
        // Only waitConnected's caller passes connecting = true, so a socket error there reads as
        // ConnectFailed rather than ConnectionLost.
        return fail(connecting ? Pop3Status::ConnectFailed : Pop3Status::ConnectionLost,
                    when + QStringLiteral(": ") + m_socket->errorString());
    }
}

bool Pop3Client::waitConnected()
{
    // Waiting for the connection in slices would abort it at the end of the first slice;
    // a local event loop lets the cancel and the limits be looked at meanwhile.
    const QDeadlineTimer step(m_timeoutMs);
    QEventLoop loop;
    QTimer slice;
    QObject::connect(&slice, &QTimer::timeout, &loop, [&] {
        if (mustStop(step)) loop.quit();
    });
    QObject::connect(m_socket.get(), &QAbstractSocket::connected, &loop, &QEventLoop::quit);
    QObject::connect(m_socket.get(), &QAbstractSocket::errorOccurred, &loop, &QEventLoop::quit);
    // The state is checked before exec because the connection may already be up, or have failed,
    // before the loop starts. Its signals would then have fired already, and the loop would wait
    // until a slice timer stopped it.
    slice.start(kSliceMs);
    if (m_socket->state() != QAbstractSocket::ConnectedState && !mustStop(step) &&
        m_socket->state() != QAbstractSocket::UnconnectedState)
        loop.exec();
    // Whether the loop ended on connected, on an error or on a stop, only the socket's state
    // decides the result.
    return connected();
}

bool Pop3Client::waitEncrypted(Pop3Result& failure, const QString& when)
{
    // onTls hears true before every handshake wait and false only after a success.
    if (m_onTls) m_onTls(true);
    const QDeadlineTimer step(m_timeoutMs);
    QEventLoop loop;
    QTimer slice;
    QObject::connect(&slice, &QTimer::timeout, &loop, [&] {
        if (mustStop(step)) loop.quit();
    });
    QObject::connect(m_socket.get(), &QSslSocket::encrypted, &loop, &QEventLoop::quit);
    QObject::connect(m_socket.get(), &QAbstractSocket::errorOccurred, &loop, &QEventLoop::quit);
    // Also quits on disconnected, since a refused certificate makes the socket close.
    QObject::connect(m_socket.get(), &QAbstractSocket::disconnected, &loop, &QEventLoop::quit);
    slice.start(kSliceMs);
    if (!m_socket->isEncrypted() && !mustStop(step) &&
        m_socket->state() != QAbstractSocket::UnconnectedState)
        loop.exec();
    if (m_socket->isEncrypted()) {
        if (m_onTls) m_onTls(false);
        return true;
    }
    // Refused certificates are never ignored: Qt has closed the connection already.
    const QList<QSslError> errors = m_socket->sslHandshakeErrors();
    // A cancel or a spent time limit is reported in preference to handshake errors, through
    // socketFailure.
    if (m_stop == Stop::None && !errors.isEmpty()) {
        QStringList why;
        for (const QSslError& e : errors)
            why << e.errorString();
        failure = Pop3Result{Pop3Status::Certificate,
                             when + QStringLiteral(": certificate refused: ") +
                                 why.join(QStringLiteral("; ")),
                             certProblemOf(errors)};
    } else if (m_stop == Stop::None) {
        failure = fail(Pop3Status::Tls,
                       when + QStringLiteral(": TLS handshake failed: ") + m_socket->errorString());
    } else {
        failure = socketFailure(when);
    }
    // Every failed handshake aborts, so connected() is false afterwards and disconnect sends no
    // QUIT.
    m_socket->abort();
    return false;
}

bool Pop3Client::readLine(QByteArray& line)
{
    line.clear();
    const QDeadlineTimer deadline(m_timeoutMs);
    while (!m_socket->canReadLine()) {
        // A server that never ends its line must not make us hold any amount of it.
        if (m_socket->bytesAvailable() > kMaxReplyLine) {
            m_overlongLine = true;
            return false;
        }
        // A closed socket with nothing left to read can never complete a line.
        if (m_socket->state() != QAbstractSocket::ConnectedState && !m_socket->bytesAvailable())
            return false;
        if (mustStop(deadline)) return false;
        // The wait is the shortest of a slice, the step's remaining time and the whole send's
        // remaining time. max(…, 1) keeps a 0, or the -1 of a deadline without limit, from
        // becoming a zero or unlimited wait.
        qint64 wait = std::min<qint64>(kSliceMs, deadline.remainingTime());
        if (!m_limits.whole.isForever()) wait = std::min(wait, m_limits.whole.remainingTime());
        // A timeout here only means this short slice ran out; the loop goes on and lets mustStop
        // judge the real limits.
        if (!m_socket->waitForReadyRead(int(std::max<qint64>(wait, 1))) &&
            m_socket->error() != QAbstractSocket::SocketTimeoutError)
            return false;
    }
    // A line can only be taken once canReadLine is true; the length cap holds even if the buffered
    // line is longer.
    line = m_socket->readLine(kMaxReplyLine);
    return true;
}

bool Pop3Client::command(const QByteArray& line, QByteArray& reply)
{
    m_socket->write(line + "\r\n");
    const QDeadlineTimer deadline(m_timeoutMs);
    // Flushes in slices so that a cancel or a time limit can end a write that is stuck.
    while (m_socket->bytesToWrite() > 0) {
        if (mustStop(deadline)) return false;
        if (!m_socket->waitForBytesWritten(kSliceMs) &&
            m_socket->error() != QAbstractSocket::SocketTimeoutError)
            return false;
    }
    return readLine(reply);
}

Pop3Result Pop3Client::connectAndLogOn(const Pop3Account& a)
{
    // Reuse drops any earlier connection, with a QUIT decided by the previous run's stop reason,
    // before the flags are reset for this run.
    disconnect();
    m_overlongLine = false;
    m_stop = Stop::None;
    if (a.host.isEmpty()) return fail(Pop3Status::BadInput, QStringLiteral("no POP3 server"));
    if (hasForbiddenByte(a.user) || hasForbiddenByte(a.password))
        return fail(Pop3Status::BadInput,
                    QStringLiteral("the user name or the password holds a line break"));

    const QString server = QStringLiteral("%1:%2").arg(a.host).arg(a.port);
    // For POP3S the TCP connection comes first; the handshake that connectToHostEncrypted starts
    // is waited for separately, after waitConnected.
    if (a.security == kPopImplicitTls)
        m_socket->connectToHostEncrypted(a.host, quint16(a.port));
    else
        m_socket->connectToHost(a.host, quint16(a.port));
    if (!waitConnected()) {
        const Pop3Result r = socketFailure(QStringLiteral("connecting to ") + server, true);
        // Aborting leaves the socket unconnected, so a later disconnect sends nothing.
        m_socket->abort();
        return r;
    }
    Pop3Result tlsFailure;
    // For POP3S the greeting is read only after the handshake, so it arrives encrypted.
    if (a.security == kPopImplicitTls && !waitEncrypted(tlsFailure, server)) return tlsFailure;
    QByteArray greeting;
    if (!readLine(greeting)) return socketFailure(QStringLiteral("waiting for the greeting"));
    if (!greeting.startsWith("+OK")) return fail(Pop3Status::BadGreeting, replyText(greeting));

    QByteArray reply;
    if (a.security == kPopStls) {
        // Nothing of the log-on goes out before the connection is encrypted; a server that
        // cannot do so ends the log-on. APOP still signs the first greeting's time stamp.
        if (!command("STLS", reply)) return socketFailure(QStringLiteral("STLS"));
        if (!reply.startsWith("+OK"))
            return fail(Pop3Status::StlsNotOffered, QStringLiteral("STLS: ") + replyText(reply));
        // The server has answered +OK to STLS, so the handshake starts at once; the next command
        // is sent only after waitEncrypted succeeds.
        m_socket->startClientEncryption();
        if (!waitEncrypted(tlsFailure, server)) return tlsFailure;
    }
    if (a.apop) {
        const QByteArray stamp = greetingTimestamp(greeting);
        if (stamp.isEmpty())
            return fail(Pop3Status::NoTimestamp,
                        QStringLiteral("APOP: the greeting has no time stamp: ") +
                            replyText(greeting));
        // Only the digest goes out, never the password. Failures report replyText of the server's
        // answer or a fixed label, so neither the password nor the digest reaches detail.
        if (!command("APOP " + a.user + " " + apopDigest(stamp, a.password), reply))
            return socketFailure(QStringLiteral("APOP"));
        if (!reply.startsWith("+OK"))
            return fail(Pop3Status::Refused, QStringLiteral("APOP: ") + replyText(reply));
    } else {
        if (!command("USER " + a.user, reply)) return socketFailure(QStringLiteral("USER"));
        if (!reply.startsWith("+OK"))
            return fail(Pop3Status::Refused, QStringLiteral("USER: ") + replyText(reply));
        if (!command("PASS " + a.password, reply)) return socketFailure(QStringLiteral("PASS"));
        if (!reply.startsWith("+OK"))
            return fail(Pop3Status::Refused, QStringLiteral("PASS: ") + replyText(reply));
    }
    // detail is the answer to the last command sent, PASS or APOP.
    return Pop3Result{Pop3Status::LoggedOn, replyText(reply), CertProblem::None};
}

void Pop3Client::disconnect()
{
    // After a cancel or the end of the whole send's time nothing more is waited for.
    if (connected() && m_stop != Stop::Cancelled && m_stop != Stop::Whole) {
        // The answer changes nothing, the log-on is over either way: wait for it briefly.
        const int timeout = m_timeoutMs;
        // Caps the QUIT wait at 5000 ms (a 30000 ms client waits 5000 ms), then restores the
        // setting for any later log-on on this client.
        m_timeoutMs = std::min(timeout, 5000);
        QByteArray reply;
        command("QUIT", reply);
        m_timeoutMs = timeout;
    }
    // Runs even when QUIT failed or was skipped, so the client always ends closed.
    m_socket->abort();
}

Pop3Result pop3LogOn(const Pop3Account& account, int timeoutMs, WaitLimits limits,
                     std::function<void(bool tls)> onTls)
{
    Pop3Client client(timeoutMs, limits, std::move(onTls));
    const Pop3Result r = client.connectAndLogOn(account);
    // Logs off here, before the result is returned; the destructor then finds the socket closed
    // and sends nothing.
    client.disconnect();
    return r;
}

} // namespace qn
