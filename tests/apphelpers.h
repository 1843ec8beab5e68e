// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A fresh program in a temporary folder: the folder of the executable points there, message
// boxes are recorded and answered, and the per-user key lives inside the folder too.

#include "app/mainform.h"
#include "app/startup.h"
#include "edit/synedit.h"
#include "platform/seams.h"
#include "store/datamodule.h"
#include "store/filelistmodel.h"
#include "testsupport.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <deque>
#include <memory>
#include <vector>

namespace qn::test
{

class ProgramFixture
{
public:
    ProgramFixture()
    {
        dir = tmp.path() + QLatin1Char('/');
        qputenv("XDG_CONFIG_HOME", (dir + QStringLiteral(".config")).toLocal8Bit());
        // Recovery copies of typed text stay inside the test's folder too.
        qputenv("XDG_STATE_HOME", (dir + QStringLiteral(".state")).toLocal8Bit());
        m_oldExeDir = setExeDirOverride(dir);
    }
    ~ProgramFixture()
    {
        stop();
        setExeDirOverride(m_oldExeDir);
    }

    // Creates the window and the data module, which runs the whole start-up.
    void start()
    {
        form = std::make_unique<TMainForm>();
        dm = std::make_unique<TDataModule1>(form.get());
        StartUp(*dm);
    }
    // Closes the window the way the user does; true when it really closed.
    bool close()
    {
        form->show();
        return form->close();
    }
    void stop()
    {
        dm.reset();
        form.reset();
    }

    QString usr() const { return dir + QStringLiteral("usr"); }
    QString ini() const { return dir + QStringLiteral("Quellnote2.ini"); }
    TSynEdit& editor() { return *form->SynEdit1(); }
    QStringList rowNames() const
    {
        QStringList names;
        for (int r = 0; r < form->ListModel()->rowCount(); ++r)
            names << form->ListModel()->row(r).name;
        return names;
    }
    int rowOf(const QString& name) const { return rowNames().indexOf(name); }
    QString selectedName() const
    {
        const int r = form->selectedRow();
        return r < 0 ? QString() : form->ListModel()->row(r).name;
    }

private:
    // Yes to a yes/no box unless the test answers otherwise.
    BoxRecorder m_recorder{true};

public:
    QTemporaryDir tmp;
    QString dir;
    std::vector<MessageBoxRequest>& boxes = m_recorder.boxes;
    std::deque<MsgResult>& answers = m_recorder.answers;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TDataModule1> dm;

private:
    QString m_oldExeDir;
};

} // namespace qn::test
