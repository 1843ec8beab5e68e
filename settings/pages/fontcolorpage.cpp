// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/pages/fontcolorpage.h"

#include "edit/fontcolor.h"
#include "settings/colorbox.h"
#include "settings/fontdialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace qn
{

namespace
{

// The fields are name, textFont, textColor, backColor and styleFont. "URI" has its text colour in
// Colors[cURI], its background in Colors[cURIBack] and its style in Fonts[fURI]. "右マージン" has only
// a text colour, so ColorBox2 and the check boxes are disabled for it. The row order here is the
// list order that CurrentColorItem indexes.
constexpr std::array<ColorItemDef, 9> kColorItems = {{
    {"テキスト", fEditor, -1, cEditorBack, -1},
    {"行番号", fGutter, -1, cGutterBack, fGutter},
    {"URI", -1, cURI, cURIBack, fURI},
    {"URI訪問後", -1, cURIVisited, cURIVisitedBack, fURIVisited},
    {"右マージン", -1, cRightEdge, -1, -1},
    {"カーソル行", -1, cCursorLineUL, -1, -1},
    {"ファイル一覧", fListView1, -1, cListViewBack1, fListView1},
    {"ファイル一覧(偶数行)", fListView2, -1, cListViewBack2, fListView2},
    {"ミドルバー", fMiddleBar, -1, cMiddleBarBack, fMiddleBar},
}};

constexpr qint32 kDisabledTextColor = 0x00808080;
constexpr qint32 kWindowColor = kSystemColorBase + 5;
constexpr qint32 kInactiveBorderColor = kSystemColorBase + 11;

// Disabled boxes get the inactive-border background and grey text, and enabled boxes get the
// window colours. All three palette groups are set, so the look does not change with window
// activation or with the style's disabled palette.
void setColorBoxLook(TColorBox* box, bool enabled)
{
    box->setEnabled(enabled);
    const QColor back = toQColor(enabled ? kWindowColor : kInactiveBorderColor);
    const QColor text = enabled ? toQColor(kColorWindowText) : toQColor(kDisabledTextColor);
    QPalette p = box->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Base, back);
        p.setColor(group, QPalette::Button, back);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::ButtonText, text);
    }
    box->setPalette(p);
}

} // namespace

// Read-only access to the item table.
const std::array<ColorItemDef, 9>& colorItemDefs()
{
    return kColorItems;
}

TFontColorPage::TFontColorPage(QWidget* parent)
    : TSettingsPage(SettingsPage::FontColor, QStringLiteral("フォント/カラー"), parent)
{
    auto* v = new QVBoxLayout(this);
    Button1 = new QPushButton(QStringLiteral("フォント(&F)"), this);
    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(Button1);
    fontRow->addStretch();
    v->addLayout(fontRow);

    auto* colors = new QGroupBox(QStringLiteral("カラー"), this);
    ListBox1 = new QListWidget(colors);
    ListBox1->setFixedWidth(170);
    ColorBox1 = new TColorBox(false, colors);
    ColorBox2 = new TColorBox(true, colors);
    CheckBox8 = new QCheckBox(QStringLiteral("太字"), colors);
    CheckBox9 = new QCheckBox(QStringLiteral("斜体"), colors);
    CheckBox10 = new QCheckBox(QStringLiteral("下線"), colors);
    auto* side = new QVBoxLayout;
    side->addWidget(pageLabel(QStringLiteral("文字色(&C)"), ColorBox1, colors));
    side->addWidget(ColorBox1);
    side->addWidget(pageLabel(QStringLiteral("背景色(&K)"), ColorBox2, colors));
    side->addWidget(ColorBox2);
    side->addSpacing(8);
    side->addWidget(CheckBox8);
    side->addWidget(CheckBox9);
    side->addWidget(CheckBox10);
    side->addStretch();
    auto* h = new QHBoxLayout(colors);
    h->addWidget(ListBox1);
    h->addLayout(side, 1);
    v->addWidget(colors, 1);

    connect(Button1, &QPushButton::clicked, this, &TFontColorPage::Button1Click);
    connect(ListBox1, &QListWidget::currentRowChanged, this, &TFontColorPage::ListBox1Click);
    // Each lambda captures its own box, so ColorBoxSelect is told which box fired.
    for (TColorBox* box : {ColorBox1, ColorBox2})
        connect(box, &TColorBox::colorSelected, this, [this, box] { ColorBoxSelect(box); });

    // Each pair links a slot of Fonts or Colors to a Settings member, which the page's rows fill
    // from the record and store back into it.
    setRows({
        {&Fonts[fEditor], &Settings::EditorFont},
        {&Fonts[fGutter], &Settings::GutterFont},
        {&Fonts[fURI], &Settings::URIFont},
        {&Fonts[fURIVisited], &Settings::URIVisitedFont},
        {&Fonts[fListView1], &Settings::ListViewFont1},
        {&Fonts[fListView2], &Settings::ListViewFont2},
        {&Fonts[fMiddleBar], &Settings::MiddleBarFont},
        {&Colors[cEditorBack], &Settings::EditorBackColor},
        {&Colors[cGutterBack], &Settings::GutterBackColor},
        {&Colors[cURI], &Settings::URIColor},
        {&Colors[cURIBack], &Settings::URIBackColor},
        {&Colors[cURIVisited], &Settings::URIVisitedColor},
        {&Colors[cURIVisitedBack], &Settings::URIVisitedBackColor},
        {&Colors[cRightEdge], &Settings::RightEdgeColor},
        {&Colors[cCursorLineUL], &Settings::CursorLineULColor},
        {&Colors[cListViewBack1], &Settings::ListViewBackColor1},
        {&Colors[cListViewBack2], &Settings::ListViewBackColor2},
        {&Colors[cMiddleBarBack], &Settings::MiddleBarBackColor},
    });
}

