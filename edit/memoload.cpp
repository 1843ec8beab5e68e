// SPDX-License-Identifier: GPL-3.0-or-later
// The memo's file in the editor: deciding its encoding, converting it, putting it in (a big
// memo in pieces, or as a document built on another thread), reading it again after another
// program changed it, and the bytes its file gets back.
#include "edit/synedit.h"

#include "core/memolines.h"
#include "platform/cp932.h"
#include "platform/utf8.h"

#include <QAccessible>

#include <algorithm>
#include <cstring>
#include <exception>
#include <future>

namespace qn
{
namespace
{

// From this size on, a code page 932 memo is decoded in two halves at the same time.
constexpr qsizetype kDecodeInTwo = 1 << 20;

// The editor's text of a code page 932 memo file: every line ended by CR LF, the last one
// too. Memos mostly end their lines with CR LF already; those are converted as they are, since
// a copy of a big memo costs more in fresh memory than in the copying.
QByteArray cp932EditorText(QByteArrayView file, bool inHalves = true)
{
    const auto decode = [inHalves](QByteArrayView cp932) {
        return inHalves && cp932.size() >= kDecodeInTwo
                   ? cp932::toUtf8InTwo(cp932, cp932.size() / 2)
                   : cp932::toUtf8(cp932);
    };
    if (!hasOnlyCrLfBreaks(file)) return decode(normalizeLineBreaks(file));
    QByteArray text = decode(file);
    if (!file.isEmpty() && !file.endsWith("\r\n")) text.append("\r\n");
    return text;
}

// The line break a UTF-8 memo keeps: that of its first line, LF when it has none.
QByteArrayView utf8LineBreak(QByteArrayView text)
{
    const QByteArrayView first = firstLineBreak(text);
    return first.isEmpty() ? QByteArrayView("\n") : first;
}

// A memo file made ready for the editor: its format, its line break and the editor's text,
// which is either the file's own bytes or their conversion.
struct PreparedMemo {
    MemoFormat format;
    QByteArray converted;
    QByteArrayView text;
    QByteArrayView lineBreak;
};

// The format a memo file opens in: the one given, else the one its bytes show.
MemoFormat memoFormatOf(const QByteArray& fileBytes, std::optional<MemoEncoding> as)
{
    if (as) return {*as, *as == MemoEncoding::Utf8 && fileBytes.startsWith(kUtf8Bom)};
    return detectMemoFormat(fileBytes);
}

// Touches nothing but its arguments, so it may run on another thread.
PreparedMemo prepareMemo(const QByteArray& fileBytes, std::optional<MemoEncoding> as)
{
    PreparedMemo memo;
    memo.format = memoFormatOf(fileBytes, as);
    if (memo.format.encoding == MemoEncoding::Cp932) {
        memo.converted = cp932EditorText(fileBytes);
        memo.text = memo.converted;
        memo.lineBreak = "\r\n";
        return memo;
    }
    memo.text = fileBytes;
    if (memo.format.bom) memo.text = memo.text.sliced(3);
    memo.lineBreak = utf8LineBreak(memo.text);
    return memo;
}

// From this size on, the old text goes with its document rather than by clearing it.
constexpr long kFreshDocument = 1 << 20;

// From this size on, preparing a memo on a thread of its own pays for the thread.
constexpr qsizetype kPrepareAside = 1 << 20;
// The beginning of a big memo that decides whether it is taken for UTF-8 before the rest is
// checked; shorter than any memo taken so.
constexpr qsizetype kUtf8Head = 64 * 1024;
static_assert(kUtf8Head < kPrepareAside);

// Pieces in which a big memo is checked, converted and put into a document off the main
// thread: each takes some tens of milliseconds at most, so a cancel is heard soon.
constexpr qsizetype kFillPiece = qsizetype(1) << 20;
// The part of filling a document the check for UTF-8 takes.
constexpr double kCheckShare = 0.2;

// The end of the piece from `from`: after the first LF from kFillPiece on, so that a piece
// holds whole lines; the end of the text when no LF follows.
qsizetype linesPieceEnd(QByteArrayView text, qsizetype from)
{
    if (text.size() - from <= kFillPiece) return text.size();
    const qsizetype lf = text.indexOf('\n', from + kFillPiece);
    return lf < 0 ? text.size() : lf + 1;
}

// Whether reading a code page 932 memo of these bytes gives exactly text. Read piece by piece,
// so a big memo's text is not made a second time.
bool cp932ReadsAs(QByteArrayView file, QByteArrayView text)
{
    // Other line breaks, or none at the end, would be read as others.
    if (!hasOnlyCrLfBreaks(file) || (!file.isEmpty() && !file.endsWith("\r\n"))) return false;
    qsizetype done = 0;
    for (qsizetype at = 0; at < file.size();) {
        const qsizetype end = linesPieceEnd(file, at);
        const QByteArray piece = cp932::toUtf8(file.sliced(at, end - at));
        if (piece.size() > text.size() - done ||
            std::memcmp(piece.constData(), text.data() + done, size_t(piece.size())) != 0)
            return false;
        done += piece.size();
        at = end;
    }
    return done == text.size();
}

// The end of the piece from `from` in UTF-8 text: at the start of a character from kFillPiece
// on, never between the CR and the LF of a line break.
qsizetype utf8PieceEnd(QByteArrayView text, qsizetype from)
{
    if (text.size() - from <= kFillPiece) return text.size();
    qsizetype end = utf8::boundaryAtOrAfter(text, from + kFillPiece);
    if (end < text.size() && text[end] == '\n' && text[end - 1] == '\r') ++end;
    return end;
}

// The settings that belong to a document rather than to the view, carried over to another.
constexpr unsigned long kDocumentSettings[][2] = {
    {QsciScintillaBase::SCI_GETCODEPAGE, QsciScintillaBase::SCI_SETCODEPAGE},
    {QsciScintillaBase::SCI_GETTABWIDTH, QsciScintillaBase::SCI_SETTABWIDTH},
    {QsciScintillaBase::SCI_GETINDENT, QsciScintillaBase::SCI_SETINDENT},
    {QsciScintillaBase::SCI_GETUSETABS, QsciScintillaBase::SCI_SETUSETABS},
    {QsciScintillaBase::SCI_GETTABINDENTS, QsciScintillaBase::SCI_SETTABINDENTS},
    {QsciScintillaBase::SCI_GETBACKSPACEUNINDENTS, QsciScintillaBase::SCI_SETBACKSPACEUNINDENTS},
    {QsciScintillaBase::SCI_GETLEXER, QsciScintillaBase::SCI_SETLEXER},
};
struct DocumentSettings {
    long values[std::size(kDocumentSettings)];
};

DocumentSettings documentSettings(const QsciScintillaBase& editor)
{
    DocumentSettings s;
    for (size_t i = 0; i < std::size(kDocumentSettings); ++i)
        s.values[i] = editor.SendScintilla(static_cast<unsigned int>(kDocumentSettings[i][0]));
    return s;
}

void applyDocumentSettings(QsciScintillaBase& editor, const DocumentSettings& s)
{
    for (size_t i = 0; i < std::size(kDocumentSettings); ++i)
        editor.SendScintilla(static_cast<unsigned int>(kDocumentSettings[i][1]),
                             static_cast<unsigned long>(s.values[i]));
}

} // namespace

// Scintilla's interface for building a document on another thread (SCI_CREATELOADER), laid out
// as Scintilla's own ILoader, which the QScintilla headers do not declare. The document it
// builds belongs to no view until it is shown, so filling it touches nothing else.
class ScintillaLoader
{
public:
    virtual int Release() = 0;
    virtual int AddData(const char* data, ptrdiff_t length) = 0;
    virtual void* ConvertToDocument() = 0;

protected:
    ~ScintillaLoader() = default;
};

// Clearing a big memo that has been wrapped removes its lines from the editor's layout one
// by one, which costs about as much as inserting a big memo; a fresh document drops them at
// once. The settings that belong to the document go over with it.
void TSynEdit::takeFreshDocument()
{
    const DocumentSettings kept = documentSettings(*this);
    showRecordedDocument();
    // The end of line mode is carried over by setDocument itself.
    setDocument(QsciDocument());
    applyDocumentSettings(*this, kept);
    // Whoever follows the text hears of its going, as after clearing it.
    emit textChanged();
    emit linesChanged();
}

void TSynEdit::showRecordedDocument()
{
    if (!m_recordedDocument) return;
    const long eol = SendScintilla(SCI_GETEOLMODE);
    SendScintilla(SCI_SETDOCPOINTER, 0UL, m_recordedDocument);
    SendScintilla(SCI_RELEASEDOCUMENT, 0UL, std::exchange(m_recordedDocument, nullptr));
    SendScintilla(SCI_SETEOLMODE, static_cast<unsigned long>(eol));
}

qsizetype TSynEdit::editorBytesFor(QByteArrayView head, qsizetype fileBytes)
{
    if (head.isEmpty() || head.startsWith(kUtf8Bom)) return fileBytes;
    bool multi = false;
    // Cut before the last character, which the head may have cut short.
    if (isValidUtf8(head.first(utf8::boundaryAtOrBefore(head, head.size() - 1)), &multi) && multi)
        return fileBytes;
    // Whole lines, which convert as they would in the whole memo.
    const qsizetype lf = head.lastIndexOf('\n');
    const QByteArrayView lines = lf > 0 ? head.first(lf + 1) : head;
    const double rate = double(cp932EditorText(lines, false).size()) / double(lines.size());
    return qsizetype(double(fileBytes) * std::max(rate, 1.0) * 1.125) + 65536;
}

std::unique_ptr<TSynEdit::MemoDocument> TSynEdit::beginMemoDocument(qsizetype bytes)
{
    auto* loader = reinterpret_cast<ScintillaLoader*>(
        SendScintilla(SCI_CREATELOADER, static_cast<unsigned long>(std::max<qsizetype>(bytes, 0)),
                      long(SC_DOCUMENTOPTION_DEFAULT)));
    return std::unique_ptr<MemoDocument>(new MemoDocument(loader));
}

TSynEdit::MemoDocument::~MemoDocument()
{
    if (m_loader) m_loader->Release();
}

bool TSynEdit::MemoDocument::add(QByteArrayView utf8)
{
    return utf8.isEmpty() || m_loader->AddData(utf8.data(), utf8.size()) == SC_STATUS_OK;
}

bool TSynEdit::MemoDocument::fill(const QByteArray& fileBytes, std::optional<MemoEncoding> as,
                                  const std::function<bool(double)>& report)
{
    if (!m_loader || m_document) return false;
    m_fileBytes = fileBytes;
    const QByteArrayView file(m_fileBytes);
    const double total = double(std::max<qsizetype>(1, file.size()));
    // The same choice as prepareMemo's, the check of the whole file for UTF-8 made in pieces.
    if (as) {
        m_format = {*as, *as == MemoEncoding::Utf8 && file.startsWith(kUtf8Bom)};
    } else if (file.startsWith(kUtf8Bom)) {
        m_format = {MemoEncoding::Utf8, true};
    } else {
        bool valid = true, multi = false;
        for (qsizetype at = 0; valid && at < file.size();) {
            const qsizetype end = utf8PieceEnd(file, at);
            bool pieceMulti = false;
            valid = isValidUtf8(file.sliced(at, end - at), &pieceMulti);
            multi = multi || pieceMulti;
            at = end;
            if (!report(kCheckShare * double(at) / total)) return false;
        }
        m_format = {valid && multi ? MemoEncoding::Utf8 : MemoEncoding::Cp932, false};
    }
    const auto put = [&](qsizetype at) {
        return report(kCheckShare + (1 - kCheckShare) * double(at) / total);
    };
    if (m_format.encoding == MemoEncoding::Cp932) {
        m_lineBreak = "\r\n";
        // Pieces of whole lines: each converts as the whole would. The next piece converts on
        // a thread of its own while this one goes into the document.
        const auto convert = [file](qsizetype at, qsizetype end) {
            return cp932EditorText(file.sliced(at, end - at));
        };
        qsizetype at = 0, end = linesPieceEnd(file, 0);
        std::future<QByteArray> next = std::async(std::launch::deferred, convert, at, end);
        while (at < file.size()) {
            const QByteArray utf8 = next.get();
            const qsizetype after = end < file.size() ? linesPieceEnd(file, end) : end;
            if (end < file.size()) next = std::async(std::launch::async, convert, end, after);
            // A stop leaves the piece under way to finish before the function returns.
            if (!add(utf8) || !put(end)) return false;
            at = std::exchange(end, after);
        }
    } else {
        const qsizetype skip = m_format.bom ? 3 : 0;
        const QByteArrayView text = file.sliced(skip);
        m_lineBreak = utf8LineBreak(text).toByteArray();
        for (qsizetype at = 0; at < text.size();) {
            const qsizetype end = utf8PieceEnd(text, at);
            if (!add(text.sliced(at, end - at)) || !put(skip + end)) return false;
            at = end;
        }
    }
    m_document = m_loader->ConvertToDocument();
    return m_document != nullptr;
}

void TSynEdit::takeMemoDocument(std::unique_ptr<MemoDocument> memo)
{
    if (!memo || !memo->m_document) return;
    const bool wasReadOnly = isReadOnly();
    const int wrap = int(SendScintilla(SCI_GETWRAPMODE));
    // The memo shown so far goes with its document; QScintilla keeps the record of a fresh
    // one, which stays alive (and empty) while the filled one is shown in its place.
    takeFreshDocument();
    const DocumentSettings kept = documentSettings(*this);
    // Wrapping comes back after the swap: the editor then wraps what it shows (and, in a memo
    // below kLazyLayoutBytes, the rest when idle).
    SendScintilla(SCI_SETWRAPMODE, SC_WRAP_NONE);
    m_recordedDocument = SendScintillaPtrResult(SCI_GETDOCPOINTER);
    SendScintilla(SCI_ADDREFDOCUMENT, 0UL, m_recordedDocument);
    SendScintilla(SCI_SETDOCPOINTER, 0UL, memo->m_document);
    // The view holds it now; the loader's own reference goes.
    SendScintilla(SCI_RELEASEDOCUMENT, 0UL, memo->m_document);
    memo->m_loader = nullptr;
    applyDocumentSettings(*this, kept);
    adoptFile(memo->m_format, memo->m_fileBytes, memo->m_lineBreak);
    finishLoad(wrap, wasReadOnly);
    emit textChanged();
    emit linesChanged();
}

void TSynEdit::putText(QByteArrayView utf8)
{
    putText([utf8] { return utf8; });
}

void TSynEdit::putText(const std::function<QByteArrayView()>& takeText)
{
    putPieces(
        [&takeText](const std::function<void(QByteArrayView)>& append) { append(takeText()); });
}

void TSynEdit::putPieces(
    const std::function<void(const std::function<void(QByteArrayView)>&)>& fill)
{
    const bool wasReadOnly = isReadOnly();
    setReadOnly(false);
    SendScintilla(SCI_SETUNDOCOLLECTION, 0);
    // Inserting into a wrapping editor lays out every line at once; with wrapping switched
    // off for the load the editor wraps what it shows, and only that in a big memo. The old text
    // goes first: switching wrapping off resets the height of every line still held.
    const int wrap = int(SendScintilla(SCI_GETWRAPMODE));
    if (SendScintilla(SCI_GETLENGTH) >= kFreshDocument)
        takeFreshDocument();
    else
        SendScintilla(SCI_CLEARALL);
    SendScintilla(SCI_SETWRAPMODE, SC_WRAP_NONE);
    // The editor tells of every insertion with a copy of the text and, for accessibility, a
    // QString of it, which for a big memo costs about as much as the insertion itself. Unless
    // an assistive technology listens, the load goes in untold, and the text's followers hear
    // of it below as they would have.
    const bool tell = QAccessible::isActive();
    const long eventMask = SendScintilla(SCI_GETMODEVENTMASK);
    if (!tell) SendScintilla(SCI_SETMODEVENTMASK, 0UL);
    bool put = false;
    fill([this, &put](QByteArrayView utf8) {
        // APPENDTEXT takes a length, so NUL bytes in a memo survive.
        SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(utf8.size()),
                      static_cast<const char*>(utf8.constData()));
        put = put || !utf8.isEmpty();
    });
    if (!tell) {
        SendScintilla(SCI_SETMODEVENTMASK, static_cast<unsigned long>(eventMask));
        if (put) emit textChanged();
        if (SendScintilla(SCI_GETLINECOUNT) > 1) emit linesChanged();
    }
    finishLoad(wrap, wasReadOnly);
}

