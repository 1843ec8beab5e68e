// SPDX-License-Identifier: GPL-3.0-or-later
// Mail over TLS against real servers on loopback: aiosmtpd requiring STARTTLS and AUTH, and
// on implicit TLS; dovecot with STLS and POP3S. Their certificates come from a test authority
// made for the run, which the program trusts because SSL_CERT_FILE, the store it reads, names
// it for the whole run. Verification is never turned off.

#include "core/inifile.h"
#include "core/settings.h"
#include "mail/mailservers.h"
#include "mail/mailtestutil.h"
#include "mail/sendmail.h"
#include "platform/cp932.h"
#include "platform/seams.h"
#include "testsupport.h"

#include <QSslSocket>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

namespace
{

using namespace qn;
using namespace qn::test;

// Drives sendMail end to end against live loopback SMTP and POP3 servers that use TLS, covering
// delivery, each kind of refusal, and POP before SMTP. The MailTls fixture makes a test authority
// once per suite and points SSL_CERT_FILE at its file before any server starts. It then starts
// every server and puts the old SSL_CERT_FILE value back when the suite ends. Each test builds
// Settings from settings(), changes the fields its row needs, calls sendMail, and checks the
// SendOutcome against the server side: stored messages, greeting counts or dovecot's log.
// TrustedStore swaps the trust store for one row, so that a row can produce an unknown-issuer
// refusal.
const QByteArray kUser = "alice";
// Distinctive, so that finding it in any text means it leaked.
const QByteArray kPassword = "Pw-7q#Xsecret!";
// A store that holds the machine's authorities but not the test's.
const QString kSystemBundle = QStringLiteral("/etc/ssl/certs/ca-certificates.crt");

// Works on a copy of the text and replaces every occurrence of kPassword with a placeholder, so a
// failed expectation that prints a detail string never shows the password in the test output.
std::string safe(const QString& text)
{
    return QString(text)
        .replace(QString::fromLatin1(kPassword), QStringLiteral("<password>"))
        .toStdString();
}

// Points SSL_CERT_FILE elsewhere for one scope.
class TrustedStore
{
public:
    // Saves the current SSL_CERT_FILE before overwriting it, and the destructor writes that value
    // back. A row that emplaces one into an optional inside the loop therefore gets the other
    // bundle only for that row's send.
    explicit TrustedStore(const QString& bundle) : m_old(qgetenv("SSL_CERT_FILE"))
    {
        qputenv("SSL_CERT_FILE", bundle.toLocal8Bit());
    }
    ~TrustedStore() { qputenv("SSL_CERT_FILE", m_old); }

private:
    // The value SSL_CERT_FILE held at construction, which the destructor restores.
    QByteArray m_old;
};

// Servers, the authority and the saved store are static, so they are started once for the whole
// suite. The temporary directory and the saved clock handler belong to each test.
class MailTls : public ::testing::Test
{
protected:
    // Collects every missing prerequisite before creating anything, and returns with nothing
    // started if any is absent; SetUp then skips each test with that list. Otherwise it makes the
    // authority and switches SSL_CERT_FILE to its file before the first server starts. Each server
    // start runs only if all earlier ones returned an empty error, so startError ends up holding
    // the first failure, or stays empty when all seven started.
    static void SetUpTestSuite()
    {
        // Each entry ends with "; " so that several missing tools join into one readable skip
        // reason.
        if (!SmtpStore::available()) missing += "python3 with aiosmtpd (python3-aiosmtpd); ";
        if (!Pop3Server::available()) missing += "dovecot (dovecot-core, dovecot-pop3d); ";
        if (!QSslSocket::supportsSsl())
            missing += "Qt's OpenSSL TLS plugin (libqt6network6, libssl3); ";
        if (!missing.empty()) return;
        ca = std::make_unique<TestCa>();
        QString e = ca->make();
        // If making the authority fails, the servers are never created, and SetUp fails every test
        // with this error.
        if (!e.isEmpty()) {
            startError = e.toStdString();
            return;
        }
        oldStore = qgetenv("SSL_CERT_FILE");
        qputenv("SSL_CERT_FILE", ca->caFile().toLocal8Bit());
        const QString good = QStringLiteral("good"), expired = QStringLiteral("expired");
        starttls = std::make_unique<TlsSmtpStore>();
        implicit = std::make_unique<TlsSmtpStore>();
        starttlsExpired = std::make_unique<TlsSmtpStore>();
        plainSmtp = std::make_unique<SmtpStore>();
        popTls = std::make_unique<Pop3Server>();
        popExpired = std::make_unique<Pop3Server>();
        popPlain = std::make_unique<Pop3Server>();
        // The single account the POP3 servers accept, with the same name and password the TLS SMTP
        // stores require.
        const QList<QPair<QByteArray, QByteArray>> users = {{kUser, kPassword}};
        // The first argument chooses the SMTP store's TLS mode: STARTTLS on the plain greeting, or
        // TLS from the first byte. starttlsExpired runs STARTTLS with the expired certificate.
        e = starttls->start(QStringLiteral("starttls"), ca->cert(good), ca->key(good), kUser,
                            kPassword);
        if (e.isEmpty())
            e = implicit->start(QStringLiteral("implicit"), ca->cert(good), ca->key(good), kUser,
                                kPassword);
        if (e.isEmpty())
            e = starttlsExpired->start(QStringLiteral("starttls"), ca->cert(expired),
                                       ca->key(expired), kUser, kPassword);
        // plainSmtp gets no certificate and no account. The refusal test uses it both as a server
        // that does not offer STARTTLS and as a server that fails an implicit TLS handshake.
        if (e.isEmpty()) e = plainSmtp->start();
        // The POP3 servers expose a port and a pop3sPort. popTls and popExpired differ only in
        // their certificate, and popPlain gets none, so it serves as the server without STLS.
        if (e.isEmpty()) e = popTls->start(users, true, ca->cert(good), ca->key(good));
        if (e.isEmpty()) e = popExpired->start(users, true, ca->cert(expired), ca->key(expired));
        if (e.isEmpty()) e = popPlain->start(users, true);
        startError = e.toStdString();
    }
    // Stops the servers and drops the authority, then puts SSL_CERT_FILE back. When prerequisites
    // were missing the variable was never changed, so it is left as it is.
    static void TearDownTestSuite()
    {
        starttls.reset();
        implicit.reset();
        starttlsExpired.reset();
        plainSmtp.reset();
        popTls.reset();
        popExpired.reset();
        popPlain.reset();
        ca.reset();
        if (!missing.empty()) return;
        qputenv("SSL_CERT_FILE", oldStore);
    }

