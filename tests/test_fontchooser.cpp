// SPDX-License-Identifier: GPL-3.0-or-later
// The font chooser: Windows' rounding of heights, styles of the face, sizes, cancel.

#include "settingsdlgsupport.h"

using namespace qn;
using namespace qn::test;

// The expected heights are negative and match points × 96 / 72 rounded to the nearest whole
// number: 11 pt gives 14.67, so -15, and 10 pt gives 13.33, so -13.
TEST(FontChooser, HeightOfPointsFollowsWindowsRounding)
{
    const struct {
        const char* name;
        int points, height;
    } rows[] = {{"9pt", 9, -12},
                {"10pt", 10, -13},
                {"11pt", 11, -15},
                {"12pt", 12, -16},
                {"72pt", 72, -96}};
    for (const auto& r : rows)
        EXPECT_EQ(fontHeightOfPoints(r.points), r.height) << r.name;
}

TEST(FontChooser, CancelLeavesTheFontAlone)
{
    Seams seams;
    // The script is handed the shown dialog, and its return value stands in as the dialog's
    // result; a size is typed before Cancel to show that edits are not written back.
    seams.script = [](QDialog& d) {
        auto& dlg = dynamic_cast<TFontDialog&>(d);
        dlg.SizeEdit->setText(QStringLiteral("20"));
        dlg.CancelBtn->click();
        return dlg.result();
    };
    FontSpec f = gothic11();
    EXPECT_FALSE(ChooseFont(f, nullptr));
    EXPECT_EQ(f, gothic11());
    // A modalRuns of 1 shows the dialog was run exactly once for the call.
    EXPECT_EQ(seams.modalRuns, 1);
}

// The dialog starts filled from the spec even when its face is not installed, and OK with nothing
// changed returns true with the spec unchanged; a typed unknown face is refused, as the last test
// checks.
TEST(FontChooser, OkUntouchedKeepsAFaceThatIsNotInstalled)
{
    Seams seams;
    seams.script = [](QDialog& d) {
        auto& dlg = dynamic_cast<TFontDialog&>(d);
        EXPECT_EQ(dlg.FaceEdit->text(), QStringLiteral("ＭＳ ゴシック"));
        EXPECT_EQ(dlg.SizeEdit->text(), QStringLiteral("11"));
        EXPECT_EQ(dlg.CharsetCombo->currentText(), QStringLiteral("日本語"));
        dlg.OKBtn->click();
        return dlg.result();
    };
    FontSpec f = gothic11();
    EXPECT_TRUE(ChooseFont(f, nullptr));
    EXPECT_EQ(f, gothic11());
}

TEST(FontChooser, ChosenFaceStyleAndSizeKeepColourAndEffects)
{
    // familyWithBold returns empty when no installed family has a bold face, and the test then
    // skips rather than fails.
    const QString family = familyWithBold();
    if (family.isEmpty()) GTEST_SKIP() << "no installed family with a bold face";
    Seams seams;
    seams.script = [&family](QDialog& d) {
        auto& dlg = dynamic_cast<TFontDialog&>(d);
        const auto items = dlg.FaceList->findItems(family, Qt::MatchExactly);
        EXPECT_FALSE(items.isEmpty());
        dlg.FaceList->setCurrentItem(items.first());
        EXPECT_EQ(dlg.FaceEdit->text(), family);
        selectStyle(dlg, QStringLiteral("太字"));
        // value(0) gives a null item rather than failing when there is no 14 entry; the size-edit
        // check below then reports it.
        dlg.SizeList->setCurrentItem(dlg.SizeList->findItems("14", Qt::MatchExactly).value(0));
        EXPECT_EQ(dlg.SizeEdit->text(), QStringLiteral("14"));
        dlg.OKBtn->click();
        return dlg.result();
    };
    FontSpec f = gothic11();
    ASSERT_TRUE(ChooseFont(f, nullptr));
    EXPECT_EQ(f.name, family);
    EXPECT_TRUE(f.bold);
    EXPECT_FALSE(f.italic);
    EXPECT_EQ(f.size, 14);
    // 14 pt × 96 / 72 is 18.67, rounded to 19 and negated.
    EXPECT_EQ(f.height, -19);
    EXPECT_EQ(f.pitch, QFontDatabase::isFixedPitch(family) ? 2 : 1);
    // The script never touches colour or underline, so both are expected to carry over unchanged
    // from gothic11().
    EXPECT_EQ(f.color, gothic11().color);
    EXPECT_TRUE(f.underline);
}

TEST(FontChooser, StylesAreOnlyThoseTheFaceHas)
{
    Seams seams;
    seams.script = [](QDialog& d) {
        auto& dlg = dynamic_cast<TFontDialog&>(d);
        // Selecting each face in turn refreshes the style list; the bold entry must appear exactly
        // when the family has a non-italic style of DemiBold weight or heavier.
        for (int i = 0; i < dlg.FaceList->count(); ++i) {
            const QString family = dlg.FaceList->item(i)->text();
            dlg.FaceList->setCurrentRow(i);
            bool hasBold = false;
            for (const QString& s : QFontDatabase::styles(family))
                hasBold = hasBold || (QFontDatabase::weight(family, s) >= QFont::DemiBold &&
                                      !QFontDatabase::italic(family, s));
            EXPECT_EQ(!dlg.StyleList->findItems(QStringLiteral("太字"), Qt::MatchExactly).isEmpty(),
                      hasBold)
                << family.toStdString();
        }
        return int(QDialog::Rejected);
    };
    FontSpec f = gothic11();
    ChooseFont(f, nullptr);
    EXPECT_EQ(seams.modalRuns, 1);
}

TEST(FontChooser, RefusesAnUnknownFaceOrASizeOutOfRange)
{
    // Sizes from 1 to 1638 pass, so 0, 1639 and letters are refused; a null face keeps whatever
    // face the dialog shows, and box holds only the start of the warning.
    const struct {
        const char* name;
        const char* face; // nullptr: leave as shown
        const char* size;
        const char* box; // start of the warning
    } rows[] = {
        {"size zero", nullptr, "0", "サイズは 1 から 1638"},
        {"size letters", nullptr, "abc", "サイズは 1 から 1638"},
        {"size too big", nullptr, "1639", "サイズは 1 から 1638"},
        {"empty face", "", "11", "この名前のフォントはありません。"},
        {"unknown face", "No Such Face Anywhere", "11", "この名前のフォントはありません。"},
    };
    for (const auto& r : rows) {
        // A fresh Seams per row keeps one row's warning boxes out of the next row's count.
        Seams seams;
        seams.script = [&r](QDialog& d) {
            auto& dlg = dynamic_cast<TFontDialog&>(d);
            if (r.face) dlg.FaceEdit->setText(QString::fromUtf8(r.face));
            dlg.SizeEdit->setText(QString::fromUtf8(r.size));
            dlg.OKBtn->click();
            // After the warning the dialog must still be open rather than accepted; the script
            // then rejects it so ChooseFont returns false.
            EXPECT_NE(dlg.result(), int(QDialog::Accepted)) << r.name;
            return int(QDialog::Rejected);
        };
        FontSpec f = gothic11();
        EXPECT_FALSE(ChooseFont(f, nullptr)) << r.name;
        ASSERT_EQ(seams.boxes.size(), 1u) << r.name;
        EXPECT_TRUE(seams.boxes[0].text.startsWith(QString::fromUtf8(r.box))) << r.name;
        EXPECT_EQ(seams.boxes[0].caption, kCaptionWarning) << r.name;
    }
}
