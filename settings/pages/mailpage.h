// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings page "メール送信": the sender, the SMTP server with its connection security and
// log-on, the body's character set and half-width kana, and POP before SMTP.

#include "settings/pages/settingspage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace qn
{

class TMailPage : public TSettingsPage
{
    Q_OBJECT
public:
    explicit TMailPage(QWidget* parent = nullptr);

    void reload(const Settings& s) override;

    // The POP rows follow POP before SMTP; the log-on rows and the clear-text notice follow
    // SMTP log-on.
    void CheckBox13Click();
    void CheckBox34Click();
    // The user chose a connection security: its usual port is offered.
    void ComboBox3Select(int index);
    void ComboBox4Select(int index);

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

protected:
    void reloaded() override;
};

// Shown beside the SMTP log-on while the connection security is "なし".
inline const QString kClearTextLogOnText = QStringLiteral(
    "接続の保護が「なし」のため、ユーザ名とパスワードは暗号化されずに送信されます。");

} // namespace qn
