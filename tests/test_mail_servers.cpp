// SPDX-License-Identifier: GPL-3.0-or-later
// The mail road against real servers on loopback: dovecot's POP3 and an aiosmtpd SMTP server
// that keeps what it receives (tests/mail/mailservers.h starts and stops them).

#include "core/settings.h"
#include "mail/mailmessage.h"
#include "mail/mailservers.h"
#include "mail/mailtestutil.h"
#include "mail/pop3.h"
#include "mail/sendmail.h"
#include "mail/smtp.h"
#include "platform/cp932.h"
#include "platform/seams.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <memory>

using namespace qn::test;

namespace
{

using namespace qn;
using namespace qn::test;

const QByteArray kUser = "alice";
// Distinctive, so that finding it in any text means it leaked.
const QByteArray kPassword = "Pw-7q#Xsecret!";

// What may be printed: never the password, even when a test finds it where it must not be.
std::string safe(const QString& text)
{
    // Works on a copy, because QString::replace changes the string it is called on, and swaps
    // every occurrence of kPassword for a placeholder. Failure messages can then print a server's
    // detail text without showing the password, even when a test has just found it there.
    return QString(text)
        .replace(QString::fromLatin1(kPassword), QStringLiteral("<password>"))
        .toStdString();
}

// The three servers and the list of missing tools are static, so they are set up once for the
// whole suite. Each test then gets a cleared SMTP store, a newly picked closed port, a fixed clock
// and its own temporary directory.
class MailServers : public ::testing::Test
{
protected:
    // Each start runs only if the one before it succeeded, so startError holds only the first
    // failure. The last argument of start decides whether the greeting carries an APOP time stamp.
    // The Pop3LogOn rows rely on pop having one and popNoApop lacking it. pop also has a second
    // account, so an unknown user is refused by a server that does have users.
    static void SetUpTestSuite()
    {
        smtp = std::make_unique<SmtpStore>();
        pop = std::make_unique<Pop3Server>();
        popNoApop = std::make_unique<Pop3Server>();
        // When a tool is missing, the servers are created but never started. SetUp then skips
        // every test before any of them touches a server.
        if (!SmtpStore::available()) missing += "python3 with aiosmtpd (python3-aiosmtpd); ";
        if (!Pop3Server::available()) missing += "dovecot (dovecot-core, dovecot-pop3d); ";
        if (!missing.empty()) return;
        QString e = smtp->start();
        if (e.isEmpty()) e = pop->start({{kUser, kPassword}, {"bob", "other"}}, true);
        if (e.isEmpty()) e = popNoApop->start({{kUser, kPassword}}, false);
        startError = e.toStdString();
    }
    // Releasing the pointers ends the lifetime of all three servers after the suite's last test.
    static void TearDownTestSuite()
    {
        smtp.reset();
        pop.reset();
        popNoApop.reset();
    }

    void SetUp() override
    {
        // GTEST_SKIP in SetUp skips the test body. The ASSERT below it fails each test when a
        // server could not start, so a broken setup is not reported as a skip.
        if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
        ASSERT_TRUE(startError.empty()) << "a mail server did not start:\n" << startError;
        // Clearing the store resets both the received messages and the greeting count. Tests
        // compare greetings() with 0 or 1 and need that count to cover this test alone.
        smtp->clear();
        closedPort = freeLoopbackPort();
        // With the clock pinned to kNow, the Date header is always "Mon, 10 Oct 2005 13:30:10
        // +0900". The previous handler is kept so TearDown can put it back.
        m_oldClock = setClockHandler([] { return kNow; });
        ASSERT_TRUE(m_dir.isValid());
    }
    void TearDown() override { setClockHandler(m_oldClock); }

