// SPDX-License-Identifier: GPL-3.0-or-later
#include "edit/synedit.h"

#include "core/memolines.h"
#include "edit/urihighlighter.h"
#include "platform/cp932.h"
#include "platform/shell.h"

#include <algorithm>
#include <exception>
#include <future>

#include <QAccessible>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextCharFormat>

namespace qn
{
namespace
{

// Length of the UTF-8 sequence that starts with byte b (1 for a stray continuation byte, so a
// walk always moves forward).
int utf8SeqLen(unsigned char b)
{
    if (b < 0xC0) return 1;
    if (b < 0xE0) return 2;
    if (b < 0xF0) return 3;
    return 4;
}

char32_t utf8Decode(const unsigned char* p, int len)
{
    switch (len) {
    case 2:
        return char32_t(((p[0] & 0x1F) << 6) | (p[1] & 0x3F));
    case 3:
        return char32_t(((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
    case 4:
        return char32_t(((p[0] & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) |
                        (p[3] & 0x3F));
    default:
        return p[0];
    }
}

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

// The end of the piece from `from` in UTF-8 text: at the start of a character from kFillPiece
// on, never between the CR and the LF of a line break.
qsizetype utf8PieceEnd(QByteArrayView text, qsizetype from)
{
    if (text.size() - from <= kFillPiece) return text.size();
    qsizetype end = from + kFillPiece;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        ++end;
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

TSynEdit::TSynEdit(QWidget* parent) : QsciScintilla(parent)
{
    setObjectName(QStringLiteral("SynEdit1"));
    setUtf8(true);
    setEolMode(EolWindows);
    SendScintilla(SCI_SETPASTECONVERTENDINGS, 1);
    // The caret may stand past the end of a line, as in the editor users of this program know.
    SendScintilla(SCI_SETVIRTUALSPACEOPTIONS,
                  SCVS_RECTANGULARSELECTION | SCVS_USERACCESSIBLE | SCVS_NOWRAPLINESTART);
    setWordWrap(true);
    // Layouts are kept for the lines in view. Keeping every line's (the document cache) took
    // about 100 MB more for a 10 MB memo once it was wrapped, and bought nothing measurable:
    // Ctrl+End, Ctrl+Home and Page Down in a wrapped 10 MB memo cost 4 to 8 ms either way, and
    // right after opening they lay out only the lines they show (moveWithoutFullLayout).
    SendScintilla(SCI_SETLAYOUTCACHE, SC_CACHE_PAGE);
    setMarginType(0, NumberMargin);
    setMarginWidth(0, QStringLiteral("000000"));
    setMarginLineNumbers(0, true);
    setMarginWidth(1, 0);
    setAutoIndent(true);
    setTabIndents(false);
    setIndentationsUseTabs(true);
    SynURISyn1 = new TSynURISyn(this);
    setLexer(SynURISyn1);
    for (int style : {int(TSynURISyn::Link), int(TSynURISyn::Visited)})
        SendScintilla(SCI_STYLESETHOTSPOT, style, 1);
    SendScintilla(SCI_SETHOTSPOTACTIVEUNDERLINE, 1);
    // A plain click opens a link; Ctrl is not needed.
    connect(this, &QsciScintillaBase::SCN_HOTSPOTRELEASECLICK, this, [this](int pos, int) {
        const QByteArray url = SynURISyn1->linkAt(pos);
        if (url.isEmpty()) return;
        QByteArray target = url;
        if (target.startsWith("www.") || target.startsWith("WWW.")) target.prepend("http://");
        ShellOpenUrl(target);
        SynURISyn1->markVisited(url);
    });
    // Blanks left at the end of an edited line go when the caret leaves the line.
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int pos, int type, const char*, int length, int, int, int, int, int, int) {
                const int held = SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE;
                const bool heldBack = m_quietDepth > 0 && (type & held);
                if (heldBack) {
                    // Told before the edit, with the line count as it is now: the text a
                    // deletion takes is read now, the text an insertion brings once it is in.
                    takeHeldInsertion();
                    const bool insert = type & SC_MOD_BEFOREINSERT;
                    QByteArray bytes;
                    if (!insert && length > 0)
                        bytes = QByteArray(rangePointer(pos, length), length);
                    m_heldEdits.push_back(
                        {pos, (type & ~held) | (insert ? SC_MOD_INSERTTEXT : SC_MOD_DELETETEXT),
                         bytes, insert ? length : 0, int(SendScintilla(SCI_GETLINECOUNT)),
                         m_trimming});
                }
                if (!m_trimming && (heldBack || (type & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT))) &&
                    (type & (SC_PERFORMED_USER | SC_PERFORMED_UNDO | SC_PERFORMED_REDO)))
                    m_editedLine = int(SendScintilla(SCI_LINEFROMPOSITION, pos));
            });
    connect(this, &QsciScintilla::cursorPositionChanged, this, [this](int line, int) {
        if (line != m_caretLine) trimEditedLine();
        m_caretLine = line;
    });
    connect(this, &QsciScintilla::linesChanged, this, [this] { fitGutter(false); });
    // The rule under the caret follows the caret, and scrolling when that moves the caret's row
    // in the view. While the editor wraps a big memo in the background the scroll bar moves
    // at every piece it wraps, the rows in view staying put: repainting the view each time was
    // a storm of hundreds of repaints.
    connect(this, &QsciScintilla::cursorPositionChanged, viewport(),
            [this] { viewport()->update(); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), [this] {
        if (ruleLine() != m_ruleDrawn) viewport()->update();
    });
}

QLine TSynEdit::ruleLine() const
{
    if (!m_ruleColor.isValid() || m_ruleColor.alpha() == 0) return {};
    const long pos = SendScintilla(SCI_GETCURRENTPOS);
    const int line = int(SendScintilla(SCI_LINEFROMPOSITION, pos));
    const int x =
        int(SendScintilla(SCI_POINTXFROMPOSITION, 0, SendScintilla(SCI_POSITIONFROMLINE, line)));
    const int top = int(SendScintilla(SCI_POINTYFROMPOSITION, 0, pos));
    const int y = top + int(SendScintilla(SCI_TEXTHEIGHT, line)) - 1;
    int textLeft = 0;
    for (int m = 0; m < 5; ++m)
        textLeft += int(SendScintilla(SCI_GETMARGINWIDTHN, m));
    return QLine(std::max(x, textLeft) + 2, y, viewport()->width(), y);
}

int gutterDigits(int lineCount)
{
    int digits = 1;
    for (int n = lineCount; n >= 10; n /= 10)
        ++digits;
    return digits;
}

void TSynEdit::setGutter(bool visible, bool lineNumbers, int minWidth)
{
    m_gutterFollows = true;
    m_gutterVisible = visible;
    if (!visible) {
        setMarginWidth(0, 0);
        return;
    }
    setMarginLineNumbers(0, lineNumbers);
    m_gutterMinWidth = minWidth;
    fitGutter(true);
}

void TSynEdit::fitGutter(bool force)
{
    if (!m_gutterFollows || !m_gutterVisible) return;
    const int digits = gutterDigits(lines());
    if (!force && digits == m_gutterDigits) return;
    m_gutterDigits = digits;
    const QByteArray widest(digits, '9');
    const int textWidth = int(SendScintilla(SCI_TEXTWIDTH, STYLE_LINENUMBER, widest.constData()));
    setMarginWidth(0, std::max(m_gutterMinWidth, textWidth + 8));
}

void TSynEdit::setLooks(const QFont& font, const QColor& text, const QColor& back,
                        const LinkLook& link, const LinkLook& visited)
{
    TSynURISyn* lx = SynURISyn1;
    lx->setDefaultFont(font);
    lx->setDefaultColor(text);
    lx->setDefaultPaper(back);
    lx->setFont(font, -1);
    lx->setColor(text, TSynURISyn::Default);
    lx->setPaper(back, -1);
    const auto apply = [&](const LinkLook& l, int style) {
        QFont f = font;
        f.setBold(l.bold);
        f.setItalic(l.italic);
        f.setUnderline(l.underline);
        lx->setFont(f, style);
        lx->setColor(l.color, style);
        lx->setPaper(l.back.isValid() && l.back.alpha() > 0 ? l.back : back, style);
    };
    apply(link, TSynURISyn::Link);
    apply(visited, TSynURISyn::Visited);
    setPaper(back);
    setColor(text);
    // Re-attaching makes the editor take the lexer's new styles.
    setLexer(lx);
    for (int style : {int(TSynURISyn::Link), int(TSynURISyn::Visited)})
        SendScintilla(SCI_STYLESETHOTSPOT, style, 1);
}

void TSynEdit::trimEditedLine()
{
    const int line = m_editedLine;
    if (line < 0 || line == caretLine() || line >= int(SendScintilla(SCI_GETLINECOUNT))) return;
    m_editedLine = -1;
    const int start = int(SendScintilla(SCI_POSITIONFROMLINE, line));
    const int end = int(SendScintilla(SCI_GETLINEENDPOSITION, line));
    int keep = end;
    while (keep > start) {
        const int c = int(SendScintilla(SCI_GETCHARAT, keep - 1));
        if (c != ' ' && c != '\t') break;
        --keep;
    }
    if (keep == end) return;
    m_trimming = true;
    SendScintilla(SCI_SETTARGETRANGE, keep, end);
    SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(0), "");
    m_trimming = false;
}

void TSynEdit::setCaretRuleColor(const QColor& c)
{
    m_ruleColor = c;
    viewport()->update();
}

void TSynEdit::dropUnheardAccessible()
{
    // The editor component's accessible, once made (Qt makes one for any event it is told of,
    // listened to or not), counts the characters from the start of the text to the caret at
    // every update of the view, a cost that grows with the caret's place. Without an assistive
    // technology nobody asks for it; one that starts listening later gets a fresh one.
    if (QAccessible::isActive()) return;
    if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(this))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(a));
}

void TSynEdit::paintEvent(QPaintEvent* e)
{
    dropUnheardAccessible();
    QsciScintilla::paintEvent(e);
    m_ruleDrawn = ruleLine();
    if (m_ruleDrawn.isNull()) return;
    QPainter p(viewport());
    p.setPen(QPen(m_ruleColor, 1));
    p.drawLine(m_ruleDrawn);
}

// The editor component tells of every insertion and deletion with the count of characters
// before it, counted from the start of the text for assistive technologies, whether one listens
// or not: a key typed at the end of a 10 MB memo cost over 100 ms for that count alone. While
// no assistive technology listens, keys, input method text, undo and redo have the editor tell
// only of the edits about to be made, which costs nothing, and the notices it would have given
// go out once the edit is done, in the same order and with the same contents.
void TSynEdit::quietEdits(const std::function<void()>& edit)
{
    if (m_quietDepth > 0 || QAccessible::isActive()) {
        edit();
        return;
    }
    m_quietMask = SendScintilla(SCI_GETMODEVENTMASK);
    ++m_quietDepth;
    SendScintilla(SCI_SETMODEVENTMASK, SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE);
    const auto tell = [this] {
        takeHeldInsertion();
        SendScintilla(SCI_SETMODEVENTMASK, static_cast<unsigned long>(m_quietMask));
        --m_quietDepth;
        std::vector<HeldEdit> held = std::exchange(m_heldEdits, {});
        const int linesNow = int(SendScintilla(SCI_GETLINECOUNT));
        for (size_t i = 0; i < held.size(); ++i) {
            const HeldEdit& h = held[i];
            if (!(h.type & m_quietMask)) continue;
            const int linesAfter = i + 1 < held.size() ? held[i + 1].linesBefore : linesNow;
            const bool wasTrimming = std::exchange(m_trimming, h.trimming);
            emit SCN_MODIFIED(h.pos, h.type, h.text.constData(), int(h.text.size()),
                              linesAfter - h.linesBefore, 0, 0, 0, 0, 0);
            m_trimming = wasTrimming;
        }
    };
    try {
        edit();
    } catch (...) {
        tell();
        throw;
    }
    tell();
}

void TSynEdit::takeHeldInsertion()
{
    if (m_heldEdits.empty()) return;
    HeldEdit& last = m_heldEdits.back();
    if (last.pendingLength > 0)
        last.text = QByteArray(rangePointer(last.pos, last.pendingLength), last.pendingLength);
    last.pendingLength = 0;
}

void TSynEdit::keyPressEvent(QKeyEvent* e)
{
    quietEdits([this, e] { handleKey(e); });
}

void TSynEdit::handleKey(QKeyEvent* e)
{
    // In an empty, untouched memo End behaves as Home.
    if (e->key() == Qt::Key_End && !memoModified() && SendScintilla(SCI_GETLENGTH) == 0) {
        QKeyEvent home(e->type(), Qt::Key_Home, e->modifiers(), e->text(), e->isAutoRepeat(),
                       ushort(e->count()));
        QsciScintilla::keyPressEvent(&home);
        e->setAccepted(home.isAccepted());
        return;
    }
    if (moveWithoutFullLayout(e)) return;
    // Column selection: Shift with a movement key extends a rectangle, as the editor does for
    // Alt+Shift.
    static const int kMoves[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up,     Qt::Key_Down,
                                 Qt::Key_Home, Qt::Key_End,   Qt::Key_PageUp, Qt::Key_PageDown};
    if (m_columnSelect && (e->modifiers() & Qt::ShiftModifier) &&
        !(e->modifiers() & Qt::ControlModifier) &&
        std::find(std::begin(kMoves), std::end(kMoves), e->key()) != std::end(kMoves)) {
        QKeyEvent rect(e->type(), e->key(), e->modifiers() | Qt::AltModifier, e->text(),
                       e->isAutoRepeat(), ushort(e->count()));
        QsciScintilla::keyPressEvent(&rect);
        e->setAccepted(rect.isAccepted());
        return;
    }
    QsciScintilla::keyPressEvent(e);
}

bool TSynEdit::moveWithoutFullLayout(QKeyEvent* e)
{
    // With word wrap on, a caret moved by a key makes the editor wrap every line it has not
    // wrapped yet, up to the end of the memo: right after a big memo was opened, or its looks
    // or width changed, Ctrl+End then took as long as laying out the whole memo. These moves
    // only need the lines they show; the rest is wrapped while the program is idle.
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                         Qt::AltModifier | Qt::MetaModifier);
    const bool shift = mods & Qt::ShiftModifier;
    const Qt::KeyboardModifiers others = mods & ~Qt::KeyboardModifiers(Qt::ShiftModifier);
    const int key = e->key();
    const bool toEnds =
        (key == Qt::Key_Home || key == Qt::Key_End) && others == Qt::ControlModifier;
    const bool byPage = (key == Qt::Key_PageUp || key == Qt::Key_PageDown) && !others;
    if ((!toEnds && !byPage) || (shift && m_columnSelect) ||
        SendScintilla(SCI_GETWRAPMODE) == SC_WRAP_NONE ||
        SendScintilla(SCI_GETLENGTH) < kLazyLayoutBytes)
        return false;
    const long anchor = SendScintilla(SCI_GETANCHOR);
    long caret = 0;
    if (toEnds) {
        caret = key == Qt::Key_End ? SendScintilla(SCI_GETLENGTH) : 0;
    } else {
        // As the editor pages: the view and the caret move by a screen less one line, the
        // caret keeping its place in the view.
        const int dir = key == Qt::Key_PageDown ? 1 : -1;
        const long pos = SendScintilla(SCI_GETCURRENTPOS);
        const long lines = std::max(1L, SendScintilla(SCI_LINESONSCREEN) - 1);
        const long x = SendScintilla(SCI_POINTXFROMPOSITION, 0UL, pos);
        const long y = SendScintilla(SCI_POINTYFROMPOSITION, 0UL, pos) +
                       dir * lines * SendScintilla(SCI_TEXTHEIGHT, 0UL);
        caret =
            SendScintilla(SCI_POSITIONFROMPOINT, static_cast<unsigned long>(std::max(0L, x)), y);
        const long first = SendScintilla(SCI_GETFIRSTVISIBLELINE);
        SendScintilla(SCI_SETFIRSTVISIBLELINE, std::max(0L, first + dir * lines));
    }
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(shift ? anchor : caret), caret);
    SendScintilla(SCI_CHOOSECARETX);
    // The lines now in view were wrapped only when painted, and may have grown: scroll again
    // with their true heights so the caret stands where a full layout puts it.
    if (isVisible()) {
        viewport()->repaint();
        SendScintilla(SCI_SCROLLCARET);
    }
    e->accept();
    return true;
}

