// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settingsio.h"

#include "core/inifile.h"
#include "edit/editcommands.h"
#include "platform/filename.h"
#include "platform/files.h"
#include "platform/home.h"
#include "platform/memofile.h"
#include "platform/seams.h"
#include "platform/secret.h"
#include "settings/apply.h"
#include "store/datamodule.h"
#include "store/memohost.h"

#include <QDir>
#include <QFileInfo>

namespace qn
{

bool InitSettings(TDataModule1& dm)
{
    Settings& S = dm.S;
    QString& SettingsPath = dm.SettingsPath;
    MemoHost* host = dm.host();
    SettingsPath = Home().settingsFile();
    LoadSettings(dm);
    if (!QFileInfo::exists(SettingsPath)) SaveSettings(dm);
    ApplySettings(*host, dm);
    if (!fs::isDirectory(S.CurDir)) {
        MessageBox(QStringLiteral("以下のパスにユーザディレクトリを作成します\n") +
                       displayFileName(S.CurDir),
                   kCaptionInfo);
        // Its parents too: a fresh account has no documents folder yet. Without the folder
        // nothing after this could work, so one message and the end, not a box per file.
        if (const auto why = MakeWritableFolder(S.CurDir)) {
            MessageBox(QStringLiteral("ユーザディレクトリを作成できません。\n") +
                           displayFileName(S.CurDir) + QLatin1Char('\n') + *why,
                       kCaptionError);
            dm.Terminate(1);
            return false;
        }
    }
    if (!fs::exists(S.CurFile)) MemoFile::createEmpty(S.CurFile);
    // The word list is read once, here; with it come the clipboard monitor, drops and the
    // editor commands.
    installEditingTools(*host, dm);
    host->addIdleHandler([host] { editingToolsUpdate(*host); });
    dm.IgnoreNextClipChange = false;
    return true;
}

bool LoadSettings(TAppData& dm)
{
    Settings& S = dm.S;
    QString& SettingsPath = dm.SettingsPath;
    if (SettingsPath.isEmpty()) SettingsPath = Home().settingsFile();
    S = defaultSettings(Home());
    QByteArray bytes;
    if (QFileInfo::exists(SettingsPath)) {
        const auto read = fs::readFile(SettingsPath);
        if (!read) {
            // Writing the defaults over a file we could not read would lose the user's settings.
            dm.SettingsUnreadable = true;
            MessageBox(QStringLiteral("設定ファイルを読み込めません。既定の設定で起動します。\n") +
                           SettingsPath,
                       kCaptionError);
        } else {
            bytes = *read;
        }
    }
    // An installed program starts in whatever folder the desktop chose, so there relative
    // paths are read against the settings file's folder, the base they were written against.
    const QString base = Home().kind == HomeKind::Xdg ? Home().configDir : QDir::currentPath();
    loadSettings(S, IniFile::parse(bytes), Home(), base, dm.secrets());
    if (dm.secrets()->keyRefused())
        MessageBox(QStringLiteral("鍵ファイルが自分の所有でないか、他のユーザーが読み書きできるため"
                                  "使いません。保存されたパスワードは読み出せません。"
                                  "鍵ファイルの所有者と権限（600）を確かめて下さい。\n") +
                       dm.secrets()->keyFilePath(),
                   kCaptionError);
    return true;
}

bool SaveSettings(TDataModule1& dm)
{
    Settings& S = dm.S;
    QString& SettingsPath = dm.SettingsPath;
    MemoHost* host = dm.host();
    if (SettingsPath.isEmpty()) SettingsPath = Home().settingsFile();
    if (dm.SettingsUnreadable) return true;
    const QByteArray existing = fs::readFile(SettingsPath).value_or(QByteArray());
    S.ListViewColumn1 = host->listColumnWidth(0);
    S.ListViewColumn2 = host->listColumnWidth(1);
    S.ListViewColumn3 = host->listColumnWidth(2);
    const QByteArray bytes = saveSettings(S, existing, Home(), dm.secrets());

    if (!fs::replaceFile(SettingsPath, bytes)) {
        MessageBox(QStringLiteral("設定ファイルに出力できません。\n") + SettingsPath,
                   kCaptionError);
    }
    return true;
}

} // namespace qn
