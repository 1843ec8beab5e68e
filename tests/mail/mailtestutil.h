// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading mail back the way a mail reader does, independently of the code that wrote it:
// headers unfolded, RFC 2047 encoded words decoded with glibc's ISO-2022-JP converter, or as
// UTF-8.

#include "testsupport.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>

#include <optional>

namespace qn::test
{

// ISO-2022-JP to text; a marker when glibc refuses the bytes.
inline QString fromJis(const QByteArray& jis)
{
    const auto utf8 = iconvConvert("UTF-8", "ISO-2022-JP", jis);
    return utf8 ? QString::fromUtf8(*utf8)
                : QStringLiteral("<not ISO-2022-JP: %1>").arg(QString::fromLatin1(jis.toHex(' ')));
}

struct ParsedMail {
    QList<QPair<QByteArray, QByteArray>> headers; // name, raw value with its folding
    QByteArray body;
    bool ok = false;

    QByteArray raw(const QByteArray& name) const
    {
        for (const auto& h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
        return {};
    }
    int count(const QByteArray& name) const
    {
        int n = 0;
        for (const auto& h : headers)
            n += h.first.compare(name, Qt::CaseInsensitive) == 0;
        return n;
    }
};

// Splits at the first empty line; every line must end in CR LF.
inline ParsedMail parseMail(const QByteArray& bytes)
{
    ParsedMail m;
    const qsizetype split = bytes.indexOf("\r\n\r\n");
    if (split < 0) return m;
    m.body = bytes.mid(split + 4);
    QList<QByteArray> lines = bytes.left(split + 2).split('\n');
    lines.removeLast(); // after the last line's LF
    for (QByteArray line : lines) {
        if (!line.endsWith('\r')) return m;
        line.chop(1);
        if ((line.startsWith(' ') || line.startsWith('\t')) && !m.headers.isEmpty()) {
            m.headers.last().second += "\r\n" + line;
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) return m;
        QByteArray value = line.mid(colon + 1);
        if (value.startsWith(' ')) value.remove(0, 1);
        m.headers.append({line.left(colon), value});
    }
    m.ok = true;
    return m;
}

// The value as a reader shows it: folding removed, adjacent encoded words joined.
inline QString decodeHeader(const QByteArray& raw)
{
    QByteArray v = raw;
    v.replace("\r\n", "");
    static const QRegularExpression word(
        QStringLiteral("=\\?(ISO-2022-JP|UTF-8)\\?B\\?([A-Za-z0-9+/=]*)\\?=(\\s+(?==\\?))?"),
        QRegularExpression::CaseInsensitiveOption);
    QString out;
    const QString s = QString::fromLatin1(v);
    qsizetype pos = 0;
    auto it = word.globalMatch(s);
    while (it.hasNext()) {
        const auto m = it.next();
        out += s.mid(pos, m.capturedStart() - pos);
        const QByteArray bytes = QByteArray::fromBase64(m.captured(2).toLatin1());
        out += m.captured(1).compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0
                   ? QString::fromUtf8(bytes)
                   : fromJis(bytes);
        pos = m.capturedEnd();
    }
    out += s.mid(pos);
    return out;
}

} // namespace qn::test
