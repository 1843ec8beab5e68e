// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings dialog: a tree of nine pages on the left, the page's name in a dark bar above
// the page, OK and キャンセル below. It edits the settings record only through
// FillSettingsDlg (record into controls, before every showing) and StoreSettingsDlg
// (controls into record, after OK), both driven by one table of (control, settings field) in
// settingsdlg.cpp; each control below names the key it shows. While it is open only the
// opacity preview reaches the main window.

#include "core/settings.h"

#include <QDialog>
#include <array>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace qn
{

class TColorBox;
class TDataModule1;
class MainHost;
class TStartupPage;

// Tree nodes by their index in tree order, as the commands select them.
inline constexpr int kNodeGeneral = 0;
inline constexpr int kNodeGeneral2 = 1;
inline constexpr int kNodeFormat = 3;
inline constexpr int kNodeWebSearch = 8;

// The working copy's fonts and colours, by their place in TSettingsDlg::Fonts and Colors.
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

class TSettingsDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TSettingsDlg(QWidget* parent = nullptr);

    void FillSettingsDlg(const Settings& s);
    void StoreSettingsDlg(Settings& s) const;

    // Shows the page whose number the selected node carries and names it in the header.
    void ShowSettingsPage();
    // Selects the node at that index of the tree order; the caller shows its page.
    void selectNode(int index);
    QTreeWidgetItem* nodeAt(int index) const;
    int currentPageNumber() const; // 1..9 of the page shown

    void StoreColorItem();
    void ShowColorItem();
    void EnableColorItem();
    // Empties the colour list; it is filled again at the next opening.
    void ClearColorItems();

    // The window whose opacity the slider previews (the main window).
    void setOpacityTarget(QWidget* w) { m_opacityTarget = w; }

    void ListBox1Click();
    void ColorBox1Select();
    void ColorBox2Select();
    void Button1Click();
    void ScrollBar1Change();
    void CheckBox3Click();
    void CheckBox13Click();
    void CheckBox34Click();
    void ComboBox3Select(int index);
    void ComboBox4Select(int index);
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void OKBtnClick();

    // The working copy of the colour items.
    std::array<FontSpec, kWorkFonts> Fonts;
    std::array<qint32, kWorkColors> Colors{};
    int CurrentColorItem = -1;

    QTreeWidget* TreeView1;
    QLabel* Panel1; // the dark header bar
    QStackedWidget* PageControl1;
    std::array<QWidget*, 10> TabSheet{}; // by page number 1..9; [0] unused
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    // 一般. The spin boxes stand for an edit with its up-down control.
    QCheckBox* CheckBox6;  // AutoIndent
    QCheckBox* CheckBox7;  // ColumnSelect
    QSpinBox* UpDown5;     // UndoBuffer
    QCheckBox* CheckBox12; // CountMultiByte
    QCheckBox* CheckBox14; // AutoFileMake
    QCheckBox* CheckBox16; // PermitMutex
    QCheckBox* CheckBox17; // RelativePath
    // 一般2
    QGroupBox* GroupBox1;
    QCheckBox* CheckBox1; // AutoBackUp
    QSpinBox* UpDown1;    // Interval
    QCheckBox* CheckBox2; // Extension
    QGroupBox* GroupBox7;
    QListWidget* ListBox2; // PermitFileExt
    QLineEdit* Edit7;
    QPushButton* Button3;
    QPushButton* Button4;
    QPushButton* Button5;
    // 表示
    QSpinBox* UpDown4;     // TabWidth
    QSpinBox* UpDown6;     // ExtraLineSpacing
    QCheckBox* CheckBox15; // ShowGridLine
    QCheckBox* CheckBox3;  // GutterVisible
    QSpinBox* UpDown2;     // GutterWidth
    QLabel* GutterWidthLabel;
    QCheckBox* CheckBox5;   // ShowGutterLineNum
    QCheckBox* CheckBox4;   // ShowRightEdge
    QSpinBox* UpDown3;      // RightEdge
    QCheckBox* CheckBox11;  // ThisSideView
    QScrollBar* ScrollBar1; // AlphaBlend
    // フォント/カラー
    QPushButton* Button1;
    QListWidget* ListBox1;
    TColorBox* ColorBox1;
    TColorBox* ColorBox2;
    QCheckBox* CheckBox8;
    QCheckBox* CheckBox9;
    QCheckBox* CheckBox10;
    // メール送信
    QLineEdit* LabeledEdit1;  // MailName
    QLineEdit* LabeledEdit2;  // MailAddr
    QLineEdit* LabeledEdit3;  // SMTPHost
    QSpinBox* UpDown7;        // SMTPPort
    QComboBox* ComboBox3;     // SMTPSecurity: なし, STARTTLS, SSL/TLS
    QCheckBox* CheckBox34;    // SMTPAuth
    QLineEdit* LabeledEdit9;  // SMTPUsername
    QLineEdit* LabeledEdit10; // SMTPPassword
    QLabel* SMTPUserLabel;
    QLabel* SMTPPasswordLabel;
    QLabel* ClearTextLabel;  // says that the log-on goes unencrypted
    QComboBox* ComboBox5;    // MailCharset
    QComboBox* ComboBox1;    // KanaConvType
    QCheckBox* CheckBox13;   // POPbeforeSMTP
    QLineEdit* LabeledEdit5; // POPHost
    QLabel* POPPortLabel;
    QSpinBox* UpDown8;    // POPPort
    QComboBox* ComboBox4; // POPSecurity: なし, STLS, POP3S
    QLabel* POPSecurityLabel;
    QLineEdit* LabeledEdit7; // POPUsername
    QLineEdit* LabeledEdit8; // POPPassword
    QLabel* POPHostLabel;
    QLabel* POPUserLabel;
    QLabel* POPPasswordLabel;
    QLabel* AuthLabel;
    QRadioButton* RadioButton1; // APOP off
    QRadioButton* RadioButton2; // APOP on
    // 起動設定
    TStartupPage* TabSheet5;
    // Web検索
    QComboBox* ComboBox2; // SelSearch
    // ステータスバー
    QListWidget* ListBox3; // ShowStatusType
    // CheckBox18..24: 年 月 日 曜日 時 分 秒; ShowStatusYear, Month, Day, DayOfWeek, Hour, Min, Sec
    std::array<QCheckBox*, 7> StatusChecks{};
    QCheckBox* CheckBox25; // ShowStatusZeroChar
    // 書式
    QListWidget* ListBox4; // FormatDateType
    // CheckBox32, 31, 30, 29: 年 月 日 曜日; FormatDateYear, Month, Day, DayOfWeek
    std::array<QCheckBox*, 4> DateChecks{};
    QCheckBox* CheckBox33; // FormatDateZeroChar
    QListWidget* ListBox5; // FormatTimeType
    // CheckBox26, 28, 27: 時 分 秒; FormatTimeHour, Min, Sec
    std::array<QCheckBox*, 3> TimeChecks{};
    QCheckBox* CheckBox35; // FormatTimeZeroChar

private:
    QWidget* buildGeneral();
    QWidget* buildGeneral2();
    QWidget* buildView();
    QWidget* buildFontColor();
    QWidget* buildMail();
    QWidget* buildWebSearch();
    QWidget* buildStatusBar();
    QWidget* buildFormat();
    qint32& textColorOf(int item);
    void setColorBoxLook(TColorBox* box, bool enabled);

    QWidget* m_opacityTarget = nullptr;
};

