// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/pages/general2page.h"

#include "platform/seams.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qn
{

// The page has two groups, backup and extensions, and the extension list is edited only through
// the three buttons connected below.
TGeneral2Page::TGeneral2Page(QWidget* parent)
    : TSettingsPage(SettingsPage::General2, QStringLiteral("一般2"), parent)
{
    auto* v = new QVBoxLayout(this);

    // Automatic backup is kept in the settings file only; its group is never shown.
    GroupBox1 = new QGroupBox(QStringLiteral("自動バックアップ"), this);
    // The interval and the .bak switch start disabled, and no signal on this page enables them.
    CheckBox1 = new QCheckBox(QStringLiteral("自動バックアップを有効にする(&B)"), GroupBox1);
    UpDown1 = pageSpin(1, 1440, GroupBox1);
    UpDown1->setEnabled(false);
    CheckBox2 = new QCheckBox(QStringLiteral("拡張子に .bak を付ける(&E)"), GroupBox1);
    CheckBox2->setEnabled(false);
    auto* g1 = new QGridLayout(GroupBox1);
    g1->addWidget(CheckBox1, 0, 0, 1, 3);
    g1->addWidget(pageLabel(QStringLiteral("バックアップの間隔(&M)"), UpDown1, GroupBox1), 1, 0);
    g1->addWidget(UpDown1, 1, 1);
    g1->addWidget(new QLabel(QStringLiteral("分"), GroupBox1), 1, 2);
    g1->addWidget(CheckBox2, 2, 0, 1, 3);
    // The group is hidden, yet its three rows stay in the table below. Reload and apply therefore
    // carry AutoBackUp, Interval and Extension through without the user being able to change them.
    GroupBox1->setVisible(false);
    v->addWidget(GroupBox1);

    GroupBox7 = new QGroupBox(QStringLiteral("ファイル一覧に表示する拡張子（再起動後有効）"), this);
    ListBox2 = new QListWidget(GroupBox7);
    Edit7 = new QLineEdit(GroupBox7);
    Button3 = new QPushButton(QStringLiteral("追加(&A)"), GroupBox7);
    Button4 = new QPushButton(QStringLiteral("削除(&D)"), GroupBox7);
    Button5 = new QPushButton(QStringLiteral("置換(&R)"), GroupBox7);
    auto* hint = new QLabel(
        QStringLiteral("拡張子は先頭にドット(.)を付けて記入して下さい。\n例) .txt"), GroupBox7);
    auto* g7 = new QGridLayout(GroupBox7);
    // The list spans rows 0 to 4 of column 0, and the edit and the three buttons fill rows 0 to 3
    // of column 1. Row 4 stretches to keep the buttons at the top, and the hint spans both columns
    // in row 5.
    g7->addWidget(ListBox2, 0, 0, 5, 1);
    g7->addWidget(Edit7, 0, 1);
    g7->addWidget(Button3, 1, 1);
    g7->addWidget(Button4, 2, 1);
    g7->addWidget(Button5, 3, 1);
    g7->setRowStretch(4, 1);
    g7->addWidget(hint, 5, 0, 1, 2);
    v->addWidget(GroupBox7);

    connect(Button3, &QPushButton::clicked, this, &TGeneral2Page::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TGeneral2Page::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TGeneral2Page::Button5Click);

    // The extension list fills by clearing and re-adding the field's entries, and it stores by
    // rebuilding the field in list order.
    setRows({
        {CheckBox1, &Settings::AutoBackUp},
        {UpDown1, &Settings::Interval},
        {CheckBox2, &Settings::Extension},
        {ListBox2, &Settings::PermitFileExt},
    });
}

// Entries are taken as typed; only ".txt" is guarded, since the program's own memo is one.
void TGeneral2Page::Button3Click()
{
    // No test is made here: an empty edit adds an empty entry, and a repeated extension adds a
    // second copy. The edit is cleared either way.
    ListBox2->addItem(Edit7->text());
    Edit7->clear();
}

void TGeneral2Page::Button4Click()
{
    QListWidgetItem* item = ListBox2->currentItem();
    // A list can have a current item that is not selected, so both are required. Without a
    // selection the click does nothing.
    if (!item || !item->isSelected()) return;
    if (item->text() == QLatin1String(".txt")) {
        MessageBox(kTxtDeleteText, kCaptionWarning);
        return;
    }
    // Deleting the item also removes it from the list widget, so apply no longer stores it.
    delete item;
}

void TGeneral2Page::Button5Click()
{
    QListWidgetItem* item = ListBox2->currentItem();
    // Replacing needs both a selected entry and non-empty text. When either is missing, the click
    // does nothing and the edit keeps its text.
    if (!item || !item->isSelected() || Edit7->text().isEmpty()) return;
    // The guard is on the selected entry, so the ".txt" entry cannot be overwritten. Another entry
    // may still be replaced by ".txt".
    if (item->text() == QLatin1String(".txt")) {
        MessageBox(kTxtReplaceText, kCaptionWarning);
        return;
    }
    item->setText(Edit7->text());
    Edit7->clear();
}

} // namespace qn
