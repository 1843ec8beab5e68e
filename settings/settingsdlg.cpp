// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settingsdlg.h"

#include "core/mainhost.h"
#include "datetime/datetimeformat.h"
#include "edit/fontcolor.h"
#include "edit/synedit.h"
#include "platform/seams.h"
#include "settings/apply.h"
#include "settings/colorbox.h"
#include "settings/fontdialog.h"
#include "settings/startuppage.h"
#include "store/datamodule.h"
#include "web/searchengines.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>
#include <variant>
#include <vector>

namespace qn
{

namespace
{

// Header captions by page number.
const char* const kPageNames[] = {"",         "一般",    "表示",  "フォント/カラー", "メール送信",
                                  "起動設定", "Web検索", "一般2", "ステータスバー",  "書式"};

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

const char* const kSmtpSecurityNames[] = {"なし", "STARTTLS", "SSL/TLS"};
const char* const kPopSecurityNames[] = {"なし", "STLS", "POP3S"};
const char* const kMailCharsetNames[] = {"ISO-2022-JP", "UTF-8"};
// The port each connection security is usually served on, by the security's position.
constexpr int kSmtpPorts[] = {25, 587, 465};
constexpr int kPopPorts[] = {110, 110, 995};

const char* const kKanaConvNames[] = {"無し", "濁点を含む全角文字に変換する",
                                      "濁点を含まず別々に全角文字に変換する"};

constexpr qint32 kHeaderColor = 0x005F5F5F;
constexpr qint32 kDisabledTextColor = 0x00808080;
constexpr qint32 kWindowColor = kSystemColorBase + 5;
constexpr qint32 kInactiveBorderColor = kSystemColorBase + 11;

// The moment the catalogue's samples show: Monday 10 October 2005, 13:30:10.
QDateTime sampleMoment()
{
    return QDateTime(QDate(2005, 10, 10), QTime(13, 30, 10));
}

// The catalogue's patterns with every field on and no leading zeros give its sample lines.
Settings sampleSettings()
{
    Settings s;
    s.ShowStatusYear = s.ShowStatusMonth = s.ShowStatusDay = s.ShowStatusDayOfWeek = true;
    s.ShowStatusHour = s.ShowStatusMin = s.ShowStatusSec = true;
    s.FormatDateYear = s.FormatDateMonth = s.FormatDateDay = s.FormatDateDayOfWeek = true;
    s.FormatTimeHour = s.FormatTimeMin = s.FormatTimeSec = true;
    return s;
}

QSpinBox* spin(int lo, int hi, QWidget* parent)
{
    auto* b = new QSpinBox(parent);
    b->setRange(lo, hi);
    b->setFixedWidth(72);
    return b;
}

QLabel* label(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

int listRow(const QListWidget* list)
{
    return list->currentItem() && list->currentItem()->isSelected() ? list->currentRow() : -1;
}

void setListRow(QListWidget* list, int row)
{
    if (row >= 0 && row < list->count())
        list->setCurrentRow(row);
    else {
        list->setCurrentRow(-1);
        list->clearSelection();
    }
}

// ---- The dialog's table: each control beside the record field it shows ----
//
// FillSettingsDlg and StoreSettingsDlg both walk this one table, as loading and saving walk
// the record's key table, so a control cannot be filled from one field and stored into
// another. Order is fill order; the rules that enable controls run after the table.

// The control of a row, reached through the dialog.
template <typename C> using At = C* (*)(const TSettingsDlg&);

// A control and the field it shows: a check box a switch, a spin box or the opacity slider a
// number, an edit a text, a list its entries.
template <typename C, typename T> struct Bound {
    At<C> control;
    T Settings::*field;
};
// A list or a drop-down whose selected entry is the field's number; none selected is -1.
template <typename C> struct Choice {
    At<C> control;
    qint32 Settings::*field;
};
// Two radio buttons: the second is on when the field is.
struct RadioPair {
    At<QRadioButton> off;
    At<QRadioButton> on;
    bool Settings::*field;
};
// A font or a colour of the working copy the colour page edits.
struct WorkFontOf {
    WorkFont index;
    FontSpec Settings::*field;
};
struct WorkColorOf {
    WorkColor index;
    qint32 Settings::*field;
};

using DlgRow =
    std::variant<Bound<QCheckBox, bool>, Bound<QSpinBox, qint32>, Bound<QScrollBar, qint32>,
                 Bound<QLineEdit, QString>, Bound<QListWidget, QStringList>, Choice<QComboBox>,
                 Choice<QListWidget>, RadioPair, WorkFontOf, WorkColorOf>;

void fillRow(const Bound<QCheckBox, bool>& r, TSettingsDlg& d, const Settings& s)
{
    r.control(d)->setChecked(s.*r.field);
}
void storeRow(const Bound<QCheckBox, bool>& r, const TSettingsDlg& d, Settings& s)
{
    s.*r.field = r.control(d)->isChecked();
}

void fillRow(const Bound<QSpinBox, qint32>& r, TSettingsDlg& d, const Settings& s)
{
    r.control(d)->setValue(s.*r.field);
}
void storeRow(const Bound<QSpinBox, qint32>& r, const TSettingsDlg& d, Settings& s)
{
    s.*r.field = r.control(d)->value();
}

void fillRow(const Bound<QScrollBar, qint32>& r, TSettingsDlg& d, const Settings& s)
{
    // The window already shows the record's opacity; no preview while filling.
    const QSignalBlocker block(r.control(d));
    r.control(d)->setValue(s.*r.field);
}
void storeRow(const Bound<QScrollBar, qint32>& r, const TSettingsDlg& d, Settings& s)
{
    s.*r.field = r.control(d)->value();
}

void fillRow(const Bound<QLineEdit, QString>& r, TSettingsDlg& d, const Settings& s)
{
    r.control(d)->setText(s.*r.field);
}
void storeRow(const Bound<QLineEdit, QString>& r, const TSettingsDlg& d, Settings& s)
{
    s.*r.field = r.control(d)->text();
}

void fillRow(const Bound<QListWidget, QStringList>& r, TSettingsDlg& d, const Settings& s)
{
    r.control(d)->clear();
    r.control(d)->addItems(s.*r.field);
}
void storeRow(const Bound<QListWidget, QStringList>& r, const TSettingsDlg& d, Settings& s)
{
    const QListWidget* list = r.control(d);
    QStringList& items = s.*r.field;
    items.clear();
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
}

void fillRow(const Choice<QComboBox>& r, TSettingsDlg& d, const Settings& s)
{
    QComboBox* box = r.control(d);
    const qint32 n = s.*r.field;
    box->setCurrentIndex(n >= 0 && n < box->count() ? n : -1);
}
void storeRow(const Choice<QComboBox>& r, const TSettingsDlg& d, Settings& s)
{
    s.*r.field = r.control(d)->currentIndex();
}

void fillRow(const Choice<QListWidget>& r, TSettingsDlg& d, const Settings& s)
{
    setListRow(r.control(d), s.*r.field);
}
void storeRow(const Choice<QListWidget>& r, const TSettingsDlg& d, Settings& s)
{
    s.*r.field = listRow(r.control(d));
}

void fillRow(const RadioPair& r, TSettingsDlg& d, const Settings& s)
{
    (s.*r.field ? r.on(d) : r.off(d))->setChecked(true);
}
void storeRow(const RadioPair& r, const TSettingsDlg& d, Settings& s)
{
    s.*r.field = !r.off(d)->isChecked();
}

void fillRow(const WorkFontOf& r, TSettingsDlg& d, const Settings& s)
{
    d.Fonts[r.index] = s.*r.field;
}
void storeRow(const WorkFontOf& r, const TSettingsDlg& d, Settings& s)
{
    s.*r.field = d.Fonts[r.index];
}

void fillRow(const WorkColorOf& r, TSettingsDlg& d, const Settings& s)
{
    d.Colors[r.index] = s.*r.field;
}
void storeRow(const WorkColorOf& r, const TSettingsDlg& d, Settings& s)
{
    s.*r.field = d.Colors[r.index];
}

// clang-format off
#define QN_AT(control) +[](const TSettingsDlg& d) { return d.control; }
#define QN_CHECK(control, key) DlgRow{Bound<QCheckBox, bool>{QN_AT(control), &Settings::key}}
#define QN_SPIN(control, key) DlgRow{Bound<QSpinBox, qint32>{QN_AT(control), &Settings::key}}
#define QN_EDIT(control, key) DlgRow{Bound<QLineEdit, QString>{QN_AT(control), &Settings::key}}
#define QN_COMBO(control, key) DlgRow{Choice<QComboBox>{QN_AT(control), &Settings::key}}
#define QN_LISTROW(control, key) DlgRow{Choice<QListWidget>{QN_AT(control), &Settings::key}}
#define QN_FONT(index, key) DlgRow{WorkFontOf{index, &Settings::key}}
#define QN_COLOR(index, key) DlgRow{WorkColorOf{index, &Settings::key}}
// clang-format on

const std::vector<DlgRow>& dlgTable()
{
    static const std::vector<DlgRow> table = {
        // 一般, 一般2
        QN_CHECK(CheckBox6, AutoIndent),
        QN_CHECK(CheckBox7, ColumnSelect),
        QN_CHECK(CheckBox12, CountMultiByte),
        QN_SPIN(UpDown5, UndoBuffer),
        QN_CHECK(CheckBox1, AutoBackUp),
        QN_SPIN(UpDown1, Interval),
        QN_CHECK(CheckBox2, Extension),
        QN_CHECK(CheckBox14, AutoFileMake),
        DlgRow{Bound<QListWidget, QStringList>{QN_AT(ListBox2), &Settings::PermitFileExt}},
        QN_CHECK(CheckBox16, PermitMutex),
        QN_CHECK(CheckBox17, RelativePath),
        // 表示
        QN_SPIN(UpDown4, TabWidth),
        QN_SPIN(UpDown6, ExtraLineSpacing),
        QN_CHECK(CheckBox3, GutterVisible),
        QN_CHECK(CheckBox5, ShowGutterLineNum),
        QN_SPIN(UpDown2, GutterWidth),
        QN_CHECK(CheckBox4, ShowRightEdge),
        QN_SPIN(UpDown3, RightEdge),
        QN_CHECK(CheckBox11, ThisSideView),
        DlgRow{Bound<QScrollBar, qint32>{QN_AT(ScrollBar1), &Settings::AlphaBlend}},
        QN_CHECK(CheckBox15, ShowGridLine),
        // フォント/カラー: the working copy; the page's controls show one item of it
        QN_FONT(fEditor, EditorFont),
        QN_FONT(fGutter, GutterFont),
        QN_FONT(fURI, URIFont),
        QN_FONT(fURIVisited, URIVisitedFont),
        QN_FONT(fListView1, ListViewFont1),
        QN_FONT(fListView2, ListViewFont2),
        QN_FONT(fMiddleBar, MiddleBarFont),
        QN_COLOR(cEditorBack, EditorBackColor),
        QN_COLOR(cGutterBack, GutterBackColor),
        QN_COLOR(cURI, URIColor),
        QN_COLOR(cURIBack, URIBackColor),
        QN_COLOR(cURIVisited, URIVisitedColor),
        QN_COLOR(cURIVisitedBack, URIVisitedBackColor),
        QN_COLOR(cRightEdge, RightEdgeColor),
        QN_COLOR(cCursorLineUL, CursorLineULColor),
        QN_COLOR(cListViewBack1, ListViewBackColor1),
        QN_COLOR(cListViewBack2, ListViewBackColor2),
        QN_COLOR(cMiddleBarBack, MiddleBarBackColor),
        // メール送信
        QN_EDIT(LabeledEdit1, MailName),
        QN_EDIT(LabeledEdit2, MailAddr),
        QN_EDIT(LabeledEdit3, SMTPHost),
        QN_SPIN(UpDown7, SMTPPort),
        QN_COMBO(ComboBox3, SMTPSecurity),
        QN_CHECK(CheckBox34, SMTPAuth),
        QN_EDIT(LabeledEdit9, SMTPUsername),
        QN_EDIT(LabeledEdit10, SMTPPassword),
        QN_COMBO(ComboBox5, MailCharset),
        QN_COMBO(ComboBox1, KanaConvType),
        QN_CHECK(CheckBox13, POPbeforeSMTP),
        QN_EDIT(LabeledEdit5, POPHost),
        QN_SPIN(UpDown8, POPPort),
        QN_COMBO(ComboBox4, POPSecurity),
        QN_EDIT(LabeledEdit7, POPUsername),
        QN_EDIT(LabeledEdit8, POPPassword),
        DlgRow{RadioPair{QN_AT(RadioButton1), QN_AT(RadioButton2), &Settings::APOP}},
        // Web検索
        QN_COMBO(ComboBox2, SelSearch),
        // ステータスバー
        QN_LISTROW(ListBox3, ShowStatusType),
        QN_CHECK(StatusChecks[0], ShowStatusYear),
        QN_CHECK(StatusChecks[1], ShowStatusMonth),
        QN_CHECK(StatusChecks[2], ShowStatusDay),
        QN_CHECK(StatusChecks[3], ShowStatusDayOfWeek),
        QN_CHECK(StatusChecks[4], ShowStatusHour),
        QN_CHECK(StatusChecks[5], ShowStatusMin),
        QN_CHECK(StatusChecks[6], ShowStatusSec),
        QN_CHECK(CheckBox25, ShowStatusZeroChar),
        // 書式
        QN_LISTROW(ListBox4, FormatDateType),
        QN_CHECK(DateChecks[0], FormatDateYear),
        QN_CHECK(DateChecks[1], FormatDateMonth),
        QN_CHECK(DateChecks[2], FormatDateDay),
        QN_CHECK(DateChecks[3], FormatDateDayOfWeek),
        QN_CHECK(CheckBox33, FormatDateZeroChar),
        QN_LISTROW(ListBox5, FormatTimeType),
        QN_CHECK(TimeChecks[0], FormatTimeHour),
        QN_CHECK(TimeChecks[1], FormatTimeMin),
        QN_CHECK(TimeChecks[2], FormatTimeSec),
        QN_CHECK(CheckBox35, FormatTimeZeroChar),
    };
    return table;
}

#undef QN_AT
#undef QN_CHECK
#undef QN_SPIN
#undef QN_EDIT
#undef QN_COMBO
#undef QN_LISTROW
#undef QN_FONT
#undef QN_COLOR

} // namespace

const std::array<ColorItemDef, 9>& colorItemDefs()
{
    return kColorItems;
}

void setBlend(QWidget& window, int value)
{
    window.setWindowOpacity(value >= 255 ? 1.0 : std::max(0, value) / 255.0);
}

TSettingsDlg::TSettingsDlg(QWidget* parent) : QDialog(parent), m_opacityTarget(parent)
{
    setWindowTitle(QStringLiteral("設定"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(548, 395);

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
    const auto node = [](QTreeWidgetItem* item, const char* name, int page) {
        item->setText(0, QString::fromUtf8(name));
        item->setData(0, Qt::UserRole, page);
        return item;
    };
    auto* general = node(new QTreeWidgetItem(TreeView1), "一般", 1);
    node(new QTreeWidgetItem(general), "一般2", 7);
    auto* view = node(new QTreeWidgetItem(TreeView1), "表示", 2);
    node(new QTreeWidgetItem(view), "書式", 9);
    node(new QTreeWidgetItem(view), "フォント/カラー", 3);
    node(new QTreeWidgetItem(view), "ステータスバー", 8);
    node(new QTreeWidgetItem(TreeView1), "メール送信", 4);
    node(new QTreeWidgetItem(TreeView1), "起動設定", 5);
    node(new QTreeWidgetItem(TreeView1), "Web検索", 6);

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

    PageControl1 = new QStackedWidget(this);
    PageControl1->setGeometry(140, 35, 405, 317);

    TabSheet[1] = buildGeneral();
    TabSheet[2] = buildView();
    TabSheet[3] = buildFontColor();
    TabSheet[4] = buildMail();
    TabSheet5 = new TStartupPage;
    TabSheet[5] = TabSheet5;
    TabSheet[6] = buildWebSearch();
    TabSheet[7] = buildGeneral2();
    TabSheet[8] = buildStatusBar();
    TabSheet[9] = buildFormat();
    for (int n = 1; n <= 9; ++n)
        PageControl1->addWidget(TabSheet[n]);

    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule->setGeometry(140, 355, 405, 4);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setGeometry(386, 363, 75, 25);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("キャンセル"), this);
    CancelBtn->setGeometry(467, 363, 75, 25);

    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this] { ShowSettingsPage(); });
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this] { ShowSettingsPage(); });
    connect(OKBtn, &QPushButton::clicked, this, &TSettingsDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TSettingsDlg::reject);

    // Fixed lists, filled once.
    for (const SearchEngine& e : searchEngineTable())
        ComboBox2->addItem(QString::fromUtf8(e.label));
    ComboBox2->setCurrentIndex(0);
    const Settings samples = sampleSettings();
    for (int t = 0; t < 6; ++t) {
        Settings s = samples;
        s.ShowStatusType = t;
        ListBox3->addItem(FormatDateTime(BuildStatusFormat(s), sampleMoment()));
    }
    for (int t = 0; t < 3; ++t) {
        Settings s = samples;
        s.FormatDateType = t;
        ListBox4->addItem(FormatDateTime(BuildInsertDateFormat(s), sampleMoment()));
    }
    for (int t = 0; t < 4; ++t) {
        Settings s = samples;
        s.FormatTimeType = t;
        ListBox5->addItem(FormatDateTime(BuildInsertTimeFormat(s), sampleMoment()));
    }
}

