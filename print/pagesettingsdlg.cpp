// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/pagesettingsdlg.h"

#include "settings/fontdialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qn
{

// Builds the page settings dialog and moves values between its controls and a TPrintSettings: load
// fills the six margin spin boxes and the three switches and resets the font choice, settings
// reads the controls back, and the font button replaces the choice. The constructor puts the
// margins in a three-row grid with their captions and units, the switches and the font button
// below them, and OK and Cancel at the bottom. OK and Cancel map to accept and reject. A caller
// therefore calls load, runs the dialog, and reads settings and fontChoice only once it is
// accepted, as actPageSettingExecute does.
TPageSettingDlg::TPageSettingDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PageSettingDlg"));
    setWindowTitle(QStringLiteral("ページ設定"));
    auto* grid = new QGridLayout;
    // Each margin takes three grid columns: caption, spin box and the "(mm)" unit. col 0 fills
    // columns 0–2 and col 1 fills columns 3–5, so the bottom margin (row 0, col 1) puts its
    // caption in column 3, its spin box in 4 and its unit in 5.
    const auto margin = [this, grid](const char* name, const QString& caption, int row, int col) {
        auto* spin = new QSpinBox(this);
        spin->setObjectName(QString::fromLatin1(name));
        // QSpinBox clamps a value that load sets outside kMinMargin..kMaxMargin. Without wrapping,
        // stepping past one end stays there instead of jumping to the other end.
        spin->setRange(kMinMargin, kMaxMargin);
        spin->setWrapping(false);
        spin->setAlignment(Qt::AlignRight);
        auto* label = new QLabel(caption, this);
        // The buddy lets the caption's & mnemonic move the focus to the spin box.
        label->setBuddy(spin);
        grid->addWidget(label, row, col * 3);
        grid->addWidget(spin, row, col * 3 + 1);
        grid->addWidget(new QLabel(QStringLiteral("(mm)"), this), row, col * 3 + 2);
        return spin;
    };
    UpDown1 = margin("UpDown1", QStringLiteral("余白/上(&T)"), 0, 0);
    UpDown2 = margin("UpDown2", QStringLiteral("下(&B)"), 0, 1);
    UpDown3 = margin("UpDown3", QStringLiteral("左(&L)"), 1, 0);
    UpDown4 = margin("UpDown4", QStringLiteral("右(&R)"), 1, 1);
    UpDown5 = margin("UpDown5", QStringLiteral("ヘッダ(&H)"), 2, 0);
    UpDown6 = margin("UpDown6", QStringLiteral("フッタ(&F)"), 2, 1);
    grid->setColumnMinimumWidth(3, 16);

    CheckBox1 = new QCheckBox(QStringLiteral("行番号を印刷(&N)"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox2 = new QCheckBox(QStringLiteral("ヘッダーを印刷(&H)"), this);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox3 = new QCheckBox(QStringLiteral("フッターを印刷(&F)"), this);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    Button1 = new QPushButton(QStringLiteral("フォント(&F)"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Button1 and Button4 do not become the default button when they are focused, so Enter keeps
    // going to OK, which load makes the default.
    Button1->setAutoDefault(false);
    Button3 = new QPushButton(QStringLiteral("OK"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button4 = new QPushButton(QStringLiteral("キャンセル"), this);
    Button4->setObjectName(QStringLiteral("Button4"));
    Button4->setAutoDefault(false);

    auto* switches = new QVBoxLayout;
    switches->addWidget(CheckBox1);
    switches->addWidget(CheckBox2);
    switches->addWidget(CheckBox3);
    auto* options = new QHBoxLayout;
    options->addLayout(switches);
    options->addStretch(1);
    options->addWidget(Button1, 0, Qt::AlignTop);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button3);
    buttons->addWidget(Button4);
    auto* top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addSpacing(8);
    top->addLayout(options);
    top->addSpacing(8);
    top->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, &TPageSettingDlg::Button1Click);
    connect(Button3, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button4, &QPushButton::clicked, this, &QDialog::reject);
}

void TPageSettingDlg::load(const TPrintSettings& s, const FontSpec& editorFont)
{
    UpDown1->setValue(s.Top);
    UpDown2->setValue(s.Bottom);
    UpDown3->setValue(s.Left);
    UpDown4->setValue(s.Right);
    UpDown5->setValue(s.Header);
    UpDown6->setValue(s.Footer);
    CheckBox1->setChecked(s.LineNumbers);
    CheckBox2->setChecked(s.PrintHeader);
    CheckBox3->setChecked(s.PrintFooter);
    Button3->setDefault(true);
    // The editor font is kept apart from the choice so that the font button always starts from it.
    // The choice starts equal to it, so accepting without pressing the button returns the editor
    // font unchanged.
    m_editorFont = editorFont;
    m_choice = editorFont;
}

TPrintSettings TPageSettingDlg::settings() const
{
    TPrintSettings s;
    s.Top = UpDown1->value();
    s.Bottom = UpDown2->value();
    s.Left = UpDown3->value();
    s.Right = UpDown4->value();
    s.Header = UpDown5->value();
    s.Footer = UpDown6->value();
    s.LineNumbers = CheckBox1->isChecked();
    s.PrintHeader = CheckBox2->isChecked();
    s.PrintFooter = CheckBox3->isChecked();
    return s;
}

void TPageSettingDlg::Button1Click()
{
    // This starts from m_editorFont, not m_choice, so a second press throws away the font picked
    // by the first.
    FontSpec font = m_editorFont;
    ChooseFont(font, this);
    m_choice = font;
}

} // namespace qn
