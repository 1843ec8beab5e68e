#include "app/application.h"

#include "app/mainform.h"
#include "core/datamodule.h"
#include "platform/instanceguard.h"
#include "platform/seams.h"
#include "settings/inifile.h"
#include "settings/settings.h"

#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <exception>
#include <memory>

namespace qn {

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

namespace {

// Only this key is needed before anything else exists: it names the guard.
bool readPermitMutex(const QString& iniPath)
{
    QFile f(iniPath);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const IniFile ini = IniFile::parse(f.readAll());
    const auto v = ini.value(kSettingsSection, "PermitMutex");
    if (!v)
        return false;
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

} // namespace

int RunProgram(int argc, char** argv)
{
    TApplication app(argc, argv);
    const bool permitMutex = readPermitMutex(settingsFilePath(ExeDir()));
    InstanceGuard guard;
    switch (guard.acquire(permitMutex ? QStringLiteral("Quellnote2")
                                      : QStringLiteral("Quellnote"))) {
    case InstanceGuard::Result::Failed:
        return 1;
    case InstanceGuard::Result::Busy:
        MessageBox(QStringLiteral("二重起動は許可されていません"), kCaptionError);
        return 1;
    case InstanceGuard::Result::Acquired:
        break;
    }

    try {
        // No display name: Qt would append it to the caption of every box and dialog.
        QApplication::setApplicationName(QStringLiteral("Quellnote2"));
        loadJapaneseTranslations(app);
        auto form = std::make_unique<TMainForm>();
        MainForm = form.get();
        auto dm = std::make_unique<TDataModule1>(form.get());
        if (!dm->terminated()) {
            form->show();
            form->SynEdit1Focus();
            app.exec();
        }
        dm.reset();
        form.reset();
    } catch (const std::exception& e) {
        TApplication::ShowException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        TApplication::ShowException(QString());
    }
    return 0;
}

} // namespace qn