QWidget* TSettingsDlg::buildGeneral()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    CheckBox6 = new QCheckBox(QStringLiteral("オートインデント(&I)"), page);
    CheckBox7 = new QCheckBox(QStringLiteral("矩形選択モード(&C)"), page);
    UpDown5 = spin(1, 32767, page);
    CheckBox12 = new QCheckBox(
        QStringLiteral("範囲選択した時、全角文字を2文字（2byte)として数える(&B)"), page);
    CheckBox14 = new QCheckBox(
        QStringLiteral("ユーザディレクトリ変更後、自動的にファイルを作成する(&M)"), page);
    CheckBox16 =
        new QCheckBox(QStringLiteral("Ver.1系との同時起動を許可する（再起動後有効）(&P)"), page);
    CheckBox17 = new QCheckBox(QStringLiteral("ユーザディレクトリを相対パスで記録する(&R)"), page);
    v->addWidget(CheckBox6);
    v->addWidget(CheckBox7);
    auto* undo = new QHBoxLayout;
    undo->addWidget(label(QStringLiteral("取り消しバッファの深さ(&L)"), UpDown5, page));
    undo->addWidget(UpDown5);
    undo->addStretch();
    v->addLayout(undo);
    v->addWidget(CheckBox12);
    v->addWidget(CheckBox14);
    v->addWidget(CheckBox16);
    v->addWidget(CheckBox17);
    v->addStretch();
    return page;
}

