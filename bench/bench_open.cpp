// Opening a 10 MB memo (read the file, decode code page 932, into the editor) against the
// editor component's own setText of the same text already in UTF-8. Prints both medians and
// their ratio; the bar is 1.5x. Also prints, for scale, how long jumping to the end of the
// freshly opened memo takes with word wrap on and off.

#include "benchutil.h"
#include "edit/synedit.h"
#include "platform/cp932.h"
#include "platform/memofile.h"

#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

double millis(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.txt"));
    const QByteArray memo = qn::bench::japaneseMemo(10 << 20);
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(memo) != memo.size()) return 2;
    }
    const QByteArray utf8 = qn::cp932::toUtf8(memo);

    qn::TSynEdit editor;
    editor.resize(800, 600);
    QsciScintilla bare;
    bare.setUtf8(true);
    // The memo editor keeps no undo history of a memo it opens; neither does the baseline.
    bare.SendScintilla(QsciScintilla::SCI_SETUNDOCOLLECTION, 0UL);
    bare.resize(800, 600);

    const auto open = [&] {
        qn::MemoFile file;
        if (!file.open(path)) std::abort();
        const auto bytes = file.readAll();
        if (!bytes) std::abort();
        editor.setMemoText(*bytes);
    };
    const auto baseline = [&] { bare.SendScintilla(QsciScintilla::SCI_SETTEXT, utf8.constData()); };

    // Interleaved so drift in the machine's load hits both alike.
    std::vector<double> ours, theirs;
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
        QApplication::processEvents();
    }
    const double o = median(ours), b = median(theirs);
    // The editor does not show the memo's final line break.
    if (editor.memoText() + "\r\n" != memo) {
        std::printf("the opened memo differs from the file\n");
        return 2;
    }

    // Once each: with wrapping on, the jump lays out the whole memo, which takes long.
    double wrapped = 0, unwrapped = 0;
    for (const bool wrap : {true, false}) {
        editor.setWrapMode(wrap ? QsciScintilla::WrapCharacter : QsciScintilla::WrapNone);
        open();
        const auto t0 = Clock::now();
        editor.SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
        editor.SendScintilla(QsciScintilla::SCI_SCROLLCARET);
        (wrap ? wrapped : unwrapped) = millis(t0);
    }

    std::printf("memo: %lld bytes\nopen (read, decode, into the editor): %.1f ms\n"
                "editor's own setText of the UTF-8 text: %.1f ms\nratio: %.2fx (bar: 1.5x)\n"
                "end of the memo right after opening: %.1f ms wrapped, %.1f ms unwrapped\n",
                static_cast<long long>(memo.size()), o, b, o / b, wrapped, unwrapped);
    return o / b <= 1.5 ? 0 : 1;
}