    // A missing tool skips the test, but a server that did not start fails it. The SMTP stores are
    // cleared so that message counts start at zero, and the clock is pinned to kNow, with the
    // previous handler kept for TearDown.
    void SetUp() override
    {
        if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
        ASSERT_TRUE(startError.empty()) << "a mail server did not start:\n" << startError;
        for (SmtpStore* server : allSmtp())
            server->clear();
        m_oldClock = setClockHandler([] { return kNow; });
        ASSERT_TRUE(m_dir.isValid());
    }
    void TearDown() override { setClockHandler(m_oldClock); }

    // The four SMTP stores that the per-row clears and the counting helpers go over; the POP3
    // servers are not among them.
    static std::vector<SmtpStore*> allSmtp()
    {
        return {starttls.get(), implicit.get(), starttlsExpired.get(), plainSmtp.get()};
    }
    // Totals the messages held by all SMTP stores. A total of one, together with one message at
    // the chosen store, shows that no other store received a copy.
    static int messagesEverywhere()
    {
        int n = 0;
        for (SmtpStore* server : allSmtp())
            n += int(server->messages().size());
        return n;
    }
    // Sums greetings() over the SMTP stores. The POP refusal test expects zero here, which shows
    // that SMTP was never reached after POP3 failed.
    static int greetingsEverywhere()
    {
        int n = 0;
        for (SmtpStore* server : allSmtp())
            n += server->greetings();
        return n;
    }

    // Submission as a provider takes it: STARTTLS and a log-on, the server by its name.
    Settings settings() const
    {
        Settings s;
        s.MailName = QStringLiteral("差出人");
        s.MailAddr = QStringLiteral("me@example.jp");
        s.SMTPHost = QStringLiteral("localhost");
        s.SMTPPort = starttls->port;
        s.SMTPSecurity = kSmtpStartTls;
        s.SMTPAuth = true;
        s.SMTPUsername = QString::fromLatin1(kUser);
        s.SMTPPassword = QString::fromLatin1(kPassword);
        // POP before SMTP is off by default, but the POP fields are filled in, so a test only has
        // to switch it on and adjust port or security.
        s.POPbeforeSMTP = false;
        s.POPHost = QStringLiteral("localhost");
        s.POPPort = popTls->port;
        s.POPSecurity = kPopStls;
        s.POPUsername = QString::fromLatin1(kUser);
        s.POPPassword = QString::fromLatin1(kPassword);
        s.KanaConvType = 1;
        // The address file lives in the per-test temporary directory, so each test starts from its
        // own empty directory.
        s.AddrFile = m_dir.filePath(QStringLiteral("Addr.dat"));
        return s;
    }