QWidget* TSettingsDlg::buildGeneral2()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);

    // Automatic backup is kept in the settings file only; its group is never shown.
    GroupBox1 = new QGroupBox(QStringLiteral("自動バックアップ"), page);
    CheckBox1 = new QCheckBox(QStringLiteral("自動バックアップを有効にする(&B)"), GroupBox1);
    UpDown1 = spin(1, 1440, GroupBox1);
    UpDown1->setEnabled(false);
    CheckBox2 = new QCheckBox(QStringLiteral("拡張子に .bak を付ける(&E)"), GroupBox1);
    CheckBox2->setEnabled(false);
    auto* g1 = new QGridLayout(GroupBox1);
    g1->addWidget(CheckBox1, 0, 0, 1, 3);
    g1->addWidget(label(QStringLiteral("バックアップの間隔(&M)"), UpDown1, GroupBox1), 1, 0);
    g1->addWidget(UpDown1, 1, 1);
    g1->addWidget(new QLabel(QStringLiteral("分"), GroupBox1), 1, 2);
    g1->addWidget(CheckBox2, 2, 0, 1, 3);
    GroupBox1->setVisible(false);
    v->addWidget(GroupBox1);

    GroupBox7 = new QGroupBox(QStringLiteral("ファイル一覧に表示する拡張子（再起動後有効）"), page);
    ListBox2 = new QListWidget(GroupBox7);
    Edit7 = new QLineEdit(GroupBox7);
    Button3 = new QPushButton(QStringLiteral("追加(&A)"), GroupBox7);
    Button4 = new QPushButton(QStringLiteral("削除(&D)"), GroupBox7);
    Button5 = new QPushButton(QStringLiteral("置換(&R)"), GroupBox7);
    auto* hint = new QLabel(
        QStringLiteral("拡張子は先頭にドット(.)を付けて記入して下さい。\n例) .txt"), GroupBox7);
    auto* g7 = new QGridLayout(GroupBox7);
    g7->addWidget(ListBox2, 0, 0, 5, 1);
    g7->addWidget(Edit7, 0, 1);
    g7->addWidget(Button3, 1, 1);
    g7->addWidget(Button4, 2, 1);
    g7->addWidget(Button5, 3, 1);
    g7->setRowStretch(4, 1);
    g7->addWidget(hint, 5, 0, 1, 2);
    v->addWidget(GroupBox7);

    connect(Button3, &QPushButton::clicked, this, &TSettingsDlg::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TSettingsDlg::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TSettingsDlg::Button5Click);
    return page;
}

