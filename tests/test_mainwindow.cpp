// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: menus and keys against the action table, the header mark, the window
// following actAppStatus, actPaste following the focus, and the version dialog.

#include "apphelpers.h"

#include "app/aboutbox.h"
#include "app/menus.h"
#include "platform/cp932.h"
#include "platform/shell.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <functional>
#include <gtest/gtest.h>

using namespace qn;
using namespace qn::test;

namespace
{

// Flattens a menu into comparable strings: "-" for a separator, the caption in brackets for a
// submenu, and otherwise the action's objectName. Tests can then compare structure without
// depending on plain items' captions.
QStringList itemsOf(const QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            out << "-";
        else if (a->menu())
            out << "[" + a->text() + "]";
        else
            out << a->objectName();
    }
    return out;
}

} // namespace

// Compares each top-level menu's caption and contents in order, then the context menu returned by
// PopupMenu2.
TEST(MainWindow, MenuBarHoldsTheSubmenusInOrder)
{
    ProgramFixture p;
    p.start();
    const struct {
        QString title;
        QStringList items;
    } menus[] = {
        {"ファイル(&F)",
         {"actNewMemo", "actRename", "actRenameFirstLine", "actChangeUsrDir", "actDelFile", "-",
          "[文字コードを指定して開き直す(&E)]", "actConvertEncoding", "-", "actPrint",
          "actPrintPreview", "actPrintSetting", "-", "actClose"}},
        {"編集(&E)",
         {"actUndo", "actRedo", "-", "actFind", "actReplace", "-", "actCut", "actCopy", "actPaste",
          "actSelectAll", "-", "actDate", "actTime"}},
        {"表示(&V)", {"actPrevEdit", "actNextEdit", "-", "actFilterMemos"}},
        {"変換(&C)",
         {"actToKatakana", "actToHiragana", "actToZenkaku", "actToHankaku", "actToUpper",
          "actToLower"}},
        {"ツール(&T)",
         {"actSendMail", "actAddrList", "-", "actWebSearch", "actWebSearchSet", "-", "actCompPro",
          "-", "actOpenPath", "-", "[クリップボードの監視(&C)]"}},
        {"設定(&O)", {"actTurnBack", "actSetting"}},
        {"ヘルプ(&H)", {"actVersion", "actHelp"}},
    };
    const QList<QAction*> top = p.form->menuBar()->actions();
    // The counts have to match first, so that indexing menus[i] in the loop stays in range.
    ASSERT_EQ(top.size(), int(std::size(menus)));
    for (int i = 0; i < top.size(); ++i) {
        SCOPED_TRACE(menus[i].title.toStdString());
        EXPECT_EQ(top[i]->text(), menus[i].title);
        EXPECT_EQ(itemsOf(top[i]->menu()), menus[i].items);
    }
    EXPECT_EQ(itemsOf(p.form->PopupMenu2()),
              (QStringList{"actPrevEdit", "actNextEdit", "-", "actNewMemo", "actRename",
                           "actChangeUsrDir", "actDelFile"}));
}

