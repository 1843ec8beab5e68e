// SPDX-License-Identifier: GPL-3.0-or-later
#include "edit/convert.h"

#include "edit/synedit.h"
#include "platform/cp932.h"
#include "platform/seams.h"
#include "platform/utf8.h"

#include <QChar>
#include <QString>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

namespace qn
{
namespace
{

constexpr char32_t kVoicedMark = 0x3099;     // combining
constexpr char32_t kSemiVoicedMark = 0x309A; // combining
constexpr unsigned char kHalfKanaFirst = 0xA1;
constexpr unsigned char kHalfKanaLast = 0xDF;

// The tables are built once from the code page itself: every double-byte code is decoded, and
// the Unicode kana, width and case correspondences decide what it maps to. A target that the
// code page cannot encode (ゔ, ヷ, the half-width yen) leaves the character as it is.
struct Tables {
    // Per byte: 1 for a lead byte.
    std::array<unsigned char, 256> lead{};
    // Per double-byte code (lead << 8 | trail): 1 when the pair is a character.
    std::array<unsigned char, 0x10000> valid{};
    // Per double-byte code: the mapped code, 0 for "unchanged".
    std::array<std::uint16_t, 0x10000> katakana{};
    std::array<std::uint16_t, 0x10000> hiragana{};
    std::array<std::uint16_t, 0x10000> upper{};
    std::array<std::uint16_t, 0x10000> lower{};
    // Half-width form: one byte, or two (kana << 8 | mark) for a voiced kana; 0 for none.
    std::array<std::uint16_t, 0x10000> half{};
    // Per single byte: the full-width double-byte code, 0 for none.
    std::array<std::uint16_t, 256> full{};
    // Per half-width kana byte: the code of the kana combined with ﾞ or ﾟ, 0 for none.
    std::array<std::uint16_t, 256> withVoiced{};
    std::array<std::uint16_t, 256> withSemiVoiced{};

