// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the settings dialog tests share: a recorder of boxes and modal runs, and fonts to choose.

#include "apphelpers.h"

#include "core/inifile.h"
#include "core/settings.h"
#include "edit/fontcolor.h"
#include "platform/cp932.h"
#include "platform/seams.h"
#include "settings/apply.h"
#include "settings/colorbox.h"
#include "settings/fontdialog.h"
#include "settings/pages/fontcolorpage.h"
#include "settings/pages/formatpage.h"
#include "settings/pages/general2page.h"
#include "settings/pages/generalpage.h"
#include "settings/pages/mailpage.h"
#include "settings/pages/startuppage.h"
#include "settings/pages/statusbarpage.h"
#include "settings/pages/viewpage.h"
#include "settings/pages/websearchpage.h"
#include "settings/settingsdlg.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace qn::test
{

// Records every box (answering OK) and runs each modal dialog through the script set.
class Seams
{
public:
    // The test sets this before any dialog is run modally, and its return value stands for the
    // dialog's result; left empty, a modal run fails the test and returns Rejected.
    std::function<int(QDialog&)> script;
    // Counts every modal run, scripted or not, so a test can check how many dialogs were opened.
    int modalRuns = 0;

private:
    // Declared before boxes, so the recorder is constructed by the time the boxes reference below
    // is bound to its list.
    qn::test::BoxRecorder m_recorder;
    // The guard is given setModalHandler and a lambda that captures this, so every modal run is
    // counted into this object's modalRuns and answered from this object's script.
    qn::test::SeamGuard<ModalHandler> m_modal{setModalHandler, [this](QDialog& d) {
                                                  ++modalRuns;
                                                  if (!script) {
                                                      ADD_FAILURE()
                                                          << "a dialog was run without a script";
                                                      return int(QDialog::Rejected);
                                                  }
                                                  return script(d);
                                              }};

public:
    // Alias of the recorder's list, so tests read and clear recorded boxes directly on a Seams
    // object.
    std::vector<MessageBoxRequest>& boxes = m_recorder.boxes;
};

// A font spec with every shown field filled in, colour and underline included, for tests that need
// one concrete font to pass through a dialog or page.
inline FontSpec gothic11()
{
    FontSpec f;
    f.charset = 128;
    f.height = -15;
    f.name = QStringLiteral("ＭＳ ゴシック");
    f.pitch = 2;
    f.size = 11;
    f.color = 0x00123456;
    f.underline = true;
    return f;
}

// Makes the style list's current item the one whose text matches name exactly; on a miss
// ASSERT_FALSE returns only from this void helper, so the calling test goes on unless it checks
// for a fatal failure.
inline void selectStyle(TFontDialog& d, const QString& name)
{
    const auto found = d.StyleList->findItems(name, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << name.toStdString();
    d.StyleList->setCurrentItem(found.first());
}

// A family that is installed and has a bold face, for choosing styles.
inline QString familyWithBold()
{
    // Returns the first family, in the font database's order, with a non-italic style of weight
    // DemiBold or heavier; returns an empty string when none is installed, so callers must check
    // for that before choosing a style.
    for (const QString& f : QFontDatabase::families())
        for (const QString& s : QFontDatabase::styles(f))
            if (QFontDatabase::weight(f, s) >= QFont::DemiBold && !QFontDatabase::italic(f, s))
                return f;
    return QString();
}

} // namespace qn::test
