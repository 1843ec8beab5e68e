// The data module's settings operations: reading the settings file at start-up and writing it.

#include "app/mainform.h"
#include "core/datamodule.h"
#include "edit/editcommands.h"
#include "platform/filename.h"
#include "platform/files.h"
#include "platform/memofile.h"
#include "platform/seams.h"
#include "settings/apply.h"
#include "settings/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace qn {

bool TDataModule1::InitSettings()
{
    SettingsPath = settingsFilePath(ExeDir());
    LoadSettings();
    if (!QFileInfo::exists(SettingsPath))
        SaveSettings();
    ApplySettings(*m_form, *this);
    if (!fs::isDirectory(S.CurDir)) {
        MessageBox(QStringLiteral("以下のパスにユーザディレクトリを作成します\n") +
                       displayFileName(S.CurDir),
                   kCaptionInfo);
        fs::makeDirectory(S.CurDir);
    }
    if (!fs::exists(S.CurFile))
        MemoFile::createEmpty(S.CurFile);
    // The word list is read once, here; with it come the clipboard monitor, drops and the
    // editor commands.
    installEditingTools(*m_form, *this);
    m_form->addIdleHandler([form = m_form] { editingToolsUpdate(*form); });
    IgnoreNextClipChange = false;
    return true;
}

bool TDataModule1::LoadSettings()
{
    if (SettingsPath.isEmpty())
        SettingsPath = settingsFilePath(ExeDir());
    S = defaultSettings(ExeDir());
    QByteArray bytes;
    QFile file(SettingsPath);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            // Writing the defaults over a file we could not read would lose the user's settings.
            m_settingsUnreadable = true;
            MessageBox(QStringLiteral("設定ファイルを読み込めません。既定の設定で起動します。\n") +
                           SettingsPath,
                       kCaptionError);
        } else {
            bytes = file.readAll();
        }
    }
    loadSettings(S, IniFile::parse(bytes), ExeDir(), QDir::currentPath(), m_secrets.get());
    return true;
}

bool TDataModule1::SaveSettings()
{
    if (SettingsPath.isEmpty())
        SettingsPath = settingsFilePath(ExeDir());
    if (m_settingsUnreadable)
        return true;
    QByteArray existing;
    QFile old(SettingsPath);
    if (old.open(QIODevice::ReadOnly))
        existing = old.readAll();
    S.ListViewColumn1 = m_form->listColumnWidth(0);
    S.ListViewColumn2 = m_form->listColumnWidth(1);
    S.ListViewColumn3 = m_form->listColumnWidth(2);
    const QByteArray bytes = saveSettings(S, existing, ExeDir(), m_secrets.get());

    QSaveFile out(SettingsPath);
    // Unbuffered, so a full disk shows in write() and not as an empty file after commit().
    bool ok = out.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
              out.write(bytes) == bytes.size() && out.error() == QFileDevice::NoError;
    ok = ok && out.commit();
    if (!ok) {
        out.cancelWriting();
        MessageBox(QStringLiteral("設定ファイルに出力できません。\n") + SettingsPath,
                   kCaptionError);
    }
    return true;
}

} // namespace qn