    Tables();
};

// The double-byte code of a character, if the code page has it in two bytes.
std::optional<std::uint16_t> doubleByteCode(char32_t c)
{
    const QString s = QString::fromUcs4(&c, 1);
    const QByteArray b = cp932::encode(s);
    // Encoding falls back to '?' for a character without a code.
    if (b.size() != 2 || cp932::decode(b) != s) return std::nullopt;
    return std::uint16_t((unsigned char)b[0] << 8 | (unsigned char)b[1]);
}

std::optional<unsigned char> singleByteCode(char32_t c)
{
    const QString s = QString::fromUcs4(&c, 1);
    const QByteArray b = cp932::encode(s);
    if (b.size() != 1 || cp932::decode(b) != s) return std::nullopt;
    return (unsigned char)b[0];
}

bool isHiragana(char32_t c)
{
    return (c >= 0x3041 && c <= 0x3096) || c == 0x309D || c == 0x309E;
}
bool isKatakana(char32_t c)
{
    return (c >= 0x30A1 && c <= 0x30F6) || c == 0x30FD || c == 0x30FE;
}
// Hiragana and katakana blocks keep the same order, 0x60 apart.
constexpr char32_t kKanaDistance = 0x60;

Tables::Tables()
{
    // Half-width katakana first: their full-width forms are needed for the reverse direction.
    std::array<unsigned char, 0x10000> halfKanaOf{};
    for (unsigned b = kHalfKanaFirst; b <= kHalfKanaLast; ++b) {
        const QList<uint> cp = cp932::decode(QByteArray(1, char(b))).toUcs4();
        if (cp.size() != 1) continue;
        char32_t wide;
        // The half-width marks decompose to the combining marks, which the code page lacks;
        // their full-width forms are the spacing marks ゛ and ゜.
        if (b == kHalfVoiced)
            wide = 0x309B;
        else if (b == kHalfSemiVoiced)
            wide = 0x309C;
        else if (QChar::decompositionTag(cp[0]) == QChar::Narrow)
            wide = QChar::decomposition(cp[0]).toUcs4().value(0);
        else
            continue;
        const auto code = doubleByteCode(wide);
        if (!code) continue;
        full[b] = *code;
        halfKanaOf[*code] = (unsigned char)b;
        for (const auto& [mark, table] :
             {std::pair{kVoicedMark, &withVoiced}, std::pair{kSemiVoicedMark, &withSemiVoiced}}) {
            const char32_t pair[2] = {wide, mark};
            const QList<uint> composed =
                QString::fromUcs4(pair, 2).normalized(QString::NormalizationForm_C).toUcs4();
            if (composed.size() == 1)
                if (const auto c = doubleByteCode(composed[0])) (*table)[b] = *c;
        }
    }

    char pairBytes[2];
    for (unsigned b = 0; b < 256; ++b)
        lead[b] = cp932::isLeadByte((unsigned char)b) ? 1 : 0;
    for (unsigned first = 0x81; first <= 0xFC; ++first) {
        if (!lead[first]) continue;
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            pairBytes[0] = char(first);
            pairBytes[1] = char(trail);
            const QList<uint> cp = cp932::decode(QByteArrayView(pairBytes, 2)).toUcs4();
            // A pair that is no character decodes as an invalid lead byte and what follows.
            if (cp.size() != 1 ||
                (cp[0] >= cp932::kInvalidByteBase && cp[0] < cp932::kInvalidByteBase + 0x100))
                continue;
            const unsigned code = first << 8 | trail;
            valid[code] = 1;
            const char32_t c = cp[0];
            if (c > 0xFFFF) continue; // the second codes of duplicated characters map to nothing

            if (isHiragana(c)) {
                if (const auto k = doubleByteCode(c + kKanaDistance)) katakana[code] = *k;
            } else if (isKatakana(c)) {
                if (const auto h = doubleByteCode(c - kKanaDistance)) hiragana[code] = *h;
            }

            const char32_t up = QChar::toUpper(c);
            if (up != c)
                if (const auto u = doubleByteCode(up)) upper[code] = *u;
            const char32_t low = QChar::toLower(c);
            if (low != c)
                if (const auto l = doubleByteCode(low)) lower[code] = *l;

            if (QChar::decompositionTag(c) == QChar::Wide) {
                const QList<uint> narrow = QChar::decomposition(c).toUcs4();
                if (narrow.size() == 1)
                    if (const auto s = singleByteCode(narrow[0])) {
                        half[code] = *s;
                        if (!full[*s]) full[*s] = std::uint16_t(code);
                    }
            } else if (halfKanaOf[code]) {
                half[code] = halfKanaOf[code];
            } else if (isKatakana(c)) {
                const QList<uint> parts =
                    QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_D).toUcs4();
                if (parts.size() == 2 && (parts[1] == kVoicedMark || parts[1] == kSemiVoicedMark))
                    if (const auto base = doubleByteCode(parts[0]); base && halfKanaOf[*base])
                        half[code] = std::uint16_t(
                            halfKanaOf[*base] << 8 |
                            (parts[1] == kVoicedMark ? kHalfVoiced : kHalfSemiVoiced));
            }
        }
    }
}

const Tables& tables()
{
    static const std::unique_ptr<const Tables> t = std::make_unique<const Tables>();
    return *t;
}

using CodeMap = std::array<std::uint16_t, 0x10000>;
using ByteMap = std::array<unsigned char, 256>;

inline bool charPairAt(const Tables& t, const unsigned char* p, const unsigned char* end)
{
    return p + 1 < end && t.lead[p[0]] && t.valid[unsigned(p[0]) << 8 | p[1]];
}

const ByteMap& asciiCaseMap(bool toUpper)
{
    static const ByteMap upper = [] {
        ByteMap m;
        for (unsigned b = 0; b < 256; ++b)
            m[b] = (b >= 'a' && b <= 'z') ? (unsigned char)(b - 0x20) : (unsigned char)b;
        return m;
    }();
    static const ByteMap lower = [] {
        ByteMap m;
        for (unsigned b = 0; b < 256; ++b)
            m[b] = (b >= 'A' && b <= 'Z') ? (unsigned char)(b + 0x20) : (unsigned char)b;
        return m;
    }();
    return toUpper ? upper : lower;
}

