// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Mailing a memo: the checks before the send dialog, and after it POP before SMTP when set,
// then one SMTP message. Each step's outcome is the one message box the user sees; nothing
// here shows a box or a dialog, so the whole road runs in tests against real servers.

#include "core/pzconv.h"
#include "mail/addrbook.h"
#include "mail/certproblem.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <atomic>
#include <functional>
#include <optional>

namespace qn
{

struct Settings;

enum class SendStatus {
    Sent,
    NoSenderAddress,
    NoSmtpServer,
    NoRecipients,
    AddressBookUnreadable,
    LineBreakInField,
    InvalidAddress,
    Cancelled,
    PopFailed,
    SendFailed,
    CertificateRefused, // a server's certificate did not pass
    TlsNotOffered,      // STARTTLS or STLS asked, the server does not offer it
    TlsFailed,          // the TLS handshake failed for another reason
    SmtpAuthFailed,     // the SMTP server refused the user name or the password
};

struct SendOutcome {
    SendStatus status = SendStatus::SendFailed;
    QString text; // the message box: text and caption, OK button only
    QString caption;
    QString detail; // what went wrong, for diagnostics; never holds the POP3 password

    bool sent() const { return status == SendStatus::Sent; }
};

inline const QString kNoSenderAddressText = QStringLiteral("メールアドレスが設定されていません");
inline const QString kNoSmtpServerText = QStringLiteral("SMTPサーバが設定されていません");
inline const QString kNoRecipientsText =
    QStringLiteral("送信先アドレスが登録されていません。\nアドレス帳で編集して下さい。");
inline const QString kPopFailedText =
    QStringLiteral("POP before SMTPに失敗しました。\n設定を確認して下さい。\n処理を中断します。");
inline const QString kSendFailedText =
    QStringLiteral("メール送信に失敗しました。\n処理を中断します。");
inline const QString kSentText = QStringLiteral("メールを送信しました");
inline const QString kSendCancelledText = QStringLiteral("メールの送信を中止しました。");

inline const QString kSmtpAuthFailedText =
    QStringLiteral("SMTP認証に失敗しました。\nユーザ名とパスワードを確認して下さい。\n"
                   "処理を中断します。");

// "メールアドレスが正しくありません。" with the address, control bytes shown as <0B>.
QString invalidAddressText(QByteArrayView address);

// Which server a TLS message speaks of.
enum class MailServerKind { Smtp, Pop };

// A refused certificate: the server (kind, host and port) and the reason in words.
QString certificateFailedText(MailServerKind kind, const QString& host, int port,
                              CertProblem problem);
// STARTTLS (SMTP) or STLS (POP3) asked for, and the server does not offer it.
QString tlsNotOfferedText(MailServerKind kind, const QString& host, int port);
// The TLS handshake failed for a reason other than the certificate.
QString tlsFailedText(MailServerKind kind, const QString& host, int port);

// Time limits of a send: each wait for a server, and the whole send from the first connection
// to the last reply.
struct SendLimits {
    int stepMs = 30000;
    int totalMs = 60000;
};

enum class SendStep { PopLogOn, PopTls, Smtp, SmtpTls };

// Between a send running in the background and the window that shows it: the step that runs
// now, and the user's cancel.
class SendProgress
{
public:
    virtual ~SendProgress() = default;
    std::atomic<bool> cancelled{false};
    // Called on the sending thread as each step begins.
    std::function<void(SendStep)> onStep;
};

// The settings a send needs before the dialog opens: a sender address, then an SMTP server.
// The first one missing, or nothing when both are set.
std::optional<SendOutcome> checkMailSettings(const Settings& s);

// The recipients the dialog offers: the address book file (created empty when missing).
// Fails with the address-book-empty message when it has no line, or with the file's own
// message when it cannot be read. A damaged file gives its entries with damagedLines set.
struct RecipientList {
    std::optional<SendOutcome> failure;
    AddressBook book;
};
RecipientList loadRecipients(const Settings& s);

// The subject the dialog starts with: "Quellnote2 (" date and time ")", in the system's short
// date and long time formats.
QString defaultMailSubject(const QDateTime& now);

// After the dialog: POP before SMTP when it is on, then the message with sender "MailName
// <MailAddr>" to the recipient, dated now, each connection protected as the settings say
// (SMTPSecurity, SMTPAuth, POPSecurity). subject and body are code page 932, the body
// converted with conv; with utf8 they are UTF-8 and the mail goes out as UTF-8. A line break
// in a name or an address, or an address that is no mailbox, stops the send before any
// connection; a failed POP3 log-on stops it before SMTP. Each wait ends after limits.stepMs
// and the whole send after limits.totalMs; progress, when given, hears of each step and can
// cancel.
SendOutcome sendMail(const Settings& s, const TPzConv& conv, const AddressEntry& recipient,
                     const QByteArray& subject, const QByteArray& body,
                     const SendLimits& limits = {}, SendProgress* progress = nullptr,
                     bool utf8 = false);

// As sendMail, the recipient read again from the address book file at the position chosen
// in the dialog.
SendOutcome sendMailToEntry(const Settings& s, const TPzConv& conv, int recipientIndex,
                            const QByteArray& subject, const QByteArray& body,
                            const SendLimits& limits = {}, SendProgress* progress = nullptr,
                            bool utf8 = false);

} // namespace qn
