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
    if (s.MailAddr.isEmpty()) return outcome(SendStatus::NoSenderAddress, kNoSenderAddressText);
    if (s.SMTPHost.isEmpty()) return outcome(SendStatus::NoSmtpServer, kNoSmtpServerText);
    return std::nullopt;
}

RecipientList loadRecipients(const Settings& s)
{
    RecipientList list;
    const AddressBookFile file = loadAddressBookFile(s.AddrFile);
    if (!file.ok) {
        list.failure = outcome(SendStatus::AddressBookUnreadable, file.error);
        return list;
    }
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
    if (!time.contains(QLatin1Char('s'))) time = QStringLiteral("HH:mm:ss");
    return QStringLiteral("Quellnote2 (%1 %2)")
        .arg(locale.toString(now.date(), QLocale::ShortFormat), locale.toString(now.time(), time));
}

QString invalidAddressText(QByteArrayView address)
{
    // Control bytes are named, so the message shows exactly what is wrong.
    QString shown;
    for (const QChar c : cp932::decode(address)) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            shown +=
                QStringLiteral("<%1>").arg(int(c.unicode()), 2, 16, QLatin1Char('0')).toUpper();
        else
            shown += c;
    }
    return QStringLiteral("メールアドレスが正しくありません。\n\"%1\"\n処理を中断します。")
        .arg(shown);
}

SendOutcome sendMail(const Settings& s, const TPzConv& conv, const AddressEntry& recipient,
                     const QByteArray& subject, const QByteArray& body, const SendLimits& limits,
                     SendProgress* progress)
{
    MailContent content;
    content.fromName = cp932::encode(s.MailName);
    content.fromAddress = cp932::encode(s.MailAddr);
    content.toName = recipient.name;
    content.toAddress = recipient.address;
    content.subject = subject;
    content.body = body;
    content.date = Now();
    // Built and checked before any connection, so that a refused field leaves the servers
    // untouched.
    const BuiltMail mail = buildMail(content, conv);
    if (!mail.ok()) return outcome(SendStatus::LineBreakInField, mail.error);
    for (const QByteArray& address : {content.fromAddress, content.toAddress})
        if (!isMailbox(address))
            return outcome(SendStatus::InvalidAddress, invalidAddressText(address));

    WaitLimits wait;
    wait.whole = QDeadlineTimer(limits.totalMs);
    if (progress) wait.cancelled = &progress->cancelled;
    const auto step = [progress](SendStep st) {
        if (progress && progress->onStep) progress->onStep(st);
    };
    const auto cancelled = [] { return outcome(SendStatus::Cancelled, kSendCancelledText); };

    if (s.POPbeforeSMTP) {
        step(SendStep::PopLogOn);
        Pop3Account account;
        account.host = s.POPHost;
        account.port = s.POPPort;
        account.user = cp932::encode(s.POPUsername);
        account.password = cp932::encode(s.POPPassword);
        account.apop = s.APOP;
        // pop3LogOn has closed the connection when it returns, before the box is shown.
        const Pop3Result pop = pop3LogOn(account, limits.stepMs, wait);
        if (pop.status == Pop3Status::Cancelled) return cancelled();
        if (!pop.ok()) return outcome(SendStatus::PopFailed, kPopFailedText, pop.detail);
    }
    if (wait.isCancelled()) return cancelled();

    step(SendStep::Smtp);
    const SmtpResult smtp = smtpSend(s.SMTPHost, s.SMTPPort, mail.mailFrom, mail.rcptTo, mail.bytes,
                                     limits.stepMs, wait);
    if (smtp.cancelled) return cancelled();
    if (!smtp.ok) return outcome(SendStatus::SendFailed, kSendFailedText, smtp.detail);
    return outcome(SendStatus::Sent, kSentText);
}

SendOutcome sendMailToEntry(const Settings& s, const TPzConv& conv, int recipientIndex,
                            const QByteArray& subject, const QByteArray& body,
                            const SendLimits& limits, SendProgress* progress)
{
    const AddressBookFile file = loadAddressBookFile(s.AddrFile);
    if (!file.ok) return outcome(SendStatus::AddressBookUnreadable, file.error);
    // The file is read again, as the dialog's list may be older than it.
    if (recipientIndex < 0 || recipientIndex >= file.book.entries.size())
        return outcome(
            SendStatus::SendFailed, kSendFailedText,
            QStringLiteral("the address book no longer has entry %1").arg(recipientIndex));
    return sendMail(s, conv, file.book.entries[recipientIndex], subject, body, limits, progress);
}

} // namespace qn