QWidget* TSettingsDlg::buildView()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);

    UpDown4 = spin(1, 1024, page);
    UpDown6 = spin(0, 255, page);
    auto* top = new QGridLayout;
    top->addWidget(label(QStringLiteral("タブ幅(&T)"), UpDown4, page), 0, 0);
    top->addWidget(UpDown4, 0, 1);
    top->addWidget(label(QStringLiteral("行間(&S)"), UpDown6, page), 0, 2);
    top->addWidget(UpDown6, 0, 3);
    top->setColumnStretch(4, 1);
    v->addLayout(top);
    CheckBox15 = new QCheckBox(QStringLiteral("ファイル一覧のグリッドラインを表示する(&V)"), page);
    v->addWidget(CheckBox15);

    auto* gutter = new QGroupBox(QStringLiteral("左余白"), page);
    CheckBox3 = new QCheckBox(QStringLiteral("左余白の表示(&L)"), gutter);
    UpDown2 = spin(1, 512, gutter);
    GutterWidthLabel = label(QStringLiteral("左余白の幅（ピクセル）"), UpDown2, gutter);
    CheckBox5 = new QCheckBox(QStringLiteral("行番号の表示(&N)"), gutter);
    auto* gv = new QVBoxLayout(gutter);
    gv->addWidget(CheckBox3);
    gv->addWidget(GutterWidthLabel);
    gv->addWidget(UpDown2);
    gv->addWidget(CheckBox5);

    auto* edge = new QGroupBox(QStringLiteral("右マージン"), page);
    CheckBox4 = new QCheckBox(QStringLiteral("右マージンの表示(&R)"), edge);
    UpDown3 = spin(1, 4096, edge);
    auto* ev = new QVBoxLayout(edge);
    ev->addWidget(CheckBox4);
    ev->addWidget(label(QStringLiteral("右マージンの位置(&X)"), UpDown3, edge));
    ev->addWidget(UpDown3);
    ev->addStretch();

    auto* groups = new QHBoxLayout;
    groups->addWidget(gutter);
    groups->addWidget(edge);
    v->addLayout(groups);

    CheckBox11 = new QCheckBox(QStringLiteral("常に手前に表示(&T)"), page);
    v->addWidget(CheckBox11);
    ScrollBar1 = new QScrollBar(Qt::Horizontal, page);
    ScrollBar1->setRange(0, 255);
    ScrollBar1->setPageStep(16);
    v->addWidget(label(QStringLiteral("不透明度（Windows2000/XPのみ）  (&A)"), ScrollBar1, page));
    auto* slider = new QHBoxLayout;
    slider->addWidget(new QLabel(QStringLiteral("← MIN"), page));
    slider->addWidget(ScrollBar1, 1);
    slider->addWidget(new QLabel(QStringLiteral("MAX →"), page));
    v->addLayout(slider);
    v->addStretch();

    connect(CheckBox3, &QCheckBox::clicked, this, &TSettingsDlg::CheckBox3Click);
    connect(ScrollBar1, &QScrollBar::valueChanged, this, &TSettingsDlg::ScrollBar1Change);
    return page;
}

