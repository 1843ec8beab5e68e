#pragma once
// The memo editor. QScintilla holds the text as UTF-8; everything the rest of the program sees
// is code page 932: the text as bytes and every position as a byte offset with a line break
// counting two. Nothing outside this class deals in QScintilla's own positions.

#include <Qsci/qsciscintilla.h>
#include <QByteArray>
#include <QColor>

namespace qn {

class TSynURISyn;

class TSynEdit : public QsciScintilla {
    Q_OBJECT
public:
    explicit TSynEdit(QWidget* parent = nullptr);

    // The whole text: lines joined by CR LF, no line break after the last line.
    QByteArray memoText() const;
    // Replaces the text. A single line break at the very end does not make an extra line.
    // The undo history is dropped and the modified flag cleared.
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
    QByteArray selectedMemoText() const;
    // Replaces the selection (or inserts at the caret) with code page 932 text as one undo
    // step; the caret ends after the new text.
    void replaceSelectedMemoText(const QByteArray& cp932);
    // The text between two byte offsets.
    QByteArray memoTextRange(int start, int length) const;

    int caretLine() const;       // 0-based line of the caret
    int caretByteColumn() const; // 1-based byte column, counting blanks past the line end
    int memoLineCount() const;   // lines as the memo counts them (an empty text has none)
    QByteArray memoLine(int index) const; // without its line break; past the end: empty

    // Pulls a caret that stands more than one column past the end of its line back to the
    // column just after the line's last character.
    void clampCaret();

    // Text and link looks; a link background without alpha shows the editor's background.
    struct LinkLook {
        QColor color;
        QColor back;
        bool bold = false, italic = false, underline = true;
    };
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

    // Memos from this size of UTF-8 text on move the caret to the ends and by pages without
    // waiting for the whole memo to be wrapped.
    static constexpr long kLazyLayoutBytes = 256 * 1024;

    // Conversions between byte offsets and QScintilla positions.
    int sciPosFromOffset(int offset) const;
    int offsetFromSciPos(int pos) const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    const char* rangePointer(int pos, int length) const;
    bool moveWithoutFullLayout(QKeyEvent* e);
    void fitGutter(bool force);
    void trimEditedLine();

    QColor m_ruleColor = QColor(0, 0, 255);
    bool m_columnSelect = false;
    Qt::KeyboardModifier rectangleModifier() const;
    bool forwardAsRectangle(QMouseEvent* e, bool press);
    int m_editedLine = -1; // the line of the last edit, trimmed when the caret leaves it
    int m_caretLine = 0;
    bool m_trimming = false;
    bool m_markedModified = false;
    bool m_gutterFollows = false; // set once the settings sized the gutter
    bool m_gutterVisible = true;
    int m_gutterMinWidth = 0;
    int m_gutterDigits = 0;
};

// The line-number margin's digit count for a text of that many lines.
int gutterDigits(int lineCount);

} // namespace qn
