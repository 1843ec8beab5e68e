// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The text of one plain-text mail in ISO-2022-JP or UTF-8, as it goes into SMTP's DATA:
// headers (non-ASCII words as RFC 2047 encoded words), a blank line and the body with CR LF
// line ends. Names and addresses come in as code page 932 bytes; subject and body too for
// ISO-2022-JP, as UTF-8 for a UTF-8 mail.

#include "core/pzconv.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

namespace qn
{

struct MailContent {
    QByteArray fromName;
    QByteArray fromAddress;
    QByteArray toName;
    QByteArray toAddress;
    QByteArray subject;
    QByteArray body;
    QDateTime date;
    QByteArray messageId; // "<...>"; empty: a new one is made
    // Subject and body are UTF-8 and go out so: text/plain; charset=UTF-8 in base64, header
    // words as UTF-8 encoded words. For text that ISO-2022-JP cannot carry.
    bool utf8 = false;
};

struct BuiltMail {
    QByteArray mailFrom; // the envelope addresses, without angle brackets
    QByteArray rcptTo;
    QByteArray bytes; // the message, every line ending in CR LF
    QString error;    // set when the message was refused; nothing else is then set

    bool ok() const { return error.isEmpty(); }
};

// Refused when a name or an address holds CR, LF or NUL: they would end an SMTP command or
// a header early and let the rest pass as commands or headers of its own.
inline const QString kLineBreakInAddressText =
    QStringLiteral("送信元または送信先の名前かメールアドレスに改行が含まれています。\n"
                   "処理を中断します。");

// The body goes through conv (its kana mode applies). Header words follow the same kana
// mode, except that half-width katakana are made full-width even with ktNone, since an
// encoded word has to be valid ISO-2022-JP. A UTF-8 mail keeps its text as it is.
BuiltMail buildMail(const MailContent& content, const TPzConv& conv);

// True when the address is a mailbox as SMTP's envelope carries it (RFC 5321): a dot-string or
// quoted local part, "@", and a domain name or an address literal. Nothing else can follow it
// into a command or a header.
bool isMailbox(QByteArrayView address);

// A new "<unique@domain>" for the Message-ID header, the domain taken from the sender's
// address.
QByteArray newMessageId(QByteArrayView senderAddress);

// "Mon, 10 Oct 2005 13:30:10 +0900", in English whatever the locale.
QByteArray rfc5322Date(const QDateTime& when);

// The header field "<name>: <value>" for text in code page 932, folded to lines of at most 76
// characters where the text allows: printable ASCII stays as it is (folded at blanks), any
// other text becomes encoded words, each a complete ISO-2022-JP string.
QByteArray unstructuredHeader(QByteArrayView name, QByteArrayView sjisText, const TPzConv& conv);

// The same for UTF-8 text: encoded words "=?UTF-8?B?...?=", never cutting a character.
QByteArray unstructuredHeaderUtf8(QByteArrayView name, QByteArrayView utf8Text);

// "<name>: display name <address>", the display name quoted or encoded as it needs.
QByteArray addressHeader(QByteArrayView name, QByteArrayView sjisDisplayName,
                         QByteArrayView address, const TPzConv& conv, bool utf8 = false);

// Every line break (CR LF, CR or LF) made CR LF; the trail byte of a double-byte character
// is never taken for one.
QByteArray withCrLf(QByteArrayView sjis);

} // namespace qn
