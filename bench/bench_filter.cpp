// SPDX-License-Identifier: GPL-3.0-or-later
// The memo filter over 10,000 memos of 5 KB of Japanese text. For queries of one, two and four
// characters, with and without Japanese, it times one keystroke: the search over the index
// against a plain memmem over the same bytes, and the whole keystroke in the real window
// (search and list rows). It also times reading the memos into the index at start-up against
// only reading the files, and prints what the index costs in memory a MiB of memos: the bytes
// it holds, counted, and the resident memory the process gains making it (bar: 1 MiB). Bars: a
// keystroke at most 3x memmem and at most 30 ms in the window.

#include "app/mainform.h"
#include "app/memofilter.h"
#include "app/startup.h"
#include "platform/cp932.h"
#include "platform/seams.h"
#include "store/datamodule.h"
#include "store/memoindex.h"
#include "store/textfold.h"

#include "benchutil.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <random>

namespace
{

using Clock = std::chrono::steady_clock;
constexpr int kMemos = 10000;
constexpr int kMemoBytes = 5000;

volatile long long sink = 0;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

QByteArray makeMemo(std::mt19937& rng)
{
    static const char* const nouns[] = {
        "東京",     "大阪",   "天気",   "会議",   "資料",     "予定",     "買い物",       "電車",
        "駅",       "病院",   "図書館", "カレー", "ラーメン", "コーヒー", "プロジェクト", "メール",
        "パソコン", "先生",   "友達",   "家族",   "仕事",     "週末",     "映画",         "音楽",
        "ｶﾀｶﾅ",     "ＡＢＣ", "memo",   "TODO",   "2024年",   "京都",     "写真",         "旅行",
        "予算",     "報告書", "新幹線", "ホテル", "夕方",     "朝ご飯"};
    static const char* const particles[] = {"は", "が", "を", "に", "で", "と", "の", "へ", "も"};
    static const char* const verbs[] = {"行きました", "食べた",    "確認する",     "送ります",
                                        "書いた",     "見ました",  "考えています", "準備する",
                                        "買った",     "話しました"};
    std::uniform_int_distribution<int> n(0, int(std::size(nouns)) - 1);
    std::uniform_int_distribution<int> p(0, int(std::size(particles)) - 1);
    std::uniform_int_distribution<int> v(0, int(std::size(verbs)) - 1);
    std::uniform_int_distribution<int> end(0, 4);
    QByteArray utf8;
    QByteArray memo;
    while (memo.size() < kMemoBytes) {
        utf8.clear();
        for (int k = 0; k < 3; ++k) {
            utf8 += nouns[n(rng)];
            utf8 += particles[p(rng)];
        }
        utf8 += verbs[v(rng)];
        utf8 += end(rng) == 0 ? "。\r\n" : "。";
        memo += qn::cp932::fromUtf8(utf8);
    }
    memo.truncate(kMemoBytes);
    return memo;
}

// A plain byte search of the query in every memo, stopping at each memo's first hit, as the
// filter stops at a memo's first match.
int memmemPass(const std::vector<QByteArray>& texts, const QByteArray& needle)
{
    int found = 0;
    for (const QByteArray& t : texts)
        found += memmem(t.constData(), size_t(t.size()), needle.constData(),
                        size_t(needle.size())) != nullptr;
    return found;
}

int indexPass(const qn::TMemoIndex& index, const qn::FoldedQuery& q)
{
    int found = 0;
    for (int id = 0; id < index.size(); ++id)
        found += index.matches(id, q);
    return found;
}

// VmRSS of this process.
qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

template <typename F> double medianCpuMs(int runs, F&& work)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const double t0 = qn::bench::threadSeconds();
        work();
        ms.push_back((qn::bench::threadSeconds() - t0) * 1000.0);
    }
    return qn::bench::median(ms);
}

