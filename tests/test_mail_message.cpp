// SPDX-License-Identifier: GPL-3.0-or-later
#include "mail/mailmessage.h"
#include "mail/mailtestutil.h"
#include "platform/cp932.h"
#include "testsupport.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace qn::test;

namespace
{

using qn::test::decodeHeader;
using qn::test::fromJis;
using qn::test::parseMail;

// A fixed instant with a +09:00 offset keeps the Date header, and so the exact bytes expected in
// WholeMessageBytes, the same on every machine whatever its local zone.
const QDateTime kDate(QDate(2005, 10, 10), QTime(13, 30, 10), QTimeZone(9 * 3600));

// Only the half-width kana mode is set; in the Bodies cases ktNone leaves those bytes 8-bit,
// ktZenWithDaku turns four half-width bytes into two JIS characters, and ktZenSepaDaku turns two
// bytes into two characters.
qn::TPzConv converter(qn::TJisKanaConvType mode)
{
    qn::TPzConv c;
    c.JisKanaConvType = mode;
    return c;
}

// Each test copies this baseline and changes one field; the body mixes a kanji line with an ASCII
// line so one build passes through both the JIS escape path and the plain path, and the fixed
// messageId keeps output repeatable.
qn::MailContent content()
{
    qn::MailContent m;
    m.fromName = "Sender";
    m.fromAddress = "me@example.jp";
    m.toName = "Taro";
    m.toAddress = "taro@example.jp";
    m.subject = "Hello";
    m.body = sj("漢字\r\nabc");
    m.date = kDate;
    m.messageId = "<20051010043010.1a2b3c@example.jp>";
    return m;
}

// Splitting on LF leaves each piece with its trailing CR, while the last piece has none, so it is
// held to the same slightly looser bound; callers must prefix the header name themselves, since
// folding counts from the start of the header line.
void expectFoldedWithin76(const QByteArray& header)
{
    for (const QByteArray& line : header.split('\n'))
        EXPECT_LE(line.size(), 77) << line.toStdString(); // 76 and the CR
}

// The whole message is pinned byte for byte: header order, CR LF endings, a final CR LF added
// after "abc", and the kanji run wrapped between ESC $ B and ESC ( B before its line break; the
// envelope fields carry bare addresses without display names.
TEST(MailMessage, WholeMessageBytes)
{
    const auto mail = qn::buildMail(content(), converter(qn::ktZenWithDaku));
    ASSERT_TRUE(mail.ok());
    EXPECT_EQ(mail.mailFrom, "me@example.jp");
    EXPECT_EQ(mail.rcptTo, "taro@example.jp");
    EXPECT_EQ(mail.bytes.toStdString(), "From: Sender <me@example.jp>\r\n"
                                        "To: Taro <taro@example.jp>\r\n"
                                        "Subject: Hello\r\n"
                                        "Date: Mon, 10 Oct 2005 13:30:10 +0900\r\n"
                                        "Message-ID: <20051010043010.1a2b3c@example.jp>\r\n"
                                        "MIME-Version: 1.0\r\n"
                                        "Content-Type: text/plain; charset=ISO-2022-JP\r\n"
                                        "Content-Transfer-Encoding: 7bit\r\n"
                                        "\r\n"
                                        "\x1B$B4A;z\x1B(B\r\n"
                                        "abc\r\n");
}

TEST(MailMessage, SubjectsDecodeBackToWhatWasTyped)
{
    // Each case gives the subject bytes, the text expected after decoding, and whether an
    // ISO-2022-JP B encoded word must appear; ASCII subjects, the empty one included, must go out
    // unencoded.
    const struct {
        const char* name;
        QByteArray subject;
        QString shown;
        bool encoded;
    } cases[] = {
        {"ascii stays as it is", "Quellnote2 (2005/10/10 13:30:10)",
         "Quellnote2 (2005/10/10 13:30:10)", false},
        {"empty", "", "", false},
        {"japanese", sj("会議のメモ"), "会議のメモ", true},
        {"mixed", sj("メモ Quellnote2 (2005/10/10)"), "メモ Quellnote2 (2005/10/10)", true},
        {"half-width katakana become full-width", sj("ｶﾞｲﾄﾞ"), "ガイド", true},
        {"long japanese is split into words",
         sj("日本語の長い件名は複数の符号化語に分けて折り返し、受け取った側で元どおりに"
            "つながることを確かめるための件名です。もう少し長くしておきます。"),
         "日本語の長い件名は複数の符号化語に分けて折り返し、受け取った側で元どおりに"
         "つながることを確かめるための件名です。もう少し長くしておきます。",
         true},
        {"long ascii folds at blanks",
         "a fairly long subject line made of plain words that must be folded somewhere "
         "before the seventy-sixth column of the header",
         "a fairly long subject line made of plain words that must be folded somewhere "
         "before the seventy-sixth column of the header",
         false},
        {"text that looks like an encoded word is encoded", "=?x?=", "=?x?=", true},
        {"line break in the subject cannot inject a header", "a\r\nBcc: x@y", "a\r\nBcc: x@y",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = content();
        m.subject = c.subject;
        // ktNone is used, yet the half-width case still expects full-width text, so headers widen
        // half-width kana whatever the mode, unlike bodies where ktNone keeps them 8-bit.
        const auto mail = qn::buildMail(m, converter(qn::ktNone));
        ASSERT_TRUE(mail.ok());
        const auto parsed = parseMail(mail.bytes);
        ASSERT_TRUE(parsed.ok);
        // Exactly one Subject and no Bcc shows the CR LF case stayed inside the Subject value
        // instead of starting a new header line.
        EXPECT_EQ(parsed.count("Subject"), 1);
        EXPECT_EQ(parsed.count("Bcc"), 0);
        const QByteArray raw = parsed.raw("Subject");
        EXPECT_EQ(decodeHeader(raw), c.shown);
        // The "=?x?=" case must be encoded because, sent raw, a decoder could take it for an
        // encoded word.
        EXPECT_EQ(raw.contains("=?ISO-2022-JP?B?"), c.encoded);
        expectFoldedWithin76("Subject: " + raw);
    }
}

// Sixty x's, a kanji run, forty y's and more kanji force several encoded words, so the split
// points between them are exercised.
TEST(MailMessage, EncodedWordsAreWholeIso2022JpStrings)
{
    auto m = content();
    m.subject = QByteArray(60, 'x') + sj("漢字かな交じり") + QByteArray(40, 'y') + sj("終わり");
    const auto raw = parseMail(qn::buildMail(m, converter(qn::ktZenWithDaku)).bytes).raw("Subject");
    // Dropping CR LF unfolds the header, and every space-separated piece must then be an encoded
    // word, the ASCII runs included, so once a subject needs encoding it is sent entirely as
    // encoded words.
    const QList<QByteArray> parts = QByteArray(raw).replace("\r\n", "").split(' ');
    EXPECT_GT(parts.size(), 2);
    for (const QByteArray& w : parts) {
        ASSERT_TRUE(w.startsWith("=?ISO-2022-JP?B?") && w.endsWith("?=")) << w.toStdString();
        // 16 is the length of "=?ISO-2022-JP?B?" and 18 adds the closing "?=", so mid keeps only
        // the base64 text.
        const QByteArray jis = QByteArray::fromBase64(w.mid(16, w.size() - 18));
        // A word counts as a whole ISO-2022-JP string only if fromJis does not report it with text
        // starting "<not".
        EXPECT_FALSE(fromJis(jis).startsWith("<not")) << w.toStdString();
        // Each word ends in ASCII mode, so it stands alone.
        EXPECT_LE(jis.lastIndexOf("\x1B$B"), jis.lastIndexOf("\x1B(B")) << w.toStdString();
    }
}

// A UTF-8 mail: every header word a whole UTF-8 string within the line limit, names from the
// address book (code page 932) carried over, the body base64 of the text with CR LF lines.
TEST(MailMessage, Utf8MailCarriesEveryCharacter)
{
    // The lines field shows the body conversion: a lone LF or CR becomes CR LF, a final CR LF is
    // added, and an empty body gives no bytes at all.
    const struct {
        const char* name;
        QString subject;
        QString body;
        QByteArray lines; // the body's bytes as they arrive
    } cases[] = {
        {"beyond ISO-2022-JP", QStringLiteral("𠮷野家の件 😀"), QStringLiteral("𠮷\n①Ä"),
         "\xF0\xA0\xAE\xB7\r\n\xE2\x91\xA0\xC3\x84\r\n"},
        {"ascii subject stays as it is", QStringLiteral("Hello"), QStringLiteral("a\r\nb\rc"),
         "a\r\nb\r\nc\r\n"},
        {"long subject split between characters",
         QString(30, QChar(0x6F22)) + QStringLiteral("😀😀😀") + QString(20, QChar(0xE9)), QString(),
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = content();
        m.utf8 = true;
        // The recipient name is code page 932 even in a UTF-8 mail, so buildMail must convert it
        // rather than copy its bytes.
        m.toName = sj("山田 太郎");
        m.subject = c.subject.toUtf8();
        m.body = c.body.toUtf8();
        const auto mail = qn::buildMail(m, converter(qn::ktZenWithDaku));
        ASSERT_TRUE(mail.ok());
        const auto parsed = parseMail(mail.bytes);
        ASSERT_TRUE(parsed.ok);
        EXPECT_EQ(parsed.raw("Content-Type"), "text/plain; charset=UTF-8");
        EXPECT_EQ(parsed.raw("Content-Transfer-Encoding"), "base64");
        EXPECT_EQ(decodeHeader(parsed.raw("Subject")), c.subject);
        EXPECT_EQ(decodeHeader(parsed.raw("To")), QStringLiteral("山田 太郎 <taro@example.jp>"));
        expectFoldedWithin76("Subject: " + parsed.raw("Subject"));
        for (const QByteArray& w :
             QByteArray(parsed.raw("Subject")).replace("\r\n", "").split(' ')) {
            if (!w.startsWith("=?")) continue;
            ASSERT_TRUE(w.startsWith("=?UTF-8?B?") && w.endsWith("?=")) << w.toStdString();
            // 10 is the length of "=?UTF-8?B?" and 12 adds "?=".
            const QByteArray bytes = QByteArray::fromBase64(w.mid(10, w.size() - 12));
            // A word cut inside a character either fails to round-trip through QString or decodes
            // to the replacement character EF BF BD; the third case mixes 3-byte kanji, 4-byte
            // emoji and 2-byte letters so a careless split would land mid-sequence.
            EXPECT_TRUE(QString::fromUtf8(bytes).toUtf8() == bytes &&
                        !bytes.contains("\xEF\xBF\xBD"))
                << "a character is cut: " << w.toStdString();
        }
        // Base64 body lines must also stay within 76 characters plus the CR.
        for (const QByteArray& line : parsed.body.split('\n'))
            EXPECT_LE(line.size(), 77);
        EXPECT_EQ(QByteArray::fromBase64(parsed.body), c.lines);
    }
}

TEST(MailMessage, AddressHeaders)
{
    // An empty raw value means only the decoded form is checked, since the encoded form of a
    // Japanese name is not pinned.
    const struct {
        const char* name;
        QByteArray displayName;
        QByteArray raw; // expected value when not encoded
        QString shown;  // decoded
    } cases[] = {
        {"plain", "Taro Yamada", "Taro Yamada <taro@example.jp>", "Taro Yamada <taro@example.jp>"},
        {"empty name", "", "<taro@example.jp>", "<taro@example.jp>"},
        {"comma is quoted", "Yamada, Taro", "\"Yamada, Taro\" <taro@example.jp>",
         "\"Yamada, Taro\" <taro@example.jp>"},
        {"quote and backslash escaped", "a\"b\\c", "\"a\\\"b\\\\c\" <taro@example.jp>",
         "\"a\\\"b\\\\c\" <taro@example.jp>"},
        {"japanese is encoded", sj("山田太郎"), "", "山田太郎 <taro@example.jp>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = content();
        m.toName = c.displayName;
        const auto parsed = parseMail(qn::buildMail(m, converter(qn::ktZenWithDaku)).bytes);
        ASSERT_TRUE(parsed.ok);
        if (!c.raw.isEmpty()) {
            EXPECT_EQ(parsed.raw("To"), c.raw);
        }
        EXPECT_EQ(decodeHeader(parsed.raw("To")), c.shown);
    }
}

// The member pointer lets one loop put the bad value into a different MailContent field per case;
// a NUL is refused the same way as CR or LF.
TEST(MailMessage, LineBreaksInNamesOrAddressesAreRefused)
{
    const struct {
        const char* name;
        QByteArray qn::MailContent::*field;
        QByteArray value;
    } cases[] = {
        {"CR LF in the recipient address", &qn::MailContent::toAddress,
         "a@b>\r\nRCPT TO:<victim@example.jp"},
        {"LF in the recipient name", &qn::MailContent::toName, "Taro\nBcc: x@y"},
        {"CR in the sender name", &qn::MailContent::fromName, "Me\rX"},
        {"LF in the sender address", &qn::MailContent::fromAddress, "me@x\n"},
        {"NUL in the recipient address", &qn::MailContent::toAddress, QByteArray("a@b\0c", 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = content();
        m.*c.field = c.value;
        const auto mail = qn::buildMail(m, converter(qn::ktZenWithDaku));
        // A refusal returns the shared error code and leaves the bytes and both envelope addresses
        // empty, so nothing partial is left to send.
        EXPECT_FALSE(mail.ok());
        EXPECT_EQ(mail.error, qn::kLineBreakInAddressText);
        EXPECT_TRUE(mail.bytes.isEmpty() && mail.rcptTo.isEmpty() && mail.mailFrom.isEmpty());
    }
}

TEST(MailMessage, Bodies)
{
    // The escape into JIS X 0208 and the escape back to ASCII, used to build the expected bodies.
    const QByteArray in("\x1B$B"), out("\x1B(B");
    const struct {
        const char* name;
        qn::TJisKanaConvType mode;
        QByteArray memo;
        QByteArray body;
        // Defaults to 7bit so only the case that keeps 8-bit bytes needs to name its encoding.
        QByteArray encoding = "7bit"; // what the header says of the body
    } cases[] = {
        {"empty", qn::ktZenWithDaku, "", ""},
        {"LF, CR and CR LF all become CR LF", qn::ktZenWithDaku, "a\nb\rc\r\nd",
         "a\r\nb\r\nc\r\nd\r\n"},
        {"final line break kept, none added", qn::ktZenWithDaku, "a\r\n", "a\r\n"},
        {"blank lines kept", qn::ktZenWithDaku, "\n\na", "\r\n\r\na\r\n"},
        {"kanji at line end returns to ascii first", qn::ktZenWithDaku, sj("漢\n漢"),
         in + "4A" + out + "\r\n" + in + "4A" + out + "\r\n"},
        {"half-width kana mode 1", qn::ktZenWithDaku, "\xB6\xDE\xCA\xDF",
         in + "%,%Q" + out + "\r\n"},
        {"half-width kana mode 2", qn::ktZenSepaDaku, "\xB6\xDE", in + "%+!+" + out + "\r\n"},
        {"half-width kana mode 0 stay 8-bit and say so", qn::ktNone, "\xB6\xDE", "\xB6\xDE\r\n",
         "8bit"},
        {"IBM extension rows go 7-bit", qn::ktNone, "\xFA\x40\xFA\x5C", in + "|qy!" + out + "\r\n"},
        {"lead byte before a line break leaves the break alone", qn::ktNone,
         "\x8A\x0A"
         "b",
         "?\r\nb\r\n"},
        {"user-defined lead byte before a line break", qn::ktNone, "\xF0\x0A\x83\x41",
         "?\r\n" + in + "%\"" + out + "\r\n"},
        {"dots left to the transport", qn::ktZenWithDaku, ".\n..x", ".\r\n..x\r\n"},
    };
    // The cases show that a lead byte just before a line break becomes "?" without swallowing the
    // break, IBM extension rows become 7-bit JIS even under ktNone, and leading dots are left
    // unstuffed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = content();
        m.body = c.memo;
        const auto parsed = parseMail(qn::buildMail(m, converter(c.mode)).bytes);
        ASSERT_TRUE(parsed.ok);
        // Comparing hex dumps prints ESC and CR bytes readably when a case fails.
        EXPECT_EQ(parsed.body.toHex(' ').toStdString(), c.body.toHex(' ').toStdString());
        EXPECT_EQ(parsed.raw("Content-Transfer-Encoding"), c.encoding);
    }
}

// Six hundred kanji make a single JIS line of more than 1200 bytes, well past the 998-octet line
// limit, so the body goes as base64 of the ISO-2022-JP text; the decoded text also gains a CR LF
// after "end".
TEST(MailMessage, OverlongLineGoesAsBase64)
{
    auto m = content();
    m.body = "short\r\n" + sj("漢").repeated(600) + "\r\nend";
    const auto parsed = parseMail(qn::buildMail(m, converter(qn::ktZenWithDaku)).bytes);
    ASSERT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.raw("Content-Transfer-Encoding"), "base64");
    for (const QByteArray& line : parsed.body.split('\n'))
        EXPECT_LE(line.size(), 77);
    EXPECT_EQ(fromJis(QByteArray::fromBase64(parsed.body)), QStringLiteral("short\r\n") +
                                                                QString(600, QChar(0x6F22)) +
                                                                QStringLiteral("\r\nend\r\n"));
}

// With messageId cleared, two builds of the same content must yield two different IDs, each using
// the sender's domain, or the bracketed address literal unchanged, as the right side.
TEST(MailMessage, EveryMessageHasItsOwnMessageId)
{
    const struct {
        const char* name;
        QByteArray sender;
        QByteArray domain;
    } cases[] = {
        {"the sender's domain", "me@mail.example.jp", "mail.example.jp"},
        {"an address literal", "me@[192.0.2.1]", "[192.0.2.1]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = content();
        m.messageId.clear();
        m.fromAddress = c.sender;
        const auto first = parseMail(qn::buildMail(m, converter(qn::ktZenWithDaku)).bytes);
        const auto second = parseMail(qn::buildMail(m, converter(qn::ktZenWithDaku)).bytes);
        ASSERT_TRUE(first.ok && second.ok);
        EXPECT_EQ(first.count("Message-ID"), 1);
        const QByteArray id = first.raw("Message-ID");
        // msg-id: "<" dot-atom-text "@" (dot-atom-text / no-fold-literal) ">"
        static const QRegularExpression msgId(QStringLiteral(
            "^<[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(\\.[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+)*@(.+)>$"));
        // fromLatin1 maps each byte to one character, so the pattern sees the header bytes
        // unaltered; capture 2 is everything after the @.
        const auto match = msgId.match(QString::fromLatin1(id));
        ASSERT_TRUE(match.hasMatch()) << id.toStdString();
        EXPECT_EQ(match.captured(2), QString::fromLatin1(c.domain));
        EXPECT_NE(second.raw("Message-ID"), id);
    }
}

// Quoted local parts and address literals are accepted, while dots at the ends or doubled, hyphens
// at label edges, angle brackets, trailing SMTP parameters, control bytes, non-ASCII bytes, a
// second @, and literals with an octet over 255, only three octets or non-hex IPv6 are refused.
TEST(MailMessage, MailboxSyntax)
{
    const struct {
        const char* address;
        bool valid;
    } cases[] = {
        {"a@b", true},
        {"first.last@example.co.jp", true},
        {"a+tag@x-y.org", true},
        {"!#$%&'*+-/=?^_`{|}~@x.org", true},
        {"\"quoted string\"@x.org", true},
        {"\"a\\\"b\"@x.org", true},
        {"user@[192.0.2.1]", true},
        {"user@[IPv6:2001:db8::1]", true},
        {"", false},
        {"a", false},
        {"@x.org", false},
        {"a@", false},
        {"a..b@x.org", false},
        {".a@x.org", false},
        {"a.@x.org", false},
        {"a@-x.org", false},
        {"a@x-.org", false},
        {"a@x..org", false},
        {"a@x.org.", false},
        {"a b@x.org", false},
        {"a@x.org>", false},
        {"<a@x.org>", false},
        {"you@x.org> NOTIFY=SUCCESS ORCPT=rfc822;evil@y.org", false},
        {"a\x0B@x.org", false},
        {"a@x\x7F.org", false},
        {"\xE3\x81\x82@x.org", false},
        {"\x82\xA0@x.org", false},
        {"a@b@c", false},
        {"\"unclosed@x.org", false},
        {"\"a\x0B\"@x.org", false},
        {"a@[300.1.1.1]", false},
        {"a@[1.2.3]", false},
        {"a@[IPv6:zz::1]", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qn::isMailbox(c.address), c.valid) << c.address;
}

// The day of month has no leading zero and the offset comes from the QDateTime's own zone as a
// sign and four digits; for example -(3*3600+1800) seconds gives -0330, shown here on a leap day.
TEST(MailMessage, Dates)
{
    const struct {
        const char* name;
        QDateTime when;
        QByteArray text;
    } cases[] = {
        {"japan", kDate, "Mon, 10 Oct 2005 13:30:10 +0900"},
        {"utc sunday", QDateTime(QDate(2023, 1, 1), QTime(0, 0, 5), QTimeZone::utc()),
         "Sun, 1 Jan 2023 00:00:05 +0000"},
        {"negative half hour",
         QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59), QTimeZone(-(3 * 3600 + 1800))),
         "Thu, 29 Feb 2024 23:59:59 -0330"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qn::rfc5322Date(c.when), c.text) << c.name;
}

} // namespace
