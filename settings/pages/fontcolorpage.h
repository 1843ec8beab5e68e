// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings page "フォント/カラー": the text font, and a list of colour items whose text
// colour, background colour and style the controls beside it edit one at a time. The page
// edits a working copy of the record's fonts and colours, which its rows fill and store.

#include "settings/pages/settingspage.h"

#include <array>

class QCheckBox;
class QListWidget;
class QPushButton;

namespace qn
{

class TColorBox;

// The working copy's fonts and colours, by their place in TFontColorPage::Fonts and Colors.
enum WorkFont {
    fEditor,
    fGutter,
    fURI,
    fURIVisited,
    fListView1,
    fListView2,
    fMiddleBar,
    kWorkFonts
};
enum WorkColor {
    cEditorBack,
    cGutterBack,
    cURI,
    cURIBack,
    cURIVisited,
    cURIVisitedBack,
    cRightEdge,
    cCursorLineUL,
    cListViewBack1,
    cListViewBack2,
    cMiddleBarBack,
    kWorkColors
};

// One entry of the colour list: where its colours and style live in the working copy (-1:
// the item has none) and which of the five controls it enables.
struct ColorItemDef {
    const char* name; // UTF-8
    int textFont;     // WorkFont whose colour is the text colour, or -1
    int textColor;    // WorkColor of the text colour when textFont is -1
    int backColor;    // WorkColor or -1
    int styleFont;    // WorkFont whose bold, italic and underline are shown, or -1
};
const std::array<ColorItemDef, 9>& colorItemDefs();

class TFontColorPage : public TSettingsPage
{
    Q_OBJECT
public:
    explicit TFontColorPage(QWidget* parent = nullptr);

    // The controls into the item they showed, the item into the controls, which controls the
    // item has.
    void StoreColorItem();
    void ShowColorItem();
    void EnableColorItem();
    // Empties the colour list; it is filled again at the next opening.
    void ClearColorItems();

    void ListBox1Click();
    // A colour box's entry was picked.
    void ColorBoxSelect(TColorBox* box);
    void Button1Click();

    void finishEditing() override { StoreColorItem(); }

    // The working copy of the colour items.
    std::array<FontSpec, kWorkFonts> Fonts;
    std::array<qint32, kWorkColors> Colors{};
    int CurrentColorItem = -1;

    QPushButton* Button1;
    QListWidget* ListBox1;
    TColorBox* ColorBox1;
    TColorBox* ColorBox2;
    QCheckBox* CheckBox8;
    QCheckBox* CheckBox9;
    QCheckBox* CheckBox10;

protected:
    void reloaded() override;

private:
    qint32& textColorOf(int item);
};

} // namespace qn