template <typename F> double medianWallMs(int runs, F&& work)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        work();
        ms.push_back(msSince(t0));
    }
    return qn::bench::median(ms);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir tmp;
    if (!tmp.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString dir = tmp.path() + QLatin1Char('/');
    const QString usr = dir + QStringLiteral("usr");
    QDir().mkpath(usr);
    std::mt19937 rng(20);
    QStringList paths;
    qsizetype onDisk = 0;
    for (int i = 0; i < kMemos; ++i) {
        // Names of letters that none of the queries holds, so that only the texts match.
        QString name;
        for (int k = i, digit = 0; digit < 4; ++digit, k /= 20)
            name += QLatin1Char("abcdfghijklnprstuvwy"[k % 20]);
        const QString path = usr + QLatin1Char('/') + name + QStringLiteral(".txt");
        QFile f(path);
        const QByteArray memo = makeMemo(rng);
        if (!f.open(QIODevice::WriteOnly) || f.write(memo) != memo.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        onDisk += memo.size();
        paths << path;
    }

    // Start-up: reading the files alone, against reading them into the index.
    std::vector<QByteArray> texts;
    const auto readAll = [&] {
        texts.clear();
        for (const QString& p : paths) {
            QFile f(p);
            if (f.open(QIODevice::ReadOnly)) texts.push_back(f.readAll());
        }
    };
    readAll(); // warm the page cache for both sides
    const double readMs = medianWallMs(5, readAll);
    std::unique_ptr<qn::TMemoIndex> index;
    const double indexMs = medianWallMs(5, [&] {
        index = std::make_unique<qn::TMemoIndex>();
        index->sync(paths);
        index->waitUntilRead();
    });
    std::printf("memos: %d of %d bytes, %.1f MB\n", kMemos, kMemoBytes, double(onDisk) / 1e6);
    std::printf("start-up: reading the files %.1f ms, indexing %.1f ms in the background: "
                "%.2fx\n",
                readMs, indexMs, indexMs / readMs);
    // What the index holds, counted, and what the process gained in memory while an index was
    // made again from nothing (the memory the earlier ones took given back first).
    index.reset();
    malloc_trim(0);
    const qint64 rssBefore = residentBytes();
    index = std::make_unique<qn::TMemoIndex>();
    index->sync(paths);
    index->waitUntilRead();
    malloc_trim(0);
    const qint64 rssGained = residentBytes() - rssBefore;
    const double mib = double(onDisk) / (1 << 20);
    std::printf("index memory: %.1f MiB counted, %.2f MiB per MiB of memos; resident memory "
                "gained %.1f MiB, %.2f MiB per MiB of memos\n",
                double(index->memoryBytes()) / (1 << 20), double(index->memoryBytes()) / onDisk,
                double(rssGained) / (1 << 20), double(rssGained) / (1 << 20) / mib);

    // The real window on the same folder.
    qn::setExeDirOverride(dir);
    qn::setMessageBoxHandler([](const qn::MessageBoxRequest&) { return qn::MsgResult::Ok; });
    qputenv("XDG_CONFIG_HOME", (dir + QStringLiteral(".config")).toLocal8Bit());
    auto form = std::make_unique<qn::TMainForm>();
    auto dm = std::make_unique<qn::TDataModule1>(form.get());
    qn::StartUp(*dm);
    form->show();
    dm->MemoIndex->waitUntilRead();
    QApplication::processEvents();
    qn::TMemoFilter& filter = *form->MemoFilter();

    const struct {
        const char* label;
        const char* query;
    } queries[] = {
        {"1 char, Japanese", "駅"},        {"2 chars, Japanese", "会議"},
        {"4 chars, Japanese", "北海道旅"}, {"1 char, ASCII", "7"},
        {"2 chars, ASCII", "qz"},          {"4 chars, ASCII", "memo"},
    };
    double worstRatio = 0, worstWindow = 0;
    for (const auto& q : queries) {
        const QString box = QString::fromUtf8(q.query);
        const qn::FoldedQuery folded = qn::foldQuery(box, &index->byteCounts());
        const QByteArray needle = qn::cp932::encode(box);
        int hitsIndex = 0, hitsPlain = 0;
        const double plain = medianCpuMs(9, [&] { hitsPlain = memmemPass(texts, needle); });
        const double search = medianCpuMs(9, [&] { hitsIndex = indexPass(*index, folded); });
        // The whole keystroke in the window: from the box being empty to the rows shown.
        // Painting the rows shown is part of it. The window's thread does all of it, so its
        // CPU time is the keystroke's cost whatever else the machine runs.
        std::vector<double> windowMs;
        for (int i = 0; i < 9; ++i) {
            filter.FilterBox()->clear();
            QApplication::processEvents();
            const double t0 = qn::bench::threadSeconds();
            filter.FilterBox()->setText(box);
            filter.finishSearch();
            QApplication::processEvents();
            windowMs.push_back((qn::bench::threadSeconds() - t0) * 1000.0);
            sink = sink + filter.shownCount();
        }
        const double window = qn::bench::median(windowMs);
        filter.FilterBox()->clear();
        const double ratio = search / plain;
        worstRatio = std::max(worstRatio, ratio);
        worstWindow = std::max(worstWindow, window);
        std::printf("%-18s memmem %6.2f ms (%5d memos), filter %6.2f ms (%5d memos): %.2fx; "
                    "in the window %6.2f ms\n",
                    q.label, plain, hitsPlain, search, hitsIndex, ratio, window);
    }
    dm.reset();
    form.reset();
    std::printf("worst keystroke: %.2fx memmem (bar: 3x), %.2f ms in the window (bar: 30 ms)\n",
                worstRatio, worstWindow);
    return worstRatio <= 3.0 && worstWindow <= 30.0 ? 0 : 1;
}
