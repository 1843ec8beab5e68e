// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/application.h"

#include "app/mainform.h"
#include "app/startup.h"
#include "core/inifile.h"
#include "core/settings.h"
#include "platform/files.h"
#include "platform/home.h"
#include "platform/instanceguard.h"
#include "platform/seams.h"
#include "store/datamodule.h"
#include "store/memoindex.h"

#include <QAbstractEventDispatcher>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <exception>
#include <memory>

namespace qn
{

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

void TApplication::ShowException(const QString& message)
{
    MessageBox(message, QStringLiteral("Quellnote2"));
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowException(QString());
    }
    return false;
}

namespace
{

// Only this key is needed before anything else exists: it names the guard.
bool readPermitMutex(const QString& iniPath)
{
    const auto bytes = fs::readFile(iniPath);
    if (!bytes) return false;
    const IniFile ini = IniFile::parse(*bytes);
    const auto v = ini.value(kSettingsSection, "PermitMutex");
    if (!v) return false;
    const auto n = parseIniInt(*v);
    return n && *n != 0;
}

void loadJapaneseTranslations(QApplication& app)
{
    // Qt's own dialogs speak Japanese like the rest of the program.
    auto* qt = new QTranslator(&app);
    if (qt->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qt"),
                 QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(qt);
}

QIcon programIcon()
{
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/quellnote2-48.png"), QSize(48, 48));
    icon.addFile(QStringLiteral(":/icons/quellnote2-256.png"), QSize(256, 256));
    return icon;
}

} // namespace

int RunProgram(int argc, char** argv)
{
    TApplication app(argc, argv);
    const HomeDecision& home = CurrentHomeDecision();
    if (!home.home) {
        MessageBox(home.error, kCaptionError);
        return 1;
    }
    // The portable home is a folder the program may write; the XDG one may not exist yet.
    if (home.home->kind == HomeKind::Xdg) {
        // Private, as the XDG rules ask of folders made for a program's own files.
        if (const auto why = MakeWritableFolder(home.home->configDir, 0700)) {
            MessageBox(QStringLiteral("設定フォルダを作成できません。\n") + home.home->configDir +
                           QLatin1Char('\n') + *why,
                       kCaptionError);
            return 1;
        }
    }
    const bool permitMutex = readPermitMutex(Home().settingsFile());
    InstanceGuard guard;
    switch (
        guard.acquire(permitMutex ? QStringLiteral("Quellnote2") : QStringLiteral("Quellnote"))) {
    case InstanceGuard::Result::Failed:
        return 1;
    case InstanceGuard::Result::Busy:
        MessageBox(QStringLiteral("二重起動は許可されていません"), kCaptionError);
        return 1;
    case InstanceGuard::Result::Acquired:
        break;
    }

    int exitCode = 0;
    try {
        // No display name: Qt would append it to the caption of every box and dialog.
        QApplication::setApplicationName(QStringLiteral("Quellnote2"));
        // Desktops tie the window to the menu entry of this name, and show its icon.
        QGuiApplication::setDesktopFileName(QStringLiteral(QN_APP_ID));
        QGuiApplication::setWindowIcon(programIcon());
        loadJapaneseTranslations(app);
        auto form = std::make_unique<TMainForm>();
        MainForm = form.get();
        auto dm = std::make_unique<TDataModule1>(form.get());
        StartUp(*dm);
        if (!dm->terminated()) {
            form->show();
            form->SynEdit1Focus();
            // Start-up benchmarks time the program up to the first idle moment of its loop,
            // and until the filter has read the memos, which it does soon after.
            if (qEnvironmentVariableIsSet("QN_EXIT_WHEN_IDLE"))
                QObject::connect(QAbstractEventDispatcher::instance(),
                                 &QAbstractEventDispatcher::aboutToBlock, &app,
                                 [index = dm->MemoIndex] {
                                     if (index) index->waitUntilRead();
                                     QCoreApplication::exit(0);
                                 });
            exitCode = app.exec();
        } else {
            exitCode = dm->exitCode();
        }
        dm.reset();
        form.reset();
    } catch (const std::exception& e) {
        TApplication::ShowException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        TApplication::ShowException(QString());
    }
    return exitCode;
}

} // namespace qn