    // Checks both the text meant for the user and the technical detail, since either one could
    // echo what the server received.
    static void expectNoPassword(const SendOutcome& o)
    {
        EXPECT_FALSE(o.text.contains(QString::fromLatin1(kPassword)))
            << "the message holds the password";
        EXPECT_FALSE(o.detail.contains(QString::fromLatin1(kPassword)))
            << "the detail holds the password";
    }

    // Dovecot writes its log from another process; give it a moment.
    static QString waitForLog(const Pop3Server& server, const QString& needle, int count)
    {
        // Polls at most 50 times, 50 ms apart (about 2.5 seconds), until the needle occurs at
        // least count times. The log is returned even on timeout, so a slow log shows up as a
        // failed count in the caller.
        for (int i = 0; i < 50 && int(server.log().count(needle)) < count; ++i)
            QThread::msleep(50);
        return server.log();
    }

    static inline std::unique_ptr<TestCa> ca;
    static inline std::unique_ptr<TlsSmtpStore> starttls, implicit, starttlsExpired;
    static inline std::unique_ptr<SmtpStore> plainSmtp;
    static inline std::unique_ptr<Pop3Server> popTls, popExpired, popPlain;
    static inline QByteArray oldStore;
    // Empty when every prerequisite is present; otherwise it holds the skip reason shown by SetUp.
    static inline std::string missing;
    // The first server or authority error, or empty when every start succeeded.
    static inline std::string startError;
    // A fixed time with a UTC+9 offset that the clock handler returns throughout each test.
    static inline const QDateTime kNow{QDate(2005, 10, 10), QTime(13, 30, 10), QTimeZone(9 * 3600)};

