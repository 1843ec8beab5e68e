// SPDX-License-Identifier: GPL-3.0-or-later
// Code page 932 decode and encode against glibc iconv on the same Japanese memo text, at sizes
// from 8 MiB to 96 MiB of UTF-8 output. Prints each direction's speed as a multiple of iconv's
// (medians of runs taken in turns), and each direction's lowest ratio over the sizes. Bars:
// decoding to UTF-8 and to QString, encoding from both and counting the bytes of UTF-8 at least
// 3x iconv at every size.

#include "benchutil.h"
#include "platform/cp932.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <vector>

namespace
{

using namespace qn::bench;

constexpr int kRuns = 9;
constexpr qsizetype kTextBytes = 4 << 20;

// Lines of hiragana, kanji, katakana, punctuation, ASCII words and numbers, some half-width
// katakana, ended by CR LF, in roughly the shares of a Japanese memo.
QByteArray makeMemoText()
{
    std::mt19937 rng(20240);
    auto pick = [&](unsigned first, unsigned last) { return first + rng() % (last - first + 1); };
    auto kanji = [&] {
        unsigned trail = pick(0x40, 0xFB);
        return pick(0x89, 0x97) << 8 | (trail >= 0x7F ? trail + 1 : trail);
    };
    static const char* const words[] = {"Qt",   "memo",  "2024",  "OK",  "http://example.jp/",
                                        "TODO", "v2.09", "10:30", "PDF", "mail@example.jp"};
    static const unsigned punctuation[] = {0x8141, 0x8142, 0x8175, 0x8176, 0x8145,
                                           0x815B, 0x8140, 0x8169, 0x816A};
    QByteArray text;
    text.reserve(kTextBytes + 1024);
    while (text.size() < kTextBytes) {
        const int tokens = int(pick(4, 30));
        for (int t = 0; t < tokens; ++t) {
            const unsigned kind = rng() % 100;
            if (kind < 40) {
                for (unsigned n = pick(1, 6); n; --n)
                    appendCode(text, pick(0x829F, 0x82F1));
            } else if (kind < 65) {
                for (unsigned n = pick(1, 4); n; --n)
                    appendCode(text, kanji());
            } else if (kind < 75) {
                for (unsigned n = pick(2, 6); n; --n)
                    appendCode(text, pick(0x8340, 0x837E));
            } else if (kind < 83) {
                appendCode(text, punctuation[rng() % std::size(punctuation)]);
            } else if (kind < 95) {
                text.append(words[rng() % std::size(words)]);
                text.append(' ');
            } else {
                for (unsigned n = pick(2, 6); n; --n)
                    appendCode(text, pick(0xB1, 0xDD));
            }
        }
        text.append("\r\n");
    }
    return text;
}

void report(const char* what, qsizetype bytes, Timing t)
{
    const double mb = double(bytes) / (1 << 20);
    std::printf("  %-36s %5.1fx iconv  (ours %6.1f MB/s, iconv %5.1f MB/s)\n", what,
                t.baseline / t.ours, mb / t.ours, mb / t.baseline);
}

constexpr int kCases = 6;
using Ratios = std::array<double, kCases>;
const char* const kCaseNames[kCases] = {"decode:",
                                        "decode in two:",
                                        "encode:",
                                        "decode to QString:",
                                        "encode from QString:",
                                        "byteLengthOfUtf8 (vs iconv encode):"};

// Times every direction on code page 932 text whose UTF-8 form is about utf8Target bytes,
// against iconv into buffers made ready beforehand; gives each direction's ratio, nothing when
// the codec and iconv disagree.
std::optional<Ratios> measure(const QByteArray& sample, qsizetype utf8Target, int runs,
                              qsizetype& sink)
{
    // The sample's UTF-8 form is about 1.5 times its size; whole lines of it, repeated.
    const QByteArray sampleUtf8 = qn::cp932::toUtf8(sample);
    const qsizetype want =
        qsizetype(double(utf8Target) * double(sample.size()) / double(sampleUtf8.size()));
    QByteArray cp932 = sample.repeated(want / sample.size() + 1);
    cp932.truncate(cp932.lastIndexOf('\n', want) + 1);

    Iconv toUtf8Iconv("UTF-8", "CP932");
    Iconv fromUtf8Iconv("CP932", "UTF-8");
    QByteArray iconvUtf8(cp932.size() * 4, Qt::Uninitialized);
    const qsizetype utf8Size = toUtf8Iconv.convert(cp932, iconvUtf8);
    const QByteArray utf8 = qn::cp932::toUtf8(cp932);
    const QString text = qn::cp932::decode(cp932);
    if (utf8Size < 0 || utf8 != iconvUtf8.left(utf8Size) || qn::cp932::fromUtf8(utf8) != cp932 ||
        text != QString::fromUtf8(utf8) || qn::cp932::encode(text) != cp932) {
        std::fprintf(stderr, "the codec and iconv disagree on the benchmark text\n");
        return std::nullopt;
    }
    std::printf("%.1f MiB of code page 932, %.1f MiB as UTF-8, %.1f MiB as QString; "
                "medians of %d runs each, in turns, thread CPU time\n",
                double(cp932.size()) / (1 << 20), double(utf8.size()) / (1 << 20),
                double(text.size()) * 2 / (1 << 20), runs);
    // iconv writes into buffers that are already faulted in, as a caller reusing one would.
    QByteArray iconvCp932(utf8.size(), Qt::Uninitialized);
    toUtf8Iconv.convert(cp932, iconvUtf8);
    fromUtf8Iconv.convert(utf8, iconvCp932);

    const std::function<void()> iconvDecode = [&] {
        sink += toUtf8Iconv.convert(cp932, iconvUtf8);
    };
    const std::function<void()> iconvEncode = [&] {
        sink += fromUtf8Iconv.convert(utf8, iconvCp932);
    };
    const std::function<void()> cases[kCases] = {
        [&] { sink += qn::cp932::toUtf8(cp932).size(); },
        [&] { sink += qn::cp932::toUtf8InTwo(cp932, cp932.size() / 2).size(); },
        [&] { sink += qn::cp932::fromUtf8(utf8).size(); },
        [&] { sink += qn::cp932::decode(cp932).size(); },
        [&] { sink += qn::cp932::encode(text).size(); },
        [&] { sink += qn::cp932::byteLengthOfUtf8(utf8); },
    };
    const bool decodes[kCases] = {true, true, false, true, false, false};
    Ratios ratios{};
    for (int c = 0; c < kCases; ++c) {
        const Timing t = compare(cases[c], decodes[c] ? iconvDecode : iconvEncode, runs);
        report(kCaseNames[c], cp932.size(), t);
        ratios[size_t(c)] = t.baseline / t.ours;
    }
    return ratios;
}

} // namespace

