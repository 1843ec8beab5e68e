// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings page "起動設定": launchers on the desktop and in the applications menu with a
// hot key. It acts on the launcher files at once and has no rows: it stores nothing in the
// settings record.

#include "settings/pages/settingspage.h"

#include <QGroupBox>

class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;

namespace qn
{

class THotKeyEdit;

class TStartupPage : public TSettingsPage
{
    Q_OBJECT
public:
    // A titled group of radio buttons of which none or one is chosen (-1 = none).
    class TRadioGroup : public QGroupBox
    {
    public:
        TRadioGroup(const QString& title, const QStringList& items, int columns,
                    QWidget* parent = nullptr);
        int itemIndex() const;
        void setItemIndex(int index);
        int count() const;
        QRadioButton* item(int index) const;

    private:
        QButtonGroup* m_group;
    };

    explicit TStartupPage(QWidget* parent = nullptr);

    // The hot key box goes back to no key; done at every opening of the dialog.
    void clearHotKey();
    // The page became visible: each group shows whether its launcher exists (create when it
    // does, delete when not). Also run from showEvent.
    void TabSheet5Show();
    // The button "実行（&E)": carries out both groups' choices.
    void Button2Click();

    TRadioGroup* RadioGroup1; // desktop
    TRadioGroup* RadioGroup2; // applications menu
    QLabel* Label19;
    THotKeyEdit* HotKey1;
    QPushButton* Button2;

    // Selected while the dialog is not on screen yet, the page still looks the launchers up.
    void selected() override;

protected:
    void reloaded() override { clearHotKey(); }
    void showEvent(QShowEvent* e) override;
};

} // namespace qn
