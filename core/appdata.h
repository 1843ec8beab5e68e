// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every part of the program shares while it runs: the settings record, the text
// converter, and a few flags of the session. The data module (store/datamodule.h) is one;
// code below the memo store takes it as this.

#include "core/pzconv.h"
#include "core/settings.h"

#include <QObject>
#include <QStringList>

#include <memory>

namespace qn
{

class SecretBox;

class TAppData : public QObject
{
    Q_OBJECT
public:
    explicit TAppData(QObject* parent = nullptr);
    ~TAppData() override;

    // The settings record; every setting is named by its key.
    Settings S;
    QString SettingsPath;
    // The settings file could not be read: it is never written over with the defaults.
    bool SettingsUnreadable = false;
    QStringList CaretMemory;
    QStringList DroppedFiles;
    bool IgnoreNextClipChange = false;
    // The converter of mail texts and web queries; its kana mode follows KanaConvType.
    TPzConv PzConv1;
    // The status clock's pattern, rebuilt whenever the settings are applied.
    QString StatusFormat;

    // Opening a memo is under way (its progress dialog may be up, and events run meanwhile).
    bool opening() const { return m_opening; }

    // Ends the program after the operation in progress, without the closing sequence.
    void Terminate(int exitCode = 0);
    bool terminated() const { return m_terminated; }
    int exitCode() const { return m_exitCode; }

    // The per-user key that seals the passwords kept in the settings file.
    SecretBox* secrets() const { return m_secrets.get(); }

protected:
    bool m_opening = false;

private:
    std::unique_ptr<SecretBox> m_secrets;
    bool m_terminated = false;
    int m_exitCode = 0;
};

} // namespace qn
