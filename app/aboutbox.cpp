// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/aboutbox.h"

#include "platform/seams.h"
#include "platform/shell.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <qdrawutil.h>

namespace qn
{

namespace
{

// The program's icon: a memo sheet drawn once, so no image file has to travel with it.
QPixmap programIcon()
{
    // A 64 by 64 pixmap cleared to transparent, so only the drawn sheet shows against the dialog's
    // white background.
    QPixmap pm(64, 64);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0xFD, 0xFD, 0xF7));
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 2));
    // The sheet is a rounded rectangle 44 pixels wide and 52 tall, starting at (10, 6), with a
    // 2-pixel dark outline.
    p.drawRoundedRect(10, 6, 44, 52, 4, 4);
    p.setPen(QPen(QColor(0x00, 0x00, 0xFF), 2));
    // Five blue ruled lines, at y = 18, 25, 32, 39 and 46. The bound of 46 keeps the last line
    // inside the sheet, whose bottom edge is at y = 58.
    for (int y = 18; y <= 46; y += 7)
        p.drawLine(16, y, 48, y);
    return pm;
}

// A panel with a lowered outer bevel and a raised inner one. Qt's sunken panel alone draws
// its lower and right edges in the light colour, which vanishes against the white dialog;
// the inner bevel's dark lower and right lines keep all four sides visible.
class TBevelPanel : public QFrame
{
public:
    explicit TBevelPanel(QWidget* parent) : QFrame(parent)
    {
        setFrameStyle(QFrame::NoFrame);
        // Two pixels of margin keep the children clear of the two 1-pixel bevels that paintEvent
        // draws along the edges.
        setContentsMargins(2, 2, 2, 2);
        setAutoFillBackground(true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QPalette pal = palette();
        // Light and Dark are set here because the panel inherits the dialog's white palette.
        // Without this override, the light edges would not show against it.
        pal.setColor(QPalette::Light, Qt::white);
        pal.setColor(QPalette::Dark, QColor(0x80, 0x80, 0x80));
        // The outer lowered bevel covers the whole rect. The raised one is inset by one pixel, so
        // the two nest without overlapping.
        qDrawShadePanel(&p, rect(), pal, true, 1);
        qDrawShadePanel(&p, rect().adjusted(1, 1, -1, -1), pal, false, 1);
    }
};

} // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("バージョン情報"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QPalette pal = palette();
    // The window colour is white. The panel inherits this palette, which is why its paint event
    // replaces Light and Dark.
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    auto* outer = new QVBoxLayout(this);
    auto* panel = new TBevelPanel(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    Panel1 = panel;
    outer->addWidget(panel);
    auto* row = new QHBoxLayout(panel);
    auto* icon = new QLabel(panel);
    icon->setPixmap(programIcon());
    icon->setFixedSize(64, 64);
    icon->setScaledContents(true);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    row->addLayout(texts, 1);

    ProductName = new QLabel(QStringLiteral("Quellnote2"), panel);
    QFont big = ProductName->font();
    big.setPixelSize(16);
    ProductName->setFont(big);
    // Execute overwrites this text before each showing and fills the empty Label1, so only
    // ProductName and Notice keep their constructor texts.
    Version = new QLabel(QStringLiteral("Version 2.00"), panel);
    Label1 = new QLabel(panel);
    Notice = new QLabel(QStringLiteral("フリーソフトウェアです。"), panel);
    Label2 = new QLabel(QString::fromLatin1(kHomePage), panel);
    Label2->setCursor(Qt::PointingHandCursor);
    QFont link = Label2->font();
    link.setUnderline(true);
    Label2->setFont(link);
    QPalette lp = Label2->palette();
    // The home-page label is underlined and drawn in the palette's link colour so it reads as a
    // link. Clicks reach it only through this dialog's eventFilter.
    lp.setColor(QPalette::WindowText, palette().color(QPalette::Link));
    Label2->setPalette(lp);
    Label2->installEventFilter(this);
    for (QLabel* l : {ProductName, Version, Label1, Notice, Label2})
        texts->addWidget(l);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setDefault(true);
    OKButton->setAutoDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    outer->addWidget(OKButton, 0, Qt::AlignHCenter);
    // The size is fixed, so the layout never has to stretch the panel or the button.
    setFixedSize(298, 171);
}

void TAboutBox::Execute()
{
    Label1->setText(QStringLiteral("Last Update: ") + QString::fromLatin1(kLastUpdate));
    Version->setText(QStringLiteral("Version ") + QString::fromLatin1(kVersionText));
    // Centres the dialog on the parent by moving its centre onto the parent's. Without a parent,
    // the position is left to the window system.
    if (parentWidget()) move(parentWidget()->geometry().center() - rect().center());
    RunModal(*this);
}

void TAboutBox::Label2Click()
{
    ShellOpen(QString::fromLatin1(kHomePage));
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event)
{
    // Only a left-button release on the link label opens the page. Returning true keeps the label
    // from handling the event further; any other event takes the dialog's normal path.
    if (watched == Label2 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Label2Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace qn