QWidget* TSettingsDlg::buildFontColor()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    Button1 = new QPushButton(QStringLiteral("フォント(&F)"), page);
    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(Button1);
    fontRow->addStretch();
    v->addLayout(fontRow);

    auto* colors = new QGroupBox(QStringLiteral("カラー"), page);
    ListBox1 = new QListWidget(colors);
    ListBox1->setFixedWidth(170);
    ColorBox1 = new TColorBox(false, colors);
    ColorBox2 = new TColorBox(true, colors);
    CheckBox8 = new QCheckBox(QStringLiteral("太字"), colors);
    CheckBox9 = new QCheckBox(QStringLiteral("斜体"), colors);
    CheckBox10 = new QCheckBox(QStringLiteral("下線"), colors);
    auto* side = new QVBoxLayout;
    side->addWidget(label(QStringLiteral("文字色(&C)"), ColorBox1, colors));
    side->addWidget(ColorBox1);
    side->addWidget(label(QStringLiteral("背景色(&K)"), ColorBox2, colors));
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

    connect(Button1, &QPushButton::clicked, this, &TSettingsDlg::Button1Click);
    connect(ListBox1, &QListWidget::currentRowChanged, this, &TSettingsDlg::ListBox1Click);
    connect(ColorBox1, &TColorBox::colorSelected, this, &TSettingsDlg::ColorBox1Select);
    connect(ColorBox2, &TColorBox::colorSelected, this, &TSettingsDlg::ColorBox2Select);
    return page;
}