void TSynEdit::finishLoad(int wrap, bool wasReadOnly)
{
    SendScintilla(SCI_SETWRAPMODE, wrap);
    SendScintilla(SCI_SETUNDOCOLLECTION, 1);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_SETSAVEPOINT);
    m_markedModified = false;
    SendScintilla(SCI_GOTOPOS, 0);
    m_editedLine = -1;
    m_caretLine = 0;
    setReadOnly(wasReadOnly);
    resetBase(m_fileBytes);
}

void TSynEdit::resetBase(const QByteArray& fileBytes)
{
    m_base = {fileBytes, m_format.encoding};
    emit textReset();
}

QByteArray TSynEdit::editorTextOfFile(const QByteArray& fileBytes, MemoEncoding encoding)
{
    const PreparedMemo memo = prepareMemo(fileBytes, encoding);
    return memo.converted.isNull() ? memo.text.toByteArray() : memo.converted;
}

void TSynEdit::adoptFile(const MemoFormat& format, const QByteArray& fileBytes,
                         QByteArrayView lineBreak)
{
    m_format = format;
    m_fileBytes = fileBytes;
    m_formatChanged = false;
    setLineBreak(lineBreak);
}

void TSynEdit::setLineBreak(QByteArrayView brk)
{
    setEolMode(brk == "\n" ? EolUnix : brk == "\r" ? EolMac : EolWindows);
}

