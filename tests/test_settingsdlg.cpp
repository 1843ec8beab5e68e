// SPDX-License-Identifier: GPL-3.0-or-later
// The settings dialog on its own, driven through the modal seam: fill and store, pages, switch
// rules, colour items and colour boxes, the extension list, OK's checks.

#include "settingsdlgsupport.h"

using namespace qn;
using namespace qn::test;

// ---- The settings dialog on its own ----

const QString kExeDir = QStringLiteral("/nonexistent/exe/");

// Every setting the dialog edits set away from its default (and from the dialog's first
// entries), the others left at their defaults.
Settings everythingChanged()
{
    // Starting from the defaults keeps every field the dialog does not edit at its default.
    Settings s = defaultSettings(kExeDir);
    s.AutoIndent = false;
    s.ColumnSelect = true;
    s.CountMultiByte = true;
    s.UndoBuffer = 777;
    s.AutoBackUp = true;
    s.Interval = 55;
    s.Extension = true;
    s.AutoFileMake = false;
    // The list has mixed case, an empty entry and an entry without a dot. This shows it is kept as
    // given and not normalised.
    s.PermitFileExt = {".md", ".TXT", "", "log"};
    s.PermitMutex = true;
    s.RelativePath = true;
    s.TabWidth = 8;
    s.ExtraLineSpacing = 3;
    s.GutterVisible = false;
    s.ShowGutterLineNum = false;
    s.GutterWidth = 40;
    s.ShowRightEdge = false;
    s.RightEdge = 120;
    s.ThisSideView = true;
    s.AlphaBlend = 180;
    s.ShowGridLine = false;
    s.EditorFont.name = QStringLiteral("IPAMincho");
    s.EditorFont.size = 14;
    s.EditorFont.height = -19;
    s.EditorFont.color = 0x00102030;
    s.GutterFont.color = 0x00405060;
    s.GutterFont.bold = false;
    s.GutterFont.italic = true;
    s.URIFont.bold = true;
    s.URIFont.underline = false;
    s.URIVisitedFont.italic = true;
    s.ListViewFont1.color = 0x00010203;
    s.ListViewFont1.underline = true;
    s.ListViewFont2.color = 0x00040506;
    s.ListViewFont2.bold = true;
    s.MiddleBarFont.color = 0x00070809;
    s.MiddleBarFont.italic = true;
    s.EditorBackColor = 0x00111111;
    s.GutterBackColor = 0x00222222;
    s.URIColor = 0x00333333;
    s.URIBackColor = 0x00444444;
    s.URIVisitedColor = 0x00555555;
    // This is a system colour (base plus index) rather than an RGB value, so the colour boxes'
    // system entries must round-trip too.
    s.URIVisitedBackColor = kSystemColorBase + 24;
    s.RightEdgeColor = 0x00777777;
    s.CursorLineULColor = 0x00888888;
    s.ListViewBackColor1 = 0x00999999;
    s.ListViewBackColor2 = 0x00AAAAAA;
    // No colour, to exercise the background box's no-colour entry.
    s.MiddleBarBackColor = kColorNone;
    s.MailName = QStringLiteral("山田 太郎");
    s.MailAddr = QStringLiteral("taro@example.jp");
    s.SMTPHost = QStringLiteral("smtp.example.jp");
    s.SMTPPort = 587;
    s.KanaConvType = 2;
    s.POPbeforeSMTP = true;
    s.POPHost = QStringLiteral("pop.example.jp");
    s.POPPort = 995;
    s.POPUsername = QStringLiteral("taro");
    s.POPPassword = QStringLiteral("p@ss 語");
    s.APOP = true;
    s.SMTPSecurity = kSmtpImplicitTls;
    s.SMTPAuth = true;
    s.SMTPUsername = QStringLiteral("taro@example.jp");
    s.SMTPPassword = QStringLiteral("smtp p@ss 語");
    s.POPSecurity = kPopImplicitTls;
    s.MailCharset = kCharsetUtf8;
    // 38 is the last of the 39 search engines, so the index runs to the end of the list.
    s.SelSearch = 38;
    s.ShowStatusYear = false;
    s.ShowStatusDay = false;
    s.ShowStatusSec = false;
    s.ShowStatusType = 5;
    s.ShowStatusZeroChar = false;
    s.FormatDateMonth = false;
    s.FormatDateDayOfWeek = false;
    s.FormatDateType = 2;
    s.FormatDateZeroChar = false;
    s.FormatTimeMin = false;
    s.FormatTimeType = 3;
    s.FormatTimeZeroChar = false;
    return s;
}

// The fields the dialog does not show, taken from another record.
void copyUnshown(const Settings& from, Settings& to)
{
    // No control edits these fields. StoreSettingsDlg must leave them as the target had them, so
    // the expected record takes them from the target.
    to.Version = from.Version;
    to.CurDir = from.CurDir;
    to.CurFile = from.CurFile;
    to.WindowHeight = from.WindowHeight;
    to.WindowWidth = from.WindowWidth;
    to.EditorSelStart = from.EditorSelStart;
    to.NoPermitAttr = from.NoPermitAttr;
    to.AddrFile = from.AddrFile;
    to.WordWrap = from.WordWrap;
    to.FileListHeight = from.FileListHeight;
    to.ListViewColumn1 = from.ListViewColumn1;
    to.ListViewColumn2 = from.ListViewColumn2;
    to.ListViewColumn3 = from.ListViewColumn3;
    to.MainFormPosX = from.MainFormPosX;
    to.MainFormPosY = from.MainFormPosY;
}