void TFontColorPage::reloaded()
{
    // Every opening starts at the first item.
    {
        // Blocked because ListBox1Click would otherwise store the controls into the old
        // CurrentColorItem while the list is rebuilt.
        const QSignalBlocker block(ListBox1);
        ListBox1->clear();
        for (const ColorItemDef& d : kColorItems)
            ListBox1->addItem(QString::fromUtf8(d.name));
        ListBox1->setCurrentRow(0);
    }
    // Set here because the signal that would have set it was blocked. The next click stores into
    // this item.
    CurrentColorItem = 0;
    EnableColorItem();
    ShowColorItem();
}

qint32& TFontColorPage::textColorOf(int item)
{
    const ColorItemDef& d = kColorItems[item];
    // Returns a reference so StoreColorItem can write through it. "テキスト" uses
    // Fonts[fEditor].color, and "URI", whose textFont is -1, uses Colors[cURI].
    return d.textFont >= 0 ? Fonts[d.textFont].color : Colors[d.textColor];
}

void TFontColorPage::StoreColorItem()
{
    // CurrentColorItem is -1 before the first opening and after ClearColorItems, and then nothing
    // is stored.
    if (CurrentColorItem < 0 || CurrentColorItem >= int(kColorItems.size())) return;
    const ColorItemDef& d = kColorItems[CurrentColorItem];
    textColorOf(CurrentColorItem) = ColorBox1->selected();
    // Items without a background or style leave those slots untouched, whatever their disabled
    // controls hold.
    if (d.backColor >= 0) Colors[d.backColor] = ColorBox2->selected();
    if (d.styleFont >= 0) {
        FontSpec& f = Fonts[d.styleFont];
        f.bold = CheckBox8->isChecked();
        f.italic = CheckBox9->isChecked();
        f.underline = CheckBox10->isChecked();
    }
}

void TFontColorPage::ShowColorItem()
{
    const int item = ListBox1->currentRow();
    if (item < 0 || item >= int(kColorItems.size())) return;
    const ColorItemDef& d = kColorItems[item];
    ColorBox1->setSelected(textColorOf(item));
    // An item without a background shows kColorNone in the disabled box.
    ColorBox2->setSelected(d.backColor >= 0 ? Colors[d.backColor] : kColorNone);
    const FontSpec none;
    // Items without a style show the bold, italic and underline of a default FontSpec.
    const FontSpec& f = d.styleFont >= 0 ? Fonts[d.styleFont] : none;
    CheckBox8->setChecked(f.bold);
    CheckBox9->setChecked(f.italic);
    CheckBox10->setChecked(f.underline);
}

void TFontColorPage::EnableColorItem()
{
    const int item = ListBox1->currentRow();
    if (item < 0 || item >= int(kColorItems.size())) return;
    const ColorItemDef& d = kColorItems[item];
    setColorBoxLook(ColorBox1, true);
    // ColorBox1 is always enabled, because every item has a text colour.
    setColorBoxLook(ColorBox2, d.backColor >= 0);
    for (QCheckBox* c : {CheckBox8, CheckBox9, CheckBox10})
        c->setEnabled(d.styleFont >= 0);
}

void TFontColorPage::ClearColorItems()
{
    const QSignalBlocker block(ListBox1);
    ListBox1->clear();
    // Set to -1 so StoreColorItem does nothing until reloaded sets it again.
    CurrentColorItem = -1;
}

void TFontColorPage::ListBox1Click()
{
    // The controls are stored into CurrentColorItem, the item they still show, before the new row
    // is shown; only then does CurrentColorItem advance. Reversing the order would copy one item's
    // colours into another.
    StoreColorItem();
    EnableColorItem();
    ShowColorItem();
    CurrentColorItem = ListBox1->currentRow();
}

// A custom entry whose colour was never set reads as black once chosen.
void TFontColorPage::ColorBoxSelect(TColorBox* box)
{
    if (box->customColor() == kCustomColorUnset) box->setCustomColor(0);
}

// The font button always edits the text font, whatever colour item is selected. The chooser
// belongs to the dialog's window, as the page is only a part of it.
void TFontColorPage::Button1Click()
{
    // The chooser writes into the working copy only on OK, so Cancel leaves the text font as it
    // was.
    ChooseFont(Fonts[fEditor], window());
}

} // namespace qn
