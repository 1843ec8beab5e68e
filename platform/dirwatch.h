// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Watches one folder for entries that other programs (and this one) create, delete, rename or
// rewrite. Bursts are gathered: a sync tool that touches hundreds of files at once gives one
// report naming all of them, not hundreds of reports.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <set>

class QSocketNotifier;

namespace qn
{

class DirWatch : public QObject
{
    Q_OBJECT
public:
    explicit DirWatch(QObject* parent = nullptr);
    ~DirWatch() override;

    // Stops watching whatever was watched and starts on `folder`; false when the folder cannot
    // be watched (missing, not a folder, no watches left).
    bool watch(const QString& folder);
    void stop();
    bool isWatching() const { return m_wd >= 0; }
    QString folder() const { return m_folder; }

    // How long a burst may stay quiet before it is reported, and how long a report may wait
    // at most while events keep coming.
    void setDelays(int quietMs, int maxMs);

    // Reports what is pending at once, without waiting for the burst to end.
    void flush();

    // The names of the entries that changed since the last call, events the program has not
    // taken in yet included (they are still reported as usual). False when that cannot be
    // told: not watching, events were lost, too many names, or the first call since watching
    // began; the caller then has to look at every entry.
    bool takeChangedSinceLastTake(std::set<QByteArray>& names);

Q_SIGNALS:
    // The entry names (as the file system spells them) that changed since the last report.
    // `rescan` says events were lost and the whole folder must be read again.
    void changed(const std::set<QByteArray>& names, bool rescan);
    // The folder itself was deleted, moved away or unmounted; watching has stopped.
    void folderGone();

private:
    void readEvents();
    // Reads what the kernel holds for us; true when anything came.
    bool drain();
    void report();

    int m_fd = -1;
    int m_wd = -1;
    QString m_folder;
    QSocketNotifier* m_notifier = nullptr;
    QTimer m_quiet;
    QTimer m_max;
    std::set<QByteArray> m_pending;
    bool m_rescan = false;
    bool m_gone = false;
    // Names changed since the last takeChangedSinceLastTake, and whether that set is whole.
    std::set<QByteArray> m_touched;
    bool m_touchedUnknown = true;
};

} // namespace qn
