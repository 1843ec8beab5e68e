#include "mail/pop3.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QTcpSocket>

#include <algorithm>

namespace qn
{
namespace
{

constexpr qsizetype kMaxReplyLine = 4096;

bool hasForbiddenByte(const QByteArray& s)
{
    return s.contains('\r') || s.contains('\n') || s.contains('\0');
}

// The server's answer without its line end, cut short: never the command that was sent.
QString replyText(const QByteArray& reply)
{
    return QString::fromLatin1(reply.trimmed().left(200));
}

} // namespace

QByteArray apopDigest(const QByteArray& timestamp, const QByteArray& password)
{
    return QCryptographicHash::hash(timestamp + password, QCryptographicHash::Md5).toHex();
}

QByteArray greetingTimestamp(const QByteArray& greeting)
{
    const qsizetype open = greeting.indexOf('<');
    if (open < 0) return {};
    const qsizetype close = greeting.indexOf('>', open);
    if (close < 0) return {};
    return greeting.mid(open, close - open + 1);
}

Pop3Client::Pop3Client(int timeoutMs) : m_socket(new QTcpSocket), m_timeoutMs(timeoutMs) {}

Pop3Client::~Pop3Client()
{
    disconnect();
}

bool Pop3Client::connected() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

Pop3Result Pop3Client::fail(Pop3Status status, const QString& detail)
{
    return Pop3Result{status, detail};
}

Pop3Result Pop3Client::socketFailure(const QString& when, bool connecting)
{
    if (m_overlongLine)
        return fail(Pop3Status::ProtocolError, when + QStringLiteral(": answer line too long"));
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
        return fail(connecting ? Pop3Status::ConnectFailed : Pop3Status::ConnectionLost,
                    when + QStringLiteral(": ") + m_socket->errorString());
    }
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
        if (m_socket->state() != QAbstractSocket::ConnectedState && !m_socket->bytesAvailable())
            return false;
        if (deadline.hasExpired() || !m_socket->waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    line = m_socket->readLine(kMaxReplyLine);
    return true;
}

bool Pop3Client::command(const QByteArray& line, QByteArray& reply)
{
    m_socket->write(line + "\r\n");
    const QDeadlineTimer deadline(m_timeoutMs);
    while (m_socket->bytesToWrite() > 0) {
        if (deadline.hasExpired() || !m_socket->waitForBytesWritten(int(deadline.remainingTime())))
            return false;
    }
    return readLine(reply);
}

Pop3Result Pop3Client::connectAndLogOn(const Pop3Account& a)
{
    disconnect();
    m_overlongLine = false;
    if (a.host.isEmpty()) return fail(Pop3Status::BadInput, QStringLiteral("no POP3 server"));
    if (hasForbiddenByte(a.user) || hasForbiddenByte(a.password))
        return fail(Pop3Status::BadInput,
                    QStringLiteral("the user name or the password holds a line break"));

    m_socket->connectToHost(a.host, quint16(a.port));
    if (!m_socket->waitForConnected(m_timeoutMs)) {
        const Pop3Result r =
            socketFailure(QStringLiteral("connecting to %1:%2").arg(a.host).arg(a.port), true);
        m_socket->abort();
        return r;
    }
    QByteArray greeting;
    if (!readLine(greeting)) return socketFailure(QStringLiteral("waiting for the greeting"));
    if (!greeting.startsWith("+OK")) return fail(Pop3Status::BadGreeting, replyText(greeting));

    QByteArray reply;
    if (a.apop) {
        const QByteArray stamp = greetingTimestamp(greeting);
        if (stamp.isEmpty())
            return fail(Pop3Status::NoTimestamp,
                        QStringLiteral("APOP: the greeting has no time stamp: ") +
                            replyText(greeting));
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
    return Pop3Result{Pop3Status::LoggedOn, replyText(reply)};
}

void Pop3Client::disconnect()
{
    if (connected()) {
        // The answer changes nothing, the log-on is over either way: wait for it briefly.
        const int timeout = m_timeoutMs;
        m_timeoutMs = std::min(timeout, 5000);
        QByteArray reply;
        command("QUIT", reply);
        m_timeoutMs = timeout;
    }
    m_socket->abort();
}

Pop3Result pop3LogOn(const Pop3Account& account, int timeoutMs)
{
    Pop3Client client(timeoutMs);
    const Pop3Result r = client.connectAndLogOn(account);
    client.disconnect();
    return r;
}

} // namespace qn
