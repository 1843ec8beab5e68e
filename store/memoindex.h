// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The text of every memo, folded for the memo filter and kept in memory. Memos are read by a
// thread of their own, so the window never waits for the disk; what it read reaches the
// index in the window's thread in batches (entriesChanged). The program's own saves, and
// whoever watches the folder, keep it current through updateMemo and memoChanged.

#include "platform/memoencoding.h"
#include "store/textfold.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qn
{

class TMemoIndex : public QObject
{
    Q_OBJECT
public:
    struct Entry {
        QString path;
        QString name;
        QByteArray nameFolded; // UTF-8 folding of the name
        // The memo's text folded (fold.folded, what matching searches), and for a code page
        // 932 memo what gives its bytes back (text()).
        CompactCp932 fold;
        QByteArray utf8Text; // a UTF-8 memo's bytes, when folding changed them
        FoldKind kind = FoldKind::Cp932;
        bool loaded = false;       // read (or found unreadable)
        bool readable = false;     // false: only the name can match
        bool live = true;          // false once the memo left the list
        std::uint32_t version = 1; // changes whenever what can match changes
    };

    explicit TMemoIndex(QObject* parent = nullptr);
    ~TMemoIndex() override;

    // Makes the index hold exactly these memos: new ones are read in the background, the others
    // dropped.
    void sync(const QStringList& paths);
    // The program wrote these bytes into the memo (added when it is not held yet).
    void updateMemo(const QString& path, const QByteArray& bytes, FoldKind kind = FoldKind::Cp932);
    // How the memos read from disk are decoded: code page 932 unless this says otherwise. It
    // runs on the reading thread, so it must only look at the bytes.
    void setKindOf(std::function<FoldKind(QByteArrayView)> kindOf);
    // The memo changed on disk: it is read again in the background (added when not held).
    void memoChanged(const QString& path);
    void removeMemo(const QString& path);

    // Ids stay valid for the life of the index; dropped memos keep theirs as dead entries.
    int idOf(const QString& path) const { return m_ids.value(path, -1); }
    int size() const { return int(m_entries.size()); }
    const Entry& entry(int id) const { return m_entries[size_t(id)]; }
    // Memos still waiting to be read.
    int pending() const { return m_pending; }
    // Byte counts of all folded text read, to pick rare bytes to look for.
    const std::array<std::uint64_t, 256>& byteCounts() const { return m_counts; }
    // Bytes held for the memos' names and texts, entries included.
    qsizetype memoryBytes() const;

    // Whether every word of the query is in the memo's name or (once read) its text.
    bool matches(int id, const FoldedQuery& q) const;
    // The memo's bytes as read (empty when not read or unreadable).
    QByteArray text(int id) const;
    // contextLine() of the memo's text.
    QString contextLine(int id, const FoldedQuery& q, int maxChars = 60) const;

    // Memos larger than this are matched by name only.
    static constexpr qsizetype kMaxTextBytes = qsizetype(256) << 20;

    // Waits until every memo asked for has been read and taken in (tests, benchmarks); held
    // reads are let go first.
    void waitUntilRead();

    // While held, the index neither follows the list (sync does nothing) nor reads: taking in
    // a folder of thousands of memos costs more than the rest of start-up, and only the filter
    // needs it. Let go, it syncs with the memos currentPaths gives and reads them.
    void holdReads(std::function<QStringList()> currentPaths);
    void releaseReads();
    bool readsHeld() const { return m_held; }

Q_SIGNALS:
    // These entries were read or changed.
    void entriesChanged(const QList<int>& ids);

private:
    struct Shared;
    int addEntry(const QString& path);
    void setText(Entry& e, const QByteArray& bytes, bool readable, FoldKind kind);
    void requestRead(int id);
    void takeResults();
    void startReader(); // with the lock held

    std::vector<Entry> m_entries;
    QHash<QString, int> m_ids;
    std::array<std::uint64_t, 256> m_counts{};
    int m_pending = 0;
    // Per entry: the number of the read whose result is still wanted, 0 for none.
    std::vector<std::uint32_t> m_wanted;
    std::uint32_t m_nextSeq = 0;
    bool m_held = false;
    std::function<QStringList()> m_currentPaths;
    std::shared_ptr<Shared> m_shared;
};

// How a memo's text is folded: as the editor decodes a memo of that encoding.
inline FoldKind foldKindOf(MemoEncoding encoding)
{
    return encoding == MemoEncoding::Utf8 ? FoldKind::Utf8 : FoldKind::Cp932;
}

// What the index keeps of a memo's bytes: folded for matching, and what gives them back.
struct IndexedText {
    CompactCp932 fold;
    QByteArray utf8Text;
};
IndexedText indexedText(const QByteArray& text, std::array<std::uint64_t, 256>* counts,
                        FoldKind kind = FoldKind::Cp932);

} // namespace qn
