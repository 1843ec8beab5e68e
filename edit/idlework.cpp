// SPDX-License-Identifier: GPL-3.0-or-later
#include "edit/idlework.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <set>

namespace qn
{
namespace
{

// The editor component wraps a big memo in the background in pieces of about 10 ms, one per
// pass of the event loop, and redraws the whole view after each one, since the scroll range
// changed: in a 10 MB memo nearly a thousand repaints of a view that stays the same. Several
// pieces are taken in one pass instead, so that the view is redrawn once for them; a key
// still waits at most kIdleBatchMs for its turn.
constexpr qint64 kIdleBatchMs = 60;

// Finds the component's idle timer as it first fires (the component keeps it out of reach: it
// belongs to an object without a parent) and, from then on, runs more pieces after each one.
class IdleBatcher : public QObject
{
public:
    static void install()
    {
        static IdleBatcher* batcher = nullptr;
        if (batcher || !qApp) return;
        batcher = new IdleBatcher;
        batcher->setParent(qApp);
        qApp->installEventFilter(batcher);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Timer) {
            auto* timer = qobject_cast<QTimer*>(o);
            if (timer && timer->interval() == 0 && timer->parent() &&
                timer->parent()->inherits("QsciScintillaQt") && m_followed.insert(timer).second)
                follow(timer);
        }
        return QObject::eventFilter(o, e);
    }

private:
    void follow(QTimer* timer)
    {
        connect(timer, &QObject::destroyed, this, [this, timer] { m_followed.erase(timer); });
        // Connected after the component's own slot, so this runs once that piece is done.
        connect(timer, &QTimer::timeout, this, [this, timer] {
            if (m_batching) return;
            m_batching = true;
            QElapsedTimer clock;
            clock.start();
            // The component stops the timer when nothing is left to do.
            while (timer->isActive() && clock.elapsed() < kIdleBatchMs)
                QMetaObject::invokeMethod(timer->parent(), "onIdle", Qt::DirectConnection);
            m_batching = false;
        });
    }

    std::set<QObject*> m_followed;
    bool m_batching = false;
};

} // namespace

void batchIdleWork()
{
    IdleBatcher::install();
}

} // namespace qn