    // Baseline that sends directly to the running SMTP server: POP before SMTP and APOP are off.
    // The POP fields still point at the real POP3 server, so a test only needs to turn
    // POPbeforeSMTP on to use them.
    Settings settings() const
    {
        Settings s;
        s.MailName = QStringLiteral("差出人");
        s.MailAddr = QStringLiteral("me@example.jp");
        s.SMTPHost = QStringLiteral("127.0.0.1");
        s.SMTPPort = smtp->port;
        s.POPbeforeSMTP = false;
        s.POPHost = QStringLiteral("127.0.0.1");
        s.POPPort = pop->port;
        s.POPUsername = QString::fromLatin1(kUser);
        s.POPPassword = QString::fromLatin1(kPassword);
        s.APOP = false;
        s.KanaConvType = 1;
        // The address book lives in the per-test temporary directory, so address-book tests never
        // see each other's files.
        s.AddrFile = m_dir.filePath(QStringLiteral("Addr.dat"));
        return s;
    }

    // Checks both the user-facing text and the technical detail of the outcome, because either one
    // could carry a server reply that echoes the login.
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
        // Polls at most 50 times, 50 ms apart, which is about 2.5 s, until the needle appears
        // count times. It returns the log either way, so the caller's EXPECT shows the real count
        // when the wait runs out.
        for (int i = 0; i < 50 && int(server.log().count(needle)) < count; ++i)
            QThread::msleep(50);
        return server.log();
    }

    static inline std::unique_ptr<SmtpStore> smtp;
    static inline std::unique_ptr<Pop3Server> pop;
    static inline std::unique_ptr<Pop3Server> popNoApop;
    // Holds package hints for the tools that were not found. When it is not empty, every test of
    // the fixture is skipped.
    static inline std::string missing;
    static inline std::string startError;
    // A fixed moment at UTC+9. The memo test expects this zone offset to appear as +0900 in the
    // Date header.
    static inline const QDateTime kNow{QDate(2005, 10, 10), QTime(13, 30, 10), QTimeZone(9 * 3600)};

    // A loopback port that nothing listens on, used wherever a connection must be refused.
    int closedPort = 0;
    QTemporaryDir m_dir;
    ClockHandler m_oldClock;
};

// ---- the POP3 log-on client ----

TEST_F(MailServers, Pop3LogOn)
{
    // A null server means there is nothing to connect to. The port then falls back to closedPort,
    // or the host name cannot be resolved.
    struct Row {
        const char* name;
        Pop3Server* server;
        QString host;
        QByteArray user;
        QByteArray password;
        bool apop;
        Pop3Status expected;
    };
    const QString lo = QStringLiteral("127.0.0.1");
    // The last row appends a CR LF and a second command to the password. BadInput means it is
    // rejected before it reaches the server, so the server's login count stays the same.
    const Row rows[] = {
        {"USER and PASS", pop.get(), lo, kUser, kPassword, false, Pop3Status::LoggedOn},
        {"APOP", pop.get(), lo, kUser, kPassword, true, Pop3Status::LoggedOn},
        {"USER and PASS where APOP is not offered", popNoApop.get(), lo, kUser, kPassword, false,
         Pop3Status::LoggedOn},
        {"wrong password", pop.get(), lo, kUser, "wrong", false, Pop3Status::Refused},
        {"wrong password with APOP", pop.get(), lo, kUser, "wrong", true, Pop3Status::Refused},
        {"unknown user", pop.get(), lo, "mallory", kPassword, false, Pop3Status::Refused},
        {"APOP against a greeting without a time stamp", popNoApop.get(), lo, kUser, kPassword,
         true, Pop3Status::NoTimestamp},
        {"closed port", nullptr, lo, kUser, kPassword, false, Pop3Status::ConnectFailed},
        {"unknown host", nullptr, QStringLiteral("no-such-host.invalid"), kUser, kPassword, false,
         Pop3Status::HostNotFound},
        {"line break in the password", pop.get(), lo, kUser, kPassword + "\r\nDELE 1", false,
         Pop3Status::BadInput},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The login count is read before the attempt because the server lives across tests and
        // rows, so only the difference counts.
        const int loginsBefore = r.server ? r.server->logins() : 0;
        Pop3Account a;
        a.host = r.host;
        a.port = r.server ? r.server->port : closedPort;
        a.user = r.user;
        a.password = r.password;
        a.apop = r.apop;
        const Pop3Result result = pop3LogOn(a, 10000);
        EXPECT_EQ(int(result.status), int(r.expected)) << safe(result.detail);
        EXPECT_FALSE(result.detail.contains(QString::fromLatin1(kPassword)))
            << "the detail holds the password";
        if (r.server) {
            // The bool adds 1 only for rows expected to log on. For example, 3 earlier logins
            // become 4 after a success and stay 3 after a refusal. For a refusal the wait returns
            // at once, because the count is already reached.
            const int expectedLogins = loginsBefore + (r.expected == Pop3Status::LoggedOn);
            waitForLog(*r.server, QStringLiteral(": Login: user=<"), expectedLogins);
            EXPECT_EQ(r.server->logins(), expectedLogins);
        }
    }
}