void TSynEdit::setColumnSelect(bool on)
{
    m_columnSelect = on;
    SendScintilla(SCI_SETSELECTIONMODE, on ? SC_SEL_RECTANGLE : SC_SEL_STREAM);
    // Setting the mode also makes every later caret move extend the selection, as if Shift
    // were held; the user would then type over whatever the next Ctrl+End selected.
    SendScintilla(SCI_CANCEL);
}

Qt::KeyboardModifier TSynEdit::rectangleModifier() const
{
    // The editor component takes Ctrl with a drag for a rectangle here (Alt with a drag
    // belongs to the window manager), Alt on macOS.
#ifdef Q_OS_MACOS
    return Qt::AltModifier;
#else
    return Qt::ControlModifier;
#endif
}

// A left-button drag in column selection mode is the editor's own rectangle drag.
bool TSynEdit::forwardAsRectangle(QMouseEvent* e, bool press)
{
    if (!m_columnSelect || !(e->buttons() & Qt::LeftButton)) return false;
    QMouseEvent rect(e->type(), e->position(), e->scenePosition(), e->globalPosition(), e->button(),
                     e->buttons(), e->modifiers() | rectangleModifier());
    press ? QsciScintilla::mousePressEvent(&rect) : QsciScintilla::mouseMoveEvent(&rect);
    e->setAccepted(rect.isAccepted());
    return true;
}

