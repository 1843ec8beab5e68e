// SPDX-License-Identifier: GPL-3.0-or-later
#include "mail/addrdialogs.h"

#include "core/settings.h"
#include "platform/cp932.h"
#include "platform/memoencoding.h"
#include "platform/seams.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qn
{
namespace
{

// Decodes the file's code page 932 bytes for display in the edits and the list.
QString shown(const QByteArray& cp932)
{
    return cp932::decode(cp932);
}

// CR LF is replaced first so that it becomes one blank, not two; lone CR and LF are replaced after
// it. For example, "a\r\nb\nc" becomes "a b c".
QByteArray stored(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return cp932::encode(text);
}

// Setting the buddy lets the label's mnemonic move focus to the edit. The caption goes above the
// edit, and parent owns both widgets.
QLineEdit* labeledEdit(QVBoxLayout* layout, const QString& label, QWidget* parent)
{
    auto* caption = new QLabel(label, parent);
    auto* edit = new QLineEdit(parent);
    caption->setBuddy(edit);
    layout->addWidget(caption);
    layout->addWidget(edit);
    return edit;
}

} // namespace

// The fixed size constraint keeps the dialog at its layout's size. Because OK is the default
// button, Enter goes through the accept() override below.
TAddrCustomDlg::TAddrCustomDlg(QWidget* parent) : QDialog(parent)
{
    auto* layout = new QVBoxLayout(this);
    LabeledEdit1 = labeledEdit(layout, QStringLiteral("名前"), this);
    LabeledEdit2 = labeledEdit(layout, QStringLiteral("メールアドレス"), this);
    LabeledEdit3 = labeledEdit(layout, QStringLiteral("備考"), this);
    for (QLineEdit* e : {LabeledEdit1, LabeledEdit2, LabeledEdit3})
        e->setMinimumWidth(260);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    CancelBtn = new QPushButton(QStringLiteral("キャンセル"), this);
    OKBtn->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TAddrCustomDlg::accept()
{
    const QString all = LabeledEdit1->text() + LabeledEdit2->text() + LabeledEdit3->text();
    // All three fields are checked together, so the message lists the characters without saying
    // which field holds them. Line breaks need no check here, since entry() turns them into
    // blanks.
    if (const QString lost = cp932::unencodableChars(all.toUtf8(), 10); !lost.isEmpty()) {
        MessageBox(QStringLiteral("以下の文字はアドレス帳に保存できません。\n") + listedChars(lost),
                   kCaptionWarning);
        // Returning without QDialog::accept keeps the dialog open with the typed text, so it can
        // be corrected.
        return;
    }
    QDialog::accept();
}

// The braces follow AddressEntry's member order: name, address, note.
AddressEntry TAddrCustomDlg::entry() const
{
    return {stored(LabeledEdit1->text()), stored(LabeledEdit2->text()),
            stored(LabeledEdit3->text())};
}

void TAddrCustomDlg::setEntry(const AddressEntry& e)
{
    LabeledEdit1->setText(shown(e.name));
    LabeledEdit2->setText(shown(e.address));
    LabeledEdit3->setText(shown(e.note));
}

// With no edit triggers and a single selected row, rows change only through the Add, Edit and Del
// actions.
TAddrListDlg::TAddrListDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("アドレス帳"));
    ListView1 = new QTreeWidget(this);
    ListView1->setColumnCount(3);
    ListView1->setHeaderLabels(
        {QStringLiteral("名前"), QStringLiteral("メールアドレス"), QStringLiteral("備考")});
    ListView1->setColumnWidth(0, 90);
    ListView1->setColumnWidth(1, 140);
    ListView1->setColumnWidth(2, 140);
    ListView1->setRootIsDecorated(false);
    ListView1->setItemsExpandable(false);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->setFixedSize(400, 220);

    Add = new QAction(QStringLiteral("追加"), this);
    Edit = new QAction(QStringLiteral("編集"), this);
    Del = new QAction(QStringLiteral("削除"), this);
    connect(Add, &QAction::triggered, this, &TAddrListDlg::AddExecute);
    connect(Edit, &QAction::triggered, this, &TAddrListDlg::EditExecute);
    connect(Del, &QAction::triggered, this, &TAddrListDlg::DelExecute);
    // A double click triggers the Edit action, so it takes the same path as the button and the
    // selection check.
    connect(ListView1, &QTreeWidget::itemDoubleClicked, Edit, [this] { Edit->trigger(); });

    AddBtn = new QPushButton(Add->text(), this);
    EditBtn = new QPushButton(Edit->text(), this);
    DelBtn = new QPushButton(Del->text(), this);
    // Each button takes its caption from its action and only triggers it, so the action handlers
    // are the one place the work is done.
    connect(AddBtn, &QPushButton::clicked, Add, &QAction::trigger);
    connect(EditBtn, &QPushButton::clicked, Edit, &QAction::trigger);
    connect(DelBtn, &QPushButton::clicked, Del, &QAction::trigger);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    CancelBtn = new QPushButton(QStringLiteral("キャンセル"), this);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* side = new QVBoxLayout;
    side->addWidget(AddBtn);
    side->addWidget(EditBtn);
    side->addWidget(DelBtn);
    side->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(ListView1);
    top->addLayout(side);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(OKBtn);
    bottom->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(bottom);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // One editor serves both add and edit; each use sets its entry and caption before it runs.
    AddrCustomDlg = new TAddrCustomDlg(this);
}

