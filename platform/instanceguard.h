// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace qn
{

// Tells whether another instance runs: a lock file per name, held with flock for as long as
// this object lives. The kernel drops the lock when the process ends, however it ends.
class InstanceGuard
{
public:
    enum class Result { Acquired, Busy, Failed };

    // `folder` empty: $XDG_RUNTIME_DIR when it names a usable folder, else the temp folder.
    explicit InstanceGuard(QString folder = {});
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;

    // Drops any lock this object holds, then tries to take the one of `name`.
    // Busy: someone else holds it. Failed: the lock file cannot be created or opened, or the
    // name is not a plain file name.
    Result acquire(const QString& name);
    void release();
    bool isHeld() const { return m_fd >= 0; }

    // "<folder>/<name>.lock" in a per-user folder; in the shared temp folder the user id goes
    // into the name: "<temp>/<name>-<uid>.lock".
    static QString lockFilePath(const QString& name, const QString& folder = {});

private:
    QString m_folder;
    int m_fd = -1;
};

} // namespace qn
