// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/apply.h"

#include "core/datamodule.h"
#include "core/mainhost.h"
#include "core/pzconv.h"
#include "datetime/datetimeformat.h"
#include "edit/fontcolor.h"
#include "edit/synedit.h"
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
    FontSpec s = parts;
    s.name.clear();
    s.size = 0;
    s.height = 0;
    return toQFont(s);
}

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
    if (window.windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on) return;
    const bool shown = window.isVisible();
    const QRect geometry = window.geometry();
    window.setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (!shown) return;
    const bool quiet = window.testAttribute(Qt::WA_ShowWithoutActivating);
    window.setAttribute(Qt::WA_ShowWithoutActivating, true);
    window.setGeometry(geometry);
    window.show();
    window.setAttribute(Qt::WA_ShowWithoutActivating, quiet);
}

// Everything the editor's looks are made of. Setting any of them again, even unchanged, makes
// the editor throw away its layout and wrap the whole memo anew, which in a big memo takes
// seconds and holds up every caret move until it is done; the settings dialog's OK applies
// all settings each time.
QString editorLooksKey(const Settings& s, const QPalette& pal)
{
    QStringList parts;
    const auto font = [&parts](const FontSpec& f) {
        parts << QString::number(f.charset) << QString::number(f.height) << f.name
              << QString::number(f.pitch) << QString::number(f.size) << QString::number(f.color)
              << QString::number(int(f.bold) | int(f.italic) << 1 | int(f.underline) << 2 |
                                 int(f.strikeOut) << 3);
    };
    font(s.EditorFont);
    font(s.URIFont);
    font(s.URIVisitedFont);
    font(s.GutterFont);
    for (qint64 v :
         {qint64(s.EditorBackColor), qint64(s.URIColor), qint64(s.URIBackColor),
          qint64(s.URIVisitedColor), qint64(s.URIVisitedBackColor), qint64(s.GutterBackColor),
          qint64(s.GutterVisible), qint64(s.ShowGutterLineNum), qint64(s.GutterWidth),
          qint64(s.ShowRightEdge), qint64(s.RightEdge), qint64(s.RightEdgeColor),
          qint64(s.TabWidth), qint64(s.ExtraLineSpacing), pal.cacheKey()})
        parts << QString::number(v);
    return parts.join(QLatin1Char('|'));
}

} // namespace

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
    const QString looksKey = editorLooksKey(s, pal);
    if (ed->property("qnLooksKey").toString() != looksKey) {
        ed->setProperty("qnLooksKey", looksKey);
        const auto look = [&](qint32 fg, qint32 bg, const FontSpec& f) {
            return TSynEdit::LinkLook{color(fg), color(bg), f.bold, f.italic, f.underline};
        };
        ed->setLooks(editorFont, color(s.EditorFont.color), color(s.EditorBackColor),
                     look(s.URIColor, s.URIBackColor, s.URIFont),
                     look(s.URIVisitedColor, s.URIVisitedBackColor, s.URIVisitedFont));
        ed->setSelectionForegroundColor(color(s.EditorBackColor));
        ed->setSelectionBackgroundColor(color(s.EditorFont.color));
        ed->setCaretForegroundColor(color(s.EditorFont.color));

        ed->setMarginsFont(toQFont(s.GutterFont));
        ed->setMarginsForegroundColor(color(s.GutterFont.color));
        ed->setMarginsBackgroundColor(color(s.GutterBackColor));
        // The width then follows the memo's line count as it grows or shrinks.
        ed->setGutter(s.GutterVisible, s.ShowGutterLineNum, s.GutterWidth);

        if (s.ShowRightEdge) {
            ed->setEdgeMode(QsciScintilla::EdgeLine);
            ed->setEdgeColumn(s.RightEdge);
        } else {
            ed->setEdgeMode(QsciScintilla::EdgeNone);
        }
        ed->setEdgeColor(color(s.RightEdgeColor));
        ed->setTabWidth(s.TabWidth);
        ed->setExtraAscent(s.ExtraLineSpacing / 2);
        ed->setExtraDescent(s.ExtraLineSpacing - s.ExtraLineSpacing / 2);
    }
    ed->setCaretRuleColor(color(s.CursorLineULColor));

    QFont listFont = styledDefault(s.ListViewFont1);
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

    if (s.AlphaBlend < 0) s.AlphaBlend = 255;
    if (s.AlphaBlend <= 255) form.setWindowOpacity(s.AlphaBlend / 255.0);

    applyKanaConvType(dm.PzConv1, s.KanaConvType);

    ed->setWordWrap(s.WordWrap);
    if (QAction* wrap = host.action("actTurnBack")) {
        wrap->setCheckable(true);
        wrap->setChecked(s.WordWrap);
    }

    QList<int> sizes = parts.splitter->sizes();
    if (sizes.size() == 2) {
        const int total = sizes[0] + sizes[1];
        sizes[0] = s.FileListHeight;
        sizes[1] = std::max(1, total - s.FileListHeight);
        parts.splitter->setSizes(sizes);
    }
    parts.list->setColumnWidth(0, s.ListViewColumn1);
    parts.list->setColumnWidth(1, s.ListViewColumn2);
    parts.list->setColumnWidth(2, s.ListViewColumn3);

    if (s.MainFormPosX != -1 && s.MainFormPosY != -1) {
        const QRect screen = QGuiApplication::primaryScreen()
                                 ? QGuiApplication::primaryScreen()->geometry()
                                 : QRect(0, 0, 1280, 1024);
        form.move(clampEdge(s.MainFormPosX, screen.width(), form.width()),
                  clampEdge(s.MainFormPosY, screen.height(), form.height()));
    }
    dm.StatusFormat = BuildStatusFormat(s);
    ed->viewport()->update();
    return true;
}

} // namespace qn