// A mapping that keeps every character's length: double-byte characters through pairs,
// single bytes below 0x80 through single (nullptr: unchanged). Works on a copy in place, the
// characters read as the codec reads them.
QByteArray mapSameLength(QByteArrayView text, const CodeMap& pairs, const ByteMap* single)
{
    const Tables& t = tables();
    QByteArray out(text.data(), text.size());
    auto* p = reinterpret_cast<unsigned char*>(out.data());
    const unsigned char* const end = p + out.size();
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            if (single) *p = (*single)[b];
            ++p;
        } else if (charPairAt(t, p, end)) {
            if (const std::uint16_t m = pairs[unsigned(b) << 8 | p[1]]) {
                p[0] = (unsigned char)(m >> 8);
                p[1] = (unsigned char)(m & 0xFF);
            }
            p += 2;
        } else {
            ++p;
        }
    }
    return out;
}

QByteArray toFullWidth(QByteArrayView text)
{
    const Tables& t = tables();
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = p + text.size();
    QByteArray out(2 * text.size(), Qt::Uninitialized);
    char* o = out.data();
    while (p < end) {
        if (charPairAt(t, p, end)) {
            *o++ = char(p[0]);
            *o++ = char(p[1]);
            p += 2;
            continue;
        }
        std::uint16_t code = t.full[*p];
        if (!code) {
            *o++ = char(*p++);
            continue;
        }
        if (p + 1 < end && (p[1] == kHalfVoiced || p[1] == kHalfSemiVoiced)) {
            const auto& combined = p[1] == kHalfVoiced ? t.withVoiced : t.withSemiVoiced;
            if (combined[*p]) {
                code = combined[*p];
                ++p;
            }
        }
        *o++ = char(code >> 8);
        *o++ = char(code & 0xFF);
        ++p;
    }
    out.truncate(o - out.data());
    return out;
}

QByteArray toHalfWidth(QByteArrayView text)
{
    const Tables& t = tables();
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = p + text.size();
    // A double-byte character gives at most two bytes, so the text never grows.
    QByteArray out(text.size(), Qt::Uninitialized);
    char* o = out.data();
    while (p < end) {
        if (!charPairAt(t, p, end)) {
            *o++ = char(*p++);
            continue;
        }
        const std::uint16_t m = t.half[unsigned(p[0]) << 8 | p[1]];
        if (!m) {
            *o++ = char(p[0]);
            *o++ = char(p[1]);
        } else {
            if (m > 0xFF) *o++ = char(m >> 8);
            *o++ = char(m & 0xFF);
        }
        p += 2;
    }
    out.truncate(o - out.data());
    return out;
}

} // namespace

QByteArray MapJapaneseText(const QByteArray& source, int mode)
{
    if (source.isEmpty()) return {};
    switch (mode) {
    case tmKatakana:
        return mapSameLength(source, tables().katakana, nullptr);
    case tmHiragana:
        return mapSameLength(source, tables().hiragana, nullptr);
    case tmZenkaku:
        return toFullWidth(source);
    case tmHankaku:
        return toHalfWidth(source);
    default:
        return source;
    }
}

ConversionTables conversionTables()
{
    const Tables& t = tables();
    return {t.lead.data(), t.valid.data(), t.katakana.data(), t.half.data(), t.lower.data()};
}

QByteArray UpperCaseText(QByteArrayView text)
{
    return mapSameLength(text, tables().upper, &asciiCaseMap(true));
}

QByteArray LowerCaseText(QByteArrayView text)
{
    return mapSameLength(text, tables().lower, &asciiCaseMap(false));
}

int charLengthAt(QByteArrayView text, qsizetype pos)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    return charPairAt(tables(), p + pos, p + text.size()) ? 2 : 1;
}

void markCharStarts(QByteArrayView text, unsigned char* starts)
{
    const Tables& t = tables();
    const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = begin + text.size();
    const unsigned char* p = begin;
    unsigned char* s = starts;
    while (p < end) {
        if (*p < 0x80 || !charPairAt(t, p, end)) {
            *s++ = 1;
            ++p;
        } else {
            *s++ = 1;
            *s++ = 0;
            p += 2;
        }
    }
}

