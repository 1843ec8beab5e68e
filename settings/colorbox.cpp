// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/colorbox.h"

#include "edit/fontcolor.h"
#include "platform/seams.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

namespace qn
{

namespace
{

// One list entry: its shown name and its value in the settings record's colour encoding.
struct NamedColor {
    const char* name; // UTF-8
    qint32 value;
};

// Windows' sixteen standard colours, 0x00BBGGRR.
constexpr NamedColor kStandard[] = {
    {"黒", 0x000000},   {"栗色", 0x000080}, {"緑", 0x008000},     {"オリーブ", 0x008080},
    {"濃紺", 0x800000}, {"紫", 0x800080},   {"青緑", 0x808000},   {"灰色", 0x808080},
    {"銀色", 0xC0C0C0}, {"赤", 0x0000FF},   {"ライム", 0x00FF00}, {"黄", 0x00FFFF},
    {"青", 0xFF0000},   {"赤紫", 0xFF00FF}, {"水色", 0xFFFF00},   {"白", 0xFFFFFF},
};

// Offered after the standard colours, in the same encoding as kStandard.
constexpr NamedColor kExtended[] = {
    {"マネーグリーン", 0xC0DCC0},
    {"スカイブルー", 0xF0CAA6},
    {"クリーム", 0xF0FBFF},
    {"中間の灰色", 0xA4A0A0},
};

// Windows system colours by index; 25 has no colour of its own.
constexpr const char* kSystemNames[] = {
    "スクロールバー",
    "デスクトップ",
    "アクティブタイトル",
    "非アクティブタイトル",
    "メニュー",
    "ウィンドウの背景",
    "ウィンドウの枠",
    "メニューの文字",
    "ウィンドウの文字",
    "タイトルの文字",
    "アクティブな境界",
    "非アクティブな境界",
    "アプリケーションの作業領域",
    "選択項目",
    "選択項目の文字",
    "ボタンの表面",
    "ボタンの影",
    "淡色の文字",
    "ボタンの文字",
    "非アクティブタイトルの文字",
    "ボタンのハイライト",
    "立体の濃い影",
    "立体の明るい面",
    "ヒントの文字",
    "ヒントの背景",
    nullptr,
    "ホットトラック",
    "アクティブタイトルのグラデーション",
    "非アクティブタイトルのグラデーション",
    "メニューのハイライト",
    "メニューバー",
};

const char kCustomName[] = "カスタム...";
const char kNoColorName[] = "なし";

// A 16 by 12 icon with a black border: no colour is a white box crossed by a diagonal, the unset
// custom colour is plain white, and any other value is filled with its colour.
QIcon swatch(qint32 value)
{
    QPixmap pm(16, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    if (value == kColorNone) {
        p.setBrush(Qt::white);
        p.drawRect(0, 0, 15, 11);
        p.drawLine(0, 11, 15, 0);
    } else {
        p.setBrush(value == kCustomColorUnset ? QColor(Qt::white) : toQColor(value));
        p.drawRect(0, 0, 15, 11);
    }
    return QIcon(pm);
}

} // namespace

QList<ColorBoxEntry> colorBoxEntries(bool withNoColor)
{
    QList<ColorBoxEntry> list;
    for (const NamedColor& c : kStandard)
        list.append({QString::fromUtf8(c.name), c.value});
    for (const NamedColor& c : kExtended)
        list.append({QString::fromUtf8(c.name), c.value});
    // The no colour entry comes between the extended and the system colours.
    if (withNoColor) list.append({QString::fromUtf8(kNoColorName), kColorNone});
    // The value is the base plus the index, so the empty slot at 25 leaves a gap and does not
    // shift the later values.
    for (int i = 0; i < int(std::size(kSystemNames)); ++i)
        if (kSystemNames[i])
            list.append({QString::fromUtf8(kSystemNames[i]), kSystemColorBase + i});
    return list;
}

TColorBox::TColorBox(bool withNoColor, QWidget* parent)
    : QComboBox(parent), m_withNoColor(withNoColor)
{
    setMaxVisibleItems(16);
    // Added first, so the custom entry is at kCustomIndex; every entry keeps its value as item
    // data.
    addItem(swatch(kCustomColorUnset), QString::fromUtf8(kCustomName), kCustomColorUnset);
    for (const ColorBoxEntry& e : colorBoxEntries(withNoColor))
        addItem(swatch(e.value), e.name, e.value);
    // activated fires on the user's choices only, so setSelected and setCurrentIndex emit no
    // colorSelected.
    connect(this, &QComboBox::activated, this, &TColorBox::picked);
}

qint32 TColorBox::selected() const
{
    return currentIndex() < 0 ? 0 : qint32(currentData().toInt());
}

void TColorBox::setSelected(qint32 value)
{
    // The search starts after the custom entry, so a named entry wins over it, and the first of
    // equal values is taken.
    for (int i = kCustomIndex + 1; i < count(); ++i) {
        if (qint32(itemData(i).toInt()) == value) {
            setCurrentIndex(i);
            return;
        }
    }
    setCustomColor(value);
    setCurrentIndex(kCustomIndex);
}

qint32 TColorBox::customColor() const
{
    return qint32(itemData(kCustomIndex).toInt());
}

void TColorBox::setCustomColor(qint32 value)
{
    // The icon is redrawn with the data, so the swatch always shows the stored colour.
    setItemData(kCustomIndex, int(value));
    setItemIcon(kCustomIndex, swatch(value));
}

void TColorBox::picked(int index)
{
    if (index == kCustomIndex) {
        QColorDialog dialog(this);
        dialog.setWindowTitle(QStringLiteral("色の設定"));
        const qint32 now = customColor();
        // The dialog starts at the custom colour only when one has been picked and it is not no
        // colour.
        if (now != kCustomColorUnset && now != kColorNone) dialog.setCurrentColor(toQColor(now));
        // Cancelling keeps the old custom colour; either way colorSelected is still emitted below.
        if (RunModal(dialog) == QDialog::Accepted)
            setCustomColor(fromQColor(dialog.selectedColor().isValid() ? dialog.selectedColor()
                                                                       : dialog.currentColor()));
    }
    emit colorSelected();
}

} // namespace qn
