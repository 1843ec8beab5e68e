// SPDX-License-Identifier: GPL-3.0-or-later
#include "mail/mailmessage.h"

#include "platform/cp932.h"
#include "platform/utf8.h"

#include <QHostAddress>
#include <QList>
#include <QRandomGenerator>

#include <algorithm>
#include <functional>

namespace qn
{
namespace
{

// Used both as the fold limit for header lines and as the length of each base64 body line.
constexpr qsizetype kMaxLine = 76;
// ISO-2022-JP bytes in one encoded word: 36 give 48 base64 characters and a word of 66,
// which fits beside "Subject: " within 76.
constexpr qsizetype kMaxWordJis = 36;
// SMTP's limit of a line without its CR LF.
constexpr qsizetype kMaxBodyLine = 998;

// Marks the start of an ISO-2022-JP base64 encoded word; kWordEnd closes both kinds of word.
const QByteArray kWordStart = "=?ISO-2022-JP?B?";
const QByteArray kWordEnd = "?=";

// Any of these bytes in a name or an address would break the header line it goes into.
bool hasForbiddenByte(QByteArrayView s)
{
    for (char c : s)
        if (c == '\r' || c == '\n' || c == '\0') return true;
    return false;
}

// Accepts only 0x20 through 0x7E, so the blank passes but a tab does not.
bool isPrintableAscii(QByteArrayView s)
{
    for (char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b > 0x7E) return false;
    }
    return true;
}

// Header words are converted with btAscii. A kana mode of ktNone is replaced by ktZenWithDaku, so
// header words never use the mode that leaves half-width katakana as they are; any other mode is
// kept.
TPzConv headerConverter(const TPzConv& conv)
{
    TPzConv h;
    h.JisByteCodeType = btAscii;
    h.JisKanaConvType = conv.JisKanaConvType == ktNone ? ktZenWithDaku : conv.JisKanaConvType;
    return h;
}

// The text cut into encoded words, never inside a character.
QList<QByteArray> encodedWords(QByteArrayView sjis, const TPzConv& conv)
{
    const TPzConv h = headerConverter(conv);
    TPzConv plain = h;
    plain.JisKanaConvType = ktNone; // the kana step runs once, over the whole text
    const QByteArray zen = h.kanaStep(sjis);
    QList<QByteArray> words;
    QByteArray chunk;
    auto flush = [&] {
        words.append(kWordStart + plain.SJisToJis(chunk).toBase64() + kWordEnd);
        chunk.clear();
    };
    for (qsizetype i = 0; i < zen.size();) {
        // A lead byte followed by another byte makes a two-byte character, while a lead byte at
        // the very end counts as one byte, so a character is never split.
        const qsizetype len =
            cp932::isLeadByte(static_cast<unsigned char>(zen[i])) && i + 1 < zen.size() ? 2 : 1;
        const QByteArray grown = chunk + zen.mid(i, len);
        // The size is measured after conversion, since the escape sequences make the JIS length
        // differ from the SJIS length. Only a non-empty chunk is flushed, so one character always
        // lands in some word even if it alone passes the limit.
        if (!chunk.isEmpty() && plain.SJisToJis(grown).size() > kMaxWordJis) flush();
        chunk.append(zen.mid(i, len));
        i += len;
    }
    // Empty text still gives one, empty, encoded word.
    if (!chunk.isEmpty() || words.isEmpty()) flush();
    return words;
}

// UTF-8 bytes in one encoded word: 39 give 52 base64 characters and a word of 64, which fits
// beside "Subject: " within 76.
constexpr qsizetype kMaxWordUtf8 = 39;
const QByteArray kUtf8WordStart = "=?UTF-8?B?";

// The text cut into UTF-8 encoded words, a character never split between two.
QList<QByteArray> encodedWordsUtf8(QByteArrayView utf8)
{
    // The do-while gives one empty word for empty input. Forty ASCII bytes give words of 39 and 1
    // bytes.
    QList<QByteArray> words;
    qsizetype start = 0;
    do {
        // Suppose a three-byte character starts at offset 38: end lands on its second byte, backs
        // off to 38, and the word holds 38 bytes. Backing off stops at start + 1, so every word
        // takes at least one byte and the loop ends.
        qsizetype end = std::min(utf8.size(), start + kMaxWordUtf8);
        // Back off continuation bytes, so the cut falls before a character's first byte.
        while (end < utf8.size() && end > start + 1 && utf8::isContinuation(utf8[end]))
            --end;
        words.append(kUtf8WordStart + utf8.sliced(start, end - start).toByteArray().toBase64() +
                     kWordEnd);
        start = end;
    } while (start < utf8.size());
    return words;
}

// name ": " and the words, a line break and a blank between words that would pass the limit.
QByteArray foldWords(QByteArrayView name, const QList<QByteArray>& words, QByteArrayView glue)
{
    // The first word always stays on the header line, even when too long. After a break,
    // lineLength is 1 to count the leading blank. For example, "Subject: " (9) plus a 66-byte word
    // is 75, and a second word would need 75 + 1 + 66, so it goes on a continuation line.
    QByteArray out = name.toByteArray() + ": ";
    qsizetype lineLength = out.size();
    bool first = true;
    for (const QByteArray& w : words) {
        if (!first) {
            if (lineLength + glue.size() + w.size() > kMaxLine) {
                out.append("\r\n ");
                lineLength = 1;
            } else {
                out.append(glue);
                lineLength += glue.size();
            }
        }
        out.append(w);
        lineLength += w.size();
        first = false;
    }
    return out;
}

// Quoting is chosen for any special character and for a leading, trailing or doubled blank.
bool needsQuoting(QByteArrayView phrase)
{
    static const QByteArray specials = "()<>[]:;@\\,.\"";
    for (char c : phrase)
        if (specials.contains(c)) return true;
    return phrase.startsWith(' ') || phrase.endsWith(' ') || phrase.contains("  ");
}

} // namespace

