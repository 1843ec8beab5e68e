// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pieces the benchmarks share: building code page 932 text, CPU time of this thread, medians,
// glibc iconv as the baseline, and memo folders with their settings file.

#include "platform/cp932.h"

#include <QAbstractEventDispatcher>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <Qsci/qsciscintilla.h>

#include <iconv.h>
#include <time.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace qn::bench
{

inline void appendCode(QByteArray& out, unsigned code)
{
    if (code > 0xFF) out.append(static_cast<char>(code >> 8));
    out.append(static_cast<char>(code & 0xFF));
}

// CPU time of this thread: other processes building on the same machine do not count.
inline double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The settings and state of the program under test go into the temporary folder, never the
// user's; before the application starts.
inline void keepHomeIn(const QTemporaryDir& tmp)
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(tmp.path() + QStringLiteral("/config")));
    qputenv("XDG_STATE_HOME", QFile::encodeName(tmp.path() + QStringLiteral("/state")));
}

// Runs the event loop until nothing is left to do at once (timers due later wait), then tells
// the program it is about to wait, as its own loop does, and runs what that brings: a key, a
// load or a scroll is timed to its last repaint and its last piece of idle work.
inline void runUntilIdle()
{
    QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance();
    for (int round = 0; round < 2; ++round) {
        while (d->processEvents(QEventLoop::AllEvents)) {
        }
        if (round == 0) emit d->aboutToBlock();
    }
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A bare QScintilla window as the benchmarks compare against: UTF-8, the font given, word
// wrap at any character, a line-number margin as wide as ours starts.
inline void setUpBareWrapped(QsciScintilla& bare, const QFont& font)
{
    bare.setUtf8(true);
    bare.setFont(font);
    bare.setWrapMode(QsciScintilla::WrapCharacter);
    bare.setMarginLineNumbers(0, true);
    bare.setMarginWidth(0, QStringLiteral("000000"));
}

struct Timing {
    double ours;
    double baseline;
};

// Median thread CPU seconds of two pieces of work run in turns, so that a change in the
// machine's load hits both alike.
inline Timing compare(const std::function<void()>& ours, const std::function<void()>& baseline,
                      int runs)
{
    std::vector<double> oursTimes, baselineTimes;
    for (int i = 0; i < runs; ++i) {
        double start = threadSeconds();
        ours();
        oursTimes.push_back(threadSeconds() - start);
        start = threadSeconds();
        baseline();
        baselineTimes.push_back(threadSeconds() - start);
    }
    return {median(oursTimes), median(baselineTimes)};
}

// A memo of about the given size in code page 932: lines of differing lengths made of
// Japanese words (kanji, kana, half-width katakana), some ASCII and now and then a link, as
// people write them; no two neighbouring lines alike.
inline QByteArray japaneseMemo(qsizetype bytes)
{
    static const char16_t* const words[] = {
        u"今日は",       u"会議の",   u"資料を",   u"まとめた。", u"明日の予定：",
        u"ｶﾀｶﾅ",         u"ﾒﾓ",       u"東京駅で", u"待ち合わせ", u"買い物リスト",
        u"牛乳、卵、",   u"パン",     u"abc ",     u"1234 ",      u"http://example.jp/page?id=42 ",
        u"メールを送る", u"「重要」", u"です。",   u"ます。",     u"漢字とかなの",
        u"テキスト",     u"（注）",   u"…",        u"ＡＢＣ"};
    std::vector<QByteArray> encoded;
    for (const char16_t* w : words)
        encoded.push_back(cp932::encode(QStringView(w)));
    QByteArray memo;
    memo.reserve(bytes + 512);
    quint32 seed = 2024;
    while (memo.size() < bytes) {
        seed = seed * 1103515245u + 12345u;
        const int count = 1 + int(seed >> 16) % 24;
        for (int k = 0; k < count; ++k) {
            seed = seed * 1103515245u + 12345u;
            memo += encoded[(seed >> 16) % encoded.size()];
        }
        memo += "\r\n";
    }
    return memo;
}

// One whole-buffer conversion with glibc iconv into a buffer made ready beforehand.
class Iconv
{
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv()
    {
        if (ok()) iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return cd_ != iconv_t(-1); }

    // Converts in into out (sized by the caller), shift state closed; returns the bytes
    // written, -1 on failure.
    qsizetype convert(const QByteArray& in, QByteArray& out)
    {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = size_t(in.size());
        char* dst = out.data();
        size_t dstLeft = size_t(out.size());
        if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == size_t(-1) || srcLeft) return -1;
        if (iconv(cd_, nullptr, nullptr, &dst, &dstLeft) == size_t(-1)) return -1;
        return out.size() - qsizetype(dstLeft);
    }

private:
    iconv_t cd_;
};

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A memo folder as big folders are: `memos` memos with Japanese names, written in an order
// unlike the sorted one, of varied sizes. `first` gets the name of the first one written.
inline bool writeMemoFolder(const QString& usr, int memos, QString& first)
{
    if (!QDir().mkpath(usr)) return false;
    const QByteArray line = cp932::encode(u"今日の予定：会議資料をまとめる。ｶﾀｶﾅも少し。\r\n");
    first.clear();
    for (int i = 0; i < memos; ++i) {
        const QString name =
            QStringLiteral("メモ%1の記録.txt").arg((i * 7919) % memos, 5, 10, QLatin1Char('0'));
        if (first.isEmpty()) first = name;
        if (!writeFile(usr + QLatin1Char('/') + name, line.repeated(1 + i % 20))) return false;
    }
    return true;
}

// The settings file, in code page 932 as the program writes it: a path in UTF-8 would name no
// memo, and the program would stop at its message box instead of starting up.
inline bool writeSettings(const QString& home, const QString& usr, const QString& curFile)
{
    return writeFile(home + QStringLiteral("/Quellnote2.ini"),
                     cp932::encode(QStringLiteral("[Quellnote2]\r\nCurDir=") + usr +
                                   QStringLiteral("\r\nCurFile=") + curFile +
                                   QStringLiteral("\r\n")));
}

} // namespace qn::bench
