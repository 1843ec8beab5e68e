// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Real mail servers on loopback for the mail tests, each in a temporary folder of its own:
// aiosmtpd with the handler of smtpstore.py (messages stored byte for byte), plain or on TLS
// with a log-on (tlssmtp.py), and dovecot serving POP3 from a configuration written here (a
// passwd-file with plain passwords, log-on with USER/PASS and, when asked, APOP; with a
// certificate, STLS and POP3S too). Certificates come from the test's own authority
// (testca.py). Nothing of the machine's own mail setup or trust store is used.
//
// start() gives an empty text when the server answers on its port, else why it did not.
// available() is false only when the program itself is missing, which a test may skip on.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#ifndef QN_MAIL_FIXTURES
#error "QN_MAIL_FIXTURES must name the folder of smtpstore.py"
#endif

namespace qn::test
{

inline int freeLoopbackPort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

class ServerProcess
{
public:
    ~ServerProcess() { stop(); }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

protected:
    // Starts the program and waits until something accepts connections on the port.
    QString launch(const QString& program, const QStringList& args, int port,
                   const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(program, args);
        if (!m_process.waitForStarted(5000))
            return QStringLiteral("%1 did not start: %2").arg(program, m_process.errorString());
        for (int i = 0; i < 150; ++i) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, quint16(port));
            if (probe.waitForConnected(200)) {
                probe.abort();
                return {};
            }
            if (m_process.state() == QProcess::NotRunning) break;
            QThread::msleep(100);
        }
        const QString output = QString::fromLocal8Bit(m_process.readAll());
        stop();
        return QStringLiteral("%1 %2 did not answer on 127.0.0.1:%3. Its output:\n%4")
            .arg(program, args.join(QLatin1Char(' ')))
            .arg(port)
            .arg(output);
    }

    QProcess m_process;
};

class SmtpStore : public ServerProcess
{
public:
    struct Received {
        QByteArray bytes;
        QString mailFrom;
        QStringList rcptTos;
    };

    // A Python that has aiosmtpd, or empty.
    static QString python()
    {
        QStringList candidates;
        if (qEnvironmentVariableIsSet("QN_PYTHON")) candidates << qEnvironmentVariable("QN_PYTHON");
        candidates << QStringLiteral("/usr/bin/python3")
                   << QStandardPaths::findExecutable(QStringLiteral("python3"));
        for (const QString& p : candidates) {
            if (p.isEmpty() || !QFile::exists(p)) continue;
            QProcess check;
            check.start(p, {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")});
            if (check.waitForFinished(20000) && check.exitStatus() == QProcess::NormalExit &&
                check.exitCode() == 0)
                return p;
        }
        return {};
    }
    static bool available() { return !python().isEmpty(); }

    QString start()
    {
        if (!m_dir.isValid()) return QStringLiteral("no temporary folder for the SMTP server");
        port = freeLoopbackPort();
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PYTHONPATH"), QStringLiteral(QN_MAIL_FIXTURES));
        return launch(python(),
                      {QStringLiteral("-m"), QStringLiteral("aiosmtpd"), QStringLiteral("-n"),
                       QStringLiteral("-l"), QStringLiteral("127.0.0.1:%1").arg(port),
                       QStringLiteral("-c"), QStringLiteral("smtpstore.Store"), store()},
                      port, env);
    }

    QString store() const { return m_dir.filePath(QStringLiteral("store")); }

    // How many times a client greeted the server (EHLO or HELO) since the last clear().
    int greetings() const
    {
        QFile f(store() + QStringLiteral("/greetings.log"));
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
    }

    QList<Received> messages() const
    {
        QList<Received> list;
        const QDir d(store());
        for (const QString& name :
             d.entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name)) {
            Received r;
            QFile eml(d.filePath(name));
            if (eml.open(QIODevice::ReadOnly)) r.bytes = eml.readAll();
            QFile env(d.filePath(name.chopped(4) + QStringLiteral(".json")));
            if (env.open(QIODevice::ReadOnly)) {
                const QJsonObject o = QJsonDocument::fromJson(env.readAll()).object();
                r.mailFrom = o.value(QStringLiteral("mail_from")).toString();
                for (const auto& v : o.value(QStringLiteral("rcpt_tos")).toArray())
                    r.rcptTos << v.toString();
            }
            list << r;
        }
        return list;
    }

    void clear()
    {
        QDir d(store());
        for (const QString& name : d.entryList(QDir::Files))
            d.remove(name);
    }

    int port = 0;

protected:
    QTemporaryDir m_dir;
};

// The test's certificate authority and the server certificates it signed, made fresh in a
// folder of their own: good (for "localhost" only) and expired.
class TestCa
{
public:
    QString make()
    {
        if (!m_dir.isValid()) return QStringLiteral("no temporary folder for the certificates");
        const QString python = SmtpStore::python();
        if (python.isEmpty()) return QStringLiteral("no python3");
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(python, {QStringLiteral(QN_MAIL_FIXTURES "/testca.py"), m_dir.path()});
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit ||
            p.exitCode() != 0)
            return QStringLiteral("testca.py failed: ") + QString::fromLocal8Bit(p.readAll());
        return {};
    }
    QString caFile() const { return m_dir.filePath(QStringLiteral("ca.pem")); }
    QString cert(const QString& stem) const
    {
        return m_dir.filePath(stem + QStringLiteral(".pem"));
    }
    QString key(const QString& stem) const { return m_dir.filePath(stem + QStringLiteral(".key")); }

private:
    QTemporaryDir m_dir;
};

