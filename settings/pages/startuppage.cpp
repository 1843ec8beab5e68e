// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/pages/startuppage.h"

#include "platform/seams.h"
#include "platform/shortcuts.h"
#include "settings/hotkeyedit.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qn
{

namespace
{

const QString kLinkName = QStringLiteral("Quellnote2.lnk");
const QString kMenuFolder = QStringLiteral("Quellnote2");

constexpr int kItemCreate = 0;
constexpr int kItemDelete = 1;

// Runs one group's choice; returns the creation result, or 0 when nothing was created.
int carryOut(int item, int location, const QString& folder, quint16 hotKey)
{
    if (item == kItemCreate)
        return CreateShortcut(QCoreApplication::applicationFilePath(), kLinkName, hotKey, folder,
                              location);
    if (item == kItemDelete)
        DeleteShortcut(kLinkName, location, folder); // failures to delete are not reported
    return 0;
}

} // namespace

TStartupPage::TRadioGroup::TRadioGroup(const QString& title, const QStringList& items, int columns,
                                       QWidget* parent)
    : QGroupBox(title, parent), m_group(new QButtonGroup(this))
{
    auto* grid = new QGridLayout(this);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items.at(i), this);
        m_group->addButton(button, i);
        grid->addWidget(button, i / columns, i % columns);
    }
}

int TStartupPage::TRadioGroup::itemIndex() const
{
    return m_group->checkedId();
}

void TStartupPage::TRadioGroup::setItemIndex(int index)
{
    if (QAbstractButton* b = m_group->button(index)) {
        b->setChecked(true);
        return;
    }
    // An exclusive group cannot uncheck its checked button, so it lets go for a moment.
    m_group->setExclusive(false);
    for (QAbstractButton* b : m_group->buttons())
        b->setChecked(false);
    m_group->setExclusive(true);
}

int TStartupPage::TRadioGroup::count() const
{
    return int(m_group->buttons().size());
}

QRadioButton* TStartupPage::TRadioGroup::item(int index) const
{
    return static_cast<QRadioButton*>(m_group->button(index));
}

TStartupPage::TStartupPage(QWidget* parent)
    : TSettingsPage(SettingsPage::Startup, QStringLiteral("起動設定"), parent)
{
    const QStringList items{QStringLiteral("ショートカットを作成する"),
                            QStringLiteral("ショートカットを削除する")};
    RadioGroup1 = new TRadioGroup(QStringLiteral("デスクトップ"), items, 2, this);
    RadioGroup2 = new TRadioGroup(QStringLiteral("スタートメニュー->プログラム"), items, 2, this);
    Label19 = new QLabel(QStringLiteral("ショートカットキー"), this);
    HotKey1 = new THotKeyEdit(this);
    Label19->setBuddy(HotKey1);
    Button2 = new QPushButton(QStringLiteral("実行（&E)"), this);

    auto* keyRow = new QHBoxLayout;
    keyRow->addWidget(Label19);
    // The box keeps the width of its longest combination; the rest of the row stays empty.
    HotKey1->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    keyRow->addWidget(HotKey1);
    keyRow->addStretch(1);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(Button2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(RadioGroup1);
    layout->addWidget(RadioGroup2);
    layout->addSpacing(8);
    layout->addLayout(keyRow);
    layout->addSpacing(8);
    layout->addLayout(buttonRow);
    layout->addStretch(1);

    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

void TStartupPage::clearHotKey()
{
    HotKey1->clear();
}

void TStartupPage::TabSheet5Show()
{
    RadioGroup1->setItemIndex(ShortcutExists(kLinkName, kShortcutDesktop, QString()) ? kItemCreate
                                                                                     : kItemDelete);
    RadioGroup2->setItemIndex(
        ShortcutExists(kLinkName, kShortcutPrograms, kMenuFolder) ? kItemCreate : kItemDelete);
}

void TStartupPage::Button2Click()
{
    const quint16 hotKey = HotKey1->hotKeyWord();
    const int desktop = carryOut(RadioGroup1->itemIndex(), kShortcutDesktop, QString(), hotKey);
    const int menu = carryOut(RadioGroup2->itemIndex(), kShortcutPrograms, kMenuFolder, hotKey);
    // Either failure is told: a missing desktop launcher must not pass for made because the
    // menu entry after it was written.
    const auto failed = [](int r) { return r != 0 && r != kCreateOk; };
    if (failed(desktop) || failed(menu))
        MessageBox(QStringLiteral("ショートカットの作成に失敗しました"), kCaptionError);
}

void TStartupPage::selected()
{
    // A page shown on screen runs its show handler itself.
    if (!isVisible()) TabSheet5Show();
}

void TStartupPage::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    TabSheet5Show();
}

} // namespace qn
