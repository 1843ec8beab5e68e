// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settingsdlg.h"

#include "core/mainhost.h"
#include "edit/fontcolor.h"
#include "edit/synedit.h"
#include "platform/seams.h"
#include "settings/apply.h"
#include "settings/pages/fontcolorpage.h"
#include "settings/pages/formatpage.h"
#include "settings/pages/general2page.h"
#include "settings/pages/generalpage.h"
#include "settings/pages/mailpage.h"
#include "settings/pages/startuppage.h"
#include "settings/pages/statusbarpage.h"
#include "settings/pages/viewpage.h"
#include "settings/pages/websearchpage.h"
#include "store/datamodule.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTreeWidget>
#include <algorithm>
#include <iterator>

namespace qn
{

namespace
{

// Background of the header bar Panel1, passed through toQColor below.
constexpr qint32 kHeaderColor = 0x005F5F5F;

// The tree, top to bottom: a child node sits under the top-level node above it.
constexpr struct {
    SettingsPage page;
    // True hangs the node under the nearest earlier entry whose child is false.
    bool child;
} kTree[] = {
    {SettingsPage::General, false},   {SettingsPage::General2, true},
    {SettingsPage::View, false},      {SettingsPage::Format, true},
    {SettingsPage::FontColor, true},  {SettingsPage::StatusBar, true},
    {SettingsPage::Mail, false},      {SettingsPage::Startup, false},
    {SettingsPage::WebSearch, false},
};
// Each page needs exactly one node, so that every slot of m_nodes is filled.
static_assert(std::size(kTree) == kSettingsPageCount);

} // namespace

void setBlend(QWidget& window, int value)
{
    // For example, 128 becomes 128 / 255 ≈ 0.502. Negative values clamp to 0, which is fully
    // transparent, and 255 or more gives 1.0.
    window.setWindowOpacity(value >= 255 ? 1.0 : std::max(0, value) / 255.0);
}

TSettingsDlg::TSettingsDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("設定"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // The size is fixed because every child below is placed with setGeometry at absolute
    // positions, and no layout would move them if the size changed.
    setFixedSize(548, 395);

    general = new TGeneralPage;
    general2 = new TGeneral2Page;
    view = new TViewPage;
    format = new TFormatPage;
    fontColor = new TFontColorPage;
    statusBar = new TStatusBarPage;
    mail = new TMailPage;
    startup = new TStartupPage;
    webSearch = new TWebSearchPage;
    // Each page files itself under its own id, so the order of m_pages follows SettingsPage, not
    // the order of this list.
    for (TSettingsPage* p : std::initializer_list<TSettingsPage*>{
             general, general2, view, format, fontColor, statusBar, mail, startup, webSearch})
        m_pages[int(p->id())] = p;

    TreeView1 = new QTreeWidget(this);
    TreeView1->setGeometry(8, 8, 129, 345);
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setIndentation(14);
    {
        // The selection stays visible when the tree loses the focus.
        QPalette p = TreeView1->palette();
        p.setColor(QPalette::Inactive, QPalette::Highlight,
                   p.color(QPalette::Active, QPalette::Highlight));
        p.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   p.color(QPalette::Active, QPalette::HighlightedText));
        TreeView1->setPalette(p);
    }
    // Holds the latest top-level item. kTree starts with a top-level entry, so top is set before
    // any child needs it.
    QTreeWidgetItem* top = nullptr;
    for (const auto& n : kTree) {
        auto* item = n.child ? new QTreeWidgetItem(top) : new QTreeWidgetItem(TreeView1);
        if (!n.child) top = item;
        item->setText(0, page(n.page)->title());
        // Storing the page id lets ShowSettingsPage map the current node back to its page.
        item->setData(0, Qt::UserRole, int(n.page));
        m_nodes[int(n.page)] = item;
    }

    Panel1 = new QLabel(this);
    Panel1->setGeometry(140, 8, 405, 27);
    Panel1->setAutoFillBackground(true);
    Panel1->setIndent(8);
    Panel1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    {
        QPalette p = Panel1->palette();
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            p.setColor(group, QPalette::Window, toQColor(kHeaderColor));
            p.setColor(group, QPalette::WindowText, Qt::white);
        }
        Panel1->setPalette(p);
        QFont f = Panel1->font();
        f.setBold(true);
        f.setPixelSize(16);
        Panel1->setFont(f);
    }

    // The stack holds the pages in the order of SettingsPage.
    PageControl1 = new QStackedWidget(this);
    PageControl1->setGeometry(140, 35, 405, 317);
    // m_pages is indexed by SettingsPage, so a page's stack position equals its id.
    for (TSettingsPage* p : m_pages)
        PageControl1->addWidget(p);

    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule->setGeometry(140, 355, 405, 4);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setGeometry(386, 363, 75, 25);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("キャンセル"), this);
    CancelBtn->setGeometry(467, 363, 75, 25);

    // currentItemChanged covers keyboard moves. itemClicked makes a click on the node that is
    // already current still rerun ShowSettingsPage and the page's selected.
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this] { ShowSettingsPage(); });
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this] { ShowSettingsPage(); });
    connect(OKBtn, &QPushButton::clicked, this, &TSettingsDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TSettingsDlg::reject);
    // The preview goes to the dialog's parent. settingsDialog makes that parent the main window.
    connect(view, &TViewPage::opacityPreviewed, this, [this](int blend) {
        if (QWidget* window = parentWidget()) setBlend(*window, blend);
    });
}

