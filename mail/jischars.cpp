#include "mail/jischars.h"

#include "platform/cp932.h"

#include <QList>

namespace qn
{
namespace
{

bool carried(char32_t c)
{
    if (c < 0x80 || (c >= 0xFF61 && c <= 0xFF9F)) // ASCII, half-width katakana
        return true;
    const char32_t one[] = {c};
    const QByteArray b = cp932::encode(QString::fromUcs4(one, 1));
    if (b.size() != 2 || !cp932::canEncode(c)) return false;
    const unsigned lead = static_cast<unsigned char>(b[0]);
    const unsigned trail = static_cast<unsigned char>(b[1]);
    if (lead > 0xEF) return false;
    // The JIS X 0208 row of the Shift_JIS pair; rows 1 to 8 and 16 to 84 hold characters.
    const int row = int(lead - (lead < 0xA0 ? 0x81 : 0xC1)) * 2 + 1 + (trail >= 0x9F ? 1 : 0);
    return (row >= 1 && row <= 8) || (row >= 16 && row <= 84);
}

} // namespace

QString charsOutsideIso2022Jp(const QString& text, int max)
{
    QList<char32_t> found;
    for (const char32_t c : text.toUcs4()) {
        if (found.size() >= max) break;
        if (!carried(c) && !found.contains(c)) found.append(c);
    }
    return QString::fromUcs4(found.constData(), found.size());
}

} // namespace qn