QWidget* TSettingsDlg::buildMail()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);

    auto* personal = new QGroupBox(QStringLiteral("個人情報"), page);
    LabeledEdit1 = new QLineEdit(personal);
    LabeledEdit2 = new QLineEdit(personal);
    auto* pg = new QGridLayout(personal);
    pg->addWidget(label(QStringLiteral("名前(&N)"), LabeledEdit1, personal), 0, 0);
    pg->addWidget(LabeledEdit1, 0, 1);
    pg->addWidget(label(QStringLiteral("メールアドレス(&M)"), LabeledEdit2, personal), 1, 0);
    pg->addWidget(LabeledEdit2, 1, 1);
    v->addWidget(personal);

    auto* server = new QGroupBox(QStringLiteral("サーバ情報"), page);
    LabeledEdit3 = new QLineEdit(server);
    UpDown7 = spin(0, 32767, server);
    ComboBox3 = new QComboBox(server);
    for (const char* n : kSmtpSecurityNames)
        ComboBox3->addItem(QString::fromUtf8(n));
    CheckBox34 = new QCheckBox(QStringLiteral("SMTP認証を使う"), server);
    LabeledEdit9 = new QLineEdit(server);
    LabeledEdit10 = new QLineEdit(server);
    LabeledEdit10->setEchoMode(QLineEdit::Password);
    SMTPUserLabel = label(QStringLiteral("ユーザ名(&U)"), LabeledEdit9, server);
    SMTPPasswordLabel = label(QStringLiteral("パスワード(&Q)"), LabeledEdit10, server);
    ClearTextLabel = new QLabel(kClearTextLogOnText, server);
    ClearTextLabel->setWordWrap(true);
    ComboBox5 = new QComboBox(server);
    for (const char* n : kMailCharsetNames)
        ComboBox5->addItem(QString::fromUtf8(n));
    ComboBox1 = new QComboBox(server);
    CheckBox13 = new QCheckBox(QStringLiteral("POP before SMTPを有効にする"), server);
    LabeledEdit5 = new QLineEdit(server);
    UpDown8 = spin(0, 32767, server);
    ComboBox4 = new QComboBox(server);
    for (const char* n : kPopSecurityNames)
        ComboBox4->addItem(QString::fromUtf8(n));
    LabeledEdit7 = new QLineEdit(server);
    LabeledEdit8 = new QLineEdit(server);
    LabeledEdit8->setEchoMode(QLineEdit::Password);
    RadioButton1 = new QRadioButton(QStringLiteral("標準"), server);
    RadioButton2 = new QRadioButton(QStringLiteral("APOP"), server);
    POPHostLabel = label(QStringLiteral("POPサーバ(&P)"), LabeledEdit5, server);
    POPPortLabel = label(QStringLiteral("POPポート(&S)"), UpDown8, server);
    POPSecurityLabel = label(QStringLiteral("接続の保護(&K)"), ComboBox4, server);
    POPUserLabel = label(QStringLiteral("ユーザID(&I)"), LabeledEdit7, server);
    POPPasswordLabel = label(QStringLiteral("パスワード(&W)"), LabeledEdit8, server);
    AuthLabel = label(QStringLiteral("認証方式(&C)"), RadioButton1, server);

    auto* sg = new QGridLayout(server);
    int row = 0;
    sg->addWidget(label(QStringLiteral("SMTPサーバ(&H)"), LabeledEdit3, server), row, 0);
    sg->addWidget(LabeledEdit3, row, 1);
    sg->addWidget(label(QStringLiteral("SMTPポート(&S)"), UpDown7, server), row, 2);
    sg->addWidget(UpDown7, row++, 3);
    sg->addWidget(label(QStringLiteral("接続の保護(&E)"), ComboBox3, server), row, 0);
    sg->addWidget(ComboBox3, row++, 1, 1, 3);
    sg->addWidget(CheckBox34, row++, 0, 1, 4);
    sg->addWidget(SMTPUserLabel, row, 0);
    sg->addWidget(LabeledEdit9, row++, 1, 1, 3);
    sg->addWidget(SMTPPasswordLabel, row, 0);
    sg->addWidget(LabeledEdit10, row++, 1, 1, 3);
    sg->addWidget(ClearTextLabel, row++, 1, 1, 3);
    sg->addWidget(label(QStringLiteral("本文の文字コード(&J)"), ComboBox5, server), row, 0);
    sg->addWidget(ComboBox5, row++, 1, 1, 3);
    sg->addWidget(label(QStringLiteral("半角カナの扱い(&T)"), ComboBox1, server), row, 0);
    sg->addWidget(ComboBox1, row++, 1, 1, 3);
    sg->addWidget(CheckBox13, row++, 0, 1, 4);
    sg->addWidget(POPHostLabel, row, 0);
    sg->addWidget(LabeledEdit5, row, 1);
    sg->addWidget(POPPortLabel, row, 2);
    sg->addWidget(UpDown8, row++, 3);
    sg->addWidget(POPSecurityLabel, row, 0);
    sg->addWidget(ComboBox4, row++, 1, 1, 3);
    sg->addWidget(POPUserLabel, row, 0);
    sg->addWidget(LabeledEdit7, row++, 1, 1, 3);
    sg->addWidget(POPPasswordLabel, row, 0);
    sg->addWidget(LabeledEdit8, row++, 1, 1, 3);
    auto* auth = new QHBoxLayout;
    auth->addWidget(RadioButton1);
    auth->addWidget(RadioButton2);
    auth->addStretch();
    sg->addWidget(AuthLabel, row, 0);
    sg->addLayout(auth, row, 1, 1, 3);
    v->addWidget(server);
    v->addStretch();

    connect(CheckBox34, &QCheckBox::clicked, this, &TSettingsDlg::CheckBox34Click);
    // Only the user's choice moves the port; filling the dialog leaves it as stored.
    connect(ComboBox3, &QComboBox::activated, this, &TSettingsDlg::ComboBox3Select);
    connect(ComboBox4, &QComboBox::activated, this, &TSettingsDlg::ComboBox4Select);
    connect(CheckBox13, &QCheckBox::clicked, this, &TSettingsDlg::CheckBox13Click);
    // The connection security and log-on rows make the page taller than the dialog's fixed
    // size; it scrolls instead of squeezing its rows.
    auto* scroll = new QScrollArea;
    scroll->setWidget(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

QWidget* TSettingsDlg::buildWebSearch()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    ComboBox2 = new QComboBox(page);
    ComboBox2->setMaxVisibleItems(36);
    v->addWidget(label(QStringLiteral("検索エンジン"), ComboBox2, page));
    auto* row = new QHBoxLayout;
    row->addWidget(ComboBox2);
    row->addStretch();
    v->addLayout(row);
    v->addStretch();
    return page;
}

QWidget* TSettingsDlg::buildStatusBar()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* clock = new QGroupBox(QStringLiteral("日時"), page);
    ListBox3 = new QListWidget(clock);
    ListBox3->setFixedHeight(6 * ListBox3->fontMetrics().height() + 16);
    auto* checks = new QGroupBox(QStringLiteral("表示のチェック"), clock);
    auto* cg = new QGridLayout(checks);
    const char* const names[] = {"年", "月", "日", "曜日", "時", "分", "秒"};
    for (int i = 0; i < 7; ++i) {
        StatusChecks[i] = new QCheckBox(QString::fromUtf8(names[i]), checks);
        cg->addWidget(StatusChecks[i], i / 4, i % 4);
    }
    CheckBox25 = new QCheckBox(QStringLiteral("先頭にゼロを付けて桁数を揃える"), clock);
    auto* gv = new QVBoxLayout(clock);
    gv->addWidget(label(QStringLiteral("種類"), ListBox3, clock));
    gv->addWidget(ListBox3);
    gv->addWidget(checks);
    gv->addWidget(CheckBox25);
    v->addWidget(clock);
    v->addStretch();
    return page;
}

QWidget* TSettingsDlg::buildFormat()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    const auto group = [page](const char* title, QListWidget*& list, int rows, auto& boxes,
                              std::initializer_list<const char*> names, QCheckBox*& zero) {
        auto* g = new QGroupBox(QString::fromUtf8(title), page);
        list = new QListWidget(g);
        list->setFixedHeight(rows * list->fontMetrics().height() + 12);
        auto* checks = new QGroupBox(QStringLiteral("表示のチェック"), g);
        auto* ch = new QHBoxLayout(checks);
        int i = 0;
        for (const char* n : names) {
            boxes[i] = new QCheckBox(QString::fromUtf8(n), checks);
            ch->addWidget(boxes[i++]);
        }
        ch->addStretch();
        zero = new QCheckBox(QStringLiteral("先頭にゼロを付けて桁数を揃える"), g);
        auto* gl = new QGridLayout(g);
        gl->addWidget(label(QStringLiteral("種類"), list, g), 0, 0);
        gl->addWidget(list, 1, 0, 2, 1);
        gl->addWidget(checks, 1, 1);
        gl->addWidget(zero, 2, 1, Qt::AlignTop);
        gl->setColumnStretch(0, 1);
        return g;
    };
    v->addWidget(
        group("日付を挿入", ListBox4, 3, DateChecks, {"年", "月", "日", "曜日"}, CheckBox33));
    v->addWidget(group("時刻を挿入", ListBox5, 4, TimeChecks, {"時", "分", "秒"}, CheckBox35));
    v->addStretch();
    return page;
}