void TSettingsDlg::showPage(SettingsPage p)
{
    // The constructor filled every node, so this is never null for a valid SettingsPage.
    QTreeWidgetItem* item = node(p);
    // Selecting a child opens its parent, as the tree control does.
    for (QTreeWidgetItem* parent = item->parent(); parent; parent = parent->parent())
        parent->setExpanded(true);
    {
        // Blocking the signals stops setCurrentItem from showing the page once through the signal
        // and again on the explicit call below.
        const QSignalBlocker block(TreeView1);
        TreeView1->setCurrentItem(item);
    }
    ShowSettingsPage();
}

void TSettingsDlg::ShowSettingsPage()
{
    const QTreeWidgetItem* item = TreeView1->currentItem();
    // With no current node, the header and the page stay as they were.
    if (!item) return;
    TSettingsPage* p = page(SettingsPage(item->data(0, Qt::UserRole).toInt()));
    Panel1->setText(p->title());
    PageControl1->setCurrentWidget(p);
    // The page learns it was chosen; the startup page, for example, looks up its launchers here
    // while the dialog is still hidden.
    p->selected();
}

void TSettingsDlg::FillSettingsDlg(const Settings& s)
{
    // Each page refills its controls from the same record before the tree is reset to 一般.
    for (TSettingsPage* p : m_pages)
        p->reload(s);
    TreeView1->expandAll();
    showPage(SettingsPage::General);
}

void TSettingsDlg::StoreSettingsDlg(Settings& s) const
{
    // Pages write into the record in SettingsPage order.
    for (const TSettingsPage* p : m_pages)
        p->apply(s);
}

void TSettingsDlg::OKBtnClick()
{
    // The first page that refuses stops OK. Later pages are not asked, nothing is finished, and
    // the dialog stays open.
    for (TSettingsPage* p : m_pages)
        if (!p->validate()) return;
    // Only once every page has passed does each one take in its pending edit, so a refusal never
    // leaves some pages finished.
    for (TSettingsPage* p : m_pages)
        p->finishEditing();
    accept();
}

TSettingsDlg& settingsDialog(QWidget& window)
{
    // It is looked up by object name among direct children only, so each window keeps one dialog
    // that is reused across openings.
    auto* dlg =
        window.findChild<TSettingsDlg*>(QStringLiteral("SettingsDlg"), Qt::FindDirectChildrenOnly);
    if (!dlg) {
        dlg = new TSettingsDlg(&window);
        dlg->setObjectName(QStringLiteral("SettingsDlg"));
    }
    return *dlg;
}

namespace
{

// Cancel undoes the preview: the window shows the record's opacity again. A value the
// window never took (above 255) leaves the opacity it had before the dialog.
void undoOpacityPreview(QWidget& form, const Settings& s, qreal before)
{
    // A stored value in 0..255 is reapplied as it is, so a preview of 40 followed by Cancel goes
    // back to the stored opacity.
    if (s.AlphaBlend >= 0 && s.AlphaBlend <= 255)
        setBlend(form, s.AlphaBlend);
    else
        form.setWindowOpacity(before);
}

} // namespace

void openSettingsDlg(MainHost& host, TDataModule1& dm, SettingsPage page, SettingsOk ok)
{
    QMainWindow& form = host.mainWindow();
    TSettingsDlg& dlg = settingsDialog(form);
    // Taken before the dialog opens, so Cancel can restore it when the record holds no usable
    // value.
    const qreal opacity = form.windowOpacity();
    dlg.FillSettingsDlg(dm.S);
    dlg.showPage(page);
    if (RunModal(dlg) == QDialog::Accepted) {
        Settings& s = dm.S;
        TSynEdit& ed = host.editor();
        int selLength = 0;
        // These values must be read before the record is overwritten, because ApplySettings puts
        // back whatever the record holds.
        if (ok == SettingsOk::KeepWindowState) {
            s.ListViewColumn1 = host.listColumnWidth(0);
            s.ListViewColumn2 = host.listColumnWidth(1);
            s.ListViewColumn3 = host.listColumnWidth(2);
            // The caret is clamped first, so the selection read next is measured from a valid
            // position.
            host.ClampCaret();
            // The selection comes back from its start and length once the settings are
            // applied.
            s.EditorSelStart = ed.selStart();
            selLength = ed.selLength();
        }
        // Store, then the window's current size, then apply; if apply ran earlier, it would resize
        // the window to stale values.
        dlg.StoreSettingsDlg(s);
        s.WindowHeight = form.height();
        s.WindowWidth = form.width();
        ApplySettings(host, dm);
        if (ok == SettingsOk::KeepWindowState) {
            // The caret offset after applying becomes the start, and the length read before
            // applying is laid over it.
            ed.setSelection(ed.caretOffset(), selLength);
            host.UpdateHeader();
            host.windowParts().list->viewport()->update();
        }
    } else {
        // Nothing is stored on Cancel; only the opacity preview is undone.
        undoOpacityPreview(form, dm.S, opacity);
    }
    // Runs after both OK and Cancel.
    dlg.fontColor->ClearColorItems();
}

void installSettingsDialog(MainHost& host, TDataModule1& dm)
{
    // The dialog is made when first opened, not at start-up.
    if (QAction* a = host.action("actSetting"))
        QObject::connect(a, &QAction::triggered, &dm, [&host, &dm] {
            // The connection uses dm as its context, so it ends when dm is destroyed. host is
            // captured by reference, so it must live at least as long as dm.
            openSettingsDlg(host, dm, SettingsPage::General, SettingsOk::KeepWindowState);
        });
    if (QAction* a = host.action("actWebSearchSet"))
        QObject::connect(a, &QAction::triggered, &dm, [&host, &dm] {
            // This command opens on Web検索 and keeps only the window size, so ApplySettings
            // restores the recorded caret and column widths.
            openSettingsDlg(host, dm, SettingsPage::WebSearch, SettingsOk::WindowSizeOnly);
        });
}

} // namespace qn
