// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Permission tests need a user whom permissions bind: root may write everywhere and even its
// access() checks pass. Under root, a test runs itself again as "nobody" through setpriv and
// passes when that run passes.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace qn::test
{

// Call first in a test: under root it reruns the test unprivileged, checks the outcome and
// returns true, and the test should return. Otherwise it returns false and the test runs here.
inline bool RerunUnprivileged()
{
    if (::geteuid() != 0) return false;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QStringLiteral("%1.%2").arg(QString::fromUtf8(info->test_suite_name()),
                                                       QString::fromUtf8(info->name()));
    // A copy in a folder anybody may enter: the build folder may lie where nobody cannot.
    QTemporaryDir dir;
    EXPECT_TRUE(dir.isValid());
    const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                      QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    QFile::setPermissions(dir.path(), open);
    const QString copy = dir.filePath(QStringLiteral("unprivileged-test"));
    EXPECT_TRUE(QFile::copy(QStringLiteral("/proc/self/exe"), copy));
    QFile::setPermissions(copy, open);

    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("setpriv"),
            {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
             QStringLiteral("--clear-groups"), QStringLiteral("--"), copy,
             QStringLiteral("--gtest_filter=") + filter});
    const bool finished = p.waitForFinished(120000);
    const QString output = QString::fromLocal8Bit(p.readAll());
    EXPECT_TRUE(finished) << "setpriv did not finish";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << output.toStdString();
    // A filter that matched nothing would pass without running anything.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    return true;
}

} // namespace qn::test