QTreeWidgetItem* TSettingsDlg::nodeAt(int index) const
{
    int i = 0;
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it, ++i)
        if (i == index) return *it;
    return nullptr;
}

void TSettingsDlg::selectNode(int index)
{
    QTreeWidgetItem* item = nodeAt(index);
    if (!item) return;
    // Selecting a child opens its parent, as the tree control does.
    for (QTreeWidgetItem* p = item->parent(); p; p = p->parent())
        p->setExpanded(true);
    const QSignalBlocker block(TreeView1);
    TreeView1->setCurrentItem(item);
}

void TSettingsDlg::ShowSettingsPage()
{
    const QTreeWidgetItem* item = TreeView1->currentItem();
    if (!item) return;
    const int page = item->data(0, Qt::UserRole).toInt();
    if (page < 1 || page > 9) return;
    Panel1->setText(QString::fromUtf8(kPageNames[page]));
    PageControl1->setCurrentIndex(page - 1);
    // A page shown on screen runs its show handler itself; a dialog not on screen yet
    // still gets the launchers' state looked up.
    if (page == 5 && !TabSheet5->isVisible()) TabSheet5->TabSheet5Show();
}

int TSettingsDlg::currentPageNumber() const
{
    return PageControl1->currentIndex() + 1;
}

void TSettingsDlg::FillSettingsDlg(const Settings& s)
{
    // The choice rows need their entries before they select one.
    ComboBox1->clear();
    for (const char* n : kKanaConvNames)
        ComboBox1->addItem(QString::fromUtf8(n));

    for (const DlgRow& row : dlgTable())
        std::visit([&](const auto& r) { fillRow(r, *this, s); }, row);

    CheckBox3Click();
    {
        const QSignalBlocker block(ListBox1);
        ListBox1->clear();
        for (const ColorItemDef& d : kColorItems)
            ListBox1->addItem(QString::fromUtf8(d.name));
        ListBox1->setCurrentRow(0);
    }
    CurrentColorItem = 0;
    EnableColorItem();
    ShowColorItem();

    selectNode(kNodeGeneral2);
    selectNode(kNodeFormat);
    selectNode(kNodeGeneral);
    ShowSettingsPage();

    CheckBox13Click();
    CheckBox34Click();

    TabSheet5->clearHotKey();
}

void TSettingsDlg::StoreSettingsDlg(Settings& s) const
{
    for (const DlgRow& row : dlgTable())
        std::visit([&](const auto& r) { storeRow(r, *this, s); }, row);
}

qint32& TSettingsDlg::textColorOf(int item)
{
    const ColorItemDef& d = kColorItems[item];
    return d.textFont >= 0 ? Fonts[d.textFont].color : Colors[d.textColor];
}

void TSettingsDlg::StoreColorItem()
{
    if (CurrentColorItem < 0 || CurrentColorItem >= int(kColorItems.size())) return;
    const ColorItemDef& d = kColorItems[CurrentColorItem];
    textColorOf(CurrentColorItem) = ColorBox1->selected();
    if (d.backColor >= 0) Colors[d.backColor] = ColorBox2->selected();
    if (d.styleFont >= 0) {
        FontSpec& f = Fonts[d.styleFont];
        f.bold = CheckBox8->isChecked();
        f.italic = CheckBox9->isChecked();
        f.underline = CheckBox10->isChecked();
    }
}

void TSettingsDlg::ShowColorItem()
{
    const int item = ListBox1->currentRow();
    if (item < 0 || item >= int(kColorItems.size())) return;
    const ColorItemDef& d = kColorItems[item];
    ColorBox1->setSelected(textColorOf(item));
    ColorBox2->setSelected(d.backColor >= 0 ? Colors[d.backColor] : kColorNone);
    const FontSpec none;
    const FontSpec& f = d.styleFont >= 0 ? Fonts[d.styleFont] : none;
    CheckBox8->setChecked(f.bold);
    CheckBox9->setChecked(f.italic);
    CheckBox10->setChecked(f.underline);
}

void TSettingsDlg::setColorBoxLook(TColorBox* box, bool enabled)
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

void TSettingsDlg::EnableColorItem()
{
    const int item = ListBox1->currentRow();
    if (item < 0 || item >= int(kColorItems.size())) return;
    const ColorItemDef& d = kColorItems[item];
    setColorBoxLook(ColorBox1, true);
    setColorBoxLook(ColorBox2, d.backColor >= 0);
    for (QCheckBox* c : {CheckBox8, CheckBox9, CheckBox10})
        c->setEnabled(d.styleFont >= 0);
}

void TSettingsDlg::ClearColorItems()
{
    const QSignalBlocker block(ListBox1);
    ListBox1->clear();
    CurrentColorItem = -1;
}

void TSettingsDlg::ListBox1Click()
{
    StoreColorItem();
    EnableColorItem();
    ShowColorItem();
    CurrentColorItem = ListBox1->currentRow();
}

// A custom entry whose colour was never set reads as black once chosen.
void TSettingsDlg::ColorBox1Select()
{
    if (ColorBox1->customColor() == kCustomColorUnset) ColorBox1->setCustomColor(0);
}

void TSettingsDlg::ColorBox2Select()
{
    if (ColorBox2->customColor() == kCustomColorUnset) ColorBox2->setCustomColor(0);
}

// The font button always edits the text font, whatever colour item is selected.
void TSettingsDlg::Button1Click()
{
    ChooseFont(Fonts[fEditor], this);
}

void TSettingsDlg::ScrollBar1Change()
{
    if (m_opacityTarget) setBlend(*m_opacityTarget, ScrollBar1->value());
}

void TSettingsDlg::CheckBox3Click()
{
    const bool on = CheckBox3->isChecked();
    CheckBox5->setEnabled(on);
    UpDown2->setEnabled(on);
    GutterWidthLabel->setEnabled(on);
}