// Every CR LF, lone CR or lone LF becomes one CR LF, and code page 932 pairs are copied as units
// before any break test. For example, "a\rb\n" becomes "a\r\nb\r\n". The reserve only leaves some
// headroom; more growth simply reallocates.
QByteArray withCrLf(QByteArrayView s)
{
    QByteArray out;
    out.reserve(s.size() + s.size() / 32 + 2);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (i + 1 < s.size() && cp932::isCharacterPair(static_cast<unsigned char>(c),
                                                       static_cast<unsigned char>(s[i + 1]))) {
            out.append(c);
            out.append(s[++i]);
        } else if (c == '\r' || c == '\n') {
            out.append("\r\n");
            if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
        } else {
            out.append(c);
        }
    }
    return out;
}

namespace
{

bool isAtext(char c)
{
    static const QByteArray specials = "!#$%&'*+-/=?^_`{|}~";
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           specials.contains(c);
}

// Dot-string: atoms of atext joined by single dots.
bool isDotString(QByteArrayView s)
{
    if (s.isEmpty()) return false;
    bool atomStart = true;
    for (char c : s) {
        if (c == '.') {
            if (atomStart) return false;
            atomStart = true;
        } else if (isAtext(c)) {
            atomStart = false;
        } else {
            return false;
        }
    }
    return !atomStart;
}

// Quoted-string: printable ASCII between double quotes, a backslash quoting the next one.
bool isQuotedString(QByteArrayView s)
{
    if (s.size() < 2 || !s.startsWith('"') || !s.endsWith('"')) return false;
    for (qsizetype i = 1; i < s.size() - 1; ++i) {
        const char c = s[i];
        // Bytes 0x80 and up fail one of the two comparisons, whether char is signed or not. An
        // unescaped quote inside the string, or a backslash right before the closing quote, fails.
        if (c < 0x20 || c > 0x7E) return false;
        if (c == '\\') {
            if (i + 1 >= s.size() - 1) return false;
            const char q = s[++i];
            if (q < 0x20 || q > 0x7E) return false;
        } else if (c == '"') {
            return false;
        }
    }
    return true;
}

bool isLetDig(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Domain: sub-domains of letters, digits and inner hyphens, joined by single dots.
bool isDomain(QByteArrayView s)
{
    if (s.isEmpty()) return false;
    // Each label must start and end with a letter or digit, so an empty label from a doubled or
    // outer dot fails. For example, "a-b.c" passes and "-a.c" fails.
    for (QByteArrayView label : QByteArray(s.toByteArray()).split('.')) {
        if (label.isEmpty() || !isLetDig(label.front()) || !isLetDig(label.back())) return false;
        for (char c : label)
            if (!isLetDig(c) && c != '-') return false;
    }
    return true;
}

bool isAddressLiteral(QByteArrayView s)
{
    if (s.size() < 3 || !s.startsWith('[') || !s.endsWith(']')) return false;
    const QByteArrayView inner = s.sliced(1, s.size() - 2);
    QHostAddress address;
    // Only the "IPv6:" tagged form is parsed by QHostAddress, and it must come out as an IPv6
    // address.
    if (inner.startsWith("IPv6:")) {
        const QString text = QString::fromLatin1(inner.sliced(5));
        return address.setAddress(text) && address.protocol() == QAbstractSocket::IPv6Protocol;
    }
    // Four decimal numbers; QHostAddress alone would take shorter forms too.
    const QList<QByteArray> parts = inner.toByteArray().split('.');
    if (parts.size() != 4) return false;
    for (const QByteArray& p : parts) {
        if (p.isEmpty() || p.size() > 3) return false;
        for (char c : p)
            if (c < '0' || c > '9') return false;
        if (p.toInt() > 255) return false;
    }
    return true;
}

} // namespace

bool isMailbox(QByteArrayView address)
{
    // The split is at the last '@', since a quoted local part may hold '@' itself. at <= 0 refuses
    // both a missing '@' and an empty local part. An empty domain fails both domain checks.
    const qsizetype at = address.lastIndexOf('@');
    if (at <= 0) return false;
    const QByteArrayView local = address.first(at);
    const QByteArrayView domain = address.sliced(at + 1);
    return (isDotString(local) || isQuotedString(local)) &&
           (isDomain(domain) || isAddressLiteral(domain));
}

QByteArray newMessageId(QByteArrayView senderAddress)
{
    const qsizetype at = senderAddress.lastIndexOf('@');
    QByteArray domain = at >= 0 ? senderAddress.sliced(at + 1).toByteArray() : QByteArray();
    // Without a usable domain after the last '@', "localhost" is used.
    if (!isDomain(domain) && !isAddressLiteral(domain)) domain = "localhost";
    const quint64 random = QRandomGenerator::system()->generate64();
    // Builds "<" + the UTC time to the millisecond + "." + a 64-bit random number in base 36 + "@"
    // + domain + ">".
    return "<" +
           QDateTime::currentDateTimeUtc()
               .toString(QStringLiteral("yyyyMMddHHmmsszzz"))
               .toLatin1() +
           "." + QByteArray::number(random, 36) + "@" + domain + ">";
}

QByteArray rfc5322Date(const QDateTime& when)
{
    // The names are fixed, so the result does not depend on the locale. dayOfWeek runs from 1 for
    // Monday, hence the - 1.
    static const char* const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate d = when.date();
    const QTime t = when.time();
    // The offset is in minutes, and the time is taken in when's own offset so it matches. For
    // example, 540 gives "+0900" and -330 gives "-0530".
    const int offset = when.offsetFromUtc() / 60;
    const int absOffset = offset < 0 ? -offset : offset;
    return QByteArray(days[d.dayOfWeek() - 1]) + ", " + QByteArray::number(d.day()) + " " +
           months[d.month() - 1] + " " + QByteArray::number(d.year()) + " " +
           t.toString(QStringLiteral("HH:mm:ss")).toLatin1() + " " + (offset < 0 ? "-" : "+") +
           QByteArray::number(absOffset / 60).rightJustified(2, '0') +
           QByteArray::number(absOffset % 60).rightJustified(2, '0');
}

namespace
{

QByteArray unstructured(QByteArrayView name, QByteArrayView text,
                        const std::function<QList<QByteArray>()>& encode)
{
    // Text containing "=?" is encoded, so it cannot be read as the start of an encoded word.
    bool plain = isPrintableAscii(text) && !text.contains("=?");
    QList<QByteArray> words;
    if (plain) {
        // Kept as it is, broken at blanks; a word too long for any line is encoded instead.
        qsizetype start = 0;
        // A blank ends a word only when the word is non-empty, so extra blanks stay inside the
        // next word and the text comes back exactly. For example, "a  b" splits into "a" and " b"
        // and is written back as "a  b".
        for (qsizetype i = 0; i <= text.size(); ++i) {
            if (i == text.size() || (text[i] == ' ' && i > start)) {
                words.append(text.sliced(start, i - start).toByteArray());
                start = i + 1;
            }
        }
        // Any word over 898 bytes (kMaxBodyLine - 100) sends the whole text encoded.
        for (const QByteArray& w : words)
            if (w.size() > kMaxBodyLine - 100) plain = false;
    }
    if (!plain) return foldWords(name, encode(), " ");
    // Unfolding keeps the blank that follows the line break.
    QByteArray out = name.toByteArray() + ":";
    qsizetype lineLength = out.size();
    for (const QByteArray& w : words) {
        // A break is taken only once the line holds a word, so the first word stays on the header
        // line. The blank appended next starts the continuation line.
        if (lineLength + 1 + w.size() > kMaxLine && lineLength > name.size() + 1) {
            out.append("\r\n");
            lineLength = 0;
        }
        out.append(' ');
        out.append(w);
        lineLength += 1 + w.size();
    }
    return out;
}

} // namespace

QByteArray unstructuredHeader(QByteArrayView name, QByteArrayView text, const TPzConv& conv)
{
    // text is code page 932; encodedWords runs only when unstructured decides to encode.
    return unstructured(name, text, [&] { return encodedWords(text, conv); });
}

QByteArray unstructuredHeaderUtf8(QByteArrayView name, QByteArrayView utf8Text)
{
    return unstructured(name, utf8Text, [&] { return encodedWordsUtf8(utf8Text); });
}

QByteArray addressHeader(QByteArrayView name, QByteArrayView displayName, QByteArrayView address,
                         const TPzConv& conv, bool utf8)
{
    const QByteArray angle = "<" + address.toByteArray() + ">";
    // An empty display name gives only the angle address, never folded.
    if (displayName.isEmpty()) return name.toByteArray() + ": " + angle;
    QList<QByteArray> words;
    if (isPrintableAscii(displayName) && !displayName.contains("=?")) {
        if (needsQuoting(displayName)) {
            QByteArray q = "\"";
            for (char c : displayName) {
                // A backslash goes before each quote and backslash inside the quoted phrase.
                if (c == '"' || c == '\\') q.append('\\');
                q.append(c);
            }
            words.append(q + "\"");
        } else {
            words.append(displayName.toByteArray());
        }
    } else if (utf8) {
        // In UTF-8 mode the code page 932 name is decoded, then cut into UTF-8 encoded words.
        words = encodedWordsUtf8(cp932::decode(displayName).toUtf8());
    } else {
        words = encodedWords(displayName, conv);
    }
    // The angle address is the last word, so foldWords may move it to a continuation line.
    words.append(angle);
    return foldWords(name, words, " ");
}

BuiltMail buildMail(const MailContent& m, const TPzConv& conv)
{
    BuiltMail mail;
    // A break or NUL in a name or address refuses the whole mail: only error is set, and bytes
    // stays empty.
    if (hasForbiddenByte(m.fromName) || hasForbiddenByte(m.fromAddress) ||
        hasForbiddenByte(m.toName) || hasForbiddenByte(m.toAddress)) {
        mail.error = kLineBreakInAddressText;
        return mail;
    }
    QByteArray body;
    const char* transfer = "7bit";
    if (m.utf8) {
        // Line breaks made CR LF, then base64: the text arrives whatever its lines hold.
        QByteArray utf8 = m.body;
        // CR LF becomes LF first, then a lone CR becomes LF, then every LF becomes CR LF. For
        // example, "a\r\nb\rc" becomes "a\r\nb\r\nc" before the final CR LF is added.
        utf8.replace("\r\n", "\n").replace('\r', '\n').replace("\n", "\r\n");
        if (!utf8.isEmpty() && !utf8.endsWith("\r\n")) utf8.append("\r\n");
        const QByteArray b64 = utf8.toBase64();
        // The base64 text is cut into 76-character lines, each ending in CR LF.
        for (qsizetype i = 0; i < b64.size(); i += kMaxLine)
            body.append(b64.mid(i, kMaxLine) + "\r\n");
        transfer = "base64";
    } else {
        // Line breaks are made CR LF in code page 932 before conversion, and the caller's
        // converter and kana mode are used for the body.
        body = conv.SJisToJis(withCrLf(m.body));
        if (!body.isEmpty() && !body.endsWith("\r\n")) body.append("\r\n");
        // A memo line longer than SMTP carries goes as base64; the text is the same.
        bool longLine = false;
        // Lengths are measured without the CR LF, and start = end + 2 steps over it. Any line over
        // 998 bytes sets longLine.
        for (qsizetype start = 0; start < body.size() && !longLine;) {
            qsizetype end = body.indexOf("\r\n", start);
            if (end < 0) end = body.size();
            longLine = end - start > kMaxBodyLine;
            start = end + 2;
        }
        // Half-width katakana left as they are (kana mode 0) are 8-bit bytes.
        const bool eightBit = std::any_of(body.cbegin(), body.cend(), [](char c) {
            return static_cast<unsigned char>(c) > 0x7F;
        });
        if (longLine) {
            const QByteArray b64 = body.toBase64();
            body.clear();
            for (qsizetype i = 0; i < b64.size(); i += kMaxLine)
                body.append(b64.mid(i, kMaxLine) + "\r\n");
        }
        // base64 wins over 8bit, so a body with both a long line and 8-bit bytes goes as base64.
        transfer = longLine ? "base64" : eightBit ? "8bit" : "7bit";
    }

    QByteArray h;
    h += addressHeader("From", m.fromName, m.fromAddress, conv, m.utf8) + "\r\n";
    h += addressHeader("To", m.toName, m.toAddress, conv, m.utf8) + "\r\n";
    h += (m.utf8 ? unstructuredHeaderUtf8("Subject", m.subject)
                 : unstructuredHeader("Subject", m.subject, conv)) +
         "\r\n";
    h += "Date: " + rfc5322Date(m.date) + "\r\n";
    // A message ID already set is kept; otherwise a new one is made from the sender's domain.
    h += "Message-ID: " + (m.messageId.isEmpty() ? newMessageId(m.fromAddress) : m.messageId) +
         "\r\n";
    h += "MIME-Version: 1.0\r\n";
    h += m.utf8 ? "Content-Type: text/plain; charset=UTF-8\r\n"
                : "Content-Type: text/plain; charset=ISO-2022-JP\r\n";
    h += QByteArray("Content-Transfer-Encoding: ") + transfer + "\r\n";
    // The empty line separates the headers from the body. mailFrom and rcptTo carry the bare
    // addresses, without display names.
    mail.bytes = h + "\r\n" + body;
    mail.mailFrom = m.fromAddress;
    mail.rcptTo = m.toAddress;
    return mail;
}

} // namespace qn