    QTemporaryDir m_dir;
    // The clock handler that was in place before SetUp, which TearDown reinstates.
    ClockHandler m_oldClock;
};

// Records the steps a send reports, from whichever thread reports them.
struct StepLog : SendProgress {
    // onStep may run on a thread other than the test's, so every append takes the mutex. The tests
    // take the same lock before reading steps.
    StepLog()
    {
        onStep = [this](SendStep st) {
            const std::lock_guard<std::mutex> lock(m);
            steps.push_back(st);
        };
    }
    std::mutex m;
    std::vector<SendStep> steps;
};

// Each row picks one TLS mode and one charset, then checks that the single stored message decodes
// back to the same subject, recipient and body.
TEST_F(MailTls, EachSecurityTypeDeliversTheMemoIntact)
{
    // The second line starts with a dot, which SMTP transfer has to protect. An intact body at the
    // server shows that the dot survived.
    const QString memo = QStringLiteral("漢字の本文\r\n.二行目");
    // Contains characters outside the Basic Multilingual Plane (the ideograph and the emoji), so
    // only the UTF-8 rows send it.
    const QString wide = QStringLiteral("𠮷野家 — ①\r\nÄ 😀");
    const struct {
        const char* name;
        int security;
        TlsSmtpStore* server;
        bool utf8;
        QString text;
    } rows[] = {
        {"STARTTLS, ISO-2022-JP", kSmtpStartTls, starttls.get(), false, memo},
        {"STARTTLS, UTF-8", kSmtpStartTls, starttls.get(), true, wide},
        {"SSL/TLS, ISO-2022-JP", kSmtpImplicitTls, implicit.get(), false, memo},
        {"SSL/TLS, UTF-8", kSmtpImplicitTls, implicit.get(), true, wide},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Cleared per row as well as in SetUp, because all four rows run inside one test.
        for (SmtpStore* server : allSmtp())
            server->clear();
        Settings s = settings();
        s.SMTPSecurity = row.security;
        s.SMTPPort = row.server->port;
        TPzConv conv;
        applyKanaConvType(conv, s.KanaConvType);
        const QString subject = row.utf8 ? QStringLiteral("件名 😀") : QStringLiteral("件名");
        // The ISO-2022-JP rows hand sendMail CP932 bytes; the Content-Type check further down
        // confirms the charset they go out in.
        const QByteArray subjectBytes = row.utf8 ? subject.toUtf8() : cp932::encode(subject);
        const QByteArray bodyBytes = row.utf8 ? row.text.toUtf8() : cp932::encode(row.text);
        StepLog progress;
        // The final argument selects UTF-8; with false, the rows expect ISO-2022-JP on the wire.
        const SendOutcome o = sendMail(s, conv, {sj("山田"), "taro@example.jp", ""}, subjectBytes,
                                       bodyBytes, {}, &progress, row.utf8);
        EXPECT_EQ(int(o.status), int(SendStatus::Sent)) << safe(o.detail);
        EXPECT_EQ(o.text, QStringLiteral("メールを送信しました"));
        expectNoPassword(o);

        // Only the server asked for has it: its log-on was required, so it took the password.
        const auto received = row.server->messages();
        ASSERT_EQ(received.size(), 1);
        EXPECT_EQ(messagesEverywhere(), 1);
        EXPECT_EQ(received[0].rcptTos, QStringList{QStringLiteral("taro@example.jp")});
        const ParsedMail mail = parseMail(received[0].bytes);
        ASSERT_TRUE(mail.ok);
        EXPECT_EQ(decodeHeader(mail.raw("Subject")), subject);
        EXPECT_EQ(decodeHeader(mail.raw("To")), QStringLiteral("山田 <taro@example.jp>"));
        if (row.utf8) {
            EXPECT_EQ(mail.raw("Content-Type"), "text/plain; charset=UTF-8");
            EXPECT_EQ(mail.raw("Content-Transfer-Encoding"), "base64");
            // The body is base64 and decodes to the sent text followed by one trailing CRLF.
            EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(mail.body)), row.text + "\r\n");
        } else {
            EXPECT_EQ(mail.raw("Content-Type"), "text/plain; charset=ISO-2022-JP");
            EXPECT_EQ(fromJis(mail.body), row.text + "\r\n");
        }
        // The progress window heard of the TLS step, and of the sending after it.
        const std::lock_guard<std::mutex> lock(progress.m);
        // SmtpTls has to appear somewhere among the steps, and the last reported step has to be
        // Smtp.
        const auto tls = std::find(progress.steps.begin(), progress.steps.end(), SendStep::SmtpTls);
        ASSERT_NE(tls, progress.steps.end());
        EXPECT_EQ(progress.steps.back(), SendStep::Smtp);
    }
}