void TSettingsDlg::CheckBox13Click()
{
    const bool on = CheckBox13->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{
             LabeledEdit5, POPHostLabel, UpDown8, POPPortLabel, ComboBox4, POPSecurityLabel,
             LabeledEdit7, POPUserLabel, LabeledEdit8, POPPasswordLabel, RadioButton1, RadioButton2,
             AuthLabel})
        w->setEnabled(on);
}

void TSettingsDlg::CheckBox34Click()
{
    const bool on = CheckBox34->isChecked();
    for (QWidget* w :
         {static_cast<QWidget*>(LabeledEdit9), static_cast<QWidget*>(SMTPUserLabel),
          static_cast<QWidget*>(LabeledEdit10), static_cast<QWidget*>(SMTPPasswordLabel)})
        w->setEnabled(on);
    // A log-on without TLS is the user's choice, made knowing that the password goes in clear.
    ClearTextLabel->setVisible(on && ComboBox3->currentIndex() == kSmtpPlain);
}

namespace
{

// The port the chosen security is usually served on, when the port is still the usual one
// of another choice; a port of the user's own stays.
template <size_t N> void offerUsualPort(QSpinBox* port, const int (&usual)[N], int chosen)
{
    if (chosen < 0 || chosen >= int(N)) return;
    if (std::find(std::begin(usual), std::end(usual), port->value()) != std::end(usual))
        port->setValue(usual[chosen]);
}

} // namespace

void TSettingsDlg::ComboBox3Select(int index)
{
    offerUsualPort(UpDown7, kSmtpPorts, index);
    CheckBox34Click();
}

void TSettingsDlg::ComboBox4Select(int index)
{
    offerUsualPort(UpDown8, kPopPorts, index);
}

// Entries are taken as typed; only ".txt" is guarded, since the program's own memo is one.
void TSettingsDlg::Button3Click()
{
    ListBox2->addItem(Edit7->text());
    Edit7->clear();
}

void TSettingsDlg::Button4Click()
{
    QListWidgetItem* item = ListBox2->currentItem();
    if (!item || !item->isSelected()) return;
    if (item->text() == QLatin1String(".txt")) {
        MessageBox(kTxtDeleteText, kCaptionWarning);
        return;
    }
    delete item;
}

void TSettingsDlg::Button5Click()
{
    QListWidgetItem* item = ListBox2->currentItem();
    if (!item || !item->isSelected() || Edit7->text().isEmpty()) return;
    if (item->text() == QLatin1String(".txt")) {
        MessageBox(kTxtReplaceText, kCaptionWarning);
        return;
    }
    item->setText(Edit7->text());
    Edit7->clear();
}

void TSettingsDlg::OKBtnClick()
{
    const auto none = [](const auto& boxes) {
        for (const QCheckBox* c : boxes)
            if (c->isChecked()) return false;
        return true;
    };
    if (none(DateChecks)) {
        MessageBox(kNoDateFieldText, kCaptionWarning);
        return;
    }
    if (none(TimeChecks)) {
        MessageBox(kNoTimeFieldText, kCaptionWarning);
        return;
    }
    StoreColorItem();
    accept();
}

TSettingsDlg& settingsDialog(QWidget& window)
{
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
    if (s.AlphaBlend >= 0 && s.AlphaBlend <= 255)
        setBlend(form, s.AlphaBlend);
    else
        form.setWindowOpacity(before);
}

} // namespace

void actSettingExecute(MainHost& host, TDataModule1& dm, int node)
{
    QMainWindow& form = host.mainWindow();
    TSettingsDlg& dlg = settingsDialog(form);
    const qreal opacity = form.windowOpacity();
    dlg.FillSettingsDlg(dm.S);
    if (node >= 0) {
        dlg.selectNode(node);
        dlg.ShowSettingsPage();
    }
    if (RunModal(dlg) == QDialog::Accepted) {
        Settings& s = dm.S;
        s.ListViewColumn1 = host.listColumnWidth(0);
        s.ListViewColumn2 = host.listColumnWidth(1);
        s.ListViewColumn3 = host.listColumnWidth(2);
        TSynEdit& ed = host.editor();
        host.ClampCaret();
        // The selection comes back from its start and length once the settings are applied.
        s.EditorSelStart = ed.selStart();
        const int selLength = ed.selLength();
        dlg.StoreSettingsDlg(s);
        s.WindowHeight = form.height();
        s.WindowWidth = form.width();
        ApplySettings(host, dm);
        ed.setSelection(ed.caretOffset(), selLength);
        host.UpdateHeader();
        host.windowParts().list->viewport()->update();
    } else {
        undoOpacityPreview(form, dm.S, opacity);
    }
    dlg.ClearColorItems();
}

void actWebSearchSetExecute(MainHost& host, TDataModule1& dm)
{
    QMainWindow& form = host.mainWindow();
    TSettingsDlg& dlg = settingsDialog(form);
    const qreal opacity = form.windowOpacity();
    dlg.FillSettingsDlg(dm.S);
    dlg.selectNode(kNodeWebSearch);
    dlg.ShowSettingsPage();
    if (RunModal(dlg) == QDialog::Accepted) {
        dlg.StoreSettingsDlg(dm.S);
        dm.S.WindowHeight = form.height();
        dm.S.WindowWidth = form.width();
        ApplySettings(host, dm);
    } else {
        undoOpacityPreview(form, dm.S, opacity);
    }
    dlg.ClearColorItems();
}

void installSettingsDialog(MainHost& host, TDataModule1& dm)
{
    // The dialog is made when first opened, not at start-up.
    if (QAction* a = host.action("actSetting"))
        QObject::connect(a, &QAction::triggered, &dm,
                         [&host, &dm] { actSettingExecute(host, dm); });
    if (QAction* a = host.action("actWebSearchSet"))
        QObject::connect(a, &QAction::triggered, &dm,
                         [&host, &dm] { actWebSearchSetExecute(host, dm); });
}

} // namespace qn
