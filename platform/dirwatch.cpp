// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dirwatch.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <climits>
#include <sys/inotify.h>
#include <unistd.h>
#include <utility>

namespace qn
{

namespace
{

// A rewrite in place ends with IN_CLOSE_WRITE; IN_MODIFY also catches writers that keep the
// file open. IN_ATTRIB covers permission changes, which decide whether a memo is listed.
constexpr uint32_t kEntryEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB;
constexpr uint32_t kSelfEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;

} // namespace

DirWatch::DirWatch(QObject* parent) : QObject(parent)
{
    m_quiet.setSingleShot(true);
    m_max.setSingleShot(true);
    setDelays(80, 700);
    connect(&m_quiet, &QTimer::timeout, this, [this] { report(); });
    connect(&m_max, &QTimer::timeout, this, [this] { report(); });
}

DirWatch::~DirWatch()
{
    stop();
}

void DirWatch::setDelays(int quietMs, int maxMs)
{
    m_quiet.setInterval(quietMs);
    m_max.setInterval(maxMs);
}

void DirWatch::stop()
{
    delete m_notifier;
    m_notifier = nullptr;
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_wd = -1;
    m_quiet.stop();
    m_max.stop();
    m_pending.clear();
    m_rescan = false;
    m_gone = false;
    m_touched.clear();
    m_touchedUnknown = true;
}

bool DirWatch::watch(const QString& folder)
{
    stop();
    m_folder = folder;
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) return false;
    const QByteArray native = QFile::encodeName(folder);
    m_wd = ::inotify_add_watch(m_fd, native.constData(), kEntryEvents | kSelfEvents | IN_ONLYDIR);
    if (m_wd < 0) {
        stop();
        return false;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { readEvents(); });
    return true;
}

void DirWatch::readEvents()
{
    if (m_fd < 0) return;
    const bool any = drain();
    if (m_gone) {
        // The watch died with the folder; report at once so the list does not linger.
        report();
        return;
    }
    if (!any) return;
    m_quiet.start();
    if (!m_max.isActive()) m_max.start();
}

bool DirWatch::drain()
{
    // More names than this since the last take: a look at every entry costs no more.
    constexpr size_t kMaxTouched = 4096;
    alignas(struct inotify_event) char buf[64 * 1024];
    bool any = false;
    for (;;) {
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            break; // EAGAIN: drained
        }
        if (n == 0) break;
        for (ssize_t off = 0; off < n;) {
            const auto* ev = reinterpret_cast<const struct inotify_event*>(buf + off);
            off += ssize_t(sizeof(struct inotify_event)) + ev->len;
            if (ev->mask & IN_Q_OVERFLOW) {
                m_rescan = true;
                m_touchedUnknown = true;
                any = true;
                continue;
            }
            if (ev->mask & (kSelfEvents | IN_IGNORED)) {
                m_gone = true;
                m_touchedUnknown = true;
                any = true;
                continue;
            }
            if (ev->len > 0) {
                const QByteArray name(ev->name); // the name is NUL-padded
                m_pending.insert(name);
                if (!m_touchedUnknown) {
                    m_touched.insert(name);
                    if (m_touched.size() > kMaxTouched) m_touchedUnknown = true;
                }
                any = true;
            }
        }
    }
    if (m_touchedUnknown) m_touched.clear();
    return any;
}

bool DirWatch::takeChangedSinceLastTake(std::set<QByteArray>& names)
{
    names.clear();
    if (m_fd < 0) return false;
    if (drain()) {
        // What was read here is reported as the notifier's reading would have been, but
        // never from inside the caller's work.
        if (m_gone) {
            QTimer::singleShot(0, this, [this] {
                if (m_gone) report();
            });
        } else {
            m_quiet.start();
            if (!m_max.isActive()) m_max.start();
        }
    }
    names.swap(m_touched);
    m_touched.clear();
    return !std::exchange(m_touchedUnknown, false) && !m_gone;
}

void DirWatch::flush()
{
    readEvents();
    if (m_fd >= 0 && (!m_pending.empty() || m_rescan)) report();
}

void DirWatch::report()
{
    m_quiet.stop();
    m_max.stop();
    if (m_gone) {
        stop();
        Q_EMIT folderGone();
        return;
    }
    if (m_pending.empty() && !m_rescan) return;
    std::set<QByteArray> names;
    names.swap(m_pending);
    const bool rescan = std::exchange(m_rescan, false);
    Q_EMIT changed(names, rescan);
}

} // namespace qn
