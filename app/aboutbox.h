// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The version dialog: name, version, date of the last update and a link to the home page.

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace qn
{

inline constexpr char kVersionText[] = "2.09";
inline constexpr char kLastUpdate[] = "2007/02/16";
inline constexpr char kHomePage[] = "https://quellnote2.example.org/";

class TAboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    // Sets the texts that change with each showing, then shows the dialog modally.
    void Execute();
    void Label2Click();

    QFrame* Panel1 = nullptr; // lowered outer and raised inner bevel
    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Notice = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* OKButton = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace qn
