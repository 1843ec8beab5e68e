// SPDX-License-Identifier: GPL-3.0-or-later
// The data module's settings operations: reading the settings file at start-up and writing it.

#include "core/datamodule.h"
#include "core/inifile.h"
#include "core/memohost.h"
#include "edit/editcommands.h"
#include "platform/filename.h"
#include "platform/files.h"
#include "platform/home.h"
#include "platform/memofile.h"
#include "platform/seams.h"
#include "platform/secret.h"
#include "settings/apply.h"

#include <QDir>
#include <QFileInfo>

namespace qn
{

bool TDataModule1::InitSettings()
{
    SettingsPath = Home().settingsFile();
    LoadSettings();
    if (!QFileInfo::exists(SettingsPath)) SaveSettings();
    ApplySettings(*m_host, *this);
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
            Terminate(1);
            return false;
        }
    }
    if (!fs::exists(S.CurFile)) MemoFile::createEmpty(S.CurFile);
    // The word list is read once, here; with it come the clipboard monitor, drops and the
    // editor commands.
    installEditingTools(*m_host, *this);
    m_host->addIdleHandler([host = m_host] { editingToolsUpdate(*host); });
    IgnoreNextClipChange = false;
    return true;
}

bool TDataModule1::LoadSettings()
{
    if (SettingsPath.isEmpty()) SettingsPath = Home().settingsFile();
    S = defaultSettings(Home());
    QByteArray bytes;
    if (QFileInfo::exists(SettingsPath)) {
        const auto read = fs::readFile(SettingsPath);
        if (!read) {
            // Writing the defaults over a file we could not read would lose the user's settings.
            m_settingsUnreadable = true;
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
    loadSettings(S, IniFile::parse(bytes), Home(), base, m_secrets.get());
    if (m_secrets->keyRefused())
        MessageBox(QStringLiteral("鍵ファイルが自分の所有でないか、他のユーザーが読み書きできるため"
                                  "使いません。保存されたパスワードは読み出せません。"
                                  "鍵ファイルの所有者と権限（600）を確かめて下さい。\n") +
                       m_secrets->keyFilePath(),
                   kCaptionError);
    return true;
}

bool TDataModule1::SaveSettings()
{
    if (SettingsPath.isEmpty()) SettingsPath = Home().settingsFile();
    if (m_settingsUnreadable) return true;
    const QByteArray existing = fs::readFile(SettingsPath).value_or(QByteArray());
    S.ListViewColumn1 = m_host->listColumnWidth(0);
    S.ListViewColumn2 = m_host->listColumnWidth(1);
    S.ListViewColumn3 = m_host->listColumnWidth(2);
    const QByteArray bytes = saveSettings(S, existing, Home(), m_secrets.get());

    if (!fs::replaceFile(SettingsPath, bytes)) {
        MessageBox(QStringLiteral("設定ファイルに出力できません。\n") + SettingsPath,
                   kCaptionError);
    }
    return true;
}

} // namespace qn
