// SPDX-License-Identifier: GPL-3.0-or-later
#include "mail/sendmaildlg.h"

#include "core/settings.h"
#include "edit/synedit.h"
#include "mail/jischars.h"
#include "mail/sendmail.h"
#include "mail/sendprogress.h"
#include "platform/cp932.h"
#include "platform/memoencoding.h"
#include "platform/seams.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qn
{

// Send accepts the dialog and Cancel rejects it; SetFixedSize holds the window at its layout's
// size.
TSendMailDlgA::TSendMailDlgA(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("簡易メール送信"));
    GroupBox1 = new QGroupBox(QStringLiteral("送信内容"), this);
    RadioButton1 = new QRadioButton(QStringLiteral("全文を送信する(&A)"), GroupBox1);
    RadioButton2 = new QRadioButton(QStringLiteral("選択範囲を送信する(&P)"), GroupBox1);
    auto* group = new QVBoxLayout(GroupBox1);
    group->addWidget(RadioButton1);
    group->addWidget(RadioButton2);

    Label1 = new QLabel(QStringLiteral("送信先(&O)"), this);
    ComboBox1 = new QComboBox(this);
    // The list is not editable, so its index always names an address book entry.
    ComboBox1->setEditable(false);
    ComboBox1->setMinimumWidth(220);
    Label1->setBuddy(ComboBox1);
    auto* subjectLabel = new QLabel(QStringLiteral("件名(&S)"), this);
    LabeledEdit1 = new QLineEdit(this);
    LabeledEdit1->setMinimumWidth(300);
    subjectLabel->setBuddy(LabeledEdit1);

    Button1 = new QPushButton(QStringLiteral("送信"), this);
    Button2 = new QPushButton(QStringLiteral("キャンセル"), this);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    auto* recipient = new QHBoxLayout;
    recipient->addWidget(Label1);
    recipient->addWidget(ComboBox1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addLayout(recipient);
    layout->addWidget(subjectLabel);
    layout->addWidget(LabeledEdit1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool TSendMailDlgA::PrepareSendDialog(const Settings& s, bool hasSelection)
{
    // Without a selection only the whole text can be chosen; with one, the selection is chosen
    // first.
    RadioButton2->setEnabled(hasSelection);
    (hasSelection ? RadioButton2 : RadioButton1)->setChecked(true);
    // Old names are cleared so the combo indices match the fresh file.
    ComboBox1->clear();
    const RecipientList list = loadRecipients(s);
    // The damaged-lines warning comes before the failure check, so the user may see both boxes.
    if (list.book.damaged())
        MessageBox(damagedAddressBookText(s.AddrFile, list.book.damagedLines), kCaptionWarning);
    if (list.failure) {
        MessageBox(list.failure->text, list.failure->caption);
        return false;
    }
    for (const AddressEntry& e : list.book.entries)
        ComboBox1->addItem(cp932::decode(e.name));
    // Reached only with at least one entry, since an empty book sets failure; the combo's indices
    // follow file order, which sendMailToEntry relies on.
    ComboBox1->setCurrentIndex(0);
    LabeledEdit1->setText(defaultMailSubject(Now()));
    return true;
}

void SendMemoByMail(const Settings& s, const TPzConv& conv, TSynEdit& editor, TSendMailDlgA& dialog,
                    const std::function<bool()>& saveMemo)
{
    // The settings are checked before the dialog is filled or shown.
    if (const auto missing = checkMailSettings(s)) {
        MessageBox(missing->text, missing->caption);
        return;
    }
    if (!dialog.PrepareSendDialog(s, editor.selLength() > 0)) return;
    if (RunModal(dialog) != QDialog::Accepted) return;
    // The text as the editor shows it, in either encoding of the memo.
    QString text = dialog.RadioButton1->isChecked() ? editor.text() : editor.selectedText();
    // Endings are unified in this order: "a\rb\r\nc" becomes "a\r\nb\r\nc". Replacing lone CR
    // first would turn each CRLF into two breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'))
        .replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const QString subjectText = dialog.LabeledEdit1->text();
    bool utf8 = s.MailCharset == kCharsetUtf8;
    if (!utf8) {
        // ISO-2022-JP would lose these; UTF-8 carries every character, so it is offered.
        if (const QString lost = charsOutsideIso2022Jp(subjectText + text, 10); !lost.isEmpty()) {
            // The listed characters come from subject and body together, at most ten; answering No
            // (Yes is the default) stops the send.
            if (MessageBox(kUtf8OfferText + listedChars(lost) + kUtf8OfferQuestion, kCaptionConfirm,
                           MsgButtons::YesNo, MsgResult::Yes) != MsgResult::Yes)
                return;
            utf8 = true;
        }
    }
    const QByteArray body = utf8 ? text.toUtf8() : cp932::encode(text);
    const QByteArray subject = utf8 ? subjectText.toUtf8() : cp932::encode(subjectText);
    // Nothing typed is at stake while the servers are waited for.
    if (saveMemo && !saveMemo()) return;
    // The send runs on its own thread with copies of what it needs; the window stays alive.
    const int index = dialog.ComboBox1->currentIndex();
    TSendProgressDlg progress(
        [settings = s, conv, index, subject, body, utf8](SendProgress& p) {
            return sendMailToEntry(settings, conv, index, subject, body, SendLimits{}, &p, utf8);
        },
        dialog.parentWidget());
    // run returns only when the send has ended or been cancelled.
    const SendOutcome outcome = progress.run();
    MessageBox(outcome.text, outcome.caption);
}

} // namespace qn