void TAddrListDlg::addRow(const AddressEntry& e)
{
    // Passing ListView1 as the parent appends the item as the last top-level row.
    auto* item = new QTreeWidgetItem(ListView1);
    item->setText(0, shown(e.name));
    item->setText(1, shown(e.address));
    item->setText(2, shown(e.note));
}

// row must be a valid index; EditExecute passes it only after checking selectedRow() >= 0.
void TAddrListDlg::setRow(int row, const AddressEntry& e)
{
    QTreeWidgetItem* item = ListView1->topLevelItem(row);
    item->setText(0, shown(e.name));
    item->setText(1, shown(e.address));
    item->setText(2, shown(e.note));
}

int TAddrListDlg::selectedRow() const
{
    const QList<QTreeWidgetItem*> selected = ListView1->selectedItems();
    // Gives -1 when nothing is selected; single selection means the first selected item is the
    // only one.
    return selected.isEmpty() ? -1 : ListView1->indexOfTopLevelItem(selected.first());
}

// Rebuilt from the shown text on each call, and encoded without stored(). A line break read from a
// hand-edited file therefore survives, which is what accept() checks for.
QList<AddressEntry> TAddrListDlg::entries() const
{
    QList<AddressEntry> list;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = ListView1->topLevelItem(i);
        list.append({cp932::encode(item->text(0)), cp932::encode(item->text(1)),
                     cp932::encode(item->text(2))});
    }
    return list;
}

bool TAddrListDlg::LoadAddressBook(const QString& path)
{
    const AddressBookFile file = loadAddressBookFile(path);
    if (!file.ok) {
        // The load message already names the path and the reason, and the list is left untouched.
        MessageBox(file.error, kCaptionError);
        return false;
    }
    if (file.book.damaged())
        MessageBox(damagedAddressBookText(path, file.book.damagedLines) +
                       QStringLiteral("\nOKで閉じると、読み込めた項目だけで書き直します。"),
                   kCaptionWarning);
    // The list is cleared before filling, so a second load does not add rows twice. When the file
    // is damaged, only the entries that were read are listed.
    ListView1->clear();
    for (const AddressEntry& e : file.book.entries)
        addRow(e);
    // The first row is selected for real, not only marked current, so that 編集 and 削除
    // work on the row the user sees marked.
    if (QTreeWidgetItem* first = ListView1->topLevelItem(0)) ListView1->setCurrentItem(first);
    return true;
}

bool TAddrListDlg::SaveAddressBook(const QString& path)
{
    QString error;
    // The error text from saveAddressBookFile already names the path.
    if (saveAddressBookFile(path, entries(), &error)) return true;
    MessageBox(error, kCaptionError);
    return false;
}

void TAddrListDlg::accept()
{
    const QList<AddressEntry> list = entries();
    // Rows are checked in order. The first one with a problem is selected and made current, so
    // Edit after the message works on it, and the dialog stays open.
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString problem = addressEntryProblem(list[i]);
        if (problem.isEmpty()) continue;
        ListView1->clearSelection();
        ListView1->topLevelItem(int(i))->setSelected(true);
        ListView1->setCurrentItem(ListView1->topLevelItem(int(i)));
        MessageBox(QStringLiteral("\"%1\"の%2\nこのままでは保存できません。編集して下さい。")
                       .arg(shown(list[i].name), problem),
                   kCaptionWarning);
        return;
    }
    QDialog::accept();
}

void TAddrListDlg::AddExecute()
{
    // An empty entry clears whatever the previous add or edit left in the editor. A row is
    // appended only on Accepted.
    AddrCustomDlg->setEntry({});
    AddrCustomDlg->setWindowTitle(QStringLiteral("アドレス追加"));
    if (RunModal(*AddrCustomDlg) == QDialog::Accepted) addRow(AddrCustomDlg->entry());
}

void TAddrListDlg::EditExecute()
{
    const int row = selectedRow();
    if (row < 0) {
        MessageBox(kSelectAddressText, kCaptionWarning);
        return;
    }
    // entries() encodes the whole list only to fetch this one row. The edited row replaces it only
    // on Accepted.
    AddrCustomDlg->setEntry(entries().at(row));
    AddrCustomDlg->setWindowTitle(QStringLiteral("アドレス編集"));
    if (RunModal(*AddrCustomDlg) == QDialog::Accepted) setRow(row, AddrCustomDlg->entry());
}

void TAddrListDlg::DelExecute()
{
    const int row = selectedRow();
    if (row < 0) {
        MessageBox(kSelectAddressText, kCaptionWarning);
        return;
    }
    const QString question = QStringLiteral("\"%1\"を削除します。\nよろしいですか？")
                                 .arg(ListView1->topLevelItem(row)->text(0));
    // takeTopLevelItem removes the item and hands it over to the caller, so delete frees it.
    // Nothing happens unless the answer is Yes.
    if (MessageBox(question, kCaptionConfirm, MsgButtons::YesNo) == MsgResult::Yes)
        delete ListView1->takeTopLevelItem(row);
}

void actAddrListExecute(const Settings& s, QWidget* parent)
{
    TAddrListDlg dialog(parent);
    // When the file cannot be created or read, the dialog is not shown. The file is written only
    // on OK, so Cancel leaves it as it was, damaged lines included.
    if (!dialog.LoadAddressBook(s.AddrFile)) return;
    if (RunModal(dialog) == QDialog::Accepted) dialog.SaveAddressBook(s.AddrFile);
    dialog.ListView1->clear();
}

} // namespace qn