QByteArray TSynEdit::lineBreak() const
{
    switch (eolMode()) {
    case EolUnix:
        return "\n";
    case EolMac:
        return "\r";
    default:
        return "\r\n";
    }
}

void TSynEdit::setFormatChanged(bool on)
{
    if (m_formatChanged == on) return;
    m_formatChanged = on;
    // The header's mark and the status bar follow the text's changes.
    emit textChanged();
}

void TSynEdit::setMemoText(const QByteArray& cp932Text)
{
    QByteArrayView src(cp932Text);
    if (src.endsWith("\r\n"))
        src.chop(2);
    else if (src.endsWith('\n') || src.endsWith('\r'))
        src.chop(1);
    adoptFile({}, QByteArray(), "\r\n");
    putText(cp932::toUtf8(src));
}

void TSynEdit::loadMemoFile(const QByteArray& fileBytes, std::optional<MemoEncoding> as)
{
    // A big memo whose beginning is UTF-8 goes into the editor as UTF-8 while another thread
    // checks the rest; should the rest not be UTF-8 after all, it is read again as code page 932.
    if (!as && fileBytes.size() >= kPrepareAside && !fileBytes.startsWith(kUtf8Bom)) {
        // The head ends before a character.
        const qsizetype head = utf8::boundaryAtOrBefore(fileBytes, kUtf8Head);
        bool multi = false;
        if (isValidUtf8(QByteArrayView(fileBytes).first(head), &multi) && multi) {
            std::future<bool> restIsUtf8 = std::async(std::launch::async, [&fileBytes, head] {
                return isValidUtf8(QByteArrayView(fileBytes).sliced(head));
            });
            putText([&] {
                adoptFile({MemoEncoding::Utf8, false}, fileBytes, utf8LineBreak(fileBytes));
                return QByteArrayView(fileBytes);
            });
            if (!restIsUtf8.get()) loadMemoFile(fileBytes, MemoEncoding::Cp932);
            return;
        }
    }
    if (fileBytes.size() >= kPrepareAside) {
        as = memoFormatOf(fileBytes, as).encoding; // looked at once
        if (*as == MemoEncoding::Cp932) {
            loadCp932Pieces(fileBytes);
            return;
        }
    }
    // A big UTF-8 memo is made ready on another thread while the editor lets go of the text it
    // held.
    std::future<PreparedMemo> prepared =
        std::async(fileBytes.size() >= kPrepareAside ? std::launch::async : std::launch::deferred,
                   prepareMemo, fileBytes, as);
    PreparedMemo memo;
    putText([&] {
        memo = prepared.get();
        // Known before the text goes in, for whoever follows its changes.
        adoptFile(memo.format, fileBytes, memo.lineBreak);
        return memo.text;
    });
}

