// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/pages/mailpage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

namespace qn
{

namespace
{

// An entry's position in each of these lists is the number stored in its setting. For example,
// STARTTLS at position 1 is stored as SMTPSecurity 1.
const char* const kSmtpSecurityNames[] = {"なし", "STARTTLS", "SSL/TLS"};
const char* const kPopSecurityNames[] = {"なし", "STLS", "POP3S"};
const char* const kMailCharsetNames[] = {"ISO-2022-JP", "UTF-8"};
const char* const kKanaConvNames[] = {"無し", "濁点を含む全角文字に変換する",
                                      "濁点を含まず別々に全角文字に変換する"};
// The port each connection security is usually served on, by the security's position.
constexpr int kSmtpPorts[] = {25, 587, 465};
// The positions match kPopSecurityNames. 110 appears twice, so switching between なし and STLS
// leaves the port at 110.
constexpr int kPopPorts[] = {110, 110, 995};

// The port the chosen security is usually served on, when the port is still the usual one
// of another choice; a port of the user's own stays.
template <size_t N> void offerUsualPort(QSpinBox* port, const int (&usual)[N], int chosen)
{
    // An index outside the table, such as -1, leaves the port unchanged.
    if (chosen < 0 || chosen >= int(N)) return;
    // The port moves only when its current value is in the table. For example, port 25 with
    // SSL/TLS chosen (position 2) becomes 465, while port 2525 stays 2525.
    if (std::find(std::begin(usual), std::end(usual), port->value()) != std::end(usual))
        port->setValue(usual[chosen]);
}

// N is deduced from the array, so each combo box gets exactly its list's entries in order.
template <size_t N> void addNames(QComboBox* box, const char* const (&names)[N])
{
    for (const char* n : names)
        box->addItem(QString::fromUtf8(n));
}

} // namespace

TMailPage::TMailPage(QWidget* parent)
    : TSettingsPage(SettingsPage::Mail, QStringLiteral("メール送信"), parent)
{
    // The connection security and log-on rows make the page taller than the dialog's fixed
    // size; its rows scroll instead of being squeezed.
    auto* body = new QWidget;
    // The body is created without a parent. It is handed to the scroll area further down, which
    // then holds it.
    auto* v = new QVBoxLayout(body);

    auto* personal = new QGroupBox(QStringLiteral("個人情報"), body);
    LabeledEdit1 = new QLineEdit(personal);
    LabeledEdit2 = new QLineEdit(personal);
    auto* pg = new QGridLayout(personal);
    pg->addWidget(pageLabel(QStringLiteral("名前(&N)"), LabeledEdit1, personal), 0, 0);
    pg->addWidget(LabeledEdit1, 0, 1);
    pg->addWidget(pageLabel(QStringLiteral("メールアドレス(&M)"), LabeledEdit2, personal), 1, 0);
    pg->addWidget(LabeledEdit2, 1, 1);
    v->addWidget(personal);

    auto* server = new QGroupBox(QStringLiteral("サーバ情報"), body);
    LabeledEdit3 = new QLineEdit(server);
    // Both port boxes accept 0 to 32767. A stored port above that fills as 32767.
    UpDown7 = pageSpin(0, 32767, server);
    ComboBox3 = new QComboBox(server);
    addNames(ComboBox3, kSmtpSecurityNames);
    CheckBox34 = new QCheckBox(QStringLiteral("SMTP認証を使う"), server);
    LabeledEdit9 = new QLineEdit(server);
    LabeledEdit10 = new QLineEdit(server);
    LabeledEdit10->setEchoMode(QLineEdit::Password);
    SMTPUserLabel = pageLabel(QStringLiteral("ユーザ名(&U)"), LabeledEdit9, server);
    SMTPPasswordLabel = pageLabel(QStringLiteral("パスワード(&Q)"), LabeledEdit10, server);
    // Whether the notice shows is decided only by CheckBox34Click, which runs on each reload and
    // on each change of security or log-on.
    ClearTextLabel = new QLabel(kClearTextLogOnText, server);
    ClearTextLabel->setWordWrap(true);
    ComboBox5 = new QComboBox(server);
    addNames(ComboBox5, kMailCharsetNames);
    // The kana box is left empty here. reload() fills it at each opening, for the width reason
    // given there.
    ComboBox1 = new QComboBox(server);
    CheckBox13 = new QCheckBox(QStringLiteral("POP before SMTPを有効にする"), server);
    LabeledEdit5 = new QLineEdit(server);
    UpDown8 = pageSpin(0, 32767, server);
    ComboBox4 = new QComboBox(server);
    addNames(ComboBox4, kPopSecurityNames);
    LabeledEdit7 = new QLineEdit(server);
    LabeledEdit8 = new QLineEdit(server);
    LabeledEdit8->setEchoMode(QLineEdit::Password);
    RadioButton1 = new QRadioButton(QStringLiteral("標準"), server);
    RadioButton2 = new QRadioButton(QStringLiteral("APOP"), server);
    POPHostLabel = pageLabel(QStringLiteral("POPサーバ(&P)"), LabeledEdit5, server);
    POPPortLabel = pageLabel(QStringLiteral("POPポート(&S)"), UpDown8, server);
    POPSecurityLabel = pageLabel(QStringLiteral("接続の保護(&K)"), ComboBox4, server);
    POPUserLabel = pageLabel(QStringLiteral("ユーザID(&I)"), LabeledEdit7, server);
    POPPasswordLabel = pageLabel(QStringLiteral("パスワード(&W)"), LabeledEdit8, server);
    // AuthLabel's mnemonic moves focus to the standard button, the first of the pair.
    AuthLabel = pageLabel(QStringLiteral("認証方式(&C)"), RadioButton1, server);

    auto* sg = new QGridLayout(server);
    // row advances after each line's last widget. For example, SMTP host and port share row 0, and
    // the security drop-down is row 1.
    int row = 0;
    sg->addWidget(pageLabel(QStringLiteral("SMTPサーバ(&H)"), LabeledEdit3, server), row, 0);
    sg->addWidget(LabeledEdit3, row, 1);
    sg->addWidget(pageLabel(QStringLiteral("SMTPポート(&S)"), UpDown7, server), row, 2);
    sg->addWidget(UpDown7, row++, 3);
    sg->addWidget(pageLabel(QStringLiteral("接続の保護(&E)"), ComboBox3, server), row, 0);
    sg->addWidget(ComboBox3, row++, 1, 1, 3);
    sg->addWidget(CheckBox34, row++, 0, 1, 4);
    sg->addWidget(SMTPUserLabel, row, 0);
    sg->addWidget(LabeledEdit9, row++, 1, 1, 3);
    sg->addWidget(SMTPPasswordLabel, row, 0);
    sg->addWidget(LabeledEdit10, row++, 1, 1, 3);
    sg->addWidget(ClearTextLabel, row++, 1, 1, 3);
    sg->addWidget(pageLabel(QStringLiteral("本文の文字コード(&J)"), ComboBox5, server), row, 0);
    sg->addWidget(ComboBox5, row++, 1, 1, 3);
    sg->addWidget(pageLabel(QStringLiteral("半角カナの扱い(&T)"), ComboBox1, server), row, 0);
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

    // The resizable scroll area lets the body follow the page's width. With the horizontal bar
    // off, only the vertical direction scrolls.
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* outer = new QVBoxLayout(this);
    // Zero margins keep the scrolled body aligned with the other pages.
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    // clicked comes only from the user, not from setChecked while the rows fill. That is why
    // reloaded() runs the two rules itself.
    connect(CheckBox34, &QCheckBox::clicked, this, &TMailPage::CheckBox34Click);
    // Only the user's choice moves the port; filling the page leaves it as stored.
    connect(ComboBox3, &QComboBox::activated, this, &TMailPage::ComboBox3Select);
    connect(ComboBox4, &QComboBox::activated, this, &TMailPage::ComboBox4Select);
    connect(CheckBox13, &QCheckBox::clicked, this, &TMailPage::CheckBox13Click);

    // The radio pair stores APOP as true unless the standard button is checked.
    setRows({
        {LabeledEdit1, &Settings::MailName},
        {LabeledEdit2, &Settings::MailAddr},
        {LabeledEdit3, &Settings::SMTPHost},
        {UpDown7, &Settings::SMTPPort},
        {ComboBox3, &Settings::SMTPSecurity},
        {CheckBox34, &Settings::SMTPAuth},
        {LabeledEdit9, &Settings::SMTPUsername},
        {LabeledEdit10, &Settings::SMTPPassword},
        {ComboBox5, &Settings::MailCharset},
        {ComboBox1, &Settings::KanaConvType},
        {CheckBox13, &Settings::POPbeforeSMTP},
        {LabeledEdit5, &Settings::POPHost},
        {UpDown8, &Settings::POPPort},
        {ComboBox4, &Settings::POPSecurity},
        {LabeledEdit7, &Settings::POPUsername},
        {LabeledEdit8, &Settings::POPPassword},
        {RadioButton1, RadioButton2, &Settings::APOP},
    });
}

void TMailPage::reload(const Settings& s)
{
    // The kana choices come at each opening, after the page has taken its width: a box
    // measures its entries once, and these would make the page wider than the dialog, its
    // right edge under the scroll bar. The row needs them before it selects one.
    ComboBox1->clear();
    // Clearing first stops repeated openings from adding the three entries again. The entries must
    // exist before the base reload, or the KanaConvType row would fill as -1.
    addNames(ComboBox1, kKanaConvNames);
    TSettingsPage::reload(s);
}

void TMailPage::reloaded()
{
    // The rows fill without emitting clicked, so the enabling rules run here. CheckBox34Click
    // reads ComboBox3's index, which the rows have already filled.
    CheckBox13Click();
    CheckBox34Click();
}

void TMailPage::CheckBox13Click()
{
    const bool on = CheckBox13->isChecked();
    // Every POP control and its label follow the one switch, the two radio buttons and the
    // authentication caption included.
    for (QWidget* w : std::initializer_list<QWidget*>{
             LabeledEdit5, POPHostLabel, UpDown8, POPPortLabel, ComboBox4, POPSecurityLabel,
             LabeledEdit7, POPUserLabel, LabeledEdit8, POPPasswordLabel, RadioButton1, RadioButton2,
             AuthLabel})
        w->setEnabled(on);
}

void TMailPage::CheckBox34Click()
{
    const bool on = CheckBox34->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{LabeledEdit9, SMTPUserLabel, LabeledEdit10,
                                                      SMTPPasswordLabel})
        w->setEnabled(on);
    // A log-on without TLS is the user's choice, made knowing that the password goes in clear.
    ClearTextLabel->setVisible(on && ComboBox3->currentIndex() == kSmtpPlain);
}

void TMailPage::ComboBox3Select(int index)
{
    // The port is offered first, then the log-on rule runs again, because the notice depends on
    // the security just chosen.
    offerUsualPort(UpDown7, kSmtpPorts, index);
    CheckBox34Click();
}

void TMailPage::ComboBox4Select(int index)
{
    // POP has no clear-text notice, so only the port is offered.
    offerUsualPort(UpDown8, kPopPorts, index);
}

} // namespace qn