void TSynEdit::mousePressEvent(QMouseEvent* e)
{
    if (!forwardAsRectangle(e, true)) QsciScintilla::mousePressEvent(e);
}

void TSynEdit::mouseMoveEvent(QMouseEvent* e)
{
    if (!forwardAsRectangle(e, false)) QsciScintilla::mouseMoveEvent(e);
}

const char* TSynEdit::rangePointer(int pos, int length) const
{
    return reinterpret_cast<const char*>(SendScintilla(SCI_GETRANGEPOINTER, pos, length));
}

QByteArray TSynEdit::toMemo(QByteArrayView sci) const
{
    return isUtf8() ? sci.toByteArray() : cp932::fromUtf8(sci);
}

QByteArray TSynEdit::fromMemo(QByteArrayView memoBytes) const
{
    return isUtf8() ? memoBytes.toByteArray() : cp932::toUtf8(memoBytes);
}

qsizetype TSynEdit::memoLengthOf(QByteArrayView sci) const
{
    return isUtf8() ? sci.size() : cp932::byteLengthOfUtf8(sci);
}

QString TSynEdit::decodeMemo(QByteArrayView memoBytes) const
{
    return isUtf8() ? QString::fromUtf8(memoBytes) : cp932::decode(memoBytes);
}

QByteArray TSynEdit::encodeMemo(QStringView text) const
{
    return isUtf8() ? text.toUtf8() : cp932::encode(text);
}