// aiosmtpd on TLS that takes mail only after AUTH from the one user: "starttls" (STARTTLS
// required first) or "implicit" (TLS from the first byte).
class TlsSmtpStore : public SmtpStore
{
public:
    QString start(const QString& mode, const QString& cert, const QString& key,
                  const QByteArray& user, const QByteArray& password)
    {
        if (!m_dir.isValid()) return QStringLiteral("no temporary folder for the SMTP server");
        port = freeLoopbackPort();
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PYTHONPATH"), QStringLiteral(QN_MAIL_FIXTURES));
        return launch(python(),
                      {QStringLiteral(QN_MAIL_FIXTURES "/tlssmtp.py"), QString::number(port), mode,
                       cert, key, store(), QString::fromLatin1(user),
                       QString::fromLatin1(password)},
                      port, env);
    }
};

class Pop3Server : public ServerProcess
{
public:
    static QString dovecot()
    {
        if (qEnvironmentVariableIsSet("QN_DOVECOT")) return qEnvironmentVariable("QN_DOVECOT");
        return QStandardPaths::findExecutable(
            QStringLiteral("dovecot"),
            QStandardPaths::findExecutable(QStringLiteral("dovecot")).isEmpty()
                ? QStringList{QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")}
                : QStringList{});
    }
    static bool available() { return !dovecot().isEmpty(); }

    // users: name and plain password. With apop the greeting carries a time stamp and APOP
    // log-ons are accepted; without, the greeting has none. With a certificate and its key
    // the server offers STLS on port and POP3S on pop3sPort.
    QString start(const QList<QPair<QByteArray, QByteArray>>& users, bool apop,
                  const QString& cert = {}, const QString& key = {})
    {
        if (!m_dir.isValid()) return QStringLiteral("no temporary folder for the POP3 server");
        const QString root = m_dir.path();
        // Dovecot's login and auth processes run as other users and must reach the folder.
        QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                        QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                        QFileDevice::ExeOther);
        QDir(root).mkpath(QStringLiteral("mail"));
        QFile::setPermissions(root + QStringLiteral("/mail"), QFileDevice::Permissions(0x7777));
        QFile passwd(root + QStringLiteral("/passwd"));
        if (!passwd.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write the POP3 password file");
        for (const auto& u : users)
            passwd.write(u.first + ":{PLAIN}" + u.second + "\n");
        passwd.close();

        port = freeLoopbackPort();
        const bool tls = !cert.isEmpty();
        pop3sPort = tls ? freeLoopbackPort() : 0;
        if (pop3sPort == port) pop3sPort = freeLoopbackPort();
        const bool root_ = geteuid() == 0;
        const struct passwd* me = getpwuid(geteuid());
        const QByteArray self = me ? QByteArray(me->pw_name) : QByteArray("nobody");
        QByteArray conf;
        conf += "protocols = pop3\n"
                "listen = 127.0.0.1\n"
                "disable_plaintext_auth = no\n"
                "auth_failure_delay = 0\n";
        if (tls)
            conf += "ssl = yes\nssl_cert = <" + cert.toLocal8Bit() + "\nssl_key = <" +
                    key.toLocal8Bit() + "\n";
        else
            conf += "ssl = no\n";
        conf += "instance_name = qn-test-" + QByteArray::number(port) + "\n";
        conf += "base_dir = " + root.toLocal8Bit() + "/run\n";
        conf += "state_dir = " + root.toLocal8Bit() + "/state\n";
        conf += "log_path = " + logPath().toLocal8Bit() + "\n";
        conf += "info_log_path = " + logPath().toLocal8Bit() + "\n";
        conf += QByteArray("auth_mechanisms = plain") + (apop ? " apop" : "") + "\n";
        conf += "mail_location = maildir:" + root.toLocal8Bit() + "/mail/%u\n";
        if (root_) {
            conf += "default_login_user = dovenull\n"
                    "default_internal_user = dovecot\n";
        } else {
            // Without root nothing can change user or chroot: everything runs as us.
            conf += "default_login_user = " + self + "\n";
            conf += "default_internal_user = " + self + "\n";
            const struct group* g = getgrgid(getegid());
            if (g) conf += "default_internal_group = " + QByteArray(g->gr_name) + "\n";
        }
        // No growing delay after the failed log-ons some tests make on purpose: the auth
        // process cannot reach the penalty socket (dovecot's documented way to turn it off).
        conf += "service anvil {\n  unix_listener anvil-auth-penalty {\n    mode = 0\n  }\n";
        if (!root_) conf += "  chroot =\n";
        conf += "}\n";
        conf += "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u " +
                passwd.fileName().toLocal8Bit() + "\n}\n";
        const QByteArray uid = root_ ? QByteArray("65534") : QByteArray::number(geteuid());
        const QByteArray gid = root_ ? QByteArray("65534") : QByteArray::number(getegid());
        conf += "userdb {\n  driver = static\n  args = uid=" + uid + " gid=" + gid +
                " home=" + root.toLocal8Bit() + "/mail/%u\n}\n";
        conf += "service pop3-login {\n";
        if (!root_) conf += "  chroot =\n";
        conf += "  inet_listener pop3 {\n    port = " + QByteArray::number(port) +
                "\n  }\n  inet_listener pop3s {\n    port = " + QByteArray::number(pop3sPort) +
                (tls ? "\n    ssl = yes" : "") + "\n  }\n}\n";
        QFile confFile(root + QStringLiteral("/dovecot.conf"));
        if (!confFile.open(QIODevice::WriteOnly) || confFile.write(conf) != conf.size())
            return QStringLiteral("cannot write the dovecot configuration");
        confFile.close();
        const QString error = launch(
            dovecot(), {QStringLiteral("-F"), QStringLiteral("-c"), confFile.fileName()}, port);
        return error.isEmpty() ? error : error + QStringLiteral("\nLog:\n") + log();
    }

    QString logPath() const { return m_dir.filePath(QStringLiteral("dovecot.log")); }
    QString log() const
    {
        QFile f(logPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }
    // Log-ons the server accepted, as its log counts them.
    int logins() const { return int(log().count(QStringLiteral(": Login: user=<"))); }

    int port = 0;
    int pop3sPort = 0; // with a certificate: the port of POP3S

private:
    QTemporaryDir m_dir;
};

// One of the misbehaving servers of hostile.py: a POP3 server that answers each command late
// or greets with a line that never ends, an SMTP server that goes silent or hangs up after
// the data, or greets endlessly.
class HostileServer : public ServerProcess
{
public:
    QString start(const QString& mode, double delaySeconds = 0)
    {
        const QString python = SmtpStore::python();
        if (python.isEmpty()) return QStringLiteral("no python3");
        port = freeLoopbackPort();
        return launch(python,
                      {QStringLiteral(QN_MAIL_FIXTURES "/hostile.py"), QString::number(port), mode,
                       QString::number(delaySeconds)},
                      port);
    }

    int port = 0;
};

} // namespace qn::test
