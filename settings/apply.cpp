// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/apply.h"

#include "core/mainhost.h"
#include "core/pzconv.h"
#include "datetime/datetimeformat.h"
#include "edit/fontcolor.h"
#include "edit/synedit.h"
#include "store/datamodule.h"
#include "store/filelistmodel.h"

#include <QAction>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QSplitter>
#include <QTableView>

namespace qn
{

namespace
{

// A style-only font: the default face and size with the settings' flags.
QFont styledDefault(const FontSpec& parts)
{
    // Works on a copy, so the settings record keeps its font name and sizes.
    FontSpec s = parts;
    s.name.clear();
    s.size = 0;
    s.height = 0;
    return toQFont(s);
}

// Keeps a saved window position usable on this screen: a position past the far edge puts the
// window flush against it, one so far negative that the whole window would be off the near side
// goes to 0, and any other position is kept. Example: screen 1280, window 800: 1300 gives 480,
// -900 gives 0, -500 stays -500.
int clampEdge(int pos, int screen, int window)
{
    if (pos > screen) return screen - window;
    if (pos < -window) return 0;
    return pos;
}

// Changing a window flag hides a shown window; show it again in the same place without
// taking the focus from whatever has it.
void setStayOnTop(QWidget& window, bool on)
{
    // An unchanged setting returns here, so the window is not hidden and shown again for nothing.
    if (window.windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on) return;
    const bool shown = window.isVisible();
    // Read before the flag changes, so the window comes back where it was.
    const QRect geometry = window.geometry();
    window.setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (!shown) return;
    // The caller's value of the attribute is put back after the show, so later shows activate as
    // before.
    const bool quiet = window.testAttribute(Qt::WA_ShowWithoutActivating);
    window.setAttribute(Qt::WA_ShowWithoutActivating, true);
    window.setGeometry(geometry);
    window.show();
    window.setAttribute(Qt::WA_ShowWithoutActivating, quiet);
}

} // namespace

// Returns true on every path; it also writes back into the record (AlphaBlend).
bool ApplySettings(MainHost& host, TDataModule1& dm)
{
    Settings& s = dm.S;
    QMainWindow& form = host.mainWindow();
    const WindowParts parts = host.windowParts();
    TSynEdit* ed = &host.editor();
    const QPalette pal = QGuiApplication::palette();
    const auto color = [&pal](qint32 v) { return toQColor(v, pal); };

    form.resize(s.WindowWidth, s.WindowHeight);
    const QFont editorFont = toQFont(s.EditorFont);
    form.setFont(editorFont);
    ed->setCaretOffset(s.EditorSelStart);
    ed->applyLooks(s, pal);

    QFont listFont = styledDefault(s.ListViewFont1);
    // List fonts under 10 points are raised to 10; a size of 0 or less is left as it is.
    if (listFont.pointSizeF() > 0 && listFont.pointSizeF() < 10) listFont.setPointSize(10);
    parts.list->setFont(listFont);
    {
        QPalette lp = parts.list->palette();
        lp.setColor(QPalette::Base, color(s.ListViewBackColor1));
        lp.setColor(QPalette::Text, color(s.ListViewFont1.color));
        parts.list->setPalette(lp);
    }
    QFont stripeFont = styledDefault(s.ListViewFont2);
    if (stripeFont.pointSizeF() > 0 && stripeFont.pointSizeF() < 10) stripeFont.setPointSize(10);
    parts.listModel->setStripe(stripeFont, color(s.ListViewFont2.color),
                               color(s.ListViewBackColor2));
    // Plain and striped rows share one height: the taller font's line plus 4 pixels.
    parts.list->verticalHeader()->setDefaultSectionSize(
        std::max(QFontMetrics(listFont).height(), QFontMetrics(stripeFont).height()) + 4);

    parts.header->setFont(styledDefault(s.MiddleBarFont));
    {
        QPalette lp = parts.header->palette();
        lp.setColor(QPalette::WindowText, color(s.MiddleBarFont.color));
        lp.setColor(QPalette::Window, color(s.MiddleBarBackColor));
        parts.header->setPalette(lp);
    }

    ed->setAutoIndent(s.AutoIndent);
    ed->setColumnSelect(s.ColumnSelect);

    setStayOnTop(form, s.ThisSideView);
    parts.list->setShowGrid(s.ShowGridLine);

    // A negative AlphaBlend is stored back as 255, fully opaque; a value above 255 leaves the
    // opacity as it was. Example: 128 gives an opacity of about 0.5.
    if (s.AlphaBlend < 0) s.AlphaBlend = 255;
    if (s.AlphaBlend <= 255) form.setWindowOpacity(s.AlphaBlend / 255.0);

    applyKanaConvType(dm.PzConv1, s.KanaConvType);

    ed->setWordWrap(s.WordWrap);
    // Without that action only the editor's wrapping changes.
    if (QAction* wrap = host.action("actTurnBack")) {
        wrap->setCheckable(true);
        wrap->setChecked(s.WordWrap);
    }

    QList<int> sizes = parts.splitter->sizes();
    // Only a splitter of two panes is sized: the first gets FileListHeight, the second the rest of
    // the current total but at least 1. Example: total 600 and FileListHeight 200 give 200 and
    // 400.
    if (sizes.size() == 2) {
        const int total = sizes[0] + sizes[1];
        sizes[0] = s.FileListHeight;
        sizes[1] = std::max(1, total - s.FileListHeight);
        parts.splitter->setSizes(sizes);
    }
    parts.list->setColumnWidth(0, s.ListViewColumn1);
    parts.list->setColumnWidth(1, s.ListViewColumn2);
    parts.list->setColumnWidth(2, s.ListViewColumn3);

    // -1 in either coordinate means no saved place, and the window stays where it is; with no
    // primary screen, 1280 by 1024 is assumed.
    if (s.MainFormPosX != -1 && s.MainFormPosY != -1) {
        const QRect screen = QGuiApplication::primaryScreen()
                                 ? QGuiApplication::primaryScreen()->geometry()
                                 : QRect(0, 0, 1280, 1024);
        form.move(clampEdge(s.MainFormPosX, screen.width(), form.width()),
                  clampEdge(s.MainFormPosY, screen.height(), form.height()));
    }
    // Rebuilt from the record just applied; the viewport update repaints the editor in its new
    // looks.
    dm.StatusFormat = BuildStatusFormat(s);
    ed->viewport()->update();
    return true;
}

} // namespace qn
