// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/pages/generalpage.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qn
{

// The switches are laid out in one column, with the undo depth on a row of its own. The label's
// buddy makes its mnemonic move focus to the spin box.
TGeneralPage::TGeneralPage(QWidget* parent)
    : TSettingsPage(SettingsPage::General, QStringLiteral("一般"), parent)
{
    auto* v = new QVBoxLayout(this);
    CheckBox6 = new QCheckBox(QStringLiteral("オートインデント(&I)"), this);
    CheckBox7 = new QCheckBox(QStringLiteral("矩形選択モード(&C)"), this);
    // The undo depth runs from 1 to 32767, so a stored value outside that range fills as the
    // nearest bound.
    UpDown5 = pageSpin(1, 32767, this);
    CheckBox12 = new QCheckBox(
        QStringLiteral("範囲選択した時、全角文字を2文字（2byte)として数える(&B)"), this);
    CheckBox14 = new QCheckBox(
        QStringLiteral("ユーザディレクトリ変更後、自動的にファイルを作成する(&M)"), this);
    CheckBox16 =
        new QCheckBox(QStringLiteral("Ver.1系との同時起動を許可する（再起動後有効）(&P)"), this);
    CheckBox17 = new QCheckBox(QStringLiteral("ユーザディレクトリを相対パスで記録する(&R)"), this);
    v->addWidget(CheckBox6);
    v->addWidget(CheckBox7);
    auto* undo = new QHBoxLayout;
    undo->addWidget(pageLabel(QStringLiteral("取り消しバッファの深さ(&L)"), UpDown5, this));
    undo->addWidget(UpDown5);
    undo->addStretch();
    v->addLayout(undo);
    v->addWidget(CheckBox12);
    v->addWidget(CheckBox14);
    v->addWidget(CheckBox16);
    v->addWidget(CheckBox17);
    v->addStretch();

    // The order of the rows differs from the layout's order. Each row fills and stores its own
    // field independently, so only the row list decides what is stored.
    setRows({
        {CheckBox6, &Settings::AutoIndent},
        {CheckBox7, &Settings::ColumnSelect},
        {CheckBox12, &Settings::CountMultiByte},
        {UpDown5, &Settings::UndoBuffer},
        {CheckBox14, &Settings::AutoFileMake},
        {CheckBox16, &Settings::PermitMutex},
        {CheckBox17, &Settings::RelativePath},
    });
}

} // namespace qn