TEST(SettingsDialog, FillThenStoreGivesBackEverySettingItShows)
{
    const struct {
        const char* name;
        Settings record;
    } rows[] = {{"defaults", defaultSettings(kExeDir)},
                {"everything changed", everythingChanged()}};
    for (const auto& r : rows) {
        TSettingsDlg dlg;
        dlg.FillSettingsDlg(r.record);
        // The target starts as the other row's record, so nothing passes by staying put.
        Settings stored = &r == &rows[0] ? rows[1].record : rows[0].record;
        // Fields with no control get values neither record has. Equality afterwards then proves
        // they were left alone, not matched by chance.
        stored.WindowHeight = 1234;
        stored.MainFormPosX = 77;
        const Settings before = stored;
        dlg.StoreSettingsDlg(stored);
        Settings expected = r.record;
        copyUnshown(before, expected);
        // The whole record is compared; the checks below repeat a few fields so that a failure
        // names them.
        EXPECT_TRUE(stored == expected) << r.name;
        EXPECT_EQ(stored.PermitFileExt, expected.PermitFileExt) << r.name;
        EXPECT_EQ(stored.EditorFont, expected.EditorFont) << r.name;
        EXPECT_EQ(stored.POPPassword, expected.POPPassword) << r.name;
        EXPECT_EQ(stored.SMTPPassword, expected.SMTPPassword) << r.name;
    }
}

// Values for a key of the settings file other than `value`, its default, to try in turn: a
// whole number one step down (one up from 0 and 1, since several controls start at 1), then 0
// for a switch that was on; a real number one up; a text with a letter more.
std::vector<QByteArray> otherValues(const QByteArray& value)
{
    // For whole numbers, "5" gives "4" then "0", while "1" gives "2" then "0" and "0" gives "1"
    // then "0". The "0" covers a switch that stays on under the first value.
    if (const auto n = parseIniInt(value))
        return {QByteArray::number(*n > 1 ? *n - 1 : *n + 1), QByteArray("0")};
    // A real number goes one up: "1.5" gives "2.5".
    if (const auto d = parseIniReal(value)) return {QByteArray::number(*d + 1)};
    return {value + "x"};
}

// Each key of the record changed alone: what the dialog shows comes back from it unchanged
// and nothing else moves; a key it does not show stays at its default. A table row that fills
// or stores the wrong field, or one control bound twice, shows as a second key moving.
TEST(SettingsDialog, EachKeyChangedAloneComesBackAloneThroughTheControls)
{
    const Settings defaults = defaultSettings(kExeDir);
    // The defaults are written out and parsed back, so every key has its default text to change
    // from.
    const IniFile written = IniFile::parse(saveSettings(defaults, {}, kExeDir, nullptr));
    // One dialog is reused for every key, so each fill must overwrite whatever the previous key
    // left in the controls.
    TSettingsDlg dlg;
    for (const QByteArray& key : settingKeyNames()) {
        Settings changed = defaults;
        // Candidates are tried in turn, because the loader may reject or clamp a value and leave
        // the record at its defaults.
        for (const QByteArray& value : otherValues(*written.value(kSettingsSection, key))) {
            // The new file with that one key changed: every other key reads as the default.
            IniFile ini = written;
            ini.setValue(kSettingsSection, key, value);
            changed = defaults;
            loadSettings(changed, ini, kExeDir, kExeDir, nullptr);
            // The first candidate that moves the record is kept.
            if (!(changed == defaults)) break;
        }
        // Every key must have some value that moves the record; otherwise the key is not read at
        // all.
        EXPECT_FALSE(changed == defaults) << key.constData();
        dlg.FillSettingsDlg(changed);
        // Storing into the defaults means that a shown field no control writes stays at its
        // default and so differs from `changed`.
        Settings stored = defaults;
        dlg.StoreSettingsDlg(stored);
        Settings expected = changed;
        // When the key is one the dialog does not show, this puts it back to the default. That
        // matches `stored`, which never received it.
        copyUnshown(defaults, expected);
        EXPECT_TRUE(stored == expected) << key.constData();
    }
}

