// SPDX-License-Identifier: GPL-3.0-or-later
#include "edit/fontcolor.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <algorithm>
#include <cstdlib>
#include <initializer_list>

namespace qn
{

namespace
{

struct SystemColor {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// Windows system colours 0..30 and the palette colours that play their part in Qt.
constexpr SystemColor kSystemColors[] = {
    {QPalette::Active, QPalette::Midlight},        // 0 scroll bar
    {QPalette::Active, QPalette::Dark},            // 1 desktop background
    {QPalette::Active, QPalette::Highlight},       // 2 active caption
    {QPalette::Inactive, QPalette::Highlight},     // 3 inactive caption
    {QPalette::Active, QPalette::Window},          // 4 menu
    {QPalette::Active, QPalette::Base},            // 5 window
    {QPalette::Active, QPalette::Shadow},          // 6 window frame
    {QPalette::Active, QPalette::WindowText},      // 7 menu text
    {QPalette::Active, QPalette::Text},            // 8 window text
    {QPalette::Active, QPalette::HighlightedText}, // 9 caption text
    {QPalette::Active, QPalette::Button},          // 10 active border
    {QPalette::Inactive, QPalette::Button},        // 11 inactive border
    {QPalette::Active, QPalette::Mid},             // 12 application workspace
    {QPalette::Active, QPalette::Highlight},       // 13 highlight
    {QPalette::Active, QPalette::HighlightedText}, // 14 highlight text
    {QPalette::Active, QPalette::Button},          // 15 button face
    {QPalette::Active, QPalette::Dark},            // 16 button shadow
    {QPalette::Disabled, QPalette::Text},          // 17 grey text
    {QPalette::Active, QPalette::ButtonText},      // 18 button text
    {QPalette::Inactive, QPalette::WindowText},    // 19 inactive caption text
    {QPalette::Active, QPalette::Light},           // 20 button highlight
    {QPalette::Active, QPalette::Shadow},          // 21 3D dark shadow
    {QPalette::Active, QPalette::Midlight},        // 22 3D light
    {QPalette::Active, QPalette::ToolTipText},     // 23 tooltip text
    {QPalette::Active, QPalette::ToolTipBase},     // 24 tooltip background
    {QPalette::Active, QPalette::Button},          // 25 unused on Windows; harmless here
    {QPalette::Active, QPalette::Link},            // 26 hot-tracked item
    {QPalette::Active, QPalette::Highlight},       // 27 active caption gradient
    {QPalette::Inactive, QPalette::Highlight},     // 28 inactive caption gradient
    {QPalette::Active, QPalette::Highlight},       // 29 menu highlight
    {QPalette::Active, QPalette::Window},          // 30 menu bar
};
constexpr int kSystemColorCount = int(std::size(kSystemColors));

constexpr qint64 kMaxPixels = 4096;
constexpr int kMaxPoints = 3072;

// The Windows Japanese faces, by the kind of face that stands in for each.
enum class JapaneseKind { None, Gothic, PGothic, Mincho, PMincho };

JapaneseKind japaneseKind(const QString& name)
{
    static const QHash<QString, JapaneseKind> kinds = [] {
        QHash<QString, JapaneseKind> h;
        for (const char16_t* n : {u"ＭＳ ゴシック", u"MS Gothic", u"Osaka－等幅"})
            h.insert(QString::fromUtf16(n).toCaseFolded(), JapaneseKind::Gothic);
        for (const char16_t* n :
             {u"ＭＳ Ｐゴシック", u"MS PGothic", u"MS UI Gothic", u"メイリオ", u"Meiryo", u"Osaka"})
            h.insert(QString::fromUtf16(n).toCaseFolded(), JapaneseKind::PGothic);
        for (const char16_t* n : {u"ＭＳ 明朝", u"MS Mincho"})
            h.insert(QString::fromUtf16(n).toCaseFolded(), JapaneseKind::Mincho);
        for (const char16_t* n : {u"ＭＳ Ｐ明朝", u"MS PMincho"})
            h.insert(QString::fromUtf16(n).toCaseFolded(), JapaneseKind::PMincho);
        return h;
    }();
    return kinds.value(name.trimmed().toCaseFolded(), JapaneseKind::None);
}

QString firstInstalled(std::initializer_list<const char16_t*> candidates)
{
    for (const char16_t* c : candidates) {
        const QString family = QString::fromUtf16(c);
        if (QFontDatabase::hasFamily(family)) return family;
    }
    return {};
}

QString resolveJapanese(JapaneseKind kind)
{
    QString family;
    switch (kind) {
    case JapaneseKind::PGothic:
        family = firstInstalled(
            {u"IPAPGothic", u"IPA Pゴシック", u"Noto Sans CJK JP", u"VL PGothic", u"TakaoPGothic"});
        break;
    case JapaneseKind::PMincho:
        family = firstInstalled({u"IPAPMincho", u"IPA P明朝", u"Noto Serif CJK JP", u"TakaoPMincho",
                                 u"IPAMincho", u"IPA明朝"});
        break;
    case JapaneseKind::Mincho:
        family = firstInstalled({u"IPAMincho", u"IPA明朝", u"TakaoMincho"});
        break;
    case JapaneseKind::Gothic:
    case JapaneseKind::None:
        break;
    }
    return family.isEmpty() ? japaneseMonospaceFamily() : family;
}

// The face a stored name stands for here; empty keeps the base font's family. Font lookups
// go through fontconfig and are slow, so each answer is kept for the run.
QString resolveFamily(const QString& name, int charset, int pitch)
{
    if (name.trimmed().isEmpty()) return {};
    static QMutex mutex;
    static QHash<QString, QString> cache;
    const QString key = name + u'\n' + QString::number(charset) + u'\n' + QString::number(pitch);
    QMutexLocker lock(&mutex);
    if (const auto it = cache.constFind(key); it != cache.cend()) return *it;

    QString family = name;
    if (!QFontDatabase::hasFamily(name)) {
        const JapaneseKind kind = japaneseKind(name);
        if (kind != JapaneseKind::None)
            family = resolveJapanese(kind);
        else if (charset == 128)
            family = resolveJapanese(pitch == 1 ? JapaneseKind::PGothic : JapaneseKind::Gothic);
    }
    cache.insert(key, family);
    return family;
}

} // namespace

QColor toQColor(qint32 value, const QPalette& palette)
{
    if (value == kColorNone) return QColor(Qt::transparent);
    if (value < 0) {
        const int index = value & 0xFF;
        if (index >= kSystemColorCount) return QColor(Qt::black);
        const SystemColor& sc = kSystemColors[index];
        return palette.color(sc.group, sc.role);
    }
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

QColor toQColor(qint32 value)
{
    return toQColor(value, QGuiApplication::palette());
}

qint32 fromQColor(const QColor& color)
{
    if (!color.isValid() || color.alpha() == 0) return kColorNone;
    const QColor rgb = color.toRgb();
    return qint32(rgb.red() | (rgb.green() << 8) | (rgb.blue() << 16));
}

QString japaneseMonospaceFamily()
{
    static const QString family = [] {
        QString f = firstInstalled(
            {u"IPAGothic", u"IPAゴシック", u"Noto Sans Mono CJK JP", u"VL Gothic", u"TakaoGothic"});
        if (!f.isEmpty()) return f;
        // Japanese faces are usually dual width (half and full), which Qt does not call
        // fixed pitch; a Gothic or Mono name is the next best sign.
        const QStringList japanese = QFontDatabase::families(QFontDatabase::Japanese);
        for (const QString& candidate : japanese) {
            if (QFontDatabase::isFixedPitch(candidate)) return candidate;
        }
        for (const QString& candidate : japanese) {
            if (candidate.contains(u"Gothic", Qt::CaseInsensitive) ||
                candidate.contains(u"Mono", Qt::CaseInsensitive) || candidate.contains(u"ゴシック"))
                return candidate;
        }
        return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    }();
    return family;
}

QFont toQFont(const FontSpec& parts, const QFont& base)
{
    QFont font = base;
    const QString family = resolveFamily(parts.name, parts.charset, parts.pitch);
    if (!family.isEmpty()) font.setFamily(family);
    // Values come from a file a user may have edited: keep absurd sizes within what a
    // font engine can take.
    if (parts.height != 0)
        font.setPixelSize(int(std::clamp<qint64>(std::abs(qint64(parts.height)), 1, kMaxPixels)));
    if (parts.size > 0) font.setPointSize(std::min(parts.size, kMaxPoints));
    if (parts.pitch == 2) {
        font.setFixedPitch(true);
        font.setStyleHint(QFont::TypeWriter);
    } else if (parts.pitch == 1) {
        font.setFixedPitch(false);
    }
    font.setBold(parts.bold);
    font.setItalic(parts.italic);
    font.setUnderline(parts.underline);
    font.setStrikeOut(parts.strikeOut);
    return font;
}

QFont toQFont(const FontSpec& parts)
{
    return toQFont(parts, QGuiApplication::font());
}

} // namespace qn