// The warnings of the dialog.
inline const QString kTxtDeleteText = QStringLiteral("\".txt\"は削除できません。");
// Shown beside the SMTP log-on while the connection security is "なし".
inline const QString kClearTextLogOnText = QStringLiteral(
    "接続の保護が「なし」のため、ユーザ名とパスワードは暗号化されずに送信されます。");
inline const QString kTxtReplaceText = QStringLiteral("\".txt\"とは置換できません。");
inline const QString kNoDateFieldText = QStringLiteral(
    "[日付を挿入]-[表示のチェック]欄にチェックが入っていません。\n最低一つはチェックして下さい。");
inline const QString kNoTimeFieldText = QStringLiteral(
    "[時刻を挿入]-[表示のチェック]欄にチェックが入っていません。\n最低一つはチェックして下さい。");

// The window's opacity from a blend value: 255 and above opaque.
void setBlend(QWidget& window, int value);

// The program's one settings dialog, a child of the main window; made on first use.
TSettingsDlg& settingsDialog(QWidget& window);

// The settings command (F4): fill, show, and on OK store and apply keeping the caret, the
// selection and the column widths; on Cancel undo the opacity preview. node is the tree node
// to open on (-1: the first page).
void actSettingExecute(MainHost& host, TDataModule1& dm, int node = -1);
// The web search settings command (Ctrl+F7): the same dialog on its "Web検索" page; OK stores
// and applies without recording the caret or the column widths first.
void actWebSearchSetExecute(MainHost& host, TDataModule1& dm);
// Makes the dialog and connects actSetting and actWebSearchSet. Call once per window.
void installSettingsDialog(MainHost& host, TDataModule1& dm);

} // namespace qn
