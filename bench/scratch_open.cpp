/*
 * Times loading a 10 MB memo into the program's editor from a file on disk against handing the
 * same text as UTF-8 to a bare QsciScintilla in one call. Each of the nine rounds prints wall and
 * thread CPU milliseconds for both sides. A first argument starting with 'u' writes the file in
 * UTF-8 instead of code page 932. A second argument of 'c', 'l' or 'w' changes the editor's layout
 * cache, lexer or wrap mode before timing.
 */
#include "benchutil.h"
#include "edit/synedit.h"
#include "platform/cp932.h"
#include "platform/memofile.h"
#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <ctime>
using S = QsciScintilla;
extern "C" [[gnu::noinline]] void qnOurs(qn::TSynEdit& editor, const QString& path) {
  // A file that cannot be opened aborts the run rather than timing a load that did nothing.
  qn::MemoFile file; if (!file.open(path)) std::abort(); const auto bytes = file.readAll(); editor.loadMemoFile(*bytes); }
extern "C" [[gnu::noinline]] void qnTheirs(QsciScintilla& bare, const QByteArray& u) {
  // QByteArray data ends in a NUL, so SCI_SETTEXT takes the whole buffer unless the text itself
  // holds a NUL.
  bare.SendScintilla(S::SCI_SETTEXT, u.constData()); }
#include <malloc.h>
extern "C" [[gnu::noinline]] void st1(QsciScintilla& e){ e.SendScintilla(S::SCI_SETUNDOCOLLECTION, 0UL); e.SendScintilla(S::SCI_CLEARALL);}
extern "C" [[gnu::noinline]] void st2(QsciScintilla& e){ e.SendScintilla(S::SCI_SETWRAPMODE, 0UL);}
extern "C" [[gnu::noinline]] void st3(QsciScintilla& e, const QByteArray& u){ e.SendScintilla(S::SCI_APPENDTEXT,(unsigned long)u.size(),u.constData());}
extern "C" [[gnu::noinline]] void st4(QsciScintilla& e){ e.SendScintilla(S::SCI_SETWRAPMODE, 2UL);}
extern "C" [[gnu::noinline]] void st5(QsciScintilla& e){ e.SendScintilla(S::SCI_SETUNDOCOLLECTION,1UL); e.SendScintilla(S::SCI_EMPTYUNDOBUFFER); e.SendScintilla(S::SCI_SETSAVEPOINT);}
extern "C" [[gnu::noinline]] void st6(QsciScintilla& e){ e.SendScintilla(S::SCI_GOTOPOS,0UL);}
// With QN_MALLOPT set, glibc's mmap threshold is raised to 256 MB and its trim threshold to 512
// MB. Buffers of about 10 MB then come from the heap, and freed memory stays with the process
// between rounds.
int main(int argc, char** argv){ if (getenv("QN_MALLOPT")) { mallopt(M_MMAP_THRESHOLD, 256<<20); mallopt(M_TRIM_THRESHOLD, 512<<20); }
  qputenv("QT_QPA_PLATFORM","offscreen");
  QApplication a(argc, argv);
  const bool utf = argc > 1 && argv[1][0]=='u';
  QByteArray memo = qn::bench::japaneseMemo(10<<20);
  if (utf) memo = qn::cp932::toUtf8(memo);
  // The bare side always gets UTF-8, whichever encoding the file on disk holds.
  const QByteArray u = utf ? memo : qn::cp932::toUtf8(memo);
  QTemporaryDir dir; const QString path = dir.filePath("m.txt");
  QFile f(path); f.open(QIODevice::WriteOnly); f.write(memo); f.close();
  qn::TSynEdit editor; editor.resize(800,600);
  const char v = argc > 2 ? argv[2][0] : '0';
  if (v=='c') editor.SendScintilla(S::SCI_SETLAYOUTCACHE, 1UL);
  if (v=='l') editor.setLexer(nullptr);
  if (v=='w') editor.setWrapMode(QsciScintilla::WrapNone);
  QsciScintilla bare; bare.setUtf8(true); bare.resize(800,600);
  // Undo collection is off, so the bare load keeps no undo history across rounds.
  bare.SendScintilla(S::SCI_SETUNDOCOLLECTION, 0UL);
  // Thread CPU time in milliseconds, so other processes on the machine do not count.
  auto cpu=[]{timespec ts; clock_gettime(CLOCK_THREAD_CPUTIME_ID,&ts); return ts.tv_sec*1e3+ts.tv_nsec/1e6;};
  using C=std::chrono::steady_clock;
  for (int r=0;r<9;++r){ auto w=C::now(); double c=cpu(); qnOurs(editor, path); double oc=cpu()-c; double ow=std::chrono::duration<double,std::milli>(C::now()-w).count();
    w=C::now(); c=cpu(); qnTheirs(bare, u); double tc=cpu()-c; double tw=std::chrono::duration<double,std::milli>(C::now()-w).count();
    // Pending events run outside both timed spans, so neither side pays for the other's leftover
    // work.
    std::printf("ours wall %.1f cpu %.1f | theirs wall %.1f cpu %.1f\n",ow,oc,tw,tc); a.processEvents(); }
  // The editor's text size is printed, so a load that went wrong shows up in the output.
  std::printf("%lld\n", (long long)editor.memoText().size());
}
