// SPDX-License-Identifier: GPL-3.0-or-later
// Code page 932 decode and encode against glibc iconv on the same 16 MB of Japanese memo text.
// Prints each direction's speed as a multiple of iconv's (medians of several runs).

#include "benchutil.h"
#include "platform/cp932.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace
{

using namespace qn::bench;

constexpr int kRuns = 9;
constexpr qsizetype kTextBytes = 16 << 20;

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
    std::printf("%-8s %4.1fx iconv  (ours %6.1f MB/s, iconv %5.1f MB/s)\n", what,
                t.baseline / t.ours, mb / t.ours, mb / t.baseline);
}

} // namespace

int main()
{
    const QByteArray cp932 = makeMemoText();
    Iconv toUtf8Iconv("UTF-8", "CP932");
    Iconv fromUtf8Iconv("CP932", "UTF-8");
    if (!toUtf8Iconv.ok() || !fromUtf8Iconv.ok()) {
        std::fprintf(stderr, "iconv has no CP932 converter\n");
        return 1;
    }

    QByteArray iconvUtf8(cp932.size() * 4, Qt::Uninitialized);
    const qsizetype utf8Size = toUtf8Iconv.convert(cp932, iconvUtf8);
    const QByteArray utf8 = qn::cp932::toUtf8(cp932);
    if (utf8Size < 0 || utf8 != iconvUtf8.left(utf8Size) || qn::cp932::fromUtf8(utf8) != cp932) {
        std::fprintf(stderr, "the codec and iconv disagree on the benchmark text\n");
        return 1;
    }
    std::printf("text: %.1f MB of code page 932, %.1f MB as UTF-8\n",
                double(cp932.size()) / (1 << 20), double(utf8.size()) / (1 << 20));

    std::printf("medians of %d runs each, in turns, thread CPU time\n", kRuns);

    qsizetype sink = 0;
    QByteArray iconvCp932(utf8.size(), Qt::Uninitialized);
    const Timing decode = compare([&] { sink += qn::cp932::toUtf8(cp932).size(); },
                                  [&] { sink += toUtf8Iconv.convert(cp932, iconvUtf8); }, kRuns);
    const Timing encode = compare([&] { sink += qn::cp932::fromUtf8(utf8).size(); },
                                  [&] { sink += fromUtf8Iconv.convert(utf8, iconvCp932); }, kRuns);
    report("decode:", cp932.size(), decode);
    report("encode:", cp932.size(), encode);

    // The QString forms and the length count, against the same iconv runs.
    const QString text = qn::cp932::decode(cp932);
    const Timing decodeQString =
        compare([&] { sink += qn::cp932::decode(cp932).size(); },
                [&] { sink += toUtf8Iconv.convert(cp932, iconvUtf8); }, kRuns);
    const Timing encodeQString =
        compare([&] { sink += qn::cp932::encode(text).size(); },
                [&] { sink += fromUtf8Iconv.convert(utf8, iconvCp932); }, kRuns);
    const Timing length = compare([&] { sink += qn::cp932::byteLengthOfUtf8(utf8); },
                                  [&] { sink += fromUtf8Iconv.convert(utf8, iconvCp932); }, kRuns);
    report("decode to QString:", cp932.size(), decodeQString);
    report("encode from QString:", cp932.size(), encodeQString);
    report("byteLengthOfUtf8 (vs iconv encode):", cp932.size(), length);
    return sink == 0 ? 1 : 0;
}