// Each refusal ends the send with its own message before any mail is handed over; the
// password never shows.
TEST_F(MailTls, SmtpRefusalsSendNothing)
{
    // Each row pairs a server and settings with the status it must produce. cert is set only on
    // rows expecting CertificateRefused.
    const struct {
        const char* name;
        SmtpStore* server;
        int security;
        QString host;
        QString password;
        QString store; // empty: the test authority's
        SendStatus status;
        std::optional<CertProblem> cert;
    } rows[] = {
        {"wrong password",
         starttls.get(),
         kSmtpStartTls,
         QStringLiteral("localhost"),
         QStringLiteral("wrong"),
         {},
         SendStatus::SmtpAuthFailed,
         std::nullopt},
        {"wrong password on SSL/TLS",
         implicit.get(),
         kSmtpImplicitTls,
         QStringLiteral("localhost"),
         QStringLiteral("wrong"),
         {},
         SendStatus::SmtpAuthFailed,
         std::nullopt},
        {"server without STARTTLS",
         plainSmtp.get(),
         kSmtpStartTls,
         QStringLiteral("localhost"),
         QString::fromLatin1(kPassword),
         {},
         SendStatus::TlsNotOffered,
         std::nullopt},
        {"SSL/TLS against a server without TLS",
         plainSmtp.get(),
         kSmtpImplicitTls,
         QStringLiteral("localhost"),
         QString::fromLatin1(kPassword),
         {},
         SendStatus::TlsFailed,
         std::nullopt},
        {"certificate for another host name",
         starttls.get(),
         kSmtpStartTls,
         QStringLiteral("127.0.0.1"),
         QString::fromLatin1(kPassword),
         {},
         SendStatus::CertificateRefused,
         CertProblem::NameMismatch},
        {"another host name on SSL/TLS",
         implicit.get(),
         kSmtpImplicitTls,
         QStringLiteral("127.0.0.1"),
         QString::fromLatin1(kPassword),
         {},
         SendStatus::CertificateRefused,
         CertProblem::NameMismatch},
        {"expired certificate",
         starttlsExpired.get(),
         kSmtpStartTls,
         QStringLiteral("localhost"),
         QString::fromLatin1(kPassword),
         {},
         SendStatus::CertificateRefused,
         CertProblem::Expired},
        {"unknown authority", starttls.get(), kSmtpStartTls, QStringLiteral("localhost"),
         QString::fromLatin1(kPassword), kSystemBundle, SendStatus::CertificateRefused,
         CertProblem::UnknownIssuer},
        {"unknown authority on SSL/TLS", implicit.get(), kSmtpImplicitTls,
         QStringLiteral("localhost"), QString::fromLatin1(kPassword), kSystemBundle,
         SendStatus::CertificateRefused, CertProblem::UnknownIssuer},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (SmtpStore* server : allSmtp())
            server->clear();
        // The optional is declared inside the loop, so the system bundle applies only to this
        // row's send. SSL_CERT_FILE is back on the authority's file before the next row.
        std::optional<TrustedStore> store;
        if (!row.store.isEmpty()) store.emplace(row.store);
        Settings s = settings();
        s.SMTPHost = row.host;
        s.SMTPPort = row.server->port;
        s.SMTPSecurity = row.security;
        s.SMTPPassword = row.password;
        const SendOutcome o = sendMail(s, TPzConv(), {"Taro", "taro@example.jp", ""}, "hi", "body");
        EXPECT_EQ(int(o.status), int(row.status)) << safe(o.detail);
        EXPECT_EQ(o.caption, QStringLiteral("エラー"));
        // The default branch is reached only by CertificateRefused rows, which are also the only
        // rows with cert set, so dereferencing it there is sound.
        switch (row.status) {
        case SendStatus::SmtpAuthFailed:
            EXPECT_EQ(o.text, QStringLiteral("SMTP認証に失敗しました。\nユーザ名とパスワードを"
                                             "確認して下さい。\n処理を中断します。"));
            break;
        case SendStatus::TlsNotOffered:
            EXPECT_EQ(o.text, QStringLiteral("SMTPサーバ localhost:%1 はSTARTTLSに対応していない"
                                             "ため、暗号化して接続できません。\n処理を中断します。")
                                  .arg(row.server->port));
            break;
        case SendStatus::TlsFailed:
            EXPECT_EQ(o.text, tlsFailedText(MailServerKind::Smtp, row.host, row.server->port));
            break;
        default:
            EXPECT_EQ(o.text.toStdString(), certificateFailedText(MailServerKind::Smtp, row.host,
                                                                  row.server->port, *row.cert)
                                                .toStdString())
                << safe(o.detail);
            break;
        }
        // What concerns the connection names the server it was made to.
        if (row.status != SendStatus::SmtpAuthFailed) {
            EXPECT_TRUE(
                o.text.contains(QStringLiteral("%1:%2").arg(row.host).arg(row.server->port)))
                << o.text.toStdString();
        }
        expectNoPassword(o);
        // No store holds a message, which shows that every refusal came before any mail was handed
        // over.
        EXPECT_EQ(messagesEverywhere(), 0);
    }
}

// Checks the message builder alone, without a server: every problem yields the same opening
// sentence naming host and port, followed by its own reason.
TEST_F(MailTls, CertificateMessagesNameServerAndReason)
{
    const struct {
        CertProblem problem;
        QString reason;
    } rows[] = {
        {CertProblem::Expired, QStringLiteral("証明書の有効期限が切れています。")},
        {CertProblem::NotYetValid, QStringLiteral("証明書の有効期間がまだ始まっていません。")},
        {CertProblem::UnknownIssuer,
         QStringLiteral("証明書の発行元(認証局)が信頼されていません。")},
        {CertProblem::NameMismatch,
         QStringLiteral("証明書が別のサーバ名に対して発行されています。")},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(certificateFailedText(MailServerKind::Smtp, QStringLiteral("smtp.example.jp"),
                                        587, row.problem),
                  QStringLiteral("SMTPサーバ smtp.example.jp:587 の証明書を確認できないため、"
                                 "処理を中断します。\n理由: ") +
                      row.reason);
    }
    // Switching to MailServerKind::Pop changes only the leading server kind, here with the POP3S
    // port.
    EXPECT_TRUE(certificateFailedText(MailServerKind::Pop, QStringLiteral("pop.example.jp"), 995,
                                      CertProblem::Expired)
                    .startsWith(QStringLiteral("POPサーバ pop.example.jp:995 ")));
}