QByteArray TSynEdit::editorText() const
{
    const int len = int(SendScintilla(SCI_GETLENGTH));
    return QByteArray(rangePointer(0, len), len);
}

bool TSynEdit::isEmpty() const
{
    return SendScintilla(SCI_GETLENGTH) == 0;
}

void TSynEdit::appendEditorText(const QByteArray& utf8)
{
    SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(utf8.size()), utf8.constData());
}

void TSynEdit::showWordList(const QByteArray& entries, int typedBytes, const char* fillUps,
                            int visibleRows)
{
    // Entries are whole lines and may hold blanks and question marks, so neither may separate
    // them; line breaks never occur inside an entry.
    SendScintilla(SCI_AUTOCSETSEPARATOR, long('\n'));
    SendScintilla(SCI_AUTOCSETTYPESEPARATOR, long('\r'));
    // The order given is kept; the editor finds the earliest entry in that order.
    SendScintilla(SCI_AUTOCSETORDER, long(SC_ORDER_CUSTOM));
    SendScintilla(SCI_AUTOCSETIGNORECASE, 0L);
    SendScintilla(SCI_AUTOCSETAUTOHIDE, 0L);
    SendScintilla(SCI_AUTOCSETCHOOSESINGLE, 0L);
    SendScintilla(SCI_AUTOCSETDROPRESTOFWORD, 0L);
    SendScintilla(SCI_AUTOCSTOPS, 0UL, "");
    SendScintilla(SCI_AUTOCSETFILLUPS, 0UL, fillUps);
    SendScintilla(SCI_AUTOCSETMAXHEIGHT, long(visibleRows));
    SendScintilla(SCI_AUTOCSETMAXWIDTH, 0L);
    SendScintilla(SCI_AUTOCSHOW, static_cast<unsigned long>(typedBytes), entries.constData());
}

bool TSynEdit::wordListActive() const
{
    return SendScintilla(SCI_AUTOCACTIVE) != 0;
}

int TSynEdit::wordListCurrent() const
{
    return wordListActive() ? int(SendScintilla(SCI_AUTOCGETCURRENT)) : -1;
}

void TSynEdit::chooseInWordList(const QByteArray& entry)
{
    SendScintilla(SCI_AUTOCSELECT, 0UL, entry.constData());
}

void TSynEdit::swapSelectionEnds()
{
    SendScintilla(SCI_SWAPMAINANCHORCARET);
    SendScintilla(SCI_SCROLLCARET);
}

QByteArray TSynEdit::editorLine(int index) const
{
    const long start = SendScintilla(SCI_POSITIONFROMLINE, index);
    const long end = SendScintilla(SCI_GETLINEENDPOSITION, index);
    if (start < 0 || end <= start) return {};
    return QByteArray(rangePointer(int(start), int(end - start)), int(end - start));
}