TEST(SettingsDialog, ControlsShowTheRecord)
{
    TSettingsDlg dlg;
    dlg.FillSettingsDlg(everythingChanged());
    // KanaConvType 2 selects the third of three entries.
    EXPECT_EQ(dlg.mail->ComboBox1->currentText(),
              QStringLiteral("濁点を含まず別々に全角文字に変換する"));
    EXPECT_EQ(dlg.mail->ComboBox1->count(), 3);
    // APOP on checks the second radio button.
    EXPECT_TRUE(dlg.mail->RadioButton2->isChecked());
    EXPECT_EQ(dlg.webSearch->ComboBox2->currentText(), QStringLiteral("はてなダイアリー"));
    EXPECT_EQ(dlg.mail->LabeledEdit8->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dlg.mail->LabeledEdit10->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dlg.mail->ComboBox3->currentText(), QStringLiteral("SSL/TLS"));
    EXPECT_EQ(dlg.mail->ComboBox4->currentText(), QStringLiteral("POP3S"));
    EXPECT_EQ(dlg.mail->ComboBox5->currentText(), QStringLiteral("UTF-8"));
    EXPECT_EQ(dlg.mail->CheckBox34->text(), QStringLiteral("SMTP認証を使う"));
    const auto items = [](const QComboBox* box) {
        QStringList list;
        for (int i = 0; i < box->count(); ++i)
            list << box->itemText(i);
        return list;
    };
    EXPECT_EQ(items(dlg.mail->ComboBox3), QStringList({"なし", "STARTTLS", "SSL/TLS"}));
    EXPECT_EQ(items(dlg.mail->ComboBox4), QStringList({"なし", "STLS", "POP3S"}));
    EXPECT_EQ(items(dlg.mail->ComboBox5), QStringList({"ISO-2022-JP", "UTF-8"}));
    // With this record, the second general page's group is hidden and its up-down and check box
    // are disabled.
    EXPECT_FALSE(dlg.general2->GroupBox1->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.general2->UpDown1->isEnabled());
    EXPECT_FALSE(dlg.general2->CheckBox2->isEnabled());
    // An up-down keeps typed values in its range.
    dlg.general->UpDown5->setValue(40000);
    EXPECT_EQ(dlg.general->UpDown5->value(), 32767);
    dlg.view->UpDown6->setValue(-3);
    EXPECT_EQ(dlg.view->UpDown6->value(), 0);
}

TEST(SettingsDialog, AuthenticationChoiceIsStored)
{
    const struct {
        const char* name;
        bool apopChosen;
    } rows[] = {{"APOP", true}, {"標準", false}};
    for (const auto& r : rows) {
        TSettingsDlg dlg;
        Settings s = defaultSettings(kExeDir);
        // The record starts with the opposite choice, so the stored value can only have come from
        // the radio button.
        s.APOP = !r.apopChosen;
        dlg.FillSettingsDlg(s);
        (r.apopChosen ? dlg.mail->RadioButton2 : dlg.mail->RadioButton1)->setChecked(true);
        dlg.StoreSettingsDlg(s);
        EXPECT_EQ(s.APOP, r.apopChosen) << r.name;
    }
}

TEST(SettingsDialog, FixedListsHoldTheEnginesAndTheCatalogueSamples)
{
    TSettingsDlg dlg;
    // The 39 engines are indexes 0 to 38. Only 36 are visible at once before the list scrolls.
    ASSERT_EQ(dlg.webSearch->ComboBox2->count(), 39);
    EXPECT_EQ(dlg.webSearch->ComboBox2->itemText(0), QStringLiteral("Google 日本語"));
    EXPECT_EQ(dlg.webSearch->ComboBox2->itemText(38), QStringLiteral("はてなダイアリー"));
    EXPECT_EQ(dlg.webSearch->ComboBox2->maxVisibleItems(), 36);
    const struct {
        const char* name;
        QListWidget* list;
        QStringList samples;
    } rows[] = {
        {"status clock",
         dlg.statusBar->ListBox3,
         {"2005/10/10(月) 13:30:10", "2005/10/10(月) 1:30:10 PM", "2005年10月10日(月) 13時30分10秒",
          "2005年10月10日(月) 午後1時30分10秒", "平成17年10月10日(月) 13時30分10秒",
          "平成17年10月10日(月) 午後1時30分10秒"}},
        {"inserted date",
         dlg.format->ListBox4,
         {"2005/10/10(月)", "2005年10月10日(月)", "平成17年10月10日(月)"}},
        {"inserted time",
         dlg.format->ListBox5,
         {"13:30:10", "1:30:10 PM", "13時30分10秒", "午後1時30分10秒"}},
    };
    for (const auto& r : rows) {
        QStringList shown;
        for (int i = 0; i < r.list->count(); ++i)
            shown << r.list->item(i)->text();
        EXPECT_EQ(shown, r.samples) << r.name;
    }
}

TEST(SettingsDialog, TreeNodesShowTheirPagesAndNames)
{
    TSettingsDlg dlg;
    // In tree order, top to bottom.
    const struct {
        const char* node;
        QWidget* page;
    } rows[] = {{"一般", dlg.general},
                {"一般2", dlg.general2},
                {"表示", dlg.view},
                {"書式", dlg.format},
                {"フォント/カラー", dlg.fontColor},
                {"ステータスバー", dlg.statusBar},
                {"メール送信", dlg.mail},
                {"起動設定", dlg.startup},
                {"Web検索", dlg.webSearch}};
    dlg.FillSettingsDlg(defaultSettings(kExeDir));
    std::vector<QTreeWidgetItem*> nodes;
    // The iterator walks parents before their children in display order, which gives the nine
    // nodes as one flat list.
    for (QTreeWidgetItemIterator it(dlg.TreeView1); *it; ++it)
        nodes.push_back(*it);
    ASSERT_EQ(nodes.size(), std::size(rows));
    for (size_t i = 0; i < nodes.size(); ++i) {
        const auto& r = rows[i];
        QTreeWidgetItem* item = nodes[i];
        EXPECT_EQ(item->text(0), QString::fromUtf8(r.node));
        // Both the heading panel and the page follow the current item, just as they do after a
        // click.
        dlg.TreeView1->setCurrentItem(item); // as a click does
        EXPECT_EQ(dlg.Panel1->text(), QString::fromUtf8(r.node));
        EXPECT_EQ(dlg.PageControl1->currentWidget(), r.page) << r.node;
    }
}

