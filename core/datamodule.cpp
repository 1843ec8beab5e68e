// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/datamodule.h"

#include "core/memohost.h"
#include "platform/filename.h"
#include "platform/files.h"
#include "platform/secret.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

namespace qn
{

TDataModule1* DataModule1 = nullptr;

int indexOfName(const QStringList& list, const QString& text)
{
    return int(list.indexOf(text));
}

QString openFailedText(const QString& path)
{
    return QStringLiteral("以下のファイルをオープンできません。\n"
                          "別のアプリケーションで使用されていないか確認して下さい。\n") +
           displayFileName(path);
}

QString saveFailedText(const QString& path)
{
    return QStringLiteral("以下のファイルに出力できません。\n"
                          "別のアプリケーションで使用されていないか確認して下さい。\n") +
           displayFileName(path);
}

TDataModule1::TDataModule1(MemoHost* host, QObject* parent)
    : QObject(parent), m_host(host),
      m_secrets(std::make_unique<SecretBox>(SecretBox::defaultKeyPath()))
{
    DataModule1 = this;
    CreateMemoIndex();
    m_host->setDataModule(this);
    StartUp();
}

TDataModule1::~TDataModule1()
{
    if (DataModule1 == this) DataModule1 = nullptr;
    if (m_host && m_host->dataModule() == this) m_host->setDataModule(nullptr);
}

SecretBox* TDataModule1::secrets() const
{
    return m_secrets.get();
}

void TDataModule1::StartUp()
{
    InitSettings();
    if (m_terminated) return;
    // A save cut short (the program killed between writing and renaming) leaves its file; one
    // still being written, here or by another copy of the program on a shared folder, is held
    // locked and stays.
    fs::removeStaleSaveFiles(S.CurDir);
    if (!ListMemosAtStartUp()) return;
    const QString wanted = S.CurFile;
    m_host->SelectCurFileRow();
    if (m_terminated) return;
    // The stored caret belongs to the stored memo, not to one that opened in its stead.
    m_host->showStartMemo(S.CurFile == wanted ? std::optional<int>(S.EditorSelStart)
                                              : std::nullopt);
    m_host->followFolder();
    m_host->offerRecovery();
}

void TDataModule1::Terminate(int exitCode)
{
    if (m_terminated) return;
    m_terminated = true;
    m_exitCode = exitCode;
    // Leaves the message loop once the operation in progress is over; at start-up, before the
    // loop runs, the entry point checks terminated() instead.
    QTimer::singleShot(0, qApp, [exitCode] { QCoreApplication::exit(exitCode); });
}

} // namespace qn
