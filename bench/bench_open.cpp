// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a 10 MB memo (read the file, decode code page 932 or take UTF-8, into the editor)
// against the editor component's own setText of the same text already in UTF-8, for a code
// page 932 memo and a UTF-8 memo, undo collection off on every side, every editor shown and
// timed until the memo is painted: ours with word wrap on (the program's default), the bare
// component with word wrap off (the floor: putting the text in and painting it, the bar 1.5x)
// and on (what a plain wrapped component window costs, for scale). The memos are made of
// varied lines (lengths, words, blank lines, long lines), as real text is, not one line
// repeated. Prints both medians and their ratio; the bar is 1.5x.

#include "benchutil.h"
#include "edit/synedit.h"
#include "platform/cp932.h"
#include "platform/memofile.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

double millis(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// A small fixed generator, so every run measures the same text.
struct Lcg {
    std::uint64_t state = 0x2545F4914F6CDD1DULL;
    unsigned next(unsigned bound)
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return unsigned((state >> 33) % bound);
    }
};

// About 10 MB of UTF-8 lines of words drawn at random, with a line break given: short and long
// lines, blank lines, now and then a line of several hundred characters.
QByteArray variedText(const std::vector<QString>& words, const QString& lineBreak)
{
    Lcg rng;
    QString text;
    QByteArray out;
    out.reserve((10 << 20) + 4096);
    while (out.size() < (10 << 20)) {
        text.clear();
        for (int l = 0; l < 256; ++l) {
            const unsigned kind = rng.next(20);
            const unsigned count = kind == 0   ? 0
                                   : kind == 1 ? 80 + rng.next(200)
                                               : 1 + rng.next(14);
            for (unsigned w = 0; w < count; ++w) {
                text += words[rng.next(unsigned(words.size()))];
                if (rng.next(3) == 0) text += QLatin1Char(' ');
            }
            text += lineBreak;
        }
        out += text.toUtf8();
    }
    return out;
}

std::vector<QString> wordsOf(std::initializer_list<const char16_t*> list)
{
    std::vector<QString> v;
    for (const char16_t* s : list)
        v.push_back(QString::fromUtf16(s));
    return v;
}

const std::vector<QString>& utf8Words()
{
    static const std::vector<QString> w = wordsOf(
        {u"日本語", u"のメモ", u"、", u"。", u"ｶﾀｶﾅ", u"混じりの", u"テキスト", u"\t", u"abc",
         u"1234", u"xyz", u"http://example.jp/a?b=1", u"会議", u"予定", u"明日", u"東京", u"買い物",
         u"ＡＢＣ", u"①", u"Ⅲ", u"髙", u"ﾃﾞｰﾀ", u"The", u"quick", u"brown", u"fox", u"(注)",
         u"「引用」", u"ー", u"漢字", u"ひらがな", u"-", u"2026/12/16",
         // Text from the wider world that code page 932 lacks.
         u"𠮷野家", u"—", u"–", u"😀", u"café", u"naïve", u"ß", u"€"});
    return w;
}

struct Result {
    double ours = 0, theirs = 0, wrapped = 0;
    bool same = false;
};

// Opens the memo file the way the program does, against the bare editor's setText of the
// text the editor ends up holding.
Result measure(const QString& path, const QByteArray& memo, const QByteArray& shownUtf8,
               const QByteArray& memoText)
{
    qn::TSynEdit editor;
    editor.resize(800, 600);
    editor.show();
    QsciScintilla bare, bareWrapped;
    for (QsciScintilla* b : {&bare, &bareWrapped}) {
        b->setUtf8(true);
        b->resize(800, 600);
        b->show();
        // The editor loads a memo with its undo collection off; so do the baselines.
        b->SendScintilla(QsciScintilla::SCI_SETUNDOCOLLECTION, 0UL);
    }
    bareWrapped.setWrapMode(QsciScintilla::WrapCharacter);

    const auto open = [&] {
        qn::MemoFile file;
        if (!file.open(path)) std::abort();
        const auto bytes = file.readAll();
        if (!bytes) std::abort();
        editor.loadMemoFile(*bytes);
        // Shown: the first paint, which lays out the lines in view.
        editor.viewport()->repaint();
    };
    const auto put = [&](QsciScintilla& b) {
        b.SendScintilla(QsciScintilla::SCI_SETTEXT, shownUtf8.constData());
        b.viewport()->repaint();
    };
    const auto baseline = [&] { put(bare); };

    // Two rounds untimed first: the first opens of a big memo in a process touch memory the
    // system has never handed out before, which on a virtual machine costs more than the open
    // itself and hits the side that happens to ask first.
    for (int warm = 0; warm < 2; ++warm) {
        open();
        baseline();
        QApplication::processEvents();
    }
    // Interleaved so drift in the machine's load hits both alike.
    std::vector<double> ours, theirs, wrapped;
    const int rounds = qEnvironmentVariableIntValue("QN_BENCH_ROUNDS") > 0
                           ? qEnvironmentVariableIntValue("QN_BENCH_ROUNDS")
                           : 7;
    for (int round = 0; round < rounds; ++round) {
        auto t0 = Clock::now();
        open();
        ours.push_back(millis(t0));
        if (qEnvironmentVariableIsSet("QN_BENCH_VERBOSE"))
            std::printf("open %.1f ms\n", ours.back());
        t0 = Clock::now();
        baseline();
        theirs.push_back(millis(t0));
        // Slow (it wraps the whole memo at once): a third of the rounds.
        if (round % 3 == 0) {
            t0 = Clock::now();
            put(bareWrapped);
            wrapped.push_back(millis(t0));
        }
        QApplication::processEvents();
    }
    Result r;
    r.ours = qn::bench::median(ours);
    r.theirs = qn::bench::median(theirs);
    r.wrapped = qn::bench::median(wrapped);
    r.same = editor.memoText() == memoText && editor.memoFileBytes() == memo &&
             bare.SendScintilla(QsciScintilla::SCI_GETLENGTH) == shownUtf8.size();

    return r;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir dir;
    struct Memo {
        const char* name;
        QByteArray bytes;
        QByteArray shown;    // the editor's text, UTF-8
        QByteArray memoText; // what the editor gives back as the memo's text
    };
    const QByteArray cp = qn::bench::japaneseMemo(10 << 20);
    const QByteArray u8 = variedText(utf8Words(), QStringLiteral("\n"));
    const Memo memos[] = {
        {"code page 932", cp, qn::cp932::toUtf8(cp), cp},
        {"UTF-8", u8, u8, u8},
    };
    bool ok = true;
    for (const Memo& m : memos) {
        const QString path = dir.filePath(QString::fromLatin1(m.name) + QStringLiteral(".txt"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(m.bytes) != m.bytes.size()) return 2;
        f.close();
        const Result r = measure(path, m.bytes, m.shown, m.memoText);
        if (!r.same) {
            std::printf("%s: the opened memo differs from the file\n", m.name);
            return 2;
        }
        std::printf(
            "%s memo: %lld bytes\nopen (read, decode, into the editor, painted): %.1f ms\n"
            "editor's own setText of the UTF-8 text, painted: %.1f ms with word wrap off, %.1f ms "
            "with word wrap on\nratio against wrap off: %.2fx (bar: 1.5x)\n",
            m.name, static_cast<long long>(m.bytes.size()), r.ours, r.theirs, r.wrapped,
            r.ours / r.theirs);
        ok = ok && r.ours / r.theirs <= 1.5;
    }
    return ok ? 0 : 1;
}