TEST(MainWindow, CaptionsAndKeys)
{
    ProgramFixture p;
    p.start();
    const struct {
        const char* name;
        QString caption;
        QString keys;
    } rows[] = {
        {"actNewMemo", "新規作成(&N)", "Ctrl+N"},
        {"actRename", "名前の変更(&R)", "F2"},
        {"actRenameFirstLine", "一行目をファイル名にする(&O)", "Ctrl+F2"},
        {"actDelFile", "削除(&D)", "Ctrl+Del"},
        {"actPrintPreview", "印刷プレビュー(&V)", "Ctrl+Shift+P"},
        {"actClose", "終了(&X)", ""},
        {"actDate", "日付を挿入(&D)", "Alt+;"},
        {"actTime", "時刻を挿入(&T)", "Alt+:"},
        {"actPrevEdit", "前のファイル(&P)", "F10, Ctrl+Shift+Tab"},
        {"actNextEdit", "次のファイル(&N)", "F11, Ctrl+Tab"},
        {"actFilterMemos", "メモを絞り込む(&L)", "Ctrl+Shift+F"},
        {"actNextMatch", "次の一致(&X)", "F3"},
        {"actPrevMatch", "前の一致(&Y)", "Shift+F3"},
        {"actWebSearchSet", "Web検索設定(&F)", "Ctrl+F7"},
        // Ctrl+Space switches the input method on most Japanese desktops; Alt+/ reaches the
        // completion there.
        {"actCompPro", "入力補完(&P)", "Ctrl+Space, Alt+/"},
        {"actSetting", "設定(&S)", "F4"},
        {"actHelp", "ヘルプ(&H)", "F1"},
        {"actAppStatus", "Quellnote2", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        QAction* a = p.form->action(r.name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), r.caption);
        QStringList keys;
        // PortableText yields locale-independent names such as "Ctrl+Del". Several shortcuts are
        // joined with ", ", and an action with none gives an empty string.
        for (const QKeySequence& k : a->shortcuts())
            keys << k.toString(QKeySequence::PortableText);
        EXPECT_EQ(keys.join(", "), r.keys);
    }
    // Right after start there is nothing to undo or redo, while Find is available at once.
    EXPECT_FALSE(p.form->action("actUndo")->isEnabled());
    EXPECT_FALSE(p.form->action("actRedo")->isEnabled());
    EXPECT_TRUE(p.form->action("actFind")->isEnabled());
    EXPECT_EQ(p.form->windowTitle(), "Quellnote2");
}

TEST(MainWindow, MenuShowsBothCompletionKeys)
{
    ProgramFixture p;
    p.start();
    QMenu* tools = nullptr;
    // The Tools menu is found by its caption, not by its position.
    for (QAction* a : p.form->menuBar()->actions())
        if (a->text() == QStringLiteral("ツール(&T)")) tools = a->menu();
    // itemText belongs to TMenu, so the cast has to succeed; it gives null if the menu is a plain
    // QMenu.
    auto* menu = dynamic_cast<TMenu*>(tools);
    ASSERT_NE(menu, nullptr);
    const struct {
        const char* name;
        QString shown;
    } rows[] = {
        {"actCompPro", "入力補完(&P)\tCtrl+Space, Alt+/"},
        {"actWebSearchSet", "Web検索設定(&F)\tCtrl+F7"},
        {"actOpenPath", "選択範囲を実行する(&O)"},
    };
    // itemText shows the caption, a tab and the keys. actOpenPath has no shortcut, so its text has
    // no tab.
    for (const auto& r : rows)
        EXPECT_EQ(menu->itemText(*p.form->action(r.name)), r.shown) << r.name;
    // Where an input method takes Ctrl+Space, the menu's status tip points to Alt+/.
    EXPECT_TRUE(p.form->action("actCompPro")->statusTip().contains("Alt+/"));
    // Elsewhere a second key stays out of the menu, as it always was.
    auto* view = dynamic_cast<TMenu*>(p.form->menuBar()->actions().at(2)->menu());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->itemText(*p.form->action("actNextEdit")),
              QStringLiteral("次のファイル(&N)\tF11"));
}