// Checks that a successful log-on also closes the session properly with QUIT, and uses APOP when
// asked to.
TEST_F(MailServers, Pop3LogOnEndsWithQuit)
{
    const QString loggedOut = QStringLiteral("Disconnected: Logged out");
    const int before = int(pop->log().count(loggedOut));
    Pop3Account a{QStringLiteral("127.0.0.1"), pop->port, kUser, kPassword, true};
    const Pop3Result r = pop3LogOn(a, 10000);
    ASSERT_TRUE(r.ok()) << safe(r.detail);
    // The server logs "Logged out" only for a session that ended with QUIT.
    EXPECT_EQ(int(waitForLog(*pop, loggedOut, before + 1).count(loggedOut)), before + 1);
    EXPECT_TRUE(pop->log().contains(QStringLiteral("method=APOP")));
}

TEST_F(MailServers, Pop3ServerThatNeverGreetsTimesOut)
{
    QTcpServer silent; // accepts through the kernel's backlog and never says a word
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    Pop3Account a{QStringLiteral("127.0.0.1"), int(silent.serverPort()), kUser, kPassword, false};
    // The TCP connection itself succeeds, so with a 300 ms limit the expected status is Timeout,
    // not ConnectFailed.
    EXPECT_EQ(int(pop3LogOn(a, 300).status), int(Pop3Status::Timeout));
}

// ---- the SMTP client ----

TEST_F(MailServers, SmtpDeliversTheMessageByteForByte)
{
    MailContent m;
    m.fromName = "Me";
    m.fromAddress = "me@example.jp";
    m.toName = sj("山田");
    m.toAddress = "taro@example.jp";
    m.subject = sj("件名");
    // Lines that SMTP's transparency rule must carry: a lone dot, leading dots.
    m.body = sj(".\r\n..x\r\n.漢字\r\nend.");
    m.date = kNow;
    const BuiltMail mail = buildMail(m, TPzConv());
    ASSERT_TRUE(mail.ok());
    const SmtpResult r =
        smtpSend(QStringLiteral("127.0.0.1"), smtp->port, mail.mailFrom, mail.rcptTo, mail.bytes);
    ASSERT_TRUE(r.ok) << r.detail.toStdString();
    const auto received = smtp->messages();
    ASSERT_EQ(received.size(), 1);
    // Compared as std::string so a mismatch prints both byte strings. Equality shows the body
    // survived the dot rules unchanged.
    EXPECT_EQ(received[0].bytes.toStdString(), mail.bytes.toStdString());
    EXPECT_EQ(received[0].mailFrom, QStringLiteral("me@example.jp"));
    EXPECT_EQ(received[0].rcptTos, QStringList{QStringLiteral("taro@example.jp")});
    // Exactly one SMTP session was opened for one message.
    EXPECT_EQ(smtp->greetings(), 1);
}

TEST_F(MailServers, SmtpFailures)
{
    const QString lo = QStringLiteral("127.0.0.1");
    const struct {
        const char* name;
        QString host;
        // A port of 0 in a row is replaced by the fixture SMTP server's port at the call.
        int port; // 0: the SMTP server's
        QByteArray rcpt;
        // Whether a session reaches the greeting. Rows that fail before connecting must leave
        // greetings() at 0.
        bool connects;
    } rows[] = {
        {"refused recipient", lo, 0, "nobody@refused.invalid", true},
        {"empty recipient", lo, 0, "", true},
        {"closed port", lo, closedPort, "taro@example.jp", false},
        {"host name that would change the URL", QStringLiteral("127.0.0.1/x y"), 0,
         "taro@example.jp", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        smtp->clear();
        const SmtpResult r = smtpSend(row.host, row.port ? row.port : smtp->port, "me@example.jp",
                                      row.rcpt, "Subject: x\r\n\r\nbody\r\n");
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.detail.isEmpty());
        EXPECT_TRUE(smtp->messages().isEmpty());
        EXPECT_EQ(smtp->greetings(), row.connects ? 1 : 0);
    }
}

