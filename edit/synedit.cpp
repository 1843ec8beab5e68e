// SPDX-License-Identifier: GPL-3.0-or-later
#include "edit/synedit.h"

#include "edit/urihighlighter.h"
#include "platform/cp932.h"
#include "platform/shell.h"
#include "platform/utf8.h"

#include <algorithm>

#include <QAccessible>
#include <QPainter>
#include <QScrollBar>

namespace qn
{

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
    // about 100 MB more for a 10 MB memo once it was wrapped, and bought nothing measurable.
    SendScintilla(SCI_SETLAYOUTCACHE, SC_CACHE_PAGE);
    // A big memo is wrapped only where it is shown or the caret goes: wrapping all of it took
    // seconds of work after opening it and after every change of width or looks, and the
    // memory of all those lines' layouts.
    SendScintilla(SCI_SETWRAPSHOWNONLY, static_cast<unsigned long>(kLazyLayoutBytes));
    // The component shows annotations unless told not to, and then lays out every line a change
    // adds, to give it its height, shown or not: restoring or pasting a big text into a wrapped
    // memo took seconds. The program has no annotations.
    SendScintilla(SCI_ANNOTATIONSETVISIBLE, ANNOTATION_HIDDEN);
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
            [this](int pos, int type, const char* text, int length, int, int, int, int, int, int) {
                // Insertions and deletions given late by quietEdits come here too, in order.
                if (type & SC_MOD_INSERTTEXT)
                    emit textEdited(pos, 0, QByteArrayView(text, text ? length : 0));
                else if (type & SC_MOD_DELETETEXT)
                    emit textEdited(pos, length, {});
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
    connect(this, &QsciScintillaBase::SCN_CHARADDED, this, [this](int) { emit charTyped(); });
    connect(this, &QsciScintillaBase::SCN_AUTOCCHARDELETED, this,
            [this] { emit completionCharDeleted(); });
    connect(this, &QsciScintilla::linesChanged, this, [this] { fitGutter(false); });
    // The rule under the caret follows the caret, and scrolling when that moves the caret's row
    // in the view: the strips of its old and new place are repainted, nothing when it stays
    // (a key typed on the line). Repainting the whole view at every key doubled what a key
    // cost, and while the editor wraps a big memo in the background the scroll bar moves at
    // every piece it wraps, the rows in view staying put.
    connect(this, &QsciScintilla::cursorPositionChanged, viewport(), [this] { followRule(); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), [this] { followRule(); });
}

void TSynEdit::followRule()
{
    const QLine now = ruleLine();
    if (now == m_ruleDrawn) return;
    for (const QLine& rule : {m_ruleDrawn, now})
        if (!rule.isNull()) viewport()->update(0, rule.y1(), viewport()->width(), 1);
    m_ruleDrawn = now;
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
    // A rule whose row moved unnoticed (rows above it wrapped anew) is put right.
    followRule();
    if (m_ruleDrawn.isNull()) return;
    QPainter p(viewport());
    p.setPen(QPen(m_ruleColor, 1));
    p.drawLine(m_ruleDrawn);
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

QByteArrayView TSynEdit::editorBytes(int from, int to) const
{
    return QByteArrayView(rangePointer(from, to - from), to - from);
}

QByteArrayView TSynEdit::editorLineAt(int pos, int* start) const
{
    const long line = SendScintilla(SCI_LINEFROMPOSITION, pos);
    *start = int(SendScintilla(SCI_POSITIONFROMLINE, line));
    return editorBytes(*start, int(SendScintilla(SCI_GETLINEENDPOSITION, line)));
}

void TSynEdit::setStyling(const QByteArray& styles)
{
    SendScintilla(SCI_SETSTYLINGEX, static_cast<unsigned long>(styles.size()), styles.constData());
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

TSynEdit::~TSynEdit()
{
    // QScintilla lets go of the document it knows of; the one shown goes with the view.
    showRecordedDocument();
}

void TSynEdit::setWordWrap(bool wrap)
{
    setWrapMode(wrap ? WrapCharacter : WrapNone);
    setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

bool TSynEdit::memoModified() const
{
    if (m_composing && m_cleanBeforeComposing) return m_markedModified || m_formatChanged;
    return m_markedModified || m_formatChanged || SendScintilla(SCI_GETMODIFY) != 0;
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
        while (start > 0 && offset - start < 3 && utf8::isContinuation(p[start]))
            --start;
        return start < offset && start + utf8::leadLength(p[start]) > offset ? start : offset;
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
        const int n = std::min(utf8::leadLength(b), len - pos);
        const int w = cp932::byteLength(utf8::decodeUnchecked(p + pos, n));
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
            const int n = b < 0x80 ? 1 : std::min<int>(utf8::leadLength(b), int(len - pos));
            bytes += b < 0x80 ? 1 : cp932::byteLength(utf8::decodeUnchecked(p + pos, n));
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

long TSynEdit::insertionPos() const
{
    const long caret = SendScintilla(SCI_GETCURRENTPOS);
    // The preedit has no line break, and counting back from the caret keeps it right when
    // text before it changes meanwhile.
    if (!m_composing) return caret;
    const long lineStart =
        SendScintilla(SCI_POSITIONFROMLINE, SendScintilla(SCI_LINEFROMPOSITION, caret));
    return std::max(lineStart, caret - m_preedit.caretIntoPreedit());
}

int TSynEdit::caretLine() const
{
    return int(SendScintilla(SCI_LINEFROMPOSITION, insertionPos()));
}

int TSynEdit::caretByteColumn() const
{
    const int pos = int(insertionPos());
    const int lineStart = int(SendScintilla(SCI_POSITIONFROMLINE, caretLine()));
    // The preedit goes in at a real position: blanks past the line end were filled first.
    const int virt = m_composing ? 0 : int(SendScintilla(SCI_GETSELECTIONNCARETVIRTUALSPACE, 0));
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