void TSynEdit::loadCp932Pieces(const QByteArray& fileBytes)
{
    // Pieces of whole lines, each of which converts as the whole would. Another thread converts
    // them in turn while the editor takes those converted so far, so that the conversion and
    // the insertion, which take about as long, run at the same time.
    const QByteArrayView file(fileBytes);
    std::vector<qsizetype> ends;
    for (qsizetype at = 0; at < file.size(); at = ends.back())
        ends.push_back(linesPieceEnd(file, at));
    std::vector<std::promise<QByteArray>> pieces(ends.size());
    std::future<void> converting = std::async(std::launch::async, [&] {
        qsizetype at = 0;
        for (size_t i = 0; i < ends.size(); at = ends[i++]) {
            try {
                pieces[i].set_value(cp932EditorText(file.sliced(at, ends[i] - at), false));
            } catch (...) {
                pieces[i].set_exception(std::current_exception());
                return;
            }
        }
    });
    putPieces([&](const std::function<void(QByteArrayView)>& append) {
        // Known before the text goes in, for whoever follows its changes.
        adoptFile({MemoEncoding::Cp932, false}, fileBytes, "\r\n");
        for (size_t i = 0; i < pieces.size(); ++i) {
            const QByteArray piece = pieces[i].get_future().get();
            if (i == 0) {
                // Room for the whole text at the first piece's rate and some more: without it
                // each piece would move all the text before it into a bigger buffer.
                const double rate = double(piece.size()) / double(std::max<qsizetype>(1, ends[0]));
                const double room = double(file.size()) * std::max(rate, 1.0) * 1.125 + 65536;
                SendScintilla(SCI_ALLOCATE, static_cast<unsigned long>(room));
            }
            append(piece);
        }
    });
    converting.get();
}

