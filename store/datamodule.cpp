// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/datamodule.h"

#include "platform/filename.h"
#include "store/memohost.h"

namespace qn
{

// Set by the constructor; the destructor clears it only while it still names the module being
// destroyed, so a module made later keeps it.
TDataModule1* DataModule1 = nullptr;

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

TDataModule1::TDataModule1(MemoHost* host, QObject* parent) : TAppData(parent), m_host(host)
{
    DataModule1 = this;
    CreateMemoIndex();
    // The host is used here without a check, so it must not be null; it is told of the module only
    // after the memo index exists.
    m_host->setDataModule(this);
}

TDataModule1::~TDataModule1()
{
    if (DataModule1 == this) DataModule1 = nullptr;
    if (m_host && m_host->dataModule() == this) m_host->setDataModule(nullptr);
}

} // namespace qn
