// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The memo editor. QScintilla holds the text as UTF-8; everything the rest of the program sees
// is in the memo's own encoding, code page 932 or UTF-8: the text as bytes and every position
// as a byte offset (in a code page 932 memo a line break counts two). The editor owns the
// memo's encoding: nothing outside this class converts memo text or deals in QScintilla's own
// positions, and nothing else sends QScintilla's messages.
//
// synedit.cpp holds the widget (its set-up, painting) and the translation between the memo's
// bytes and the editor's; input.cpp keys, mouse and input method; memoload.cpp the memo's file
// going in and out; looks.cpp the looks taken from the settings; preedit.cpp the drawing of
// the input method's preedit.

#include "edit/preedit.h"
#include "platform/memoencoding.h"

#include <QByteArray>
#include <QColor>
#include <QLine>
#include <Qsci/qsciscintilla.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qn
{

struct Settings;
class TSynURISyn;
class ScintillaLoader;

class TSynEdit : public QsciScintilla
{
    Q_OBJECT
public:
    explicit TSynEdit(QWidget* parent = nullptr);
    ~TSynEdit() override;

    // A memo made ready off the main thread, for a memo so big that the editor taking its text
    // would keep the window from answering for seconds: begun by the editor, filled on another
    // thread in pieces (the editor's own document is built there), and taken by the editor in
    // one step. Dropped untaken, it frees what it holds.
    class MemoDocument
    {
    public:
        ~MemoDocument();
        MemoDocument(const MemoDocument&) = delete;
        MemoDocument& operator=(const MemoDocument&) = delete;
        // Decides the encoding (the one given, else the one the bytes show, as loadMemoFile
        // does), converts and fills the document piece by piece, calling report with how far
        // it is (0 to 1). Touches nothing but this object and the bytes, so it may run on any
        // thread. False when report asked to stop or the memory ran out.
        bool fill(const QByteArray& fileBytes, std::optional<MemoEncoding> as,
                  const std::function<bool(double)>& report);

    private:
        friend class TSynEdit;
        explicit MemoDocument(ScintillaLoader* loader) : m_loader(loader) {}
        bool add(QByteArrayView utf8);
        ScintillaLoader* m_loader;
        void* m_document = nullptr; // once filled
        MemoFormat m_format;
        QByteArray m_fileBytes;
        QByteArray m_lineBreak;
    };
    // On the editor's thread, with room made for `bytes` of text at once: a document that
    // grows piece by piece takes about twice as long to fill. Making the room takes a moment
    // of its own (0.6 to 0.9 s for 60 MB here, fresh memory being slow to touch the first
    // time on a virtual machine).
    std::unique_ptr<MemoDocument> beginMemoDocument(qsizetype bytes);
    // The editor's bytes (UTF-8) a memo file of fileBytes will take, from its beginning: a
    // code page 932 memo grows (kana and kanji take three bytes for two), by the rate its
    // beginning shows. Room made short makes the document grow in steps, each one copying all
    // the text before it.
    static qsizetype editorBytesFor(QByteArrayView head, qsizetype fileBytes);
    // Puts a filled memo in as loadMemoFile puts in the same bytes: the text, the format, no
    // undo history, not modified, the caret at the top.
    void takeMemoDocument(std::unique_ptr<MemoDocument> memo);

    // Puts a memo in as its file holds it, in the encoding detected from the bytes or the one
    // given. Code page 932: line breaks become CR LF, and a last line ended by a line break is
    // followed by an empty one. UTF-8: the text as it is, without the byte-order mark, which is
    // kept aside and written back; new line breaks follow the first one (LF without one).
    // The undo history is dropped and the modified flag cleared.
    void loadMemoFile(const QByteArray& fileBytes, std::optional<MemoEncoding> as = std::nullopt);
    // The memo's file again after another program changed it, as one undoable step: only the
    // part that differs is replaced, the undo history is kept (undo gives back the text held
    // before), the text counts as saved, and the caret keeps its line and column. False, with
    // nothing changed, when the bytes now read in another encoding than the memo's: they must
    // then go in through loadMemoFile.
    bool reloadMemoFile(const QByteArray& fileBytes);

    // The bytes the memo's file gets: exactly the bytes loaded while the memo is unedited;
    // otherwise the text in the memo's encoding (code page 932: every line ended by CR LF;
    // UTF-8: the text after the byte-order mark it had). Characters a code page 932
    // memo cannot hold come out as '?': ask before saving (charsOutsideCp932).
    QByteArray memoFileBytes() const;
    // The memo's file now holds these bytes: clears the modified flag.
    void markSaved(const QByteArray& fileBytes);

    // What the text was last read from, or saved as when the saved bytes read back as it: a
    // memo file's bytes and their encoding. Null bytes when the text was set otherwise.
    struct MemoBase {
        QByteArray bytes;
        MemoEncoding encoding = MemoEncoding::Cp932;
    };
    const MemoBase& memoBase() const { return m_base; }
    // The editor text a memo file's bytes read as in that encoding, as loading them gives it.
    static QByteArray editorTextOfFile(const QByteArray& fileBytes, MemoEncoding encoding);

    MemoEncoding memoEncoding() const { return m_format.encoding; }
    // The line break the editor puts in: CR LF in a code page 932 memo, the memo's own in UTF-8.
    QByteArray lineBreak() const;
    MemoFormat memoFormat() const { return m_format; }
    // Keeps the text and writes it in the other encoding from the next save on (code page 932
    // gets CR LF line breaks; a UTF-8 memo made from one keeps them). Marks the memo modified.
    // Refused (false) for a memo code page 932 cannot hold.
    bool setMemoEncoding(MemoEncoding encoding);
    // The characters of the text code page 932 cannot hold, each once, at most max.
    QString charsOutsideCp932(int max = 10) const;
    // Puts in place of each such character what code page 932 saves for it ('?'), as one undo
    // step; the caret keeps its offset.
    void replaceCharsOutsideCp932();
    // Text between the memo's encoding and Unicode.
    QString decodeMemo(QByteArrayView memoBytes) const;
    QByteArray encodeMemo(QStringView text) const;

    // The whole text in the memo's encoding: code page 932 lines joined by CR LF with no line
    // break after the last line; UTF-8 as it stands, without the byte-order mark.
    QByteArray memoText() const;
    // Replaces the text with code page 932 text. A single line break at the very end does not
    // make an extra line. The undo history is dropped and the modified flag cleared.
    void setMemoText(const QByteArray& cp932);

    bool memoModified() const;
    void clearModified();
    // Marks the text as unsaved without changing it (its file vanished, say); cleared with the
    // modified flag.
    void markModified();

    int memoLength() const;
    int caretOffset() const;
    void setCaretOffset(int offset);
    int selStart() const;
    int selLength() const;
    void setSelection(int start, int length);
    // Keeps the selection and puts the caret at its other end, scrolled into view.
    void swapSelectionEnds();
    QByteArray selectedMemoText() const;
    // Replaces the selection (or inserts at the caret) with text in the memo's encoding as one
    // undo step; the caret ends after the new text.
    void replaceSelectedMemoText(const QByteArray& memoBytes);
    void replaceSelectedString(QStringView text);
    // The text as the editor holds it (UTF-8, line breaks as shown), whatever the memo's
    // encoding: it keeps every character, also those the memo's encoding cannot hold yet.
    QByteArray editorText() const;
    bool isEmpty() const; // no text at all
    // Adds editor text (UTF-8, line breaks as shown) at the very end; the caret, the selection
    // and the view stay where they are. Inside an undo action it is part of that step.
    void appendEditorText(const QByteArray& utf8);
    // The editor's own word list: entries (UTF-8) separated by line feeds, kept in the given
    // order, matched with case, for the last `typedBytes` bytes before the caret; the
    // characters in `fillUps` take the chosen entry and are typed after it.
    void showWordList(const QByteArray& entries, int typedBytes, const char* fillUps,
                      int visibleRows);
    bool wordListActive() const;
    int wordListCurrent() const; // -1 when no entry is chosen
    void chooseInWordList(const QByteArray& entry);
    // Replaces the selection with text as editorText gives it, as one undo step.
    void replaceSelectedEditorText(const QByteArray& utf8) { replaceSelectionUtf8(utf8); }
    // Replaces the text at each offset (ascending, not overlapping) over `length` bytes with the
    // replacement, as one undo step; the caret ends after the last replacement.
    void replaceOccurrences(const std::vector<qsizetype>& starts, qsizetype length,
                            const QByteArray& utf8Replacement);
    // The editor positions of byte offsets of the memo text (ascending), in one walk.
    std::vector<int> editorPositions(const std::vector<qsizetype>& offsets) const;
    // Appends the editor's bytes between two editor positions to out.
    void appendEditorBytes(QByteArray& out, int from, int to) const;
    // Replaces the editor's bytes between two positions with utf8 (part of the undo action
    // open, if any).
    void replaceEditorRange(int from, int to, const QByteArray& utf8);
    // While held, word wrap is off in a big memo: an edit of many lines (replacing all, its
    // undo) would otherwise make the editor lay out every line it brings at once. Released,
    // the editor wraps again what it shows. Holds nest.
    void holdWrap();
    void releaseWrap();
    // Undo and redo of a big change hold the wrap meanwhile.
    void undo() override;
    void redo() override;
    // Puts the caret at an editor position and shows it, without laying out every line before
    // it first.
    void placeCaret(int pos);
    // The text between two byte offsets.
    QByteArray memoTextRange(int start, int length) const;

    // The caret as a line and a character column (both 0-based); set back, each is kept
    // inside the text: the last line at most, the end of its line at most.
    struct CaretPlace {
        int line = 0;
        int column = 0;
    };
    CaretPlace caretPlace() const;
    void setCaretPlace(CaretPlace place);

    // While an input method composes, these two tell where its text goes in (the start of the
    // preedit), not where the caret stands inside the preedit: nothing is typed until it is
    // committed.
    int caretLine() const;                 // 0-based line of the caret
    int caretByteColumn() const;           // 1-based byte column, counting blanks past the line end
    int memoLineCount() const;             // lines as the memo counts them (an empty text has none)
    QByteArray memoLine(int index) const;  // without its line break; past the end: empty
    QString memoLineText(int index) const; // the same as text
    // A line as the editor holds it (UTF-8, without its break), and the highlighter's style of
    // the byte at `column` of it. styleAll styles the whole text first, which the highlighter
    // otherwise does only for what is shown.
    QByteArray editorLine(int index) const;
    // The editor's bytes between two positions, and the line holding a position (its start in
    // *start); views into the editor's text, good until the next edit.
    QByteArrayView editorBytes(int from, int to) const;
    QByteArrayView editorLineAt(int pos, int* start) const;
    // Styles from the highlighter's styling position on, one per byte of text.
    void setStyling(const QByteArray& styles);
    int styleAt(int line, int column) const;
    void styleAll();

    // Wrapping at the window's width goes with no horizontal scroll bar, no wrapping with one
    // shown as needed: the one place that pairs them, for the settings and the wrap switch.
    void setWordWrap(bool wrap);

    // Pulls a caret that stands more than one column past the end of its line back to the
    // column just after the line's last character.
    void clampCaret();

    // Text and link looks; a link background without alpha shows the editor's background.
    struct LinkLook {
        QColor color;
        QColor back;
        bool bold = false, italic = false, underline = true;
    };
    // Everything the settings say about the editor's looks, in one call. Unchanged looks are
    // not set again: setting any of them, even unchanged, makes the editor throw away its
    // layout and wrap the whole memo anew, which in a big memo takes seconds.
    void applyLooks(const Settings& s, const QPalette& palette);
    void setLooks(const QFont& font, const QColor& text, const QColor& back, const LinkLook& link,
                  const LinkLook& visited);
    TSynURISyn* SynURISyn1 = nullptr;

    // The line-number margin: hidden (its other settings kept), or at least minWidth pixels
    // and wide enough for the highest line number in the margins font. It follows the line
    // count whenever that gains or loses a digit.
    void setGutter(bool visible, bool lineNumbers, int minWidth);

    // The rule drawn under the caret's row; an invalid colour draws none.
    void setCaretRuleColor(const QColor& c);
    // Column (rectangular) selection for mouse drags and Shift with the movement keys.
    void setColumnSelect(bool on);
    bool columnSelect() const { return m_columnSelect; }

    // Memos from this size of UTF-8 text on are wrapped only where they are shown or the caret
    // goes; smaller ones wholly, the rest of them while the program is idle.
    static constexpr long kLazyLayoutBytes = 256 * 1024;

    // Conversions between byte offsets and QScintilla positions.
    int sciPosFromOffset(int offset) const;
    int offsetFromSciPos(int pos) const;

Q_SIGNALS:
    // A change of the text as it is made, in editor bytes: at pos, removed bytes went and
    // inserted came. Not told of a memo's text being read in: textReset follows that.
    void textEdited(int pos, int removed, QByteArrayView inserted);
    // The text is now exactly what memoBase() reads as (with null bytes: text set otherwise).
    void textReset();
    // A character typed; a character taken back while the completion list is open.
    void charTyped();
    void completionCharDeleted();

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void handleKey(QKeyEvent* e);
    void dropUnheardAccessible();
    void takeHeldInsertion();
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;

private:
    const char* rangePointer(int pos, int length) const;
    bool isUtf8() const { return m_format.encoding == MemoEncoding::Utf8; }
    // Editor text (UTF-8) to the memo's encoding and back, and the memo length of editor text.
    QByteArray toMemo(QByteArrayView sci) const;
    QByteArray fromMemo(QByteArrayView memoBytes) const;
    qsizetype memoLengthOf(QByteArrayView sci) const;
    void putText(QByteArrayView utf8);
    // Clears the editor, then inserts what takeText gives (called once, after the clearing).
    void putText(const std::function<QByteArrayView()>& takeText);
    // Clears the editor, then calls fill (once, after the clearing) with a function that
    // appends a piece of text.
    void putPieces(const std::function<void(const std::function<void(QByteArrayView)>&)>& fill);
    // loadMemoFile of a big code page 932 memo.
    void loadCp932Pieces(const QByteArray& fileBytes);
    void takeFreshDocument();
    // The end of every load: wrapping as it was, no undo, unmodified, the caret at the start.
    void finishLoad(int wrap, bool wasReadOnly);
    // Puts back the document QScintilla knows of, in place of one filled off the main thread.
    void showRecordedDocument();
    void replaceSelectionUtf8(const QByteArray& utf8);
    // The file the text now stands for: its format, its bytes (null when not known) and the
    // line break new lines get; the format counts as unchanged.
    void adoptFile(const MemoFormat& format, const QByteArray& fileBytes, QByteArrayView lineBreak);
    void setLineBreak(QByteArrayView brk);
    void setFormatChanged(bool on);

    MemoFormat m_format;
    QByteArray m_fileBytes; // the bytes the file holds; null when not known
    MemoBase m_base;
    // The text is read or written anew from these bytes: they become the base.
    void resetBase(const QByteArray& fileBytes);
    // While a document filled off the main thread is shown: the empty one QScintilla took for
    // shown, kept alive by a reference of ours so that its record stays true.
    void* m_recordedDocument = nullptr;
    bool m_formatChanged = false;
    // While an input method composes, the text holds its preedit, which is no edit of the
    // memo until it is committed.
    TPreedit m_preedit;
    bool m_composing = false;
    bool m_cleanBeforeComposing = false;
    // The caret's QScintilla position, or while composing the start of the preedit.
    long insertionPos() const;
    // Runs edit with the editor's notices of insertions and deletions held back and given
    // afterwards, in order, as the editor would have given them (see the constructor).
    void quietEdits(const std::function<void()>& edit);
    struct HeldEdit {
        int pos;
        int type;
        QByteArray text;
        int pendingLength; // an insertion's, until its text is read
        int linesBefore;
        bool trimming;
    };
    std::vector<HeldEdit> m_heldEdits;
    int m_quietDepth = 0;
    long m_quietMask = 0;
    void fitGutter(bool force);
    void trimEditedLine();

    QColor m_ruleColor = QColor(0, 0, 255);
    QLine ruleLine() const; // where the rule under the caret goes; null when none is drawn
    QLine m_ruleDrawn;      // where it is drawn, or about to be
    void followRule();      // repaints where the rule was and where it goes
    bool m_columnSelect = false;
    int m_wrapHolds = 0;
    int m_heldWrapMode = -1; // the mode to go back to; -1: nothing was switched off
    Qt::KeyboardModifier rectangleModifier() const;
    bool forwardAsRectangle(QMouseEvent* e, bool press);
    int m_editedLine = -1; // the line of the last edit, trimmed when the caret leaves it
    int m_caretLine = 0;
    bool m_trimming = false;
    bool m_markedModified = false;
    QString m_looksKey;           // the looks applied last
    bool m_gutterFollows = false; // set once the settings sized the gutter
    bool m_gutterVisible = true;
    int m_gutterMinWidth = 0;
    int m_gutterDigits = 0;
};

// The line-number margin's digit count for a text of that many lines.
int gutterDigits(int lineCount);

} // namespace qn
