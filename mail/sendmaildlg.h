// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The send dialog and the whole Tools menu command that mails the memo (actSendMail, F5).

#include <QDialog>
#include <QString>

#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qn
{

struct Settings;
class TPzConv;
class TSynEdit;

class TSendMailDlgA : public QDialog
{
    Q_OBJECT
public:
    explicit TSendMailDlgA(QWidget* parent = nullptr);

    // Fills the dialog before it is shown: the choice of whole text or selection, the
    // recipients' names in file order (the first chosen) and the subject with the date and
    // time of now. False, after its message, when there is nobody to send to.
    bool PrepareSendDialog(const Settings& s, bool hasSelection);

    QGroupBox* GroupBox1;
    QRadioButton* RadioButton1; // the whole memo
    QRadioButton* RadioButton2; // the selection
    QLabel* Label1;
    QComboBox* ComboBox1;    // recipients
    QLineEdit* LabeledEdit1; // subject
    QPushButton* Button1;    // 送信
    QPushButton* Button2;    // キャンセル
};

// Asked when the text holds characters ISO-2022-JP cannot carry: the offer, the characters
// (at most ten), the question.
inline const QString kUtf8OfferText = QStringLiteral("以下の文字はISO-2022-JPで送信できません。\n");
inline const QString kUtf8OfferQuestion =
    QStringLiteral("\nUTF-8で送信しますか？\n(「いいえ」で送信を中止します)");

// Mails the memo in the editor, or its selection, as the user chooses in the dialog; every
// outcome ends in its message box. Text that ISO-2022-JP cannot carry is offered to go as
// UTF-8 (MailCharset set to UTF-8 sends so without asking); declined, nothing is sent.
// saveMemo, when given, saves an edited memo first; a failed save stops the send. The servers are
// contacted on a thread of their own while a progress window with a cancel button shows the step
// that runs.
void SendMemoByMail(const Settings& s, const TPzConv& conv, TSynEdit& editor, TSendMailDlgA& dialog,
                    const std::function<bool()>& saveMemo = {});

} // namespace qn
