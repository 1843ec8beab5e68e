// SPDX-License-Identifier: GPL-3.0-or-later
#include "mail/sendmail.h"

#include "core/settings.h"
#include "mail/mailmessage.h"
#include "mail/pop3.h"
#include "mail/smtp.h"
#include "platform/cp932.h"
#include "platform/seams.h"

#include <QLocale>

namespace qn
{
namespace
{

// The caption depends on the status alone: Sent gets kCaptionDone, Cancelled gets kCaptionInfo,
// and every other status gets kCaptionError. The detail defaults to empty.
SendOutcome outcome(SendStatus status, const QString& text, const QString& detail = {})
{
    const QString caption = status == SendStatus::Sent        ? kCaptionDone
                            : status == SendStatus::Cancelled ? kCaptionInfo
                                                              : kCaptionError;
    return SendOutcome{status, text, caption, detail};
}

} // namespace

std::optional<SendOutcome> checkMailSettings(const Settings& s)
{
    // The sender address is checked first, so when both are unset only it is reported.
    if (s.MailAddr.isEmpty()) return outcome(SendStatus::NoSenderAddress, kNoSenderAddressText);
    if (s.SMTPHost.isEmpty()) return outcome(SendStatus::NoSmtpServer, kNoSmtpServerText);
    return std::nullopt;
}

RecipientList loadRecipients(const Settings& s)
{
    RecipientList list;
    const AddressBookFile file = loadAddressBookFile(s.AddrFile);
    // On a read failure the book stays empty and the failure carries the file's own message.
    if (!file.ok) {
        list.failure = outcome(SendStatus::AddressBookUnreadable, file.error);
        return list;
    }
    // The book is kept even when failure is set, so damagedLines still reach the dialog's warning.
    list.book = file.book;
    // Lines were there but none could be read: still nobody to send to.
    if (list.book.entries.isEmpty())
        list.failure = outcome(SendStatus::NoRecipients, kNoRecipientsText);
    return list;
}

QString defaultMailSubject(const QDateTime& now)
{
    const QLocale locale = QLocale::system();
    // The short date as the system writes it; the time always with its seconds.
    QString time = locale.timeFormat(QLocale::ShortFormat);
    // A short format that already shows seconds is kept; any other, such as "h:mm AP", is replaced
    // by the 24-hour "HH:mm:ss", giving e.g. 14:05:09.
    if (!time.contains(QLatin1Char('s'))) time = QStringLiteral("HH:mm:ss");
    return QStringLiteral("Quellnote2 (%1 %2)")
        .arg(locale.toString(now.date(), QLocale::ShortFormat), locale.toString(now.time(), time));
}

QString invalidAddressText(QByteArrayView address)
{
    // Control bytes are named, so the message shows exactly what is wrong.
    QString shown;
    // The address is decoded from code page 932 before display.
    for (const QChar c : cp932::decode(address)) {
        // Bytes 0x00..0x1F and 0x7F become two upper-case hex digits in brackets: 0x09 shows as
        // <09> and 0x7F as <7F>.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            shown +=
                QStringLiteral("<%1>").arg(int(c.unicode()), 2, 16, QLatin1Char('0')).toUpper();
        else
            shown += c;
    }
    return QStringLiteral("メールアドレスが正しくありません。\n\"%1\"\n処理を中断します。")
        .arg(shown);
}

QString certificateFailedText(MailServerKind kind, const QString& host, int port,
                              CertProblem problem)
{
    QString reason;
    // Each CertProblem has its own sentence; None and Other share the generic one.
    switch (problem) {
    case CertProblem::Expired:
        reason = QStringLiteral("証明書の有効期限が切れています。");
        break;
    case CertProblem::NotYetValid:
        reason = QStringLiteral("証明書の有効期間がまだ始まっていません。");
        break;
    case CertProblem::UnknownIssuer:
        reason = QStringLiteral("証明書の発行元(認証局)が信頼されていません。");
        break;
    case CertProblem::NameMismatch:
        reason = QStringLiteral("証明書が別のサーバ名に対して発行されています。");
        break;
    case CertProblem::None:
    case CertProblem::Other:
        reason = QStringLiteral("証明書を検証できませんでした。");
        break;
    }
    // The two-string arg fills %1 and %2 in one pass; the port then goes to %3 and the reason to
    // %4.
    return QStringLiteral("%1サーバ %2:%3 の証明書を確認できないため、処理を中断します。\n"
                          "理由: %4")
        .arg(kind == MailServerKind::Smtp ? QStringLiteral("SMTP") : QStringLiteral("POP"), host)
        .arg(port)
        .arg(reason);
}

QString tlsNotOfferedText(MailServerKind kind, const QString& host, int port)
{
    const bool smtp = kind == MailServerKind::Smtp;
    // The named command follows the server kind: STARTTLS for SMTP, STLS for POP.
    return QStringLiteral("%1サーバ %2:%3 は%4に対応していないため、暗号化して接続できません。\n"
                          "処理を中断します。")
        .arg(smtp ? QStringLiteral("SMTP") : QStringLiteral("POP"), host)
        .arg(port)
        .arg(smtp ? QStringLiteral("STARTTLS") : QStringLiteral("STLS"));
}

QString tlsFailedText(MailServerKind kind, const QString& host, int port)
{
    return QStringLiteral("%1サーバ %2:%3 と暗号化した接続を確立できませんでした。\n"
                          "接続の保護とポート番号を確認して下さい。\n処理を中断します。")
        .arg(kind == MailServerKind::Smtp ? QStringLiteral("SMTP") : QStringLiteral("POP"), host)
        .arg(port);
}

SendOutcome sendMail(const Settings& s, const TPzConv& conv, const AddressEntry& recipient,
                     const QByteArray& subject, const QByteArray& body, const SendLimits& limits,
                     SendProgress* progress, bool utf8)
{
    MailContent content;
    // The sender fields come from the settings, encoded as code page 932; the recipient's fields
    // are taken as the address book stores them.
    content.fromName = cp932::encode(s.MailName);
    content.fromAddress = cp932::encode(s.MailAddr);
    content.toName = recipient.name;
    content.toAddress = recipient.address;
    content.subject = subject;
    content.body = body;
    content.date = Now();
    content.utf8 = utf8;
    // Built and checked before any connection, so that a refused field leaves the servers
    // untouched.
    const BuiltMail mail = buildMail(content, conv);
    if (!mail.ok()) return outcome(SendStatus::LineBreakInField, mail.error);
    // The sender is checked before the recipient, and only the first refused address is reported.
    for (const QByteArray& address : {content.fromAddress, content.toAddress})
        if (!isMailbox(address))
            return outcome(SendStatus::InvalidAddress, invalidAddressText(address));

    WaitLimits wait;
    // The deadline starts here, so totalMs bounds POP and SMTP together.
    wait.whole = QDeadlineTimer(limits.totalMs);
    // The waits read the progress's atomic flag; without a progress nothing can cancel.
    if (progress) wait.cancelled = &progress->cancelled;
    // step does nothing when progress is null or onStep is empty.
    const auto step = [progress](SendStep st) {
        if (progress && progress->onStep) progress->onStep(st);
    };
    const auto cancelled = [] { return outcome(SendStatus::Cancelled, kSendCancelledText); };

    if (s.POPbeforeSMTP) {
        step(SendStep::PopLogOn);
        Pop3Account account;
        account.host = s.POPHost;
        account.port = s.POPPort;
        // POP credentials are encoded as code page 932.
        account.user = cp932::encode(s.POPUsername);
        account.password = cp932::encode(s.POPPassword);
        account.apop = s.APOP;
        account.security = s.POPSecurity;
        // pop3LogOn has closed the connection when it returns, before the box is shown.
        const Pop3Result pop = pop3LogOn(account, limits.stepMs, wait, [&](bool tls) {
            step(tls ? SendStep::PopTls : SendStep::PopLogOn);
        });
        switch (pop.status) {
        case Pop3Status::LoggedOn:
            break;
        case Pop3Status::Cancelled:
            return cancelled();
        case Pop3Status::Certificate:
            return outcome(
                SendStatus::CertificateRefused,
                certificateFailedText(MailServerKind::Pop, s.POPHost, s.POPPort, pop.cert),
                pop.detail);
        case Pop3Status::StlsNotOffered:
            return outcome(SendStatus::TlsNotOffered,
                           tlsNotOfferedText(MailServerKind::Pop, s.POPHost, s.POPPort),
                           pop.detail);
        case Pop3Status::Tls:
            return outcome(SendStatus::TlsFailed,
                           tlsFailedText(MailServerKind::Pop, s.POPHost, s.POPPort), pop.detail);
        // Any status not listed gives the general POP failure with the server's detail.
        default:
            return outcome(SendStatus::PopFailed, kPopFailedText, pop.detail);
        }
    }
    // A cancel that comes after the POP log-on stops the send before SMTP connects.
    if (wait.isCancelled()) return cancelled();

    SmtpServer server;
    server.host = s.SMTPHost;
    server.port = s.SMTPPort;
    server.security = s.SMTPSecurity;
    server.auth = s.SMTPAuth;
    // SMTP credentials go as UTF-8, unlike POP's code page 932.
    server.user = s.SMTPUsername.toUtf8();
    server.password = s.SMTPPassword.toUtf8();
    step(SendStep::Smtp);
    const SmtpResult smtp =
        smtpSend(server, mail.mailFrom, mail.rcptTo, mail.bytes, limits.stepMs, wait,
                 [&](bool tls) { step(tls ? SendStep::SmtpTls : SendStep::Smtp); });
    // cancelled is tested before ok, so a cancelled send reports the cancel whatever failure came
    // with it.
    if (smtp.cancelled) return cancelled();
    if (!smtp.ok) {
        switch (smtp.failure) {
        case SmtpFailure::Certificate:
            return outcome(
                SendStatus::CertificateRefused,
                certificateFailedText(MailServerKind::Smtp, s.SMTPHost, s.SMTPPort, smtp.cert),
                smtp.detail);
        case SmtpFailure::StartTlsNotOffered:
            return outcome(SendStatus::TlsNotOffered,
                           tlsNotOfferedText(MailServerKind::Smtp, s.SMTPHost, s.SMTPPort),
                           smtp.detail);
        case SmtpFailure::Tls:
            return outcome(SendStatus::TlsFailed,
                           tlsFailedText(MailServerKind::Smtp, s.SMTPHost, s.SMTPPort),
                           smtp.detail);
        case SmtpFailure::AuthRefused:
            return outcome(SendStatus::SmtpAuthFailed, kSmtpAuthFailedText, smtp.detail);
        // Any other SmtpFailure gives the general send failure with its detail.
        default:
            return outcome(SendStatus::SendFailed, kSendFailedText, smtp.detail);
        }
    }
    return outcome(SendStatus::Sent, kSentText);
}

SendOutcome sendMailToEntry(const Settings& s, const TPzConv& conv, int recipientIndex,
                            const QByteArray& subject, const QByteArray& body,
                            const SendLimits& limits, SendProgress* progress, bool utf8)
{
    // The index counts entries in file order, as the dialog lists them.
    const AddressBookFile file = loadAddressBookFile(s.AddrFile);
    if (!file.ok) return outcome(SendStatus::AddressBookUnreadable, file.error);
    // The file is read again, as the dialog's list may be older than it.
    if (recipientIndex < 0 || recipientIndex >= file.book.entries.size())
        return outcome(
            SendStatus::SendFailed, kSendFailedText,
            QStringLiteral("the address book no longer has entry %1").arg(recipientIndex));
    // Only an index from 0 to the entry count minus one gets here; any other returns SendFailed
    // with a detail naming it, before any connection.
    return sendMail(s, conv, file.book.entries[recipientIndex], subject, body, limits, progress,
                    utf8);
}

} // namespace qn