// ---- sending a memo ----

TEST_F(MailServers, MemoArrivesWithExactIso2022JpBodyAndReadableHeaders)
{
    // The ISO-2022-JP escape sequences that enter the two-byte character set and return to ASCII,
    // as used in the expected bodies below.
    const QByteArray in("\x1B$B"), out("\x1B(B");
    const struct {
        const char* name;
        int kanaConvType;
        QByteArray body;
        QString text;
    } rows[] = {
        {"voiced marks merged", 1,
         in + "4A;z$H%,%$%I" + out + "\r\n" + in + "%Q!<%H" + out + "2\r\n",
         QStringLiteral("漢字とガイド\r\nパート2\r\n")},
        {"voiced marks apart", 2,
         in + "4A;z$H%+!+%$%H!+" + out + "\r\n" + in + "%O!,!<%H" + out + "2\r\n",
         QStringLiteral("漢字とカ゛イト゛\r\nハ゜ート2\r\n")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        smtp->clear();
        Settings s = settings();
        s.KanaConvType = row.kanaConvType;
        TPzConv conv;
        // The converter is set from the same KanaConvType as the settings, so the body and the
        // headers follow one mode.
        applyKanaConvType(conv, s.KanaConvType);
        // The half-width kana in the subject should arrive as full-width, as the Subject check
        // below expects.
        const SendOutcome o = sendMail(s, conv, {sj("山田 太郎"), "taro@example.jp", "note"},
                                       sj("会議メモ ﾃｽﾄ"), sj("漢字とｶﾞｲﾄﾞ\r\nﾊﾟｰﾄ2"));
        EXPECT_EQ(int(o.status), int(SendStatus::Sent)) << o.detail.toStdString();
        EXPECT_EQ(o.text, QStringLiteral("メールを送信しました"));
        EXPECT_EQ(o.caption, QStringLiteral("完了"));
        const auto received = smtp->messages();
        ASSERT_EQ(received.size(), 1);
        EXPECT_EQ(received[0].mailFrom, QStringLiteral("me@example.jp"));
        EXPECT_EQ(received[0].rcptTos, QStringList{QStringLiteral("taro@example.jp")});
        const ParsedMail mail = parseMail(received[0].bytes);
        ASSERT_TRUE(mail.ok);
        // Compared as spaced hex so a failure shows exactly which byte differs.
        EXPECT_EQ(mail.body.toHex(' ').toStdString(), row.body.toHex(' ').toStdString());
        EXPECT_EQ(fromJis(mail.body), row.text);
        EXPECT_EQ(decodeHeader(mail.raw("Subject")), QStringLiteral("会議メモ テスト"));
        EXPECT_EQ(decodeHeader(mail.raw("From")), QStringLiteral("差出人 <me@example.jp>"));
        EXPECT_EQ(decodeHeader(mail.raw("To")), QStringLiteral("山田 太郎 <taro@example.jp>"));
        // Comes from the pinned clock set in SetUp, not from the real time.
        EXPECT_EQ(mail.raw("Date"), "Mon, 10 Oct 2005 13:30:10 +0900");
        EXPECT_EQ(mail.raw("MIME-Version"), "1.0");
        EXPECT_EQ(mail.raw("Content-Type"), "text/plain; charset=ISO-2022-JP");
        EXPECT_EQ(mail.raw("Content-Transfer-Encoding"), "7bit");
    }
}

TEST_F(MailServers, PopBeforeSmtpThenSend)
{
    const struct {
        const char* name;
        bool apop;
        const char* method;
    } rows[] = {{"USER and PASS", false, "method=PLAIN"}, {"APOP", true, "method=APOP"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        smtp->clear();
        Settings s = settings();
        s.POPbeforeSMTP = true;
        s.APOP = row.apop;
        // The server log lists the method for every log-on across the suite, so the test counts
        // matches before sending and waits for exactly one more.
        const int before = int(pop->log().count(QLatin1String(row.method)));
        const SendOutcome o = sendMail(s, TPzConv(), {"Taro", "taro@example.jp", ""}, "hi", "body");
        EXPECT_EQ(int(o.status), int(SendStatus::Sent)) << safe(o.detail);
        expectNoPassword(o);
        // The message still arrives after the POP3 log-on, so the whole sequence completed.
        EXPECT_EQ(smtp->messages().size(), 1);
        EXPECT_EQ(int(waitForLog(*pop, QLatin1String(row.method), before + 1)
                          .count(QLatin1String(row.method))),
                  before + 1);
    }
}

TEST_F(MailServers, FailedPopLogOnStopsBeforeSmtp)
{
    const struct {
        const char* name;
        QString host;
        // Port code: 0 stands for the APOP server and -1 for the server without APOP. Any other
        // value is used as given, such as closedPort or the standard POP3 port 110.
        int port; // 0: the APOP server, -1: the server without APOP
        QString password;
        bool apop;
    } rows[] = {
        {"wrong password", QStringLiteral("127.0.0.1"), 0, QStringLiteral("wrong"), false},
        {"wrong password with APOP", QStringLiteral("127.0.0.1"), 0, QStringLiteral("wrong"), true},
        {"APOP without a time stamp", QStringLiteral("127.0.0.1"), -1,
         QString::fromLatin1(kPassword), true},
        {"POP server unreachable", QStringLiteral("127.0.0.1"), closedPort,
         QString::fromLatin1(kPassword), false},
        {"POP host unknown", QStringLiteral("no-such-host.invalid"), 110,
         QString::fromLatin1(kPassword), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        smtp->clear();
        Settings s = settings();
        s.POPbeforeSMTP = true;
        s.POPHost = row.host;
        // Turns the row's port code into a real port, following the mapping in the field comment.
        s.POPPort = row.port == 0 ? pop->port : row.port == -1 ? popNoApop->port : row.port;
        s.POPPassword = row.password;
        s.APOP = row.apop;
        const SendOutcome o = sendMail(s, TPzConv(), {"Taro", "taro@example.jp", ""}, "hi", "body");
        EXPECT_EQ(int(o.status), int(SendStatus::PopFailed)) << safe(o.detail);
        EXPECT_EQ(
            o.text,
            QStringLiteral(
                "POP before SMTPに失敗しました。\n設定を確認して下さい。\n処理を中断します。"));
        EXPECT_EQ(o.caption, QStringLiteral("エラー"));
        expectNoPassword(o);
        // Greetings at 0 proves the send stopped before opening any SMTP connection, not merely
        // that no message was stored.
        EXPECT_EQ(smtp->greetings(), 0) << "SMTP was contacted after the POP3 failure";
        EXPECT_TRUE(smtp->messages().isEmpty());
    }
}

TEST_F(MailServers, PopBeforeSmtpOffLeavesThePopServerAlone)
{
    Settings s = settings();
    // The POP port is closed, but POPbeforeSMTP stays false from settings(), so the send must
    // succeed without touching POP3.
    s.POPPort = closedPort; // would fail if it were tried
    const int logins = pop->logins();
    const SendOutcome o = sendMail(s, TPzConv(), {"Taro", "taro@example.jp", ""}, "hi", "body");
    EXPECT_EQ(int(o.status), int(SendStatus::Sent)) << safe(o.detail);
    EXPECT_EQ(pop->logins(), logins);
}

TEST_F(MailServers, SmtpFailureGivesTheSendingFailedMessage)
{
    const struct {
        const char* name;
        QByteArray address;
        bool closed;
    } rows[] = {
        {"refused recipient", "nobody@refused.invalid", false},
        {"closed port", "taro@example.jp", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        smtp->clear();
        Settings s = settings();
        // POP before SMTP is on with valid credentials, so the POP3 log-on passes. Only the SMTP
        // step fails, which gives SendFailed rather than PopFailed.
        s.POPbeforeSMTP = true;
        if (row.closed) s.SMTPPort = closedPort;
        const SendOutcome o = sendMail(s, TPzConv(), {"X", row.address, ""}, "hi", "body");
        EXPECT_EQ(int(o.status), int(SendStatus::SendFailed));
        EXPECT_EQ(o.text, QStringLiteral("メール送信に失敗しました。\n処理を中断します。"));
        EXPECT_EQ(o.caption, QStringLiteral("エラー"));
        expectNoPassword(o);
        EXPECT_TRUE(smtp->messages().isEmpty());
    }
}

TEST_F(MailServers, LineBreakInANameOrAddressIsRefusedBeforeAnyConnection)
{
    const struct {
        const char* name;
        AddressEntry to;
        QString mailName;
    } rows[] = {
        {"recipient address", {"Taro", "taro@example.jp>\r\nRCPT TO:<victim@example.jp", ""}, {}},
        {"recipient name", {"Taro\r\nBcc: victim@example.jp", "taro@example.jp", ""}, {}},
        {"sender name",
         {"Taro", "taro@example.jp", ""},
         QStringLiteral("Me\nBcc: victim@example.jp")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        smtp->clear();
        Settings s = settings();
        s.POPbeforeSMTP = true;
        if (!row.mailName.isEmpty()) s.MailName = row.mailName;
        const int logins = pop->logins();
        const SendOutcome o = sendMail(s, TPzConv(), row.to, "hi", "body");
        EXPECT_EQ(int(o.status), int(SendStatus::LineBreakInField));
        EXPECT_EQ(o.text, kLineBreakInAddressText);
        EXPECT_EQ(o.caption, QStringLiteral("エラー"));
        // Neither an SMTP greeting nor a new POP3 login may happen: the check runs before any
        // connection, including POP before SMTP.
        EXPECT_EQ(smtp->greetings(), 0);
        EXPECT_EQ(pop->logins(), logins);
    }
}

TEST_F(MailServers, AddressesAreCheckedBeforeAnythingIsSent)
{
    // Passes the address-syntax rules for bytes and brackets but carries extra envelope parameters
    // after a closing bracket. It is tried as both recipient and sender.
    const QByteArray params = "you@x.org> NOTIFY=SUCCESS ORCPT=rfc822;evil@y.org";
    const struct {
        const char* name;
        QByteArray recipient;
        QString sender;
        // How the message quotes the address. Non-printable bytes are shown in hex in angle
        // brackets, as in you<0B>@x.org, and an empty address appears as two quotes with nothing
        // between them.
        QString shown; // how the message names the address
    } rows[] = {
        {"envelope parameters in the recipient", params, {}, QString::fromLatin1(params)},
        {"envelope parameters in the sender", "taro@example.jp", QString::fromLatin1(params),
         QString::fromLatin1(params)},
        {"vertical tab", "you\x0B@x.org", {}, QStringLiteral("you<0B>@x.org")},
        {"8-bit bytes", sj("山田@example.jp"), {}, QStringLiteral("山田@example.jp")},
        {"blank", "you @x.org", {}, QStringLiteral("you @x.org")},
        {"angle brackets", "<you@x.org>", {}, QStringLiteral("<you@x.org>")},
        {"empty", "", {}, QString()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        smtp->clear();
        Settings s = settings();
        s.POPbeforeSMTP = true;
        // An empty sender in a row means the default sender from settings() is kept.
        if (!row.sender.isEmpty()) s.MailAddr = row.sender;
        const int logins = pop->logins();
        const SendOutcome o = sendMail(s, TPzConv(), {"Taro", row.recipient, ""}, "hi", "body");
        EXPECT_EQ(int(o.status), int(SendStatus::InvalidAddress)) << o.detail.toStdString();
        EXPECT_EQ(o.caption, QStringLiteral("エラー"));
        EXPECT_TRUE(o.text.startsWith(QStringLiteral("メールアドレスが正しくありません")))
            << o.text.toStdString();
        // The address must appear in the message inside double quotes.
        EXPECT_TRUE(o.text.contains(QStringLiteral("\"") + row.shown + QStringLiteral("\"")))
            << o.text.toStdString();
        EXPECT_EQ(smtp->greetings(), 0);
        EXPECT_EQ(pop->logins(), logins);
    }
}

TEST_F(MailServers, RecipientIsReadAgainByPosition)
{
    Settings s = settings();
    // Two entries with the same name: the position decides.
    ASSERT_TRUE(saveAddressBookFile(
        s.AddrFile, {{"Taro", "first@example.jp", ""}, {"Taro", "second@example.jp", ""}}));
    // Position 1 is the second entry, which the recipient check confirms. Position 2 is past the
    // end of the two-entry book and must fail before any SMTP session.
    const SendOutcome o = sendMailToEntry(s, TPzConv(), 1, "hi", "body");
    EXPECT_EQ(int(o.status), int(SendStatus::Sent)) << safe(o.detail);
    const auto received = smtp->messages();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].rcptTos, QStringList{QStringLiteral("second@example.jp")});

    smtp->clear();
    const SendOutcome gone = sendMailToEntry(s, TPzConv(), 2, "hi", "body");
    EXPECT_EQ(int(gone.status), int(SendStatus::SendFailed));
    EXPECT_EQ(smtp->greetings(), 0);
}

// Servers that answer late, never, endlessly or not at all after the data: the send ends
// with the failure message and within one limit for the whole.
TEST_F(MailServers, MisbehavingServersEndTheSendWithinOneLimit)
{
    const struct {
        const char* name;
        const char* mode;
        double delay;
        // True when the hostile server replaces the POP3 server, with POP before SMTP on.
        // Otherwise it replaces the SMTP server.
        bool pop; // the hostile server is the POP3 one
        SendLimits limits;
        SendStatus expected;
        // Whether the detail must mention the limit for the whole send, as opposed to one step's
        // limit or the server closing the connection.
        bool overall; // ended by the limit for the whole send
    } rows[] = {
        {"POP3 answering each command just under its limit",
         "pop3-slow",
         0.6,
         true,
         {1000, 900}, // two answers, 1.2 s, are needed to log on
         SendStatus::PopFailed,
         true},
        {"SMTP silent after the data",
         "smtp-silent-after-data",
         0,
         false,
         {5000, 1000},
         SendStatus::SendFailed,
         true},
        {"SMTP hanging up after the data",
         "smtp-close-after-data",
         0,
         false,
         {5000, 10000},
         SendStatus::SendFailed,
         false},
        {"SMTP greeting that never ends",
         "smtp-endless",
         0,
         false,
         {2000, 4000},
         SendStatus::SendFailed,
         false},
        {"POP3 greeting that never ends",
         "pop3-endless",
         0,
         true,
         {2000, 4000},
         SendStatus::PopFailed,
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        smtp->clear();
        HostileServer hostile;
        ASSERT_EQ(hostile.start(QString::fromLatin1(row.mode), row.delay).toStdString(), "");
        Settings s = settings();
        s.POPbeforeSMTP = row.pop;
        (row.pop ? s.POPPort : s.SMTPPort) = hostile.port;
        QElapsedTimer clock;
        clock.start();
        const SendOutcome o =
            sendMail(s, TPzConv(), {"Taro", "taro@example.jp", ""}, "hi", "body", row.limits);
        const qint64 took = clock.elapsed();
        EXPECT_EQ(int(o.status), int(row.expected)) << safe(o.detail);
        EXPECT_EQ(o.caption, QStringLiteral("エラー"));
        EXPECT_EQ(o.detail.contains(QStringLiteral("the whole send")), row.overall)
            << safe(o.detail);
        // One step's wait at most beyond the limit of the whole.
        EXPECT_LT(took, row.limits.totalMs + row.limits.stepMs) << took << " ms";
        EXPECT_TRUE(smtp->messages().isEmpty());
    }
}

// ---- APOP pieces, without a server ----

TEST(Pop3Apop, DigestAndTimestamp)
{
    // The example of RFC 1939.
    EXPECT_EQ(apopDigest("<1896.697170952@dbc.mtview.ca.us>", "tanstaaf"),
              "c4c9334bac560ecc979e58001b3e22fb");
    // greetingTimestamp returns the angle-bracket stamp wherever it appears in the greeting. It
    // returns empty when there is no stamp or when the opening bracket is never closed.
    const struct {
        const char* name;
        QByteArray greeting, stamp;
    } rows[] = {
        {"stamp at the end", "+OK POP3 server ready <1896.697170952@dbc.mtview.ca.us>\r\n",
         "<1896.697170952@dbc.mtview.ca.us>"},
        {"stamp in the middle", "+OK <a.b@c> ready\r\n", "<a.b@c>"},
        {"no stamp", "+OK Dovecot ready.\r\n", ""},
        {"unclosed", "+OK ready <abc\r\n", ""},
    };
    for (const auto& r : rows)
        EXPECT_EQ(greetingTimestamp(r.greeting), r.stamp) << r.name;
}

// ---- before the dialog (no server needed, but the same settings) ----

TEST(MailSettings, ChecksBeforeTheDialog)
{
    // checkMailSettings checks the address first and reports only the first problem. It returns
    // nullopt when both the address and the host are set.
    const struct {
        const char* name;
        QString address, host;
        std::optional<QString> text;
    } rows[] = {
        {"neither set: only the first message",
         {},
         {},
         QStringLiteral("メールアドレスが設定されていません")},
        {"no server",
         QStringLiteral("me@example.jp"),
         {},
         QStringLiteral("SMTPサーバが設定されていません")},
        {"both set", QStringLiteral("me@example.jp"), QStringLiteral("smtp.example.jp"),
         std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Settings s;
        s.MailAddr = row.address;
        s.SMTPHost = row.host;
        const auto o = checkMailSettings(s);
        ASSERT_EQ(o.has_value(), row.text.has_value());
        if (o) {
            EXPECT_EQ(o->text, *row.text);
            EXPECT_EQ(o->caption, QStringLiteral("エラー"));
        }
    }
}

TEST(MailSettings, RecipientsFromTheAddressBook)
{
    QTemporaryDir dir;
    Settings s;
    s.AddrFile = dir.filePath(QStringLiteral("Addr.dat"));

    // Loading from a file that does not exist creates it empty and reports the failure message
    // that no recipients are registered.
    const RecipientList none = loadRecipients(s);
    ASSERT_TRUE(none.failure.has_value());
    EXPECT_EQ(none.failure->text,
              QStringLiteral("送信先アドレスが登録されていません。\nアドレス帳で編集して下さい。"));
    EXPECT_EQ(none.failure->caption, QStringLiteral("エラー"));
    EXPECT_TRUE(QFile::exists(s.AddrFile));
    EXPECT_EQ(QFile(s.AddrFile).size(), 0);

    QFile f(s.AddrFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Three lines, the middle one malformed. The two good entries are loaded in order, and the bad
    // line is reported by its 1-based number, 2.
    f.write("\"A\",\"a@x\",\"\",\r\nbroken\r\n\"B\",\"b@x\",\"\",\r\n");
    f.close();
    const RecipientList some = loadRecipients(s);
    EXPECT_FALSE(some.failure.has_value());
    ASSERT_EQ(some.book.entries.size(), 2);
    EXPECT_EQ(some.book.entries[1].name, "B");
    EXPECT_EQ(some.book.damagedLines, QList<int>{2});
}

TEST(MailSettings, DefaultSubject)
{
    const QDateTime when(QDate(2005, 10, 10), QTime(13, 30, 10));
    const QString subject = defaultMailSubject(when);
    EXPECT_TRUE(subject.startsWith(QStringLiteral("Quellnote2 ("))) << subject.toStdString();
    EXPECT_TRUE(subject.endsWith(QStringLiteral(" 13:30:10)"))) << subject.toStdString();
    // mid(12) skips "Quellnote2 (", which is 12 characters, and chopped(10) drops " 13:30:10)",
    // which is 10. What is left must be the system locale's short date.
    EXPECT_EQ(subject.mid(12).chopped(10),
              QLocale::system().toString(when.date(), QLocale::ShortFormat));
}

} // namespace