int TSynEdit::styleAt(int line, int column) const
{
    const long start = SendScintilla(SCI_POSITIONFROMLINE, line);
    return int(SendScintilla(SCI_GETSTYLEAT, start + column));
}

void TSynEdit::styleAll()
{
    SendScintilla(SCI_COLOURISE, 0UL, -1L);
}

QByteArray TSynEdit::memoText() const
{
    const int len = int(SendScintilla(SCI_GETLENGTH));
    return toMemo(QByteArrayView(rangePointer(0, len), len));
}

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

TSynEdit::~TSynEdit()
{
    // QScintilla lets go of the document it knows of; the one shown goes with the view.
    showRecordedDocument();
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
    // Wrapping comes back after the swap: the editor then wraps what it shows and the rest
    // when idle.
    SendScintilla(SCI_SETWRAPMODE, SC_WRAP_NONE);
    m_recordedDocument = SendScintillaPtrResult(SCI_GETDOCPOINTER);
    SendScintilla(SCI_ADDREFDOCUMENT, 0UL, m_recordedDocument);
    SendScintilla(SCI_SETDOCPOINTER, 0UL, memo->m_document);
    // The view holds it now; the loader's own reference goes.
    SendScintilla(SCI_RELEASEDOCUMENT, 0UL, memo->m_document);
    memo->m_loader = nullptr;
    applyDocumentSettings(*this, kept);
    m_format = memo->m_format;
    m_fileBytes = memo->m_fileBytes;
    m_formatChanged = false;
    setLineBreak(memo->m_lineBreak);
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
    // off for the load the editor wraps what it shows and the rest when idle. The old text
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

void TSynEdit::setWordWrap(bool wrap)
{
    setWrapMode(wrap ? WrapCharacter : WrapNone);
    setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

void TSynEdit::setMemoText(const QByteArray& cp932Text)
{
    QByteArrayView src(cp932Text);
    if (src.endsWith("\r\n"))
        src.chop(2);
    else if (src.endsWith('\n') || src.endsWith('\r'))
        src.chop(1);
    m_format = {};
    m_fileBytes = QByteArray();
    m_formatChanged = false;
    setLineBreak("\r\n");
    putText(cp932::toUtf8(src));
}

void TSynEdit::loadMemoFile(const QByteArray& fileBytes, std::optional<MemoEncoding> as)
{
    // A big memo whose beginning is UTF-8 goes into the editor as UTF-8 while another thread
    // checks the rest; should the rest not be UTF-8 after all, it is read again as code page 932.
    if (!as && fileBytes.size() >= kPrepareAside && !fileBytes.startsWith(kUtf8Bom)) {
        qsizetype head = kUtf8Head;
        while (head > 0 && (static_cast<unsigned char>(fileBytes[head]) & 0xC0) == 0x80)
            --head; // the head ends before a character
        bool multi = false;
        if (isValidUtf8(QByteArrayView(fileBytes).first(head), &multi) && multi) {
            std::future<bool> restIsUtf8 = std::async(std::launch::async, [&fileBytes, head] {
                return isValidUtf8(QByteArrayView(fileBytes).sliced(head));
            });
            putText([&] {
                m_format = {MemoEncoding::Utf8, false};
                m_fileBytes = fileBytes;
                m_formatChanged = false;
                setLineBreak(utf8LineBreak(fileBytes));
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
        m_format = memo.format;
        m_fileBytes = fileBytes;
        m_formatChanged = false;
        setLineBreak(memo.lineBreak);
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
        m_format = {MemoEncoding::Cp932, false};
        m_fileBytes = fileBytes;
        m_formatChanged = false;
        setLineBreak("\r\n");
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
    return (c & 0xC0) != 0x80 && !(text[i - 1] == '\r' && c == '\n');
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
    m_format = memo.format;
    m_fileBytes = fileBytes;
    setLineBreak(memo.lineBreak);
    m_markedModified = false;
    SendScintilla(SCI_SETSAVEPOINT);
    setFormatChanged(false);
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

// ---- The input method's preedit, drawn as it is sent ----

namespace
{

// The indicators of the preedit. Each draws in the colour of its range (the value), so
// segments in different colours share one indicator.
enum : int {
    kBackground = 16,
    kForeground,
    kUnderline,
    kDashed,
    kDotted,
    kWavy,
    // QScintilla's own preedit indicators, and Scintilla's, which are cleared and redrawn.
    kFirstForeign = 24,
    kLastForeign = 35,
};

// Scintilla's colour order.
long bgr(const QColor& c)
{
    return long(c.red()) | long(c.green()) << 8 | long(c.blue()) << 16;
}

int underlineIndicator(QTextCharFormat::UnderlineStyle style)
{
    switch (style) {
    case QTextCharFormat::NoUnderline:
        return -1;
    case QTextCharFormat::DashUnderline:
        return kDashed;
    case QTextCharFormat::DotLine:
    case QTextCharFormat::DashDotLine:
    case QTextCharFormat::DashDotDotLine:
        return kDotted;
    case QTextCharFormat::WaveUnderline:
    case QTextCharFormat::SpellCheckUnderline:
        return kWavy;
    default:
        return kUnderline;
    }
}

void setUp(QsciScintillaBase& sci)
{
    const struct {
        int indicator, style;
        bool under;
    } styles[] = {
        {kBackground, QsciScintillaBase::INDIC_FULLBOX, true},
        {kForeground, QsciScintillaBase::INDIC_TEXTFORE, false},
        {kUnderline, QsciScintillaBase::INDIC_PLAIN, false},
        {kDashed, QsciScintillaBase::INDIC_DASH, false},
        {kDotted, QsciScintillaBase::INDIC_DOTS, false},
        {kWavy, QsciScintillaBase::INDIC_SQUIGGLE, false},
    };
    for (const auto& s : styles) {
        sci.SendScintilla(QsciScintillaBase::SCI_INDICSETSTYLE, s.indicator, s.style);
        sci.SendScintilla(QsciScintillaBase::SCI_INDICSETFLAGS, s.indicator,
                          QsciScintillaBase::SC_INDICFLAG_VALUEBEFORE);
        sci.SendScintilla(QsciScintillaBase::SCI_INDICSETUNDER, s.indicator, s.under ? 1 : 0);
    }
    // A solid box, as a selection looks.
    sci.SendScintilla(QsciScintillaBase::SCI_INDICSETALPHA, kBackground, 255);
    sci.SendScintilla(QsciScintillaBase::SCI_INDICSETOUTLINEALPHA, kBackground, 255);
}

void fill(QsciScintillaBase& sci, int indicator, const QColor& colour, long start, long length)
{
    if (length <= 0) return;
    sci.SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT, indicator);
    sci.SendScintilla(QsciScintillaBase::SCI_SETINDICATORVALUE,
                      QsciScintillaBase::SC_INDICVALUEBIT | bgr(colour));
    sci.SendScintilla(QsciScintillaBase::SCI_INDICATORFILLRANGE, start, length);
}

} // namespace

long TPreedit::findStart(QsciScintillaBase& sci, const QInputMethodEvent& e, const QByteArray& utf8)
{
    const long caret = long(sci.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    const long length = long(sci.SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
    long cursorBytes = 0;
    for (const QInputMethodEvent::Attribute& a : e.attributes())
        if (a.type == QInputMethodEvent::Cursor)
            cursorBytes = long(e.preeditString().left(a.start).toUtf8().size());
    // The caret stands at the input method's cursor, at the start or at the end of the preedit,
    // depending on the version of QScintilla.
    for (const long start : {caret - cursorBytes, caret, caret - long(utf8.size())}) {
        if (start < 0 || start + utf8.size() > length) continue;
        const char* at = reinterpret_cast<const char*>(
            sci.SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER,
                              static_cast<unsigned long>(start), static_cast<long>(utf8.size())));
        if (at && QByteArrayView(at, utf8.size()) == utf8) return start;
    }
    return -1;
}

void TPreedit::apply(QsciScintillaBase& sci, const QInputMethodEvent& e)
{
    const long length = long(sci.SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
    // The preedit's old formats and QScintilla's go, whatever was committed in their place.
    for (int i = kBackground; i <= kLastForeign; ++i) {
        if (i > kWavy && i < kFirstForeign) continue;
        sci.SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT, i);
        sci.SendScintilla(QsciScintillaBase::SCI_INDICATORCLEARRANGE, 0, length);
    }
    const QString preedit = e.preeditString();
    if (preedit.isEmpty()) return;
    const QByteArray utf8 = preedit.toUtf8();
    const long start = findStart(sci, e, utf8);
    if (start < 0) return;
    setUp(sci);
    const QColor text = sci.palette().color(QPalette::Text);
    bool anyFormat = false;
    for (const QInputMethodEvent::Attribute& a : e.attributes()) {
        if (a.type != QInputMethodEvent::TextFormat) continue;
        const QTextCharFormat f = a.value.value<QTextFormat>().toCharFormat();
        const qsizetype from = std::clamp<qsizetype>(a.start, 0, preedit.size());
        const qsizetype to = std::clamp<qsizetype>(a.start + a.length, from, preedit.size());
        const long s = start + long(preedit.left(from).toUtf8().size());
        const long n = long(preedit.mid(from, to - from).toUtf8().size());
        anyFormat = true;
        if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
            fill(sci, kBackground, f.background().color(), s, n);
        if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
            fill(sci, kForeground, f.foreground().color(), s, n);
        const int underline = underlineIndicator(f.underlineStyle());
        if (underline >= 0) {
            const QColor c = f.underlineColor().isValid() ? f.underlineColor() : text;
            fill(sci, underline, c, s, n);
        }
    }
    // An input method that sends no formats still shows that the text is not committed.
    if (!anyFormat) fill(sci, kUnderline, text, start, long(utf8.size()));
}

bool TSynEdit::memoModified() const
{
    if (m_composing && m_cleanBeforeComposing) return m_markedModified || m_formatChanged;
    return m_markedModified || m_formatChanged || SendScintilla(SCI_GETMODIFY) != 0;
}

void TSynEdit::inputMethodEvent(QInputMethodEvent* e)
{
    if (!m_composing)
        m_cleanBeforeComposing =
            !m_markedModified && !m_formatChanged && SendScintilla(SCI_GETMODIFY) == 0;
    const bool commits = !e->commitString().isEmpty() || e->replacementLength() != 0;
    // The header is shown again on the text's change, which must already see the new state.
    m_composing = !e->preeditString().isEmpty();
    if (commits) m_cleanBeforeComposing = false;
    quietEdits([this, e] {
        QsciScintilla::inputMethodEvent(e);
        m_preedit.apply(*this, *e);
    });
}

void TSynEdit::clearModified()
{
    m_markedModified = false;
    SendScintilla(SCI_SETSAVEPOINT);
    setFormatChanged(false);
}

void TSynEdit::markModified()
{
    m_markedModified = true;
}

int TSynEdit::offsetFromSciPos(int pos) const
{
    if (pos <= 0) return 0;
    if (isUtf8()) return pos;
    return int(cp932::byteLengthOfUtf8(QByteArrayView(rangePointer(0, pos), pos)));
}

int TSynEdit::sciPosFromOffset(int offset) const
{
    const int len = int(SendScintilla(SCI_GETLENGTH));
    if (offset <= 0) return 0;
    if (isUtf8()) {
        if (offset >= len) return len;
        // An offset inside a character stands before that character.
        const auto* p = reinterpret_cast<const unsigned char*>(rangePointer(0, len));
        int start = offset;
        while (start > 0 && offset - start < 3 && (p[start] & 0xC0) == 0x80)
            --start;
        return start < offset && start + utf8SeqLen(p[start]) > offset ? start : offset;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(rangePointer(0, len));
    int pos = 0;
    int bytes = 0;
    while (pos < len) {
        const unsigned char b = p[pos];
        if (b < 0x80) {
            if (bytes + 1 > offset) break;
            ++bytes;
            ++pos;
            continue;
        }
        const int n = std::min(utf8SeqLen(b), len - pos);
        const int w = cp932::byteLength(utf8Decode(p + pos, n));
        // An offset inside a double-byte character stands before that character.
        if (bytes + w > offset) break;
        bytes += w;
        pos += n;
    }
    return pos;
}

std::vector<int> TSynEdit::editorPositions(const std::vector<qsizetype>& offsets) const
{
    const int len = int(SendScintilla(SCI_GETLENGTH));
    const auto* p = reinterpret_cast<const unsigned char*>(rangePointer(0, len));
    std::vector<int> out;
    out.reserve(offsets.size());
    qsizetype pos = 0, bytes = 0;
    for (const qsizetype offset : offsets) {
        if (isUtf8()) {
            out.push_back(int(std::min<qsizetype>(offset, len)));
            continue;
        }
        while (pos < len && bytes < offset) {
            const unsigned char b = p[pos];
            const int n = b < 0x80 ? 1 : std::min<int>(utf8SeqLen(b), int(len - pos));
            bytes += b < 0x80 ? 1 : cp932::byteLength(utf8Decode(p + pos, n));
            pos += n;
        }
        out.push_back(int(pos));
    }
    return out;
}

void TSynEdit::appendEditorBytes(QByteArray& out, int from, int to) const
{
    if (to > from) out.append(rangePointer(from, to - from), to - from);
}

void TSynEdit::replaceOccurrences(const std::vector<qsizetype>& starts, qsizetype length,
                                  const QByteArray& utf8Replacement)
{
    if (starts.empty()) return;
    // One walk through the text turns every offset into an editor position.
    std::vector<qsizetype> offsets;
    offsets.reserve(starts.size() * 2);
    for (const qsizetype start : starts) {
        offsets.push_back(start);
        offsets.push_back(start + length);
    }
    const std::vector<int> at = editorPositions(offsets);
    const int len = int(SendScintilla(SCI_GETLENGTH));
    const char* p = rangePointer(0, len);
    QByteArray out;
    const int first = at.front();
    int copied = first;
    for (size_t i = 0; i < at.size(); i += 2) {
        out.append(p + copied, at[i] - copied);
        out.append(utf8Replacement);
        copied = at[i + 1];
    }
    holdWrap();
    SendScintilla(SCI_BEGINUNDOACTION);
    replaceEditorRange(first, copied, out);
    SendScintilla(SCI_ENDUNDOACTION);
    releaseWrap();
    placeCaret(first + int(out.size()));
}

void TSynEdit::replaceEditorRange(int from, int to, const QByteArray& utf8)
{
    SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(from), long(to));
    SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(utf8.size()), utf8.constData());
}

void TSynEdit::holdWrap()
{
    if (m_wrapHolds++ > 0) return;
    const int wrap = int(SendScintilla(SCI_GETWRAPMODE));
    if (wrap == SC_WRAP_NONE || SendScintilla(SCI_GETLENGTH) < kLazyLayoutBytes) return;
    m_heldWrapMode = wrap;
    SendScintilla(SCI_SETWRAPMODE, SC_WRAP_NONE);
}

void TSynEdit::releaseWrap()
{
    if (m_wrapHolds == 0 || --m_wrapHolds > 0) return;
    const int wrap = std::exchange(m_heldWrapMode, -1);
    if (wrap < 0) return;
    SendScintilla(SCI_SETWRAPMODE, wrap);
    // The view was placed with unwrapped lines: place it again once those in view are wrapped.
    placeCaret(int(SendScintilla(SCI_GETCURRENTPOS)));
}

void TSynEdit::undo()
{
    holdWrap();
    quietEdits([this] { QsciScintilla::undo(); });
    releaseWrap();
}

void TSynEdit::redo()
{
    holdWrap();
    quietEdits([this] { QsciScintilla::redo(); });
    releaseWrap();
}

void TSynEdit::placeCaret(int pos)
{
    if (SendScintilla(SCI_GETWRAPMODE) == SC_WRAP_NONE ||
        SendScintilla(SCI_GETLENGTH) < kLazyLayoutBytes) {
        SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(pos));
        return;
    }
    // As Ctrl+End does it in a big memo: the lines in view are wrapped when painted.
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(pos), long(pos));
    SendScintilla(SCI_CHOOSECARETX);
    if (isVisible()) {
        viewport()->repaint();
        SendScintilla(SCI_SCROLLCARET);
    }
}

int TSynEdit::memoLength() const
{
    return offsetFromSciPos(int(SendScintilla(SCI_GETLENGTH)));
}

int TSynEdit::caretOffset() const
{
    return offsetFromSciPos(int(SendScintilla(SCI_GETCURRENTPOS)));
}

void TSynEdit::setCaretOffset(int offset)
{
    const int pos = sciPosFromOffset(offset);
    SendScintilla(SCI_GOTOPOS, pos);
}

int TSynEdit::selStart() const
{
    return offsetFromSciPos(int(SendScintilla(SCI_GETSELECTIONSTART)));
}

int TSynEdit::selLength() const
{
    const int a = int(SendScintilla(SCI_GETSELECTIONSTART));
    const int b = int(SendScintilla(SCI_GETSELECTIONEND));
    if (b <= a) return 0;
    return int(memoLengthOf(QByteArrayView(rangePointer(a, b - a), b - a)));
}

void TSynEdit::setSelection(int start, int length)
{
    const int a = sciPosFromOffset(start);
    const int b = sciPosFromOffset(start + std::max(0, length));
    SendScintilla(SCI_SETSEL, a, b);
}

QByteArray TSynEdit::selectedMemoText() const
{
    const int a = int(SendScintilla(SCI_GETSELECTIONSTART));
    const int b = int(SendScintilla(SCI_GETSELECTIONEND));
    if (b <= a) return {};
    return toMemo(QByteArrayView(rangePointer(a, b - a), b - a));
}

void TSynEdit::replaceSelectedMemoText(const QByteArray& memoBytes)
{
    replaceSelectionUtf8(fromMemo(memoBytes));
}

void TSynEdit::replaceSelectionUtf8(const QByteArray& utf8)
{
    SendScintilla(SCI_BEGINUNDOACTION);
    SendScintilla(SCI_REPLACESEL, static_cast<unsigned long>(0), "");
    SendScintilla(SCI_ADDTEXT, static_cast<unsigned long>(utf8.size()),
                  static_cast<const char*>(utf8.constData()));
    SendScintilla(SCI_ENDUNDOACTION);
}

void TSynEdit::replaceSelectedString(QStringView text)
{
    // Whatever the memo's encoding cannot hold is asked about when it is saved.
    replaceSelectionUtf8(text.toUtf8());
}

QByteArray TSynEdit::memoTextRange(int start, int length) const
{
    const int a = sciPosFromOffset(start);
    const int b = sciPosFromOffset(start + std::max(0, length));
    if (b <= a) return {};
    return toMemo(QByteArrayView(rangePointer(a, b - a), b - a));
}

TSynEdit::CaretPlace TSynEdit::caretPlace() const
{
    const long pos = SendScintilla(SCI_GETCURRENTPOS);
    const int line = int(SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(pos)));
    const long start = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    return {line, int(SendScintilla(SCI_COUNTCHARACTERS, static_cast<unsigned long>(start), pos))};
}

void TSynEdit::setCaretPlace(CaretPlace place)
{
    const int lastLine = int(SendScintilla(SCI_GETLINECOUNT)) - 1;
    const int line = std::clamp(place.line, 0, std::max(0, lastLine));
    const long start = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long end = SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    const long chars = SendScintilla(SCI_COUNTCHARACTERS, static_cast<unsigned long>(start), end);
    const long pos = SendScintilla(SCI_POSITIONRELATIVE, static_cast<unsigned long>(start),
                                   std::clamp<long>(place.column, 0, chars));
    SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(pos));
}

int TSynEdit::caretLine() const
{
    return int(SendScintilla(SCI_LINEFROMPOSITION, SendScintilla(SCI_GETCURRENTPOS)));
}

int TSynEdit::caretByteColumn() const
{
    const int pos = int(SendScintilla(SCI_GETCURRENTPOS));
    const int lineStart = int(SendScintilla(SCI_POSITIONFROMLINE, caretLine()));
    const int virt = int(SendScintilla(SCI_GETSELECTIONNCARETVIRTUALSPACE, 0));
    const int bytes = int(
        memoLengthOf(QByteArrayView(rangePointer(lineStart, pos - lineStart), pos - lineStart)));
    return bytes + virt + 1;
}

int TSynEdit::memoLineCount() const
{
    if (SendScintilla(SCI_GETLENGTH) == 0) return 0;
    return int(SendScintilla(SCI_GETLINECOUNT));
}

QByteArray TSynEdit::memoLine(int index) const
{
    if (index < 0 || index >= int(SendScintilla(SCI_GETLINECOUNT))) return {};
    const int start = int(SendScintilla(SCI_POSITIONFROMLINE, index));
    const int end = int(SendScintilla(SCI_GETLINEENDPOSITION, index));
    return toMemo(QByteArrayView(rangePointer(start, end - start), end - start));
}

QString TSynEdit::memoLineText(int index) const
{
    if (index < 0 || index >= int(SendScintilla(SCI_GETLINECOUNT))) return {};
    const int start = int(SendScintilla(SCI_POSITIONFROMLINE, index));
    const int end = int(SendScintilla(SCI_GETLINEENDPOSITION, index));
    const QByteArrayView utf8(rangePointer(start, end - start), end - start);
    return QString::fromUtf8(utf8);
}

void TSynEdit::clampCaret()
{
    // Scintilla keeps blanks past the line end as virtual space; dropping it leaves the caret
    // just after the last character.
    if (SendScintilla(SCI_GETSELECTIONNCARETVIRTUALSPACE, 0) > 0 ||
        SendScintilla(SCI_GETSELECTIONNANCHORVIRTUALSPACE, 0) > 0) {
        const long pos = SendScintilla(SCI_GETCURRENTPOS);
        SendScintilla(SCI_SETEMPTYSELECTION, pos);
    }
}

} // namespace qn