int main()
{
    Iconv probe("UTF-8", "CP932");
    if (!probe.ok()) {
        std::fprintf(stderr, "iconv has no CP932 converter\n");
        return 1;
    }
    const int rounds = qEnvironmentVariableIntValue("QN_BENCH_ROUNDS") > 0
                           ? qEnvironmentVariableIntValue("QN_BENCH_ROUNDS")
                           : kRuns;
    const QByteArray sample = makeMemoText();
    qsizetype sink = 0;
    Ratios lowest;
    lowest.fill(1e9);
    // glibc hands out blocks over 32 MiB with mmap and gives them back on free: the sizes past
    // it take fresh memory at every call unless the codec sees to it.
    for (const qsizetype mib : {8, 24, 48, 96}) {
        const std::optional<Ratios> r = measure(sample, mib << 20, rounds, sink);
        if (!r) return 1;
        for (int c = 0; c < kCases; ++c)
            lowest[size_t(c)] = std::min(lowest[size_t(c)], (*r)[size_t(c)]);
    }
    std::printf("lowest ratio of each direction over the sizes:\n");
    for (int c = 0; c < kCases; ++c)
        std::printf("  %-36s %5.1fx iconv\n", kCaseNames[c], lowest[size_t(c)]);
    // Decoding in two halves uses a second thread, whose time this thread's clock does not see.
    const double decoding = std::min(lowest[0], lowest[3]);
    std::printf("decoding (to UTF-8 and to QString) at every size: %.1fx iconv (bar: 3x)\n",
                decoding);
    const double encoding = std::min({lowest[2], lowest[4], lowest[5]});
    std::printf("encoding (from UTF-8 and from QString) and counting at every size: %.1fx iconv "
                "(bar: 3x)\n",
                encoding);
    return sink != 0 && decoding >= 3.0 && encoding >= 3.0 ? 0 : 1;
}
