// SPDX-License-Identifier: GPL-3.0-or-later
// The settings command on a running program: the opacity preview, what survives OK, cancel,
// opening on a page.

#include "settingsdlgsupport.h"

using namespace qn;
using namespace qn::test;

// ---- The commands on a running program ----

using qn::test::ProgramFixture;

// Turns the window's opacity (0.0 to 1.0) back into the 0 to 255 scale of AlphaBlend. It rounds
// instead of truncating, so an opacity set from 200 reads back as 200 and not 199.
int blendOf(const QWidget& w)
{
    return int(std::lround(w.windowOpacity() * 255));
}

TEST(SettingsCommand, OpacityPreviewAndItsUndoOnCancel)
{
    // stored is AlphaBlend before the dialog opens, slider is where the user drags it, ok picks OK
    // or Cancel, and after is the opacity expected once the dialog closes. For example, in "cancel
    // from 200" the preview shows 100 and Cancel puts 200 back.
    const struct {
        const char* name;
        int stored;
        int slider;
        bool ok;
        int after;
    } rows[] = {{"cancel from 200", 200, 100, false, 200},
                {"cancel from opaque", 255, 30, false, 255},
                {"ok keeps the new value", 200, 100, true, 100},
                {"ok at the top is opaque", 100, 255, true, 255}};
    for (const auto& r : rows) {
        // Each row gets a fresh program, so one row's opacity cannot carry into the next.
        ProgramFixture p;
        p.start();
        p.dm->S.AlphaBlend = r.stored;
        // Setting the field alone does not change the window; applying the record is what sets its
        // opacity.
        ApplySettings(*p.form, *p.dm);
        ASSERT_EQ(blendOf(*p.form), r.stored) << r.name;
        Seams seams;
        int previewed = -1;
        // The script acts as the user while the dialog is modal, and what it returns is the result
        // of the modal run.
        seams.script = [&](QDialog& d) {
            auto& dlg = dynamic_cast<TSettingsDlg&>(d);
            // The slider starts at the stored value, so opening the dialog reads the record.
            EXPECT_EQ(dlg.view->ScrollBar1->value(), r.stored) << r.name;
            dlg.view->ScrollBar1->setValue(r.slider);
            // This is taken before OK or Cancel: moving the slider alone already changes the main
            // window.
            previewed = blendOf(*p.form);
            (r.ok ? dlg.OKBtn : dlg.CancelBtn)->click();
            return dlg.result();
        };
        p.form->action("actSetting")->trigger();
        EXPECT_EQ(seams.modalRuns, 1) << r.name;
        EXPECT_EQ(previewed, r.slider) << r.name;
        EXPECT_EQ(blendOf(*p.form), r.after) << r.name;
        // Only OK writes the slider's value into the record. Cancel leaves the stored value.
        EXPECT_EQ(p.dm->S.AlphaBlend, r.ok ? r.slider : r.stored) << r.name;
    }
}

TEST(SettingsCommand, SelectionCaretAndColumnsSurviveOk)
{
    ProgramFixture p;
    p.start();
    // The first line is multibyte and the lines end in CRLF. The selection then starts inside that
    // line and crosses the line break, so it must come back exactly as it was.
    p.editor().setMemoText(qn::cp932::fromUtf8("一行目です\r\nsecond line\r\nthird"));
    p.editor().setSelection(4, 12);
    const QByteArray selected = p.editor().selectedMemoText();
    ASSERT_EQ(selected.size(), 12);
    // The widths are set on the list, not in the record. OK is expected to take them into the
    // record before applying.
    p.form->ListView1()->setColumnWidth(0, 123);
    p.form->ListView1()->setColumnWidth(2, 77);
    Seams seams;
    seams.script = [](QDialog& d) {
        auto& dlg = dynamic_cast<TSettingsDlg&>(d);
        // Tab width is the only change made, so everything checked afterwards must have survived
        // applying.
        dlg.view->UpDown4->setValue(8);
        dlg.OKBtn->click();
        return dlg.result();
    };
    p.form->action("actSetting")->trigger();
    ASSERT_EQ(seams.modalRuns, 1);
    EXPECT_EQ(p.editor().selStart(), 4);
    EXPECT_EQ(p.editor().selLength(), 12);
    EXPECT_EQ(p.editor().selectedMemoText(), selected);
    EXPECT_EQ(p.dm->S.EditorSelStart, 4);
    EXPECT_EQ(p.dm->S.TabWidth, 8);
    EXPECT_EQ(p.editor().tabWidth(), 8);
    EXPECT_EQ(p.dm->S.ListViewColumn1, 123);
    EXPECT_EQ(p.dm->S.ListViewColumn3, 77);
    EXPECT_EQ(p.form->ListView1()->columnWidth(0), 123);
    EXPECT_EQ(p.dm->S.WindowWidth, p.form->width());
    // Once closed, the dialog kept by the form has an empty colour-item list.
    EXPECT_EQ(settingsDialog(*p.form).fontColor->ListBox1->count(), 0);
}

TEST(SettingsCommand, CancelChangesNothing)
{
    ProgramFixture p;
    p.start();
    // The whole record is copied, so the equality check below catches a change to any field.
    const Settings before = p.dm->S;
    Seams seams;
    seams.script = [](QDialog& d) {
        auto& dlg = dynamic_cast<TSettingsDlg&>(d);
        // The box is flipped from whatever it shows, so it changes whatever the default is.
        dlg.general->CheckBox6->setChecked(!dlg.general->CheckBox6->isChecked());
        dlg.mail->LabeledEdit1->setText(QStringLiteral("changed"));
        dlg.CancelBtn->click();
        return dlg.result();
    };
    p.form->action("actSetting")->trigger();
    EXPECT_EQ(seams.modalRuns, 1);
    EXPECT_TRUE(p.dm->S == before);
}

TEST(SettingsCommand, WebSearchSettingsOpenOnTheirPage)
{
    ProgramFixture p;
    p.start();
    // The record says 150 and the list shows 260, so the test can tell which one applying uses.
    p.dm->S.ListViewColumn1 = 150;
    p.form->ListView1()->setColumnWidth(0, 260);
    Seams seams;
    seams.script = [](QDialog& d) {
        auto& dlg = dynamic_cast<TSettingsDlg&>(d);
        // This command opens the dialog on the web-search page, not on the first page as the
        // settings command does.
        EXPECT_EQ(dlg.Panel1->text(), QStringLiteral("Web検索"));
        EXPECT_EQ(dlg.PageControl1->currentWidget(), dlg.webSearch);
        EXPECT_EQ(dlg.webSearch->ComboBox2->currentIndex(), 0);
        dlg.webSearch->ComboBox2->setCurrentIndex(3);
        dlg.OKBtn->click();
        return dlg.result();
    };
    p.form->action("actWebSearchSet")->trigger();
    ASSERT_EQ(seams.modalRuns, 1);
    EXPECT_EQ(p.dm->S.SelSearch, 3);
    // Unlike the settings command, the column widths are not taken first: applying puts the
    // recorded width back.
    EXPECT_EQ(p.dm->S.ListViewColumn1, 150);
    EXPECT_EQ(p.form->ListView1()->columnWidth(0), 150);
}