TEST(MainWindow, EditorHasTheFocusAgainWhenABoxOrDialogCloses)
{
    ProgramFixture p;
    p.start();
    p.boxes.clear(); // the notice of the first start
    p.form->show();
    QApplication::setActiveWindow(p.form.get());
    // The modal handler rejects at once, so every dialog returns without running an event loop.
    SeamGuard modal(setModalHandler, [](QDialog&) { return int(QDialog::Rejected); });
    const struct {
        const char* name;
        std::function<void()> run;
    } rows[] = {
        {"box", [] { MessageBox(QStringLiteral("x"), kCaptionInfo); }},
        {"version dialog", [&p] { p.form->action("actVersion")->trigger(); }},
        {"folder browser", [&p] { BrowseForFolder(p.form.get(), QStringLiteral("t"), p.dir); }},
    };
    // An empty result stands for a cancelled folder choice.
    SeamGuard browser(setFolderBrowserHandler,
                      [](QWidget*, const QString&, const QString&) { return QString(); });
    for (const auto& r : rows) {
        // Focus is moved away from the editor first, so the check after run shows that closing the
        // box or dialog brought it back.
        p.form->ListView1()->setFocus();
        ASSERT_EQ(p.form->focusWidget(), p.form->ListView1()) << r.name;
        r.run();
        EXPECT_EQ(p.form->focusWidget(), p.form->SynEdit1()) << r.name;
    }
    // With no dialog open, the box is owned by the main window.
    ASSERT_FALSE(p.boxes.empty());
    EXPECT_EQ(p.boxes[0].owner, p.form.get());
}

TEST(MainWindow, BoxRaisedFromAModalDialogBelongsToIt)
{
    ProgramFixture p;
    p.start();
    p.boxes.clear(); // the notice of the first start
    p.form->show();
    QDialog dialog(p.form.get());
    // Shows the dialog application-modal and raises a box while it is visible, so the box's owner
    // has to be the dialog rather than the main window.
    SeamGuard modal(setModalHandler, [](QDialog& d) {
        d.setWindowModality(Qt::ApplicationModal);
        d.show();
        MessageBox(QStringLiteral("inside"), kCaptionWarning);
        d.hide();
        return int(QDialog::Rejected);
    });
    RunModal(dialog);
    ASSERT_EQ(p.boxes.size(), 1u);
    EXPECT_EQ(p.boxes[0].owner, &dialog);
}

TEST(MainWindow, HeaderMarkAndLabelHeight)
{
    ProgramFixture p;
    p.start();
    // The label starts with a space and ends with a newline; after an edit, the update mark is
    // placed before that newline.
    EXPECT_EQ(p.form->Label1()->text(), " " + p.usr() + "/memo.txt\n");
    p.editor().replaceSelectedMemoText("x");
    EXPECT_EQ(p.form->Label1()->text(), " " + p.usr() + QStringLiteral("/memo.txt(更新)\n"));
    EXPECT_GE(p.form->Label1()->font().pointSizeF(), 10.0);
    const int px = QFontInfo(p.form->Label1()->font()).pixelSize();
    // The label is sized for two lines plus 6 pixels. For example, a 13 px font gives 6 + 26 = 32.
    EXPECT_EQ(p.form->Label1()->height(), 6 + 2 * px);
}

TEST(MainWindow, WindowFollowsAppStatusAndPasteFollowsTheFocus)
{
    ProgramFixture p;
    p.start();
    p.form->show();
    QApplication::setActiveWindow(p.form.get());
    // processEvents lets the focus change land before idleUpdate recomputes which actions are
    // enabled.
    p.editor().setFocus();
    QApplication::processEvents();
    p.form->idleUpdate();
    EXPECT_TRUE(p.form->action("actPaste")->isEnabled());
    p.form->ListView1()->setFocus();
    QApplication::processEvents();
    p.form->idleUpdate();
    EXPECT_FALSE(p.form->action("actPaste")->isEnabled());

    // Toggling actAppStatus enables and disables the whole window with it.
    p.form->action("actAppStatus")->setEnabled(false);
    EXPECT_FALSE(p.form->isEnabled());
    p.form->action("actAppStatus")->setEnabled(true);
    EXPECT_TRUE(p.form->isEnabled());
}

