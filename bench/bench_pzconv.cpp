// SPDX-License-Identifier: GPL-3.0-or-later
// Shift_JIS to ISO-2022-JP (and EUC-JP) against glibc iconv on the same 16 MB of Japanese memo
// text. Prints our speed as a multiple of iconv's (medians of several runs, thread CPU time).

#include "benchutil.h"
#include "core/pzconv.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace
{

using namespace qn::bench;

constexpr int kRuns = 7;
constexpr qsizetype kTextBytes = 16 << 20;

// Lines of hiragana, kanji, katakana, punctuation and ASCII words, ended by CR LF. Only
// characters of JIS X 0208 and ASCII without backslash and tilde, so that iconv's Shift_JIS
// reads the same text; halfKana adds half-width katakana, which iconv cannot take.
QByteArray makeMemoText(bool halfKana)
{
    std::mt19937 rng(20241);
    auto pick = [&](unsigned first, unsigned last) { return first + rng() % (last - first + 1); };
    auto kanji = [&] {
        unsigned trail = pick(0x40, 0xFB);
        return pick(0x89, 0x97) << 8 | (trail >= 0x7F ? trail + 1 : trail);
    };
    static const char* const words[] = {"Qt",   "memo",  "2024",  "OK",  "http://example.jp/",
                                        "TODO", "v2.09", "10:30", "PDF", "mail@example.jp"};
    static const unsigned punctuation[] = {0x8141, 0x8142, 0x8175, 0x8176, 0x8145,
                                           0x815B, 0x8140, 0x8169, 0x816A};
    static const char* const kana[] = {"\xB6\xDE", "\xCA\xDF", "\xB1", "\xBA\xDD", "\xDE"};
    QByteArray text;
    text.reserve(kTextBytes + 1024);
    while (text.size() < kTextBytes) {
        const int tokens = int(pick(4, 30));
        for (int t = 0; t < tokens; ++t) {
            const unsigned kind = rng() % 100;
            if (kind < 42) {
                for (unsigned n = pick(1, 6); n; --n)
                    appendCode(text, pick(0x829F, 0x82F1));
            } else if (kind < 67) {
                for (unsigned n = pick(1, 4); n; --n)
                    appendCode(text, kanji());
            } else if (kind < 77) {
                for (unsigned n = pick(2, 6); n; --n)
                    appendCode(text, pick(0x8340, 0x837E));
            } else if (kind < 85) {
                appendCode(text, punctuation[rng() % std::size(punctuation)]);
            } else if (kind < 97 || !halfKana) {
                text.append(words[rng() % std::size(words)]);
                text.append(' ');
            } else {
                text.append(kana[rng() % std::size(kana)]);
            }
        }
        text.append("\r\n");
    }
    return text;
}

} // namespace

int main()
{
    const QByteArray text = makeMemoText(false);
    Iconv toJis("ISO-2022-JP", "SHIFT_JIS");
    Iconv toEuc("EUC-JP", "SHIFT_JIS");
    if (!toJis.ok() || !toEuc.ok()) {
        std::fprintf(stderr, "iconv has no SHIFT_JIS converter\n");
        return 1;
    }
    qn::TPzConv conv; // mode 1, as the program starts

    QByteArray iconvOut(text.size() * 3, Qt::Uninitialized);
    const qsizetype jisSize = toJis.convert(text, iconvOut);
    if (jisSize < 0 || conv.SJisToJis(text) != iconvOut.left(jisSize)) {
        std::fprintf(stderr, "SJisToJis and iconv disagree on the benchmark text\n");
        return 1;
    }
    const qsizetype eucSize = toEuc.convert(text, iconvOut);
    if (eucSize < 0 || conv.SJisToEuc(text) != iconvOut.left(eucSize)) {
        std::fprintf(stderr, "SJisToEuc and iconv disagree on the benchmark text\n");
        return 1;
    }
    const double mb = double(text.size()) / (1 << 20);
    std::printf("text: %.1f MB of Shift_JIS (JIS X 0208 and ASCII), %.1f MB as ISO-2022-JP\n", mb,
                double(jisSize) / (1 << 20));

    qsizetype sink = 0;
    // Each side in turn with iconv, as the code page 932 benchmark does.
    const Timing jis = compare([&] { sink += conv.SJisToJis(text).size(); },
                               [&] { sink += toJis.convert(text, iconvOut); }, kRuns);
    const Timing euc = compare([&] { sink += conv.SJisToEuc(text).size(); },
                               [&] { sink += toEuc.convert(text, iconvOut); }, kRuns);
    const double jisOurs = jis.ours, jisIconv = jis.baseline;
    const double eucOurs = euc.ours, eucIconv = euc.baseline;

    std::printf("SJisToJis: %5.1fx iconv SHIFT_JIS -> ISO-2022-JP  (ours %7.1f MB/s, iconv %6.1f "
                "MB/s, medians of %d runs, thread CPU time)\n",
                jisIconv / jisOurs, mb / jisOurs, mb / jisIconv, kRuns);
    std::printf("SJisToEuc: %5.1fx iconv SHIFT_JIS -> EUC-JP       (ours %7.1f MB/s, iconv %6.1f "
                "MB/s)\n",
                eucIconv / eucOurs, mb / eucOurs, mb / eucIconv);

    // With half-width katakana iconv has nothing to compare against; our own speed only.
    const QByteArray kanaText = makeMemoText(true);
    for (auto mode : {qn::ktNone, qn::ktZenWithDaku, qn::ktZenSepaDaku}) {
        conv.JisKanaConvType = mode;
        std::vector<double> times;
        for (int i = 0; i < kRuns; ++i) {
            const double start = threadSeconds();
            sink += conv.SJisToJis(kanaText).size();
            times.push_back(threadSeconds() - start);
        }
        const double t = median(times);
        std::printf("SJisToJis with half-width katakana, mode %d: %7.1f MB/s\n", int(mode),
                    double(kanaText.size()) / (1 << 20) / t);
    }
    return sink == 0 ? 1 : 0;
}
