// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/memoindex.h"

#include "platform/files.h"
#include "store/memolist.h"

#include <QMetaObject>
#include <QSet>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <mutex>
#include <thread>
#include <utility>

namespace qn
{

namespace
{
// A buffer read or built in steps has room to spare, paid for every memo held.
void dropSpareRoom(QByteArray& b)
{
    // Trims only when the spare room passes a sixteenth of the size plus 16 bytes: for 1600 bytes
    // the limit is 1716, so a capacity of 2048 is squeezed and one of 1700 is kept.
    if (b.capacity() > b.size() + b.size() / 16 + 16) b.squeeze();
}
} // namespace

// For code page 932 the folding also adds its byte counts into counts; for other kinds counts goes
// unused. utf8Text is filled only when folding changed the bytes, so text() can still give back
// the originals.
IndexedText indexedText(const QByteArray& text, std::array<std::uint64_t, 256>* counts,
                        FoldKind kind)
{
    IndexedText t;
    // Only code page 932 text feeds the counts: they pick the bytes to look for in it.
    if (kind == FoldKind::Cp932) {
        t.fold = foldCp932Compact(text, counts);
        // Sharing the text's buffer when folding changed nothing.
        if (t.fold.same) t.fold.folded = text;
    } else {
        t.fold.folded = foldText(text, kind);
        t.fold.same = t.fold.folded == text;
        // When folding was a no-op the kept buffer is the input's own QByteArray, so folded and
        // original are held once.
        if (t.fold.same)
            t.fold.folded = text;
        else
            t.utf8Text = text;
    }
    dropSpareRoom(t.fold.folded);
    return t;
}

namespace
{

// A request to read one memo; the path is copied in so the reading thread never touches m_entries.
struct ReadJob {
    int id;
    std::uint32_t seq;
    QString path;
};

// A failed read leaves readable false, kind Cp932 and indexed empty, yet it is still handed over
// so the window side can stop waiting for it.
struct ReadResult {
    int id = -1;
    std::uint32_t seq = 0;
    FoldKind kind = FoldKind::Cp932;
    bool readable = false;
    IndexedText indexed;
};

} // namespace

// What the reading thread and the window's thread share; guarded by mu.
struct TMemoIndex::Shared {
    std::mutex mu;
    std::condition_variable wake; // jobs or stop
    std::condition_variable done; // results
    std::deque<ReadJob> jobs;
    std::vector<ReadResult> results;
    // Summed by the reading thread per batch and moved into m_counts by takeResults.
    std::array<std::uint64_t, 256> counts{}; // of the results not taken yet
    // Copied out under the lock for each job, so setKindOf may replace it while a read is running.
    std::function<FoldKind(QByteArrayView)> kindOf;
    bool stop = false;
    bool held = false; // jobs wait until let go
    // True while a queued takeResults is on its way, so further batches add to results without
    // posting another event.
    bool posted = false;
    // Started once, lazily, by startReader; joined by the destructor.
    std::thread thread;
};

TMemoIndex::TMemoIndex(QObject* parent) : QObject(parent), m_shared(std::make_shared<Shared>()) {}

// Stop is set and queued jobs dropped under the lock before waking the thread, so it returns
// instead of reading on; the join makes sure it is gone before the members are.
TMemoIndex::~TMemoIndex()
{
    {
        std::lock_guard lock(m_shared->mu);
        m_shared->stop = true;
        m_shared->jobs.clear();
    }
    m_shared->wake.notify_all();
    if (m_shared->thread.joinable()) m_shared->thread.join();
}

// Ids are indices into m_entries and are never reused: the third path ever added gets 2 even if
// earlier ones died.
int TMemoIndex::addEntry(const QString& path)
{
    const int id = int(m_entries.size());
    Entry e;
    e.path = path;
    e.name = memoNameOf(path);
    e.nameFolded = foldUtf8(e.name);
    m_entries.push_back(std::move(e));
    m_ids.insert(path, id);
    return id;
}

void TMemoIndex::setText(Entry& e, const QByteArray& bytes, bool readable, FoldKind kind)
{
    e.readable = readable;
    e.loaded = true;
    e.kind = kind;
    IndexedText t;
    // On the window's thread the counts go straight into m_counts; an unreadable memo keeps an
    // empty fold and utf8Text.
    if (readable) t = indexedText(bytes, &m_counts, kind);
    e.fold = std::move(t.fold);
    e.utf8Text = std::move(t.utf8Text);
    ++e.version;
}

// Duplicate paths are harmless: the second finds its id already in m_ids and is skipped.
void TMemoIndex::sync(const QStringList& paths)
{
    if (m_held) return; // the paths of the moment are taken when let go
    QSet<QString> wanted;
    wanted.reserve(paths.size());
    QList<int> changed;
    for (const QString& p : paths) {
        wanted.insert(p);
        if (m_ids.contains(p)) continue;
        const int id = addEntry(p);
        requestRead(id);
        changed << id;
    }
    for (auto it = m_ids.begin(); it != m_ids.end();) {
        if (wanted.contains(it.key())) {
            ++it;
            continue;
        }
        // The dead entry keeps its id but drops its text. A read still queued for it is not
        // cancelled; takeResults clears it and skips it because the entry is no longer live.
        Entry& e = m_entries[size_t(it.value())];
        e.live = false;
        e.fold = {};
        e.utf8Text.clear();
        ++e.version;
        changed << it.value();
        it = m_ids.erase(it);
    }
    if (!changed.isEmpty()) Q_EMIT entriesChanged(changed);
}

void TMemoIndex::setKindOf(std::function<FoldKind(QByteArrayView)> kindOf)
{
    std::lock_guard lock(m_shared->mu);
    m_shared->kindOf = std::move(kindOf);
}

// Bytes over kMaxTextBytes make the entry unreadable, so it matches by name only.
void TMemoIndex::updateMemo(const QString& path, const QByteArray& bytes, FoldKind kind)
{
    int id = idOf(path);
    if (id < 0) id = addEntry(path);
    Entry& e = m_entries[size_t(id)];
    // A read still on its way is older than these bytes.
    if (size_t(id) < m_wanted.size() && m_wanted[size_t(id)] != 0) {
        m_wanted[size_t(id)] = 0;
        --m_pending;
    }
    setText(e, bytes, bytes.size() <= kMaxTextBytes, kind);
    Q_EMIT entriesChanged({id});
}

void TMemoIndex::memoChanged(const QString& path)
{
    int id = idOf(path);
    if (id < 0) id = addEntry(path);
    // A newer seq replaces any earlier one for this id; both jobs still run, but only the last
    // result is kept.
    requestRead(id);
}

// An unknown path is ignored. A pending read is left to be discarded in takeResults, which also
// lowers m_pending.
void TMemoIndex::removeMemo(const QString& path)
{
    const int id = idOf(path);
    if (id < 0) return;
    Entry& e = m_entries[size_t(id)];
    e.live = false;
    e.fold = {};
    e.utf8Text.clear();
    ++e.version;
    m_ids.remove(path);
    Q_EMIT entriesChanged({id});
}

void TMemoIndex::requestRead(int id)
{
    if (m_wanted.size() < m_entries.size()) m_wanted.resize(m_entries.size(), 0);
    // Zero means no read wanted, so the counter skips it when it wraps.
    if (++m_nextSeq == 0) ++m_nextSeq;
    // An id counts once in m_pending however many reads are queued for it: two requests leave
    // m_pending at 1, wanting the second seq.
    if (m_wanted[size_t(id)] == 0) ++m_pending;
    m_wanted[size_t(id)] = m_nextSeq;
    Shared& s = *m_shared;
    std::lock_guard lock(s.mu);
    s.jobs.push_back({id, m_nextSeq, m_entries[size_t(id)].path});
    // While held the job only queues; releaseReads starts the thread and wakes it.
    if (m_held) return;
    startReader();
    s.wake.notify_one();
}

void TMemoIndex::startReader()
{
    Shared& s = *m_shared;
    if (!s.thread.joinable()) {
        // The thread holds its own copy of the shared state and the owner pointer used to post
        // takeResults back to the window's thread.
        std::shared_ptr<Shared> shared = m_shared;
        TMemoIndex* owner = this;
        s.thread = std::thread([shared, owner] {
            Shared& sh = *shared;
            // Results go to the window's thread in batches: handed over one by one, each memo
            // cost a wake-up of both threads and a posted event, as much again as reading it.
            // A batch goes when the jobs run out, or once it is big or old enough that the
            // filter should see it.
            constexpr size_t kBatchMemos = 256;
            constexpr auto kBatchAge = std::chrono::milliseconds(50);
            std::vector<ReadResult> batch;
            std::array<std::uint64_t, 256> counts{};
            auto batchStart = std::chrono::steady_clock::now();
            // Merges the batch's results and counts under the lock and posts takeResults only if
            // none is pending. Returns false once stop is set, which ends the thread.
            const auto handOver = [&] {
                bool post = false;
                {
                    std::lock_guard lk(sh.mu);
                    if (sh.stop) return false;
                    for (size_t b = 0; b < counts.size(); ++b)
                        sh.counts[b] += counts[b];
                    std::move(batch.begin(), batch.end(), std::back_inserter(sh.results));
                    post = !sh.posted;
                    sh.posted = true;
                }
                batch.clear();
                counts = {};
                sh.done.notify_all();
                // The post and notify happen outside the lock.
                if (post)
                    QMetaObject::invokeMethod(
                        owner, [owner] { owner->takeResults(); }, Qt::QueuedConnection);
                return true;
            };
            for (;;) {
                ReadJob job;
                std::function<FoldKind(QByteArrayView)> kindOf;
                {
                    std::unique_lock lk(sh.mu);
                    // A batch is handed over when no job can be taken now (none queued, held or
                    // stopping), at 256 results, or 50 ms after its first result. When stopping,
                    // handOver returns false and the thread ends.
                    const bool more = !sh.stop && !sh.held && !sh.jobs.empty();
                    if (!batch.empty() &&
                        (!more || batch.size() >= kBatchMemos ||
                         std::chrono::steady_clock::now() - batchStart >= kBatchAge)) {
                        lk.unlock();
                        if (!handOver()) return;
                        continue;
                    }
                    sh.wake.wait(lk, [&] { return sh.stop || (!sh.held && !sh.jobs.empty()); });
                    if (sh.stop) return;
                    job = std::move(sh.jobs.front());
                    sh.jobs.pop_front();
                    kindOf = sh.kindOf;
                }
                // The age of a batch is measured from its first result.
                if (batch.empty()) batchStart = std::chrono::steady_clock::now();
                ReadResult r;
                r.id = job.id;
                r.seq = job.seq;
                // Only regular files: opening a fifo would wait for a writer. Read by the
                // name's real bytes, which QFile loses for a name that is not UTF-8.
                if (std::optional<QByteArray> bytes = fs::readFile(job.path, kMaxTextBytes)) {
                    r.readable = true;
                    // Without a kindOf every memo read from disk is folded as code page 932.
                    r.kind = kindOf ? kindOf(*bytes) : FoldKind::Cp932;
                    r.indexed = indexedText(*bytes, &counts, r.kind);
                }
                batch.push_back(std::move(r));
            }
        });
    }
}

void TMemoIndex::holdReads(std::function<QStringList()> currentPaths)
{
    // Setting the thread's flag too makes it stop taking jobs after the one in hand.
    m_held = true;
    m_currentPaths = std::move(currentPaths);
    std::lock_guard lock(m_shared->mu);
    m_shared->held = true;
}

void TMemoIndex::releaseReads()
{
    if (!m_held) return;
    m_held = false;
    Shared& s = *m_shared;
    bool any = false;
    {
        std::lock_guard lock(s.mu);
        s.held = false;
        any = !s.jobs.empty();
        if (any) startReader();
    }
    if (any) s.wake.notify_one();
    // The paths function is used once and cleared, so a second release does not sync again.
    if (const auto paths = std::exchange(m_currentPaths, {})) sync(paths());
}

void TMemoIndex::takeResults()
{
    std::vector<ReadResult> results;
    {
        std::lock_guard lock(m_shared->mu);
        // Clearing posted here lets the next batch post a new event.
        results.swap(m_shared->results);
        m_shared->posted = false;
        for (size_t b = 0; b < m_counts.size(); ++b) {
            m_counts[b] += m_shared->counts[b];
            m_shared->counts[b] = 0;
        }
    }
    QList<int> changed;
    for (ReadResult& r : results) {
        // Skips results of superseded or cancelled reads: a seq is never 0, so a zeroed m_wanted
        // never matches.
        if (size_t(r.id) >= m_wanted.size() || m_wanted[size_t(r.id)] != r.seq) continue;
        m_wanted[size_t(r.id)] = 0;
        --m_pending;
        Entry& e = m_entries[size_t(r.id)];
        // A read of a memo that died still ends its wait: m_pending was lowered above.
        if (!e.live) continue;
        e.loaded = true;
        e.readable = r.readable;
        e.kind = r.kind;
        e.fold = std::move(r.indexed.fold);
        e.utf8Text = std::move(r.indexed.utf8Text);
        ++e.version;
        changed << r.id;
    }
    if (!changed.isEmpty()) Q_EMIT entriesChanged(changed);
}

// Each round waits for results to arrive and takes them in, until no wanted read is left.
void TMemoIndex::waitUntilRead()
{
    releaseReads();
    while (m_pending > 0) {
        {
            std::unique_lock lk(m_shared->mu);
            m_shared->done.wait(lk, [&] { return !m_shared->results.empty(); });
        }
        takeResults();
    }
}

// An estimate from capacities, counting the entry array and each entry's strings and buffers.
qsizetype TMemoIndex::memoryBytes() const
{
    qsizetype total = qsizetype(m_entries.capacity() * sizeof(Entry));
    for (const Entry& e : m_entries) {
        total += e.fold.folded.capacity() + e.fold.choices.capacity() + e.utf8Text.capacity() +
                 qsizetype(e.fold.marks.capacity() * sizeof(qsizetype));
        total += (e.path.capacity() + e.name.capacity()) * qsizetype(sizeof(QChar)) +
                 e.nameFolded.capacity();
    }
    // The look-up by path: its key shares the entry's string, plus the table itself.
    total += m_ids.capacity() * qsizetype(sizeof(QString) + sizeof(int) + sizeof(void*));
    return total;
}

// A query with no words matches every live memo. The name is always searched as UTF-8; the text
// only when readable, in the memo's own kind.
bool TMemoIndex::matches(int id, const FoldedQuery& q) const
{
    const Entry& e = m_entries[size_t(id)];
    if (!e.live) return false;
    for (const FoldedWord& w : q.words) {
        if (findFolded(e.nameFolded, w, FoldKind::Utf8) >= 0) continue;
        if (e.readable && findFolded(e.fold.folded, w, e.kind) >= 0) continue;
        return false;
    }
    return true;
}

QByteArray TMemoIndex::text(int id) const
{
    const Entry& e = m_entries[size_t(id)];
    // An unread or unreadable memo has an empty fold, so this gives back empty bytes.
    if (e.kind == FoldKind::Utf8) return e.fold.same ? e.fold.folded : e.utf8Text;
    return unfoldCp932(e.fold, 0, e.fold.folded.size());
}

QString TMemoIndex::contextLine(int id, const FoldedQuery& q, int maxChars) const
{
    const Entry& e = m_entries[size_t(id)];
    if (!e.readable) return {};
    // A UTF-8 memo passes its whole text, since its original bytes are already held.
    if (e.kind == FoldKind::Utf8)
        return qn::contextLine(text(id), e.fold.folded, q, maxChars, e.kind);
    // Only the line of the match is given back: a memo may be hundreds of megabytes.
    const auto [start, end] = firstMatchLine(e.fold.folded, q, e.kind);
    // The query may have matched only the name, leaving no line in the text to show.
    if (start < 0) return {};
    return qn::contextLine(unfoldCp932(e.fold, start, end),
                           QByteArrayView(e.fold.folded).sliced(start, end - start), q, maxChars,
                           e.kind);
}

} // namespace qn