namespace
{

// Whether a replacement may begin or end at i: not inside a UTF-8 character, nor between the
// CR and the LF of a line break.
bool isTextBoundary(QByteArrayView text, qsizetype i)
{
    if (i <= 0 || i >= text.size()) return true;
    const auto c = static_cast<unsigned char>(text[i]);
    return !utf8::isContinuation(c) && !(text[i - 1] == '\r' && c == '\n');
}

} // namespace

bool TSynEdit::reloadMemoFile(const QByteArray& fileBytes)
{
    const PreparedMemo memo = prepareMemo(fileBytes, std::nullopt);
    if (memo.format.encoding != m_format.encoding) return false;
    const CaretPlace place = caretPlace();
    const int firstLine = int(SendScintilla(SCI_GETFIRSTVISIBLELINE));
    const int oldLength = int(SendScintilla(SCI_GETLENGTH));
    const QByteArrayView old(rangePointer(0, oldLength), oldLength);
    const QByteArrayView now = memo.text;
    // Only what differs is replaced: the undo step stays small in a big memo, and the lines
    // around the change are left alone.
    const qsizetype most = std::min(old.size(), now.size());
    qsizetype head = 0;
    while (head < most && old[head] == now[head])
        ++head;
    while (head > 0 && !(isTextBoundary(old, head) && isTextBoundary(now, head)))
        --head;
    qsizetype tail = 0;
    while (tail < most - head && old[old.size() - 1 - tail] == now[now.size() - 1 - tail])
        ++tail;
    while (tail > 0 &&
           !(isTextBoundary(old, old.size() - tail) && isTextBoundary(now, now.size() - tail)))
        --tail;
    const QByteArray middle = now.sliced(head, now.size() - head - tail).toByteArray();
    const bool wasReadOnly = isReadOnly();
    setReadOnly(false);
    // Not an edit of the user's: no blanks are trimmed from the lines it touched.
    m_trimming = true;
    if (head != old.size() - tail || !middle.isEmpty()) {
        SendScintilla(SCI_BEGINUNDOACTION);
        SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(head),
                      long(old.size() - tail));
        SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(middle.size()),
                      middle.constData());
        SendScintilla(SCI_ENDUNDOACTION);
    }
    m_trimming = false;
    m_editedLine = -1;
    setReadOnly(wasReadOnly);
    const bool formatWasChanged = m_formatChanged;
    adoptFile(memo.format, fileBytes, memo.lineBreak);
    resetBase(fileBytes);
    m_markedModified = false;
    SendScintilla(SCI_SETSAVEPOINT);
    // The header's mark and the status bar follow.
    if (formatWasChanged) emit textChanged();
    setCaretPlace(place);
    SendScintilla(SCI_SETFIRSTVISIBLELINE, firstLine);
    return true;
}

