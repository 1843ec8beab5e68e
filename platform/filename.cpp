// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/filename.h"

#include "platform/cp932.h"
#include "platform/utf8.h"

namespace qn
{

namespace
{

// Holds file-name bytes in a QString without losing any. fileNameFromBytes keeps valid UTF-8 as
// text and turns each byte outside it into the lone surrogate 0xDC00 + byte. fileNameBytes
// reverses this. hasRawNameBytes tells whether any such escape is present, and both fileNameBytes
// and displayFileName use it to take a plain UTF-8 path when there is none. displayFileName reads
// each escaped path element as code page 932 for the user.
constexpr char16_t kEscapeBase = 0xDC00;

// Only U+DC80 to U+DCFF count as escapes, the images of bytes 0x80 to 0xFF; byte 0x93, for
// example, becomes U+DC93.
bool isEscape(char16_t c)
{
    return c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF;
}

void appendUtf8(QByteArray& out, char32_t cp)
{
    unsigned char seq[4];
    out.append(reinterpret_cast<const char*>(seq), utf8::encode(cp, seq));
}

} // namespace

QString fileNameFromBytes(QByteArrayView bytes)
{
    // Almost every name is valid UTF-8, which Qt decodes faster than the loop below. Qt drops
    // a leading byte-order mark, though, and "\uFEFFmemo.txt" is another file than "memo.txt".
    if (bytes.isValidUtf8() && !bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes);
    QString out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        char32_t cp = 0;
        const int len = utf8::decode(p + i, n - i, &cp);
        // A byte that starts no valid sequence is escaped on its own, and decoding resumes at the
        // very next byte, so one bad byte never swallows the valid characters after it.
        if (len == 0) {
            out += QChar(char16_t(kEscapeBase + p[i]));
            ++i;
            continue;
        }
        // Code points above U+FFFF become a surrogate pair, which the other functions step over as
        // a pair so its low half never reads as an escape.
        if (cp >= 0x10000) {
            out += QChar(QChar::highSurrogate(cp));
            out += QChar(QChar::lowSurrogate(cp));
        } else {
            out += QChar(char16_t(cp));
        }
        i += len;
    }
    return out;
}

QByteArray fileNameBytes(QStringView path)
{
    if (!hasRawNameBytes(path)) return path.toUtf8();
    QByteArray out;
    // Three bytes per UTF-16 unit is the most UTF-8 any unit needs; a surrogate pair gives four
    // bytes for two units.
    out.reserve(path.size() * 3);
    const qsizetype n = path.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = path[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n &&
            QChar::isLowSurrogate(path[i + 1].unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(c, path[i + 1].unicode()));
            ++i;
        } else if (isEscape(c)) {
            // An escape gives back its byte: U+DC93 minus 0xDC00 is 0x93.
            out += char(c - kEscapeBase);
        } else if (QChar::isSurrogate(c)) {
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, c);
        }
    }
    return out;
}

bool hasRawNameBytes(QStringView path)
{
    const qsizetype n = path.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = path[i].unicode();
        if (!QChar::isSurrogate(c)) continue;
        // A valid pair is skipped whole because its low half lies in 0xDC00 to 0xDFFF and could
        // otherwise match the escape range.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(path[i + 1].unicode()))
            ++i;
        else if (isEscape(c))
            return true;
    }
    return false;
}

QString displayFileName(QStringView path)
{
    if (!hasRawNameBytes(path)) return path.toString();
    QString out;
    out.reserve(path.size());
    qsizetype start = 0;
    for (;;) {
        qsizetype slash = path.indexOf(u'/', start);
        // Elements are split at '/' so that valid UTF-8 folder names stay as they are and only
        // elements holding raw bytes go through code page 932.
        const QStringView element = path.mid(start, slash < 0 ? -1 : slash - start);
        out +=
            hasRawNameBytes(element) ? cp932::decode(fileNameBytes(element)) : element.toString();
        if (slash < 0) break;
        out += u'/';
        start = slash + 1;
    }
    return out;
}

} // namespace qn