qsizetype CharBoundaryAtOrAfter(QByteArrayView text, qsizetype pos)
{
    if (pos <= 0) return 0;
    if (pos >= text.size()) return text.size();
    const Tables& t = tables();
    const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = begin + text.size();
    const unsigned char* const target = begin + pos;
    const unsigned char* p = begin;
    while (p < target)
        p += (*p >= 0x80 && charPairAt(t, p, end)) ? 2 : 1;
    return p - begin;
}

QByteArray convertText(const QByteArray& text, TextConversion conversion)
{
    switch (conversion) {
    case TextConversion::ToKatakana:
        return MapJapaneseText(text, tmKatakana);
    case TextConversion::ToHiragana:
        return MapJapaneseText(text, tmHiragana);
    case TextConversion::ToZenkaku:
        return MapJapaneseText(text, tmZenkaku);
    case TextConversion::ToHankaku:
        return MapJapaneseText(text, tmHankaku);
    case TextConversion::ToUpper:
        return UpperCaseText(text);
    case TextConversion::ToLower:
        return LowerCaseText(text);
    }
    return text;
}

namespace
{

// Characters that code page 932 holds and gives back unchanged; the conversions are defined
// over them.
const std::vector<bool>& cp932RoundTrip()
{
    static const std::vector<bool> table = [] {
        std::vector<bool> t(0x10000, false);
        for (char32_t c = 0; c < 0x10000; ++c) {
            if (c >= 0xD800 && c < 0xE000) continue;
            const char16_t u = char16_t(c);
            const QStringView one(&u, 1);
            t[c] = cp932::canEncode(c) && cp932::decode(cp932::encode(one)) == one;
        }
        return t;
    }();
    return table;
}

} // namespace

QByteArray convertUtf8Text(QByteArrayView utf8, TextConversion conversion)
{
    const std::vector<bool>& holds = cp932RoundTrip();
    QByteArray out;
    out.reserve(utf8.size());
    qsizetype runStart = 0;
    const auto flush = [&](qsizetype end) {
        if (end > runStart)
            out += cp932::toUtf8(
                convertText(cp932::fromUtf8(utf8.sliced(runStart, end - runStart)), conversion));
    };
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    for (qsizetype pos = 0; pos < utf8.size();) {
        char32_t c = 0;
        const int n = utf8::decode(p + pos, utf8.size() - pos, &c);
        const bool inRun = n == 1 || (n > 1 && c < 0x10000 && holds[c]);
        if (!inRun) {
            // Characters the conversions do not know, and bytes that are no UTF-8, stay.
            flush(pos);
            const int len = std::max(n, 1);
            out.append(utf8.sliced(pos, len));
            runStart = pos + len;
            pos += len;
            continue;
        }
        pos += n;
    }
    flush(utf8.size());
    return out;
}

void ConvertSelection(TSynEdit& edit, TextConversion conversion)
{
    // A code page 932 memo may hold characters code page 932 cannot (not saved yet); its
    // bytes would have '?' for them, so such a selection is converted as text.
    const bool asText = edit.memoEncoding() == MemoEncoding::Cp932 &&
                        !cp932::unencodableChars(edit.selectedText().toUtf8(), 1).isEmpty();
    const QByteArray selected = asText ? edit.selectedText().toUtf8() : edit.selectedMemoText();
    const QByteArray result = selected.isEmpty() ? QByteArray()
                              : asText || edit.memoEncoding() == MemoEncoding::Utf8
                                  ? convertUtf8Text(selected, conversion)
                                  : convertText(selected, conversion);
    if (result.isEmpty()) {
        MessageBox(QStringLiteral("変換文字列が選択されていません"), kCaptionWarning);
        return;
    }
    // Replaced even when nothing changed, so every conversion is one edit the user can undo.
    if (asText)
        edit.replaceSelectedString(QString::fromUtf8(result));
    else
        edit.replaceSelectedMemoText(result);
}

bool ConversionEnabled(const TSynEdit& edit)
{
    return edit.hasSelectedText();
}

} // namespace qn