TEST_F(MailTls, PopBeforeSmtpOverTls)
{
    const struct {
        const char* name;
        int security;
        bool apop;
        const char* method;
    } rows[] = {
        {"STLS, USER and PASS", kPopStls, false, "method=PLAIN"},
        {"STLS, APOP", kPopStls, true, "method=APOP"},
        {"POP3S, USER and PASS", kPopImplicitTls, false, "method=PLAIN"},
        {"POP3S, APOP", kPopImplicitTls, true, "method=APOP"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        starttls->clear();
        Settings s = settings();
        s.POPbeforeSMTP = true;
        s.POPSecurity = row.security;
        // STLS rows use the server's ordinary port, and POP3S rows use pop3sPort on the same
        // server.
        s.POPPort = row.security == kPopStls ? popTls->port : popTls->pop3sPort;
        s.APOP = row.apop;
        // Dovecot notes "TLS" on the log-on line of a session that ran under TLS.
        const QString loginLine = QStringLiteral("Login: user=<alice>, %1").arg(row.method);
        // The log accumulates across rows and tests, so matching log-on lines are counted before
        // the send, both in total and with the TLS mark.
        const QString log = popTls->log();
        int before = 0, beforeTls = 0;
        for (const QString& line : log.split(QLatin1Char('\n'))) {
            if (!line.contains(loginLine)) continue;
            ++before;
            beforeTls += line.contains(QLatin1String(", TLS"));
        }
        StepLog progress;
        const SendOutcome o =
            sendMail(s, TPzConv(), {"Taro", "taro@example.jp", ""}, "hi", "body", {}, &progress);
        EXPECT_EQ(int(o.status), int(SendStatus::Sent)) << safe(o.detail);
        expectNoPassword(o);
        EXPECT_EQ(starttls->messages().size(), 1);
        int after = 0, afterTls = 0;
        // Waits until one more matching log-on line appears, then recounts it the same way.
        for (const QString& line : waitForLog(*popTls, loginLine, before + 1).split('\n')) {
            if (!line.contains(loginLine)) continue;
            ++after;
            afterTls += line.contains(QLatin1String(", TLS"));
        }
        EXPECT_EQ(after, before + 1);
        // Exactly one new log-on carrying the TLS mark shows that credentials were sent only after
        // TLS was set up.
        EXPECT_EQ(afterTls, beforeTls + 1) << "the log-on did not run under TLS";
        const std::lock_guard<std::mutex> lock(progress.m);
        // Both STLS and POP3S rows expect the same first three steps: PopLogOn, then PopTls, then
        // PopLogOn again.
        ASSERT_GE(progress.steps.size(), 3u);
        EXPECT_EQ(progress.steps[0], SendStep::PopLogOn);
        EXPECT_EQ(progress.steps[1], SendStep::PopTls);
        EXPECT_EQ(progress.steps[2], SendStep::PopLogOn);
    }
}

TEST_F(MailTls, PopRefusalsStopBeforeSmtp)
{
    const QString part = QStringLiteral(
        "POP before SMTPに失敗しました。\n設定を確認して下さい。\n処理を中断します。");
    const struct {
        const char* name;
        Pop3Server* server;
        int security;
        QString host;
        QString password;
        QString store;
        SendStatus status;
        std::optional<CertProblem> cert;
    } rows[] = {
        {"wrong password over STLS",
         popTls.get(),
         kPopStls,
         QStringLiteral("localhost"),
         QStringLiteral("wrong"),
         {},
         SendStatus::PopFailed,
         std::nullopt},
        {"wrong password over POP3S",
         popTls.get(),
         kPopImplicitTls,
         QStringLiteral("localhost"),
         QStringLiteral("wrong"),
         {},
         SendStatus::PopFailed,
         std::nullopt},
        {"server without STLS",
         popPlain.get(),
         kPopStls,
         QStringLiteral("localhost"),
         QString::fromLatin1(kPassword),
         {},
         SendStatus::TlsNotOffered,
         std::nullopt},
        {"certificate for another host name",
         popTls.get(),
         kPopStls,
         QStringLiteral("127.0.0.1"),
         QString::fromLatin1(kPassword),
         {},
         SendStatus::CertificateRefused,
         CertProblem::NameMismatch},
        {"expired certificate on POP3S",
         popExpired.get(),
         kPopImplicitTls,
         QStringLiteral("localhost"),
         QString::fromLatin1(kPassword),
         {},
         SendStatus::CertificateRefused,
         CertProblem::Expired},
        {"expired certificate after STLS",
         popExpired.get(),
         kPopStls,
         QStringLiteral("localhost"),
         QString::fromLatin1(kPassword),
         {},
         SendStatus::CertificateRefused,
         CertProblem::Expired},
        {"unknown authority", popTls.get(), kPopImplicitTls, QStringLiteral("localhost"),
         QString::fromLatin1(kPassword), kSystemBundle, SendStatus::CertificateRefused,
         CertProblem::UnknownIssuer},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (SmtpStore* server : allSmtp())
            server->clear();
        std::optional<TrustedStore> store;
        if (!row.store.isEmpty()) store.emplace(row.store);
        Settings s = settings();
        s.POPbeforeSMTP = true;
        s.POPHost = row.host;
        s.POPSecurity = row.security;
        // The port follows the security mode: pop3sPort for POP3S, and the ordinary port for STLS.
        s.POPPort = row.security == kPopImplicitTls ? row.server->pop3sPort : row.server->port;
        s.POPPassword = row.password;
        // Snapshot of the server's log-in count; a refused session must not add to it.
        const int logins = row.server->logins();
        const SendOutcome o = sendMail(s, TPzConv(), {"Taro", "taro@example.jp", ""}, "hi", "body");
        EXPECT_EQ(int(o.status), int(row.status)) << safe(o.detail);
        EXPECT_EQ(o.caption, QStringLiteral("エラー"));
        switch (row.status) {
        case SendStatus::PopFailed:
            EXPECT_EQ(o.text, part);
            break;
        case SendStatus::TlsNotOffered:
            EXPECT_EQ(o.text, tlsNotOfferedText(MailServerKind::Pop, row.host, s.POPPort));
            EXPECT_TRUE(o.text.contains(QStringLiteral("STLS")));
            break;
        default:
            EXPECT_EQ(o.text.toStdString(),
                      certificateFailedText(MailServerKind::Pop, row.host, s.POPPort, *row.cert)
                          .toStdString())
                << safe(o.detail);
            break;
        }
        expectNoPassword(o);
        // Zero greetings across all SMTP stores shows that the send stopped before any SMTP
        // connection.
        EXPECT_EQ(greetingsEverywhere(), 0) << "SMTP was contacted after the POP3 failure";
        EXPECT_EQ(row.server->logins(), logins);
    }
}

// A settings file from before TLS existed: it sends as it always did, in clear, without a
// log-on, to the server and port it names.
TEST_F(MailTls, OldSettingsFileKeepsSendingAsBefore)
{
    // A settings file with no SMTP security or authentication keys, which loadSettings has to read
    // as plain SMTP without a log-on.
    const QByteArray file = "[Quellnote2]\r\nMailName=Me\r\nMailAddr=me@example.jp\r\n"
                            "SMTPHost=127.0.0.1\r\nSMTPPort=" +
                            QByteArray::number(plainSmtp->port) + "\r\nPOPbeforeSMTP=0\r\n";
    Settings s;
    loadSettings(s, IniFile::parse(file), m_dir.path() + QLatin1Char('/'), m_dir.path(), nullptr);
    // The missing security key has to come out as kSmtpPlain before anything is sent.
    ASSERT_EQ(s.SMTPSecurity, int(kSmtpPlain));
    const SendOutcome o = sendMail(s, TPzConv(), {"Taro", "taro@example.jp", ""}, "hi", "body");
    EXPECT_EQ(int(o.status), int(SendStatus::Sent)) << o.detail.toStdString();
    ASSERT_EQ(plainSmtp->messages().size(), 1);
    EXPECT_EQ(parseMail(plainSmtp->messages()[0].bytes).raw("Content-Type"),
              "text/plain; charset=ISO-2022-JP");
}

} // namespace
