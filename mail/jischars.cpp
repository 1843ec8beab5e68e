// SPDX-License-Identifier: GPL-3.0-or-later
#include "mail/jischars.h"

#include "core/pzconv.h"
#include "platform/cp932.h"

#include <QHash>
#include <QList>

namespace qn
{
namespace
{

// Whether the converter sends the character as itself: it must have a code in code page 932,
// and that code a place in the 94 x 94 set (the converter writes "?" for anything else).
bool carried(char32_t c)
{
    if (c < 0x80 || (c >= 0xFF61 && c <= 0xFF9F)) // ASCII, half-width katakana
        return true;
    if (!cp932::canEncode(c)) return false;
    const char32_t one[] = {c};
    const QByteArray sjis = cp932::encode(QString::fromUcs4(one, 1));
    return !TPzConv{}.SJisToJis(sjis).contains('?');
}

} // namespace

QString charsOutsideIso2022Jp(const QString& text, int max)
{
    QList<char32_t> found;
    QHash<char32_t, bool> known;
    for (const char32_t c : text.toUcs4()) {
        if (found.size() >= max) break;
        if (c < 0x80) continue;
        auto it = known.find(c);
        if (it == known.end()) it = known.insert(c, carried(c));
        if (!*it && !found.contains(c)) found.append(c);
    }
    return QString::fromUcs4(found.constData(), found.size());
}

} // namespace qn
