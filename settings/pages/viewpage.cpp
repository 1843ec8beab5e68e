// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/pages/viewpage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qn
{

// Lays out tab width and line spacing, the grid-line check, the gutter and right-margin groups,
// the stay-on-top check and the opacity slider, and binds each one to its field of the settings
// record.
TViewPage::TViewPage(QWidget* parent)
    : TSettingsPage(SettingsPage::View, QStringLiteral("表示"), parent)
{
    auto* v = new QVBoxLayout(this);

    // Tab width runs from 1 to 1024 and extra line spacing from 0 to 255.
    UpDown4 = pageSpin(1, 1024, this);
    UpDown6 = pageSpin(0, 255, this);
    auto* top = new QGridLayout;
    top->addWidget(pageLabel(QStringLiteral("タブ幅(&T)"), UpDown4, this), 0, 0);
    top->addWidget(UpDown4, 0, 1);
    top->addWidget(pageLabel(QStringLiteral("行間(&S)"), UpDown6, this), 0, 2);
    top->addWidget(UpDown6, 0, 3);
    // Column 4 takes the spare width, so both label and box pairs stay at the left.
    top->setColumnStretch(4, 1);
    v->addLayout(top);
    CheckBox15 = new QCheckBox(QStringLiteral("ファイル一覧のグリッドラインを表示する(&V)"), this);
    v->addWidget(CheckBox15);

    auto* gutter = new QGroupBox(QStringLiteral("左余白"), this);
    CheckBox3 = new QCheckBox(QStringLiteral("左余白の表示(&L)"), gutter);
    UpDown2 = pageSpin(1, 512, gutter);
    GutterWidthLabel = pageLabel(QStringLiteral("左余白の幅（ピクセル）"), UpDown2, gutter);
    CheckBox5 = new QCheckBox(QStringLiteral("行番号の表示(&N)"), gutter);
    auto* gv = new QVBoxLayout(gutter);
    gv->addWidget(CheckBox3);
    gv->addWidget(GutterWidthLabel);
    gv->addWidget(UpDown2);
    gv->addWidget(CheckBox5);

    auto* edge = new QGroupBox(QStringLiteral("右マージン"), this);
    CheckBox4 = new QCheckBox(QStringLiteral("右マージンの表示(&R)"), edge);
    UpDown3 = pageSpin(1, 4096, edge);
    auto* ev = new QVBoxLayout(edge);
    ev->addWidget(CheckBox4);
    ev->addWidget(pageLabel(QStringLiteral("右マージンの位置(&X)"), UpDown3, edge));
    ev->addWidget(UpDown3);
    ev->addStretch();

    auto* groups = new QHBoxLayout;
    groups->addWidget(gutter);
    groups->addWidget(edge);
    v->addLayout(groups);

    CheckBox11 = new QCheckBox(QStringLiteral("常に手前に表示(&T)"), this);
    v->addWidget(CheckBox11);
    ScrollBar1 = new QScrollBar(Qt::Horizontal, this);
    // The range 0..255 matches setBlend, where 255 means opaque. A click in the trough moves the
    // value by 16.
    ScrollBar1->setRange(0, 255);
    ScrollBar1->setPageStep(16);
    v->addWidget(
        pageLabel(QStringLiteral("不透明度（Windows2000/XPのみ）  (&A)"), ScrollBar1, this));
    auto* slider = new QHBoxLayout;
    slider->addWidget(new QLabel(QStringLiteral("← MIN"), this));
    slider->addWidget(ScrollBar1, 1);
    slider->addWidget(new QLabel(QStringLiteral("MAX →"), this));
    v->addLayout(slider);
    v->addStretch();

    // The handler listens to clicked, not toggled, and a check set from code emits no clicked.
    // That is why reloaded calls the handler itself.
    connect(CheckBox3, &QCheckBox::clicked, this, &TViewPage::CheckBox3Click);
    connect(ScrollBar1, &QScrollBar::valueChanged, this, &TViewPage::ScrollBar1Change);

    setRows({
        {UpDown4, &Settings::TabWidth},
        {UpDown6, &Settings::ExtraLineSpacing},
        {CheckBox3, &Settings::GutterVisible},
        {CheckBox5, &Settings::ShowGutterLineNum},
        {UpDown2, &Settings::GutterWidth},
        {CheckBox4, &Settings::ShowRightEdge},
        {UpDown3, &Settings::RightEdge},
        {CheckBox11, &Settings::ThisSideView},
        {ScrollBar1, &Settings::AlphaBlend},
        {CheckBox15, &Settings::ShowGridLine},
    });
}

// After the record is loaded, the gutter's controls take the enabled state of the loaded switch.
void TViewPage::reloaded()
{
    CheckBox3Click();
}

void TViewPage::CheckBox3Click()
{
    // With the gutter off, the line-number check, the width box and its label are greyed out, but
    // their values stay as they are, so apply still stores them.
    const bool on = CheckBox3->isChecked();
    CheckBox5->setEnabled(on);
    UpDown2->setEnabled(on);
    GutterWidthLabel->setEnabled(on);
}

void TViewPage::ScrollBar1Change()
{
    // The raw 0..255 value is passed on; the dialog turns it into the main window's opacity
    // through setBlend.
    emit opacityPreviewed(ScrollBar1->value());
}

} // namespace qn