QByteArray TSynEdit::memoFileBytes() const
{
    if (!memoModified() && !m_fileBytes.isNull()) return m_fileBytes;
    const QByteArray text = memoText();
    if (!isUtf8()) return normalizeLineBreaks(text);
    return m_format.bom ? QByteArray(kUtf8Bom) + text : text;
}

void TSynEdit::markSaved(const QByteArray& fileBytes)
{
    m_fileBytes = fileBytes;
    clearModified();
    // The saved bytes become the base when reading them gives this very text. Reading a code
    // page 932 memo ends it with a line break, and a few characters come back as others (the
    // cent sign as its full-width form): the bytes are read back to see.
    const int len = int(SendScintilla(SCI_GETLENGTH));
    const QByteArrayView text(rangePointer(0, len), len);
    const bool readsBack =
        isUtf8() ? m_format.bom || !text.startsWith(kUtf8Bom) : cp932ReadsAs(fileBytes, text);
    if (readsBack) resetBase(fileBytes);
}

bool TSynEdit::setMemoEncoding(MemoEncoding encoding)
{
    if (encoding == m_format.encoding) return true;
    if (encoding == MemoEncoding::Cp932) {
        if (!charsOutsideCp932(1).isEmpty()) return false;
        SendScintilla(SCI_CONVERTEOLS, SC_EOL_CRLF);
        setLineBreak("\r\n");
    }
    // A memo turned UTF-8 keeps the line breaks it has.
    m_format = {encoding, false};
    setFormatChanged(true);
    return true;
}

QString TSynEdit::charsOutsideCp932(int max) const
{
    const int len = int(SendScintilla(SCI_GETLENGTH));
    return cp932::unencodableChars(QByteArrayView(rangePointer(0, len), len), max);
}

void TSynEdit::replaceCharsOutsideCp932()
{
    const int len = int(SendScintilla(SCI_GETLENGTH));
    const QByteArray kept =
        cp932::toUtf8(cp932::fromUtf8(QByteArrayView(rangePointer(0, len), len)));
    const int caret = caretOffset();
    const int firstLine = int(SendScintilla(SCI_GETFIRSTVISIBLELINE));
    SendScintilla(SCI_BEGINUNDOACTION);
    SendScintilla(SCI_SETTARGETRANGE, 0, len);
    SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(kept.size()), kept.constData());
    SendScintilla(SCI_ENDUNDOACTION);
    setCaretOffset(caret);
    SendScintilla(SCI_SETFIRSTVISIBLELINE, firstLine);
}

} // namespace qn
