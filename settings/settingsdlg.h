// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings dialog: a tree of nine pages on the left, the page's name in a dark bar above
// the page, OK and キャンセル below. The pages (settings/pages/) own their controls and their
// rows of the dialog's table; the dialog only assembles them. It edits the settings record
// only through FillSettingsDlg (record into every page, before every showing) and
// StoreSettingsDlg (every page into the record, after OK). While it is open only the opacity
// preview reaches the main window.

#include "settings/pages/settingspage.h"

#include <QDialog>
#include <array>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace qn
{

class MainHost;
class TDataModule1;
class TFontColorPage;
class TFormatPage;
class TGeneral2Page;
class TGeneralPage;
class TMailPage;
class TStartupPage;
class TStatusBarPage;
class TViewPage;
class TWebSearchPage;

class TSettingsDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TSettingsDlg(QWidget* parent = nullptr);

    // Every page reloads from the record; the tree opens on 一般 with both branches open.
    void FillSettingsDlg(const Settings& s);
    void StoreSettingsDlg(Settings& s) const;

    // Selects the page's node, opening its branch, and shows the page.
    void showPage(SettingsPage page);
    // Shows the page of the selected node and names it in the header.
    void ShowSettingsPage();
    TSettingsPage* page(SettingsPage page) const { return m_pages[int(page)]; }
    QTreeWidgetItem* node(SettingsPage page) const { return m_nodes[int(page)]; }

    // Every page agrees, then each takes its last edit in and the dialog closes.
    void OKBtnClick();

    QTreeWidget* TreeView1;
    QLabel* Panel1; // the dark header bar
    QStackedWidget* PageControl1;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    TGeneralPage* general;
    TGeneral2Page* general2;
    TViewPage* view;
    TFormatPage* format;
    TFontColorPage* fontColor;
    TStatusBarPage* statusBar;
    TMailPage* mail;
    TStartupPage* startup;
    TWebSearchPage* webSearch;

private:
    std::array<TSettingsPage*, kSettingsPageCount> m_pages{};
    std::array<QTreeWidgetItem*, kSettingsPageCount> m_nodes{};
};

// The window's opacity from a blend value: 255 and above opaque.
void setBlend(QWidget& window, int value);

// The program's one settings dialog, a child of the main window; made on first use.
TSettingsDlg& settingsDialog(QWidget& window);

// What OK takes from the main window before it stores and applies the settings.
enum class SettingsOk {
    // The caret, the selection and the list's column widths as the window shows them, so
    // that applying keeps them; the header and the list are drawn again (the settings
    // command, F4).
    KeepWindowState,
    // Only the window's size: applying puts the recorded caret and column widths back (the
    // web search settings command, Ctrl+F7).
    WindowSizeOnly,
};

// Opens the dialog on a page: fill, show, and on OK store and apply; on Cancel undo the
// opacity preview.
void openSettingsDlg(MainHost& host, TDataModule1& dm, SettingsPage page, SettingsOk ok);
// Makes the dialog and connects actSetting (on 一般) and actWebSearchSet (on Web検索). Call
// once per window.
void installSettingsDialog(MainHost& host, TDataModule1& dm);

} // namespace qn