TEST(SettingsDialog, OpeningShowsTheFirstPageWithBothBranchesOpen)
{
    TSettingsDlg dlg;
    dlg.FillSettingsDlg(defaultSettings(kExeDir));
    // The dialog is moved off the first page and both branches are collapsed, so the second fill
    // has to reset them.
    dlg.TreeView1->setCurrentItem(dlg.node(SettingsPage::WebSearch));
    dlg.node(SettingsPage::General)->setExpanded(false);
    dlg.node(SettingsPage::View)->setExpanded(false);
    dlg.FillSettingsDlg(defaultSettings(kExeDir));
    EXPECT_EQ(dlg.TreeView1->currentItem(), dlg.node(SettingsPage::General));
    EXPECT_EQ(dlg.PageControl1->currentWidget(), dlg.general);
    EXPECT_EQ(dlg.Panel1->text(), QStringLiteral("一般"));
    EXPECT_TRUE(dlg.node(SettingsPage::General)->isExpanded());
    EXPECT_TRUE(dlg.node(SettingsPage::View)->isExpanded());
}

TEST(SettingsDialog, HeaderIsTheDarkBarWithWhiteBoldText)
{
    TSettingsDlg dlg;
    EXPECT_EQ(dlg.size(), QSize(548, 395));
    EXPECT_EQ(dlg.Panel1->size(), QSize(405, 27));
    EXPECT_EQ(dlg.PageControl1->size(), QSize(405, 317));
    EXPECT_EQ(dlg.TreeView1->size(), QSize(129, 345));
    // The header is painted through its palette: a dark grey window colour and white text.
    EXPECT_EQ(dlg.Panel1->palette().color(QPalette::Window), QColor(0x5F, 0x5F, 0x5F));
    EXPECT_EQ(dlg.Panel1->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_TRUE(dlg.Panel1->font().bold());
    EXPECT_EQ(dlg.Panel1->font().pixelSize(), 16);
    EXPECT_TRUE(dlg.OKBtn->isDefault());
}

TEST(SettingsDialog, SwitchRulesEnableTheirControls)
{
    TSettingsDlg dlg;
    Settings s = defaultSettings(kExeDir);
    // With the gutter on, its dependent controls start enabled; with POP before SMTP off, every
    // POP control starts disabled.
    s.GutterVisible = true;
    s.POPbeforeSMTP = false;
    dlg.FillSettingsDlg(s);
    EXPECT_TRUE(dlg.view->CheckBox5->isEnabled());
    EXPECT_TRUE(dlg.view->UpDown2->isEnabled());
    for (QWidget* w : std::initializer_list<QWidget*>{
             dlg.mail->LabeledEdit5, dlg.mail->UpDown8, dlg.mail->ComboBox4, dlg.mail->LabeledEdit7,
             dlg.mail->LabeledEdit8, dlg.mail->RadioButton1, dlg.mail->RadioButton2,
             dlg.mail->AuthLabel})
        EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
    // The SMTP host and port stay enabled whatever the POP switch says.
    EXPECT_TRUE(dlg.mail->LabeledEdit3->isEnabled());
    EXPECT_TRUE(dlg.mail->UpDown7->isEnabled());

    // click() emits the same signals a user's click does. The dependent controls must follow at
    // once, not only at the next fill.
    dlg.view->CheckBox3->click();
    EXPECT_FALSE(dlg.view->CheckBox5->isEnabled());
    EXPECT_FALSE(dlg.view->UpDown2->isEnabled());
    dlg.mail->CheckBox13->click();
    for (QWidget* w : std::initializer_list<QWidget*>{
             dlg.mail->LabeledEdit5, dlg.mail->UpDown8, dlg.mail->ComboBox4, dlg.mail->LabeledEdit7,
             dlg.mail->LabeledEdit8, dlg.mail->RadioButton1, dlg.mail->RadioButton2,
             dlg.mail->AuthLabel})
        EXPECT_TRUE(w->isEnabled()) << w->metaObject()->className();
}

// The SMTP log-on's fields follow its switch; while the connection is not protected the
// dialog says that the log-on would go in clear.
TEST(SettingsDialog, SmtpLogOnSwitchAndItsClearTextNotice)
{
    const struct {
        const char* name;
        bool auth;
        int security;
        bool notice;
    } rows[] = {
        {"no log-on", false, kSmtpPlain, false},
        {"log-on without TLS", true, kSmtpPlain, true},
        {"log-on after STARTTLS", true, kSmtpStartTls, false},
        {"log-on on SSL/TLS", true, kSmtpImplicitTls, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TSettingsDlg dlg;
        Settings s = defaultSettings(kExeDir);
        s.SMTPAuth = row.auth;
        s.SMTPSecurity = row.security;
        dlg.FillSettingsDlg(s);
        EXPECT_EQ(dlg.mail->LabeledEdit9->isEnabled(), row.auth);
        EXPECT_EQ(dlg.mail->LabeledEdit10->isEnabled(), row.auth);
        // The notice shows only when log-on is on and the connection is plain. Its text is the
        // same whether or not it is shown.
        EXPECT_EQ(!dlg.mail->ClearTextLabel->isHidden(), row.notice);
        EXPECT_EQ(dlg.mail->ClearTextLabel->text(), kClearTextLogOnText);
    }
    // Turning the switch on, then choosing no protection, brings the notice.
    TSettingsDlg dlg;
    Settings s = defaultSettings(kExeDir);
    dlg.FillSettingsDlg(s);
    dlg.mail->CheckBox34->click();
    EXPECT_TRUE(dlg.mail->LabeledEdit10->isEnabled());
    EXPECT_TRUE(dlg.mail->ClearTextLabel->isHidden());
    // setCurrentIndex does not emit activated, which Qt emits only for user choices. The signal is
    // emitted by hand, as a user's choice would.
    dlg.mail->ComboBox3->setCurrentIndex(kSmtpPlain);
    emit dlg.mail->ComboBox3->activated(kSmtpPlain);
    EXPECT_FALSE(dlg.mail->ClearTextLabel->isHidden());
}

// Choosing a connection security offers its usual port while the port is still the usual one
// of a choice; a port the user set stays. Filling the dialog never moves it.
TEST(SettingsDialog, SecurityChoiceOffersItsUsualPort)
{
    const struct {
        const char* name;
        bool pop;
        int port;
        int choice;
        int expected;
    } rows[] = {
        {"25 to STARTTLS", false, 25, kSmtpStartTls, 587},
        {"587 to SSL/TLS", false, 587, kSmtpImplicitTls, 465},
        {"465 to none", false, 465, kSmtpPlain, 25},
        {"own port stays", false, 2525, kSmtpImplicitTls, 2525},
        {"POP 110 to POP3S", true, 110, kPopImplicitTls, 995},
        {"POP 995 to STLS", true, 995, kPopStls, 110},
        {"POP own port stays", true, 1110, kPopImplicitTls, 1110},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TSettingsDlg dlg;
        Settings s = defaultSettings(kExeDir);
        (row.pop ? s.POPPort : s.SMTPPort) = row.port;
        // POP before SMTP is on, so the POP controls are enabled as a user would find them.
        s.POPbeforeSMTP = true;
        dlg.FillSettingsDlg(s);
        QComboBox* box = row.pop ? dlg.mail->ComboBox4 : dlg.mail->ComboBox3;
        QSpinBox* port = row.pop ? dlg.mail->UpDown8 : dlg.mail->UpDown7;
        // Filling the dialog shows the record's port unchanged, even when it is not the usual one
        // for the security choice.
        EXPECT_EQ(port->value(), row.port);
        box->setCurrentIndex(row.choice);
        emit box->activated(row.choice);
        EXPECT_EQ(port->value(), row.expected);
        dlg.StoreSettingsDlg(s);
        EXPECT_EQ(row.pop ? s.POPPort : s.SMTPPort, row.expected);
        EXPECT_EQ(row.pop ? s.POPSecurity : s.SMTPSecurity, row.choice);
    }
}

// ---- Colour items ----

int itemIndex(const char* name)
{
    // Finds the item by its name in the definition table, comparing as QString. Returns -1 when no
    // item has that name.
    const auto& defs = colorItemDefs();
    for (int i = 0; i < int(defs.size()); ++i)
        if (QString::fromUtf8(defs[i].name) == QString::fromUtf8(name)) return i;
    return -1;
}

void selectItem(TSettingsDlg& dlg, const char* name)
{
    const int i = itemIndex(name);
    // An ASSERT in a helper returns only from the helper. The test goes on, and later checks fail
    // visibly instead.
    ASSERT_GE(i, 0) << name;
    dlg.fontColor->ListBox1->setCurrentRow(i);
}

TEST(SettingsDialog, ColourItemsEnableTheirControls)
{
    const struct {
        const char* item;
        bool back, styles;
    } rows[] = {{"テキスト", true, false},    {"行番号", true, true},
                {"URI", true, true},          {"URI訪問後", true, true},
                {"右マージン", false, false}, {"カーソル行", false, false},
                {"ファイル一覧", true, true}, {"ファイル一覧(偶数行)", true, true},
                {"ミドルバー", true, true}};
    TSettingsDlg dlg;
    Settings s = defaultSettings(kExeDir);
    // A bold gutter font puts a checked style box in front of the items without styles, which must
    // still show theirs unchecked.
    s.GutterFont.bold = true;
    dlg.FillSettingsDlg(s);
    ASSERT_EQ(dlg.fontColor->ListBox1->count(), 9);
    // The disabled background box is painted with one system colour and the enabled one with
    // another.
    const QColor greyBack = toQColor(kSystemColorBase + 11);
    const QColor windowBack = toQColor(kSystemColorBase + 5);
    for (const auto& r : rows) {
        selectItem(dlg, r.item);
        EXPECT_EQ(dlg.fontColor->ListBox1->currentItem()->text(), QString::fromUtf8(r.item));
        EXPECT_TRUE(dlg.fontColor->ColorBox1->isEnabled()) << r.item;
        EXPECT_EQ(dlg.fontColor->ColorBox2->isEnabled(), r.back) << r.item;
        EXPECT_EQ(dlg.fontColor->ColorBox2->palette().color(QPalette::Button),
                  r.back ? windowBack : greyBack)
            << r.item;
        EXPECT_EQ(dlg.fontColor->ColorBox2->palette().color(QPalette::ButtonText),
                  r.back ? toQColor(kColorWindowText) : QColor(0x80, 0x80, 0x80))
            << r.item;
        if (!r.back) {
            // An item without a background colour shows no colour in the disabled box.
            EXPECT_EQ(dlg.fontColor->ColorBox2->selected(), kColorNone) << r.item;
        }
        for (QCheckBox* c :
             {dlg.fontColor->CheckBox8, dlg.fontColor->CheckBox9, dlg.fontColor->CheckBox10}) {
            EXPECT_EQ(c->isEnabled(), r.styles) << r.item;
            if (!r.styles) {
                EXPECT_FALSE(c->isChecked()) << r.item;
            }
        }
    }
}

TEST(SettingsDialog, AStyleIsKeptWhenTheSelectionMoves)
{
    TSettingsDlg dlg;
    Settings s = defaultSettings(kExeDir);
    dlg.FillSettingsDlg(s);
    selectItem(dlg, "URI");
    EXPECT_FALSE(dlg.fontColor->CheckBox8->isChecked());
    // Each item keeps its own styles. Leaving URI saves its bold into the item, and coming back
    // restores it.
    dlg.fontColor->CheckBox8->setChecked(true);
    selectItem(dlg, "テキスト");
    EXPECT_FALSE(dlg.fontColor->CheckBox8->isChecked());
    selectItem(dlg, "URI");
    EXPECT_TRUE(dlg.fontColor->CheckBox8->isChecked());
    dlg.StoreSettingsDlg(s);
    EXPECT_TRUE(s.URIFont.bold);
    // Only URI's bold is stored; the other items' fonts are untouched.
    EXPECT_FALSE(s.URIVisitedFont.bold);
    EXPECT_FALSE(s.EditorFont.bold);
}

TEST(SettingsDialog, AColourSetJustBeforeOkIsKept)
{
    const struct {
        const char* item;
        qint32 text, back;
        // These are pointers to members, so one loop can check a different field for each row.
        qint32 Settings::*textField; // nullptr: the item's text colour is a font's
        qint32 Settings::*backField;
    } rows[] = {
        {"URI訪問後", 0x000080, 0xC0DCC0, &Settings::URIVisitedColor,
         &Settings::URIVisitedBackColor},
        {"ミドルバー", 0xFF00FF, kColorNone, nullptr, &Settings::MiddleBarBackColor},
        {"カーソル行", 0x00FF00, 0, &Settings::CursorLineULColor, nullptr},
    };
    for (const auto& r : rows) {
        Seams seams;
        TSettingsDlg dlg;
        Settings s = defaultSettings(kExeDir);
        dlg.FillSettingsDlg(s);
        selectItem(dlg, r.item);
        dlg.fontColor->ColorBox1->setSelected(r.text);
        if (r.backField) dlg.fontColor->ColorBox2->setSelected(r.back);
        // The colours are set and OK is clicked without moving the selection. OK must take the
        // current item's boxes into the record itself.
        dlg.OKBtn->click();
        EXPECT_EQ(dlg.result(), int(QDialog::Accepted)) << r.item;
        dlg.StoreSettingsDlg(s);
        // The middle bar's text colour lives in its font, hence MiddleBarFont.color when textField
        // is nullptr.
        const qint32 text = r.textField ? s.*r.textField : s.MiddleBarFont.color;
        EXPECT_EQ(text, r.text) << r.item;
        if (r.backField) {
            EXPECT_EQ(s.*r.backField, r.back) << r.item;
        }
    }
}

TEST(SettingsDialog, FontButtonChangesTheTextFontWhateverItemIsSelected)
{
    Seams seams;
    // The font dialog is driven to size 20 with the regular style, then closed with OK.
    seams.script = [](QDialog& d) {
        auto& dlg = dynamic_cast<TFontDialog&>(d);
        dlg.SizeEdit->setText(QStringLiteral("20"));
        selectStyle(dlg, QStringLiteral("標準"));
        dlg.OKBtn->click();
        return dlg.result();
    };
    TSettingsDlg dlg;
    Settings s = defaultSettings(kExeDir);
    s.URIFont.bold = true;
    dlg.FillSettingsDlg(s);
    selectItem(dlg, "URI");
    dlg.fontColor->Button1->click();
    EXPECT_EQ(seams.modalRuns, 1);
    // The font button changes only the text font. Choosing the regular style there does not clear
    // URI's bold, even though URI is selected.
    EXPECT_TRUE(dlg.fontColor->CheckBox8->isChecked());
    dlg.StoreSettingsDlg(s);
    EXPECT_EQ(s.EditorFont.size, 20);
    // Only the size was changed, so the name stays the default.
    EXPECT_EQ(s.EditorFont.name, defaultSettings(kExeDir).EditorFont.name);
    EXPECT_TRUE(s.URIFont.bold);
    EXPECT_TRUE(s.URIFont.underline);
}

TEST(ColorBox, ListsNamedColoursAndFindsValues)
{
    TColorBox text(false);
    TColorBox back(true);
    // The text box holds 51 entries. The background box has one more, the no-colour entry.
    EXPECT_EQ(text.count(), 1 + 16 + 4 + 30);
    EXPECT_EQ(back.count(), text.count() + 1);
    EXPECT_EQ(back.itemText(0), QStringLiteral("カスタム..."));
    const struct {
        const char* name;
        qint32 value;
        const char* shown; // entry text the box shows
    } rows[] = {
        {"standard red", 0x0000FF, "赤"},
        {"extended sky blue", 0xF0CAA6, "スカイブルー"},
        {"window text", kColorWindowText, "ウィンドウの文字"},
        {"button face", kColorButtonFace, "ボタンの表面"},
        {"no colour", kColorNone, "なし"},
        {"unnamed colour", 0x00123456, "カスタム..."},
    };
    for (const auto& r : rows) {
        back.setSelected(r.value);
        EXPECT_EQ(back.currentText(), QString::fromUtf8(r.shown)) << r.name;
        EXPECT_EQ(back.selected(), r.value) << r.name;
    }
    // Without a no-colour entry, no colour is held by the custom entry.
    text.setSelected(kColorNone);
    // A box without a no-colour entry keeps kColorNone in its custom entry and returns it
    // unchanged.
    EXPECT_EQ(text.currentIndex(), TColorBox::kCustomIndex);
    EXPECT_EQ(text.selected(), kColorNone);
}

TEST(ColorBox, CustomEntryGoesThroughTheColourDialog)
{
    const struct {
        const char* name;
        bool background; // the background box, else the text box
        bool pick;       // OK in the colour dialog with a colour, else Cancel
        qint32 expected; // the box's colour after the selection
    } rows[] = {{"cancelled before any custom colour is black", false, false, 0},
                {"picked colour", false, true, 0x00336699},
                {"background cancelled before any custom colour is black", true, false, 0},
                {"background picked colour", true, true, 0x00336699}};
    for (const auto& r : rows) {
        Seams seams;
        seams.script = [&r](QDialog& d) {
            auto& cd = dynamic_cast<QColorDialog&>(d);
            // Cancel returns Rejected without touching the colour dialog.
            if (!r.pick) return int(QDialog::Rejected);
            // The stored value puts red in the low byte: QColor(0x99, 0x66, 0x33) becomes
            // 0x00336699.
            cd.setCurrentColor(QColor(0x99, 0x66, 0x33));
            cd.accept();
            return int(QDialog::Accepted);
        };
        TSettingsDlg dlg;
        Settings s = defaultSettings(kExeDir);
        // Named colours, so that no item fills the custom entry before the user picks it.
        s.EditorBackColor = s.URIBackColor = 0xFFFFFF;
        dlg.FillSettingsDlg(s);
        selectItem(dlg, "URI");
        ASSERT_EQ(dlg.fontColor->ColorBox2->customColor(), kCustomColorUnset);
        TColorBox* box = r.background ? dlg.fontColor->ColorBox2 : dlg.fontColor->ColorBox1;
        box->setCurrentIndex(TColorBox::kCustomIndex);
        emit box->activated(TColorBox::kCustomIndex);
        EXPECT_EQ(seams.modalRuns, 1) << r.name;
        // Cancelling before any custom colour was picked leaves black (0).
        EXPECT_EQ(box->selected(), r.expected) << r.name;
        dlg.OKBtn->click();
        dlg.StoreSettingsDlg(s);
        EXPECT_EQ(r.background ? s.URIBackColor : s.URIColor, r.expected) << r.name;
    }
}

// ---- Extension list ----

TEST(SettingsDialog, ExtensionListRules)
{
    // Each op indexes the button array below: Add is Button3, Delete is Button4 and Replace is
    // Button5.
    enum Op { Add, Delete, Replace };
    const struct {
        const char* name;
        QStringList start;
        int select; // -1: nothing selected
        const char* typed;
        Op op;
        QStringList after;
        const QString* box; // expected warning, or nullptr
        const char* editAfter;
    } rows[] = {
        {"delete .txt warns",
         {".txt", ".dat"},
         0,
         "",
         Delete,
         {".txt", ".dat"},
         &kTxtDeleteText,
         ""},
        {"delete .TXT allowed", {".TXT", ".dat"}, 0, "", Delete, {".dat"}, nullptr, ""},
        {"delete .dat", {".txt", ".dat"}, 1, "", Delete, {".txt"}, nullptr, ""},
        {"delete without selection",
         {".txt", ".dat"},
         -1,
         "",
         Delete,
         {".txt", ".dat"},
         nullptr,
         ""},
        {"add typed as is", {".txt"}, -1, "dat", Add, {".txt", "dat"}, nullptr, ""},
        {"add duplicate", {".txt"}, 0, ".txt", Add, {".txt", ".txt"}, nullptr, ""},
        {"add empty", {".txt"}, -1, "", Add, {".txt", ""}, nullptr, ""},
        {"replace .txt warns",
         {".txt", ".dat"},
         0,
         ".md",
         Replace,
         {".txt", ".dat"},
         &kTxtReplaceText,
         ".md"},
        {"replace .dat", {".txt", ".dat"}, 1, ".md", Replace, {".txt", ".md"}, nullptr, ""},
        {"replace with empty edit",
         {".txt", ".dat"},
         1,
         "",
         Replace,
         {".txt", ".dat"},
         nullptr,
         ""},
        {"replace without selection",
         {".txt", ".dat"},
         -1,
         ".md",
         Replace,
         {".txt", ".dat"},
         nullptr,
         ".md"},
    };
    for (const auto& r : rows) {
        Seams seams;
        TSettingsDlg dlg;
        Settings s = defaultSettings(kExeDir);
        s.PermitFileExt = r.start;
        dlg.FillSettingsDlg(s);
        if (r.select >= 0) dlg.general2->ListBox2->setCurrentRow(r.select);
        dlg.general2->Edit7->setText(QString::fromUtf8(r.typed));
        QPushButton* button[] = {dlg.general2->Button3, dlg.general2->Button4,
                                 dlg.general2->Button5};
        button[r.op]->click();
        // The list is read back through StoreSettingsDlg rather than from the widget, so the test
        // checks what the record receives.
        dlg.StoreSettingsDlg(s);
        EXPECT_EQ(s.PermitFileExt, r.after) << r.name;
        EXPECT_EQ(dlg.general2->Edit7->text(), QString::fromUtf8(r.editAfter)) << r.name;
        if (r.box) {
            ASSERT_EQ(seams.boxes.size(), 1u) << r.name;
            EXPECT_EQ(seams.boxes[0].text, *r.box) << r.name;
            EXPECT_EQ(seams.boxes[0].caption, kCaptionWarning) << r.name;
        } else {
            EXPECT_TRUE(seams.boxes.empty()) << r.name;
        }
    }
}

TEST(SettingsDialog, DeletedEntryCanBeTypedInAgain)
{
    TSettingsDlg dlg;
    Settings s = defaultSettings(kExeDir);
    dlg.FillSettingsDlg(s);
    // The default list is .txt then .dat. Deleting row 1 leaves .txt, and adding .dat gives both
    // back in the same order.
    dlg.general2->ListBox2->setCurrentRow(1);
    dlg.general2->Button4->click();
    dlg.general2->Edit7->setText(QStringLiteral(".dat"));
    dlg.general2->Button3->click();
    dlg.StoreSettingsDlg(s);
    EXPECT_EQ(s.PermitFileExt, (QStringList{".txt", ".dat"}));
}

// ---- OK ----

TEST(SettingsDialog, OkRefusesWithoutADateOrTimeField)
{
    const struct {
        const char* name;
        // There are four date checks and three time checks. OK needs at least one of each, and any
        // one will do, as the weekday-alone row shows.
        std::array<bool, 4> date;
        std::array<bool, 3> time;
        bool statusOn;
        const QString* box; // nullptr: the dialog closes with OK
    } rows[] = {
        {"no date field",
         {false, false, false, false},
         {true, true, true},
         true,
         &kNoDateFieldText},
        {"no time field", {true, true, true, true}, {false, false, false}, true, &kNoTimeFieldText},
        {"neither: the date is named first",
         {false, false, false, false},
         {false, false, false},
         true,
         &kNoDateFieldText},
        {"weekday alone and seconds alone",
         {false, false, false, true},
         {false, false, true},
         true,
         nullptr},
        {"status clock fields may all be off",
         {true, false, false, false},
         {true, false, false},
         false,
         nullptr},
    };
    for (const auto& r : rows) {
        Seams seams;
        TSettingsDlg dlg;
        dlg.FillSettingsDlg(defaultSettings(kExeDir));
        for (int i = 0; i < 4; ++i)
            dlg.format->DateChecks[i]->setChecked(r.date[i]);
        for (int i = 0; i < 3; ++i)
            dlg.format->TimeChecks[i]->setChecked(r.time[i]);
        for (QCheckBox* c : dlg.statusBar->StatusChecks)
            c->setChecked(r.statusOn);
        // The result is preset to Rejected, so Accepted can only come from OK passing its checks.
        dlg.setResult(QDialog::Rejected);
        dlg.OKBtn->click();
        // A refusal keeps the dialog open and shows exactly one warning. The date check comes
        // first, so when both groups are empty the date is named.
        if (r.box) {
            EXPECT_EQ(dlg.result(), int(QDialog::Rejected)) << r.name;
            ASSERT_EQ(seams.boxes.size(), 1u) << r.name;
            EXPECT_EQ(seams.boxes[0].text, *r.box) << r.name;
            EXPECT_EQ(seams.boxes[0].caption, kCaptionWarning) << r.name;
        } else {
            EXPECT_EQ(dlg.result(), int(QDialog::Accepted)) << r.name;
            EXPECT_TRUE(seams.boxes.empty()) << r.name;
        }
    }
}