TEST(MainWindow, VersionDialogTextsAndLink)
{
    ProgramFixture p;
    p.start();
    QStringList seen;
    // Records title, version and Label1 each time the dialog is shown. Triggering twice checks
    // that a second showing gives the same texts.
    SeamGuard modal(setModalHandler, [&](QDialog& d) {
        auto& box = static_cast<TAboutBox&>(d);
        seen << d.windowTitle() + "|" + box.Version->text() + "|" + box.Label1->text();
        EXPECT_TRUE(box.OKButton->isDefault());
        return int(QDialog::Accepted);
    });
    p.form->action("actVersion")->trigger();
    p.form->action("actVersion")->trigger();
    const QString expected = QStringLiteral("バージョン情報|Version 2.09|Last Update: 2007/02/16");
    EXPECT_EQ(seen, (QStringList{expected, expected}));

    QStringList launched;
    // Captures the launch arguments instead of opening anything, and reports success.
    SeamGuard launches(setLaunchHandler, [&](const Launch& l) {
        launched << l.arguments;
        return true;
    });
    // Clicking Label2 has to launch exactly the home page address.
    p.form->AboutBox()->Label2Click();
    EXPECT_EQ(launched, QStringList{QString::fromLatin1(kHomePage)});
}

TEST(MainWindow, VersionDialogPanelHasAllFourEdges)
{
    // A lowered outer and a raised inner bevel: each side shows a dark line against the
    // white dialog (the light lines of a lone sunken panel vanish in white).
    TAboutBox box;
    box.show();
    ASSERT_NE(box.Panel1, nullptr);
    const QImage image = box.Panel1->grab().toImage();
    const int w = image.width(), h = image.height();
    // Looks at two pixels starting at the edge and stepping inward, and reports whether either one
    // is darker than gray 200.
    const auto darkWithin = [&image](QPoint from, QPoint step) {
        for (int i = 0; i < 2; ++i) {
            const QPoint at = from + i * step;
            if (qGray(image.pixel(at)) < 200) return true;
        }
        return false;
    };
    EXPECT_TRUE(darkWithin({w / 2, 0}, {0, 1})) << "top";
    EXPECT_TRUE(darkWithin({0, h / 2}, {1, 0})) << "left";
    EXPECT_TRUE(darkWithin({w / 2, h - 1}, {0, -1})) << "bottom";
    EXPECT_TRUE(darkWithin({w - 1, h / 2}, {-1, 0})) << "right";
    // Inside the bevels the panel is as white as the dialog.
    EXPECT_EQ(qGray(image.pixel(w / 2, 3)), 255);
}

TEST(MainWindow, ConversionCommandsFollowTheSelectionAndChangeIt)
{
    ProgramFixture p;
    p.start();
    p.form->show();
    const QByteArray memo = cp932::fromUtf8("ひらがな abc");
    const struct {
        const char* action;
        const char* want;
    } rows[] = {
        {"actToKatakana", "ヒラガナ abc"},
        {"actToZenkaku", "ひらがな　ａｂｃ"},
        {"actToUpper", "ひらがな ABC"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.action);
        p.editor().setMemoText(memo);
        p.form->idleUpdate();
        // With nothing selected, the conversion command is disabled.
        EXPECT_FALSE(p.form->action(r.action)->isEnabled());
        // Selects the whole memo by its CP932 byte length, the unit the editor's selection is
        // given in here.
        p.editor().setSelection(0, int(memo.size()));
        p.form->idleUpdate();
        ASSERT_TRUE(p.form->action(r.action)->isEnabled());
        p.form->action(r.action)->trigger();
        EXPECT_EQ(cp932::toUtf8(p.editor().memoText()), QString::fromUtf8(r.want));
    }
}

TEST(MainWindow, FindCommandOpensItsDialogAndDisablesTheWindow)
{
    ProgramFixture p;
    p.start();
    p.form->show();
    p.editor().setMemoText("one two one");
    p.form->action("actFind")->trigger();
    QApplication::processEvents();
    QWidget* dialog = nullptr;
    // Searches the visible top-level widgets for the find dialog by class name, since the trigger
    // does not return it.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits("qn::TFindDialog")) dialog = w;
    ASSERT_NE(dialog, nullptr);
    // The main window stays disabled while the find dialog is open and is enabled again once it
    // closes.
    EXPECT_FALSE(p.form->isEnabled());
    dialog->close();
    QApplication::processEvents();
    EXPECT_TRUE(p.form->isEnabled());
}
