// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Find and replace: the plain-text search of the memo in byte positions of code page 932, and
// the modeless find and replace dialogs that drive it. While one of the dialogs is open the
// main window is disabled; the dialogs are top-level windows of their own so that disabling
// the main window does not disable them too.

#include "platform/memoencoding.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDialog>
#include <QObject>
#include <QPointer>

#include <memory>

class QAction;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qn
{

class TSynEdit;

struct SearchOptions {
    bool matchCase = false;
    // Neither the character before the occurrence nor the one after it is a word character:
    // a letter, digit or mark (ASCII or not) or '_'. Kana and kanji next to the occurrence
    // join it into a longer word; Japanese punctuation and blanks separate.
    bool wholeWord = false;
    bool backwards = false;
    bool replace = false;
    bool replaceAll = false;
    // The encoding of the text searched (set from the editor by SearchReplace).
    MemoEncoding encoding = MemoEncoding::Cp932;
};

// The position of the occurrence of pattern in text that a search from the byte position
// caret finds, or -1. Forward: the first that begins at or after caret; backwards: the last
// that ends at or before caret. Occurrences begin and end on character boundaries. Without
// match case, ASCII letters and the code page's double-byte letters match in either case.
// An empty pattern finds nothing.
qsizetype FindInText(QByteArrayView text, QByteArrayView pattern, qsizetype caret,
                     const SearchOptions& options);

// The editor's search-and-replace, starting at the caret and never wrapping around.
// Search: selects the occurrence (caret at its end, or at its start searching backwards).
// Replace: replaces the first occurrence. Replace all: replaces every occurrence from the
// caret to the end of the text (to the start, backwards) as one undo step. Returns the number
// of occurrences found or replaced.
// search and replacement are in the memo's encoding.
int SearchReplace(TSynEdit& edit, const QByteArray& search, const QByteArray& replacement,
                  const SearchOptions& options);
// The same with texts, as the dialogs have them. In a code page 932 memo a search text that
// code page 932 cannot hold finds nothing.
int SearchReplace(TSynEdit& edit, const QString& search, const QString& replacement,
                  SearchOptions options);

// From this many bytes of text in the editor, replacing all runs under a progress bar with a
// cancel button (edit/progress.h): in such a memo it can take seconds. Cancelled, the memo is
// left as it was and nothing is counted.
inline constexpr qsizetype kProgressBytes = qsizetype(16) << 20;

// Puts the caret at a byte position (moved out of a double-byte character forward, clamped to
// the text) and clears the selection.
void SetSelStartOffset(TSynEdit& edit, int offset);

// The find dialog: search text, whole word, match case, direction, Find Next and Cancel.
class TFindDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TFindDialog(QWidget* parent = nullptr);

    QString findText() const;
    void setFindText(const QString& text);
    bool matchCase() const;
    bool wholeWord() const;
    bool down() const;

    QLineEdit* FindEdit = nullptr;
    QCheckBox* WholeWordBox = nullptr;
    QCheckBox* MatchCaseBox = nullptr;
    QRadioButton* UpButton = nullptr;
    QRadioButton* DownButton = nullptr;
    QPushButton* FindNextButton = nullptr;
    QPushButton* CancelButton = nullptr;

signals:
    void findNext();
    void shown();

protected:
    void showEvent(QShowEvent* event) override;
};

// The replace dialog: search text, replacement text, match case (the whole-word box is
// hidden), Find Next, Replace, Replace All and Cancel. It always searches downward.
class TReplaceDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TReplaceDialog(QWidget* parent = nullptr);

    QString findText() const;
    void setFindText(const QString& text);
    QString replaceText() const;
    bool matchCase() const;
    bool wholeWord() const;
    bool down() const { return true; }

    QLineEdit* FindEdit = nullptr;
    QLineEdit* ReplaceEdit = nullptr;
    QCheckBox* WholeWordBox = nullptr;
    QCheckBox* MatchCaseBox = nullptr;
    QPushButton* FindNextButton = nullptr;
    QPushButton* ReplaceButton = nullptr;
    QPushButton* ReplaceAllButton = nullptr;
    QPushButton* CancelButton = nullptr;

signals:
    void findNext();
    void replace();
    void replaceAll();
    void shown();

protected:
    void showEvent(QShowEvent* event) override;
};

// The two dialogs of the main window and their handlers. appStatus is the action whose enabled
// state the main window follows; paste is disabled while a dialog is shown (the idle update
// that would enable it does not run while the window is disabled).
class TFindReplace : public QObject
{
    Q_OBJECT
public:
    TFindReplace(TSynEdit& edit, QAction* appStatus, QAction* paste, QWidget* owner);
    ~TFindReplace() override;

    TFindDialog* FindDialog1() const { return m_find.get(); }
    TReplaceDialog* ReplaceDialog1() const { return m_replace.get(); }

    void actFindExecute();
    void actReplaceExecute();
    void FindDialog1Find();
    void ReplaceDialog1Find();
    void ReplaceDialog1Replace(bool all);
    void DialogShow();
    void DialogClose();

private:
    void showDialog(QDialog& dialog);
    void findNext(QDialog& from, const QString& text, SearchOptions options, bool down);

    TSynEdit& m_edit;
    QPointer<QAction> m_appStatus;
    QPointer<QAction> m_paste;
    QPointer<QWidget> m_owner;
    std::unique_ptr<TFindDialog> m_find;
    std::unique_ptr<TReplaceDialog> m_replace;
};

} // namespace qn
