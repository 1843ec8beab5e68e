// SPDX-License-Identifier: GPL-3.0-or-later
#include "edit/findreplace.h"

#include "edit/busycursor.h"
#include "edit/convert.h"
#include "edit/progress.h"
#include "edit/synedit.h"
#include "platform/cp932.h"
#include "platform/seams.h"
#include "platform/utf8.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace qn
{
namespace
{

int charLength(QByteArrayView text, qsizetype pos, MemoEncoding encoding)
{
    return encoding == MemoEncoding::Utf8 ? utf8::charLengthAt(text, pos) : charLengthAt(text, pos);
}

// Word characters are letters, marks, digits and '_', as the editor classifies characters by
// their Unicode category; Japanese punctuation and the full-width blank separate words.
bool isWordCharAt(QByteArrayView text, qsizetype pos, MemoEncoding encoding)
{
    const auto b = static_cast<unsigned char>(text[pos]);
    if (b < 0x80)
        return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
               b == '_';
    const QByteArrayView bytes = text.sliced(pos, charLength(text, pos, encoding));
    if (encoding == MemoEncoding::Utf8) {
        if (bytes.size() == 1) return false; // a byte that is no UTF-8
        const QList<uint> c = QString::fromUtf8(bytes).toUcs4();
        return c.size() == 1 && (QChar::isLetterOrNumber(c[0]) || QChar::isMark(c[0]));
    }
    const QString c = cp932::decode(bytes);
    if (c.size() != 1) return false; // an invalid byte
    return c[0].isLetterOrNumber() || c[0].isMark();
}

void markUtf8CharStarts(QByteArrayView text, unsigned char* starts)
{
    for (qsizetype pos = 0; pos < text.size();) {
        const int n = utf8::charLengthAt(text, pos);
        starts[pos] = 1;
        for (int k = 1; k < n; ++k)
            starts[pos + k] = 0;
        pos += n;
    }
}

// Lower case where it keeps the length in bytes, so positions stay positions in the text.
QByteArray lowerCaseUtf8(QByteArrayView text)
{
    QByteArray out = text.toByteArray();
    for (qsizetype pos = 0; pos < out.size();) {
        const auto b = static_cast<unsigned char>(out[pos]);
        if (b < 0x80) {
            if (b >= 'A' && b <= 'Z') out[pos] = char(b + 32);
            ++pos;
            continue;
        }
        const int n = utf8::charLengthAt(out, pos);
        if (n > 1) {
            const QList<uint> c = QString::fromUtf8(QByteArrayView(out).sliced(pos, n)).toUcs4();
            const char32_t lower = QChar::toLower(c.value(0));
            const QByteArray l = QString::fromUcs4(&lower, 1).toUtf8();
            if (l.size() == n) std::memcpy(out.data() + pos, l.constData(), size_t(n));
        }
        pos += n;
    }
    return out;
}

// One search over one text: the character starts are worked out once, so that replacing all
// occurrences stays linear in the size of the text.
class Matcher
{
public:
    Matcher(QByteArrayView text, QByteArrayView pattern, const SearchOptions& options)
        : m_text(text), m_wholeWord(options.wholeWord), m_encoding(options.encoding)
    {
        const qsizetype n = text.size();
        m_starts.resize(size_t(n) + 1);
        if (m_encoding == MemoEncoding::Utf8)
            markUtf8CharStarts(text, m_starts.data());
        else
            markCharStarts(text, m_starts.data());
        m_starts[size_t(n)] = 1;
        // Case mapping keeps every character's length, so positions in the folded copies are
        // positions in the text.
        if (options.matchCase) {
            m_hay = text;
            m_needle = pattern;
        } else if (m_encoding == MemoEncoding::Utf8) {
            m_foldedText = lowerCaseUtf8(text);
            m_foldedPattern = lowerCaseUtf8(pattern);
            m_hay = m_foldedText;
            m_needle = m_foldedPattern;
        } else {
            m_foldedText = LowerCaseText(text);
            m_foldedPattern = LowerCaseText(pattern);
            m_hay = m_foldedText;
            m_needle = m_foldedPattern;
        }
    }

    // The first occurrence that begins at or after from.
    qsizetype forward(qsizetype from) const
    {
        if (m_needle.isEmpty() || from > m_hay.size()) return -1;
        for (qsizetype pos = m_hay.indexOf(m_needle, std::max<qsizetype>(0, from)); pos >= 0;
             pos = m_hay.indexOf(m_needle, pos + 1)) {
            if (accepts(pos)) return pos;
        }
        return -1;
    }

    // The last occurrence that ends at or before caret.
    qsizetype backward(qsizetype caret) const
    {
        if (m_needle.isEmpty()) return -1;
        qsizetype pos = std::min(caret, m_hay.size()) - m_needle.size();
        if (pos < 0) return -1;
        for (pos = m_hay.lastIndexOf(m_needle, pos); pos >= 0;
             pos = pos > 0 ? m_hay.lastIndexOf(m_needle, pos - 1) : -1) {
            if (accepts(pos)) return pos;
        }
        return -1;
    }

private:
    bool accepts(qsizetype pos) const
    {
        const qsizetype end = pos + m_needle.size();
        if (!m_starts[size_t(pos)] || !m_starts[size_t(end)]) return false;
        if (!m_wholeWord) return true;
        if (pos > 0) {
            qsizetype prev = pos - 1;
            while (prev > 0 && !m_starts[size_t(prev)])
                --prev;
            if (isWordCharAt(m_text, prev, m_encoding)) return false;
        }
        return end == m_text.size() || !isWordCharAt(m_text, end, m_encoding);
    }

    QByteArrayView m_text;
    bool m_wholeWord;
    MemoEncoding m_encoding;
    std::vector<unsigned char> m_starts;
    QByteArray m_foldedText;
    QByteArray m_foldedPattern;
    QByteArrayView m_hay;
    QByteArrayView m_needle;
};

// Replacing all in a big memo, in steps that a progress dialog runs: reading the text,
// searching it, finding the occurrences in the editor and building the new text aside, which
// goes into the editor as one edit (one undo step) only at the end. Until then the editor is
// untouched, so a cancel leaves no trace: no text, no undo and no redo changes.
class ReplaceAllJob
{
public:
    ReplaceAllJob(TSynEdit& edit, QByteArray search, QByteArray replacement,
                  const SearchOptions& options)
        : m_edit(edit), m_search(std::move(search)), m_replacement(std::move(replacement)),
          m_options(options), m_caret(edit.caretOffset())
    {
    }

    bool done() const { return m_phase == Phase::Done; }
    int count() const { return int(m_found.size()); }

    // One slice of the work; how far the whole is done (1 when it is).
    double step()
    {
        switch (m_phase) {
        case Phase::Read: {
            m_text = m_edit.memoText();
            m_matcher = std::make_unique<Matcher>(m_text, m_search, m_options);
            const qsizetype from = m_options.backwards ? 0 : m_caret;
            m_limit = m_options.backwards ? m_caret : m_text.size();
            m_pos = m_matcher->forward(from);
            m_phase = Phase::Search;
            return 0.1;
        }
        case Phase::Search: {
            const qsizetype len = m_search.size();
            const qsizetype stop = m_pos + kSearchBytes;
            while (m_pos >= 0 && m_pos + len <= m_limit && m_pos < stop) {
                m_found.push_back(m_pos);
                m_pos = m_matcher->forward(m_pos + len);
            }
            if (m_pos >= 0 && m_pos + len <= m_limit)
                return 0.1 + 0.3 * double(m_pos) / double(std::max<qsizetype>(1, m_limit));
            m_matcher.reset();
            m_text = QByteArray();
            m_phase = m_found.empty() ? Phase::Done : Phase::Place;
            return m_found.empty() ? 1.0 : 0.4;
        }
        case Phase::Place: {
            std::vector<qsizetype> offsets;
            offsets.reserve(m_found.size() * 2);
            for (const qsizetype start : m_found) {
                offsets.push_back(start);
                offsets.push_back(start + m_search.size());
            }
            m_at = m_edit.editorPositions(offsets);
            m_copied = m_at.front();
            m_phase = Phase::Build;
            return 0.5;
        }
        case Phase::Build:
            return build();
        case Phase::Apply:
            return apply();
        case Phase::Done:
            break;
        }
        return 1.0;
    }

private:
    // About this much of the memo's text is searched, or of the new text built, per step.
    static constexpr qsizetype kSearchBytes = qsizetype(4) << 20;
    static constexpr int kBuildBytes = 8 << 20;

    double build()
    {
        // The occurrences from m_next on whose editor text lies within a step's share.
        const int stop = m_copied + kBuildBytes;
        size_t i = m_next;
        for (; i < m_at.size() && (i == m_next || m_at[i] <= stop); i += 2) {
            m_edit.appendEditorBytes(m_out, m_copied, m_at[i]);
            m_out += m_replacement;
            m_copied = m_at[i + 1];
        }
        m_next = i;
        if (m_next < m_at.size()) return 0.5 + 0.4 * double(m_next) / double(m_at.size());
        m_phase = Phase::Apply;
        return 0.9;
    }

    double apply()
    {
        // Wrapping stays off while the text goes in.
        m_edit.holdWrap();
        m_edit.beginUndoAction();
        m_edit.replaceEditorRange(m_at.front(), m_copied, m_out);
        m_edit.endUndoAction();
        m_edit.releaseWrap();
        m_edit.placeCaret(m_at.front() + int(m_out.size()));
        m_out = QByteArray();
        m_phase = Phase::Done;
        return 1.0;
    }

    enum class Phase { Read, Search, Place, Build, Apply, Done };
    TSynEdit& m_edit;
    QByteArray m_search, m_replacement;
    SearchOptions m_options;
    qsizetype m_caret;
    Phase m_phase = Phase::Read;
    QByteArray m_text;
    std::unique_ptr<Matcher> m_matcher;
    qsizetype m_limit = 0, m_pos = -1;
    std::vector<qsizetype> m_found;
    std::vector<int> m_at; // editor positions: start and end of each occurrence
    size_t m_next = 0;
    int m_copied = 0; // the editor position up to which the new text is built
    QByteArray m_out; // the new text from the first occurrence on
};

QString firstLine(const TSynEdit& edit)
{
    const QByteArray text = edit.selectedMemoText();
    qsizetype end = 0;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n')
        ++end;
    return edit.decodeMemo(QByteArrayView(text.constData(), end));
}

QString notFoundMessage(const QString& text, bool down)
{
    return (down ? QStringLiteral("後方(↓)に文字列") : QStringLiteral("前方(↑)に文字列")) +
           QLatin1Char('"') + text + QLatin1Char('"') + QStringLiteral("が1つも見つかりません。");
}

QPushButton* makeButton(const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setAutoDefault(false);
    return b;
}

} // namespace

qsizetype FindInText(QByteArrayView text, QByteArrayView pattern, qsizetype caret,
                     const SearchOptions& options)
{
    const Matcher m(text, pattern, options);
    return options.backwards ? m.backward(caret) : m.forward(caret);
}

void SetSelStartOffset(TSynEdit& edit, int offset)
{
    const QByteArray text = edit.memoText();
    qsizetype pos = std::clamp<qsizetype>(offset, 0, text.size());
    if (edit.memoEncoding() == MemoEncoding::Utf8) {
        // Past the continuation bytes of a character the offset falls in.
        pos = utf8::boundaryAtOrAfter(text, pos);
    } else {
        pos = CharBoundaryAtOrAfter(text, offset);
    }
    edit.setSelection(int(pos), 0);
}

int SearchReplace(TSynEdit& edit, const QByteArray& search, const QByteArray& replacement,
                  const SearchOptions& options)
{
    return SearchReplace(edit, edit.decodeMemo(search), edit.decodeMemo(replacement), options);
}

int SearchReplace(TSynEdit& edit, const QString& searchText, const QString& replacementText,
                  SearchOptions options)
{
    // A code page 932 memo holds nothing code page 932 cannot encode until it is saved as
    // UTF-8; such a search text would only find the '?' it encodes as.
    if (edit.memoEncoding() == MemoEncoding::Cp932 &&
        !cp932::unencodableChars(searchText.toUtf8(), 1).isEmpty())
        return 0;
    const QByteArray search = edit.encodeMemo(searchText);
    // The replacement goes in as text: whatever the memo's encoding cannot hold is asked about
    // when the memo is saved, never turned into '?' here.
    const QByteArray replacement = replacementText.toUtf8();
    options.encoding = edit.memoEncoding();
    if (search.isEmpty()) return 0;
    if (options.replaceAll && edit.length() >= kProgressBytes) {
        const BusyCursor busy(kProgressBytes);
        ReplaceAllJob job(edit, search, replacement, options);
        QWidget* owner = QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                           : QApplication::activeWindow();
        const bool finished = RunWithProgress(
            QStringLiteral("置換"), QStringLiteral("すべて置換しています..."),
            [&job] { return job.step(); }, owner);
        if (!finished) return 0;
        while (!job.done()) // a dialog closed as accepted before the end
            job.step();
        return job.count();
    }
    const QByteArray text = edit.memoText();
    const BusyCursor busy(options.replaceAll ? text.size() : 0);
    const qsizetype caret = edit.caretOffset();
    const Matcher m(text, search, options);
    const qsizetype len = search.size();

    if (options.replaceAll) {
        // The new text of the range from the first occurrence to the end of the last is built
        // once and put in as one edit: one undo step, and no work per occurrence in the editor.
        const qsizetype from = options.backwards ? 0 : caret;
        const qsizetype limit = options.backwards ? caret : text.size();
        std::vector<qsizetype> found;
        for (qsizetype pos = m.forward(from); pos >= 0 && pos + len <= limit;
             pos = m.forward(pos + len))
            found.push_back(pos);
        if (found.empty()) return 0;
        edit.replaceOccurrences(found, len, replacement);
        return int(found.size());
    }

    const qsizetype pos = options.backwards ? m.backward(caret) : m.forward(caret);
    if (pos < 0) return 0;
    edit.setSelection(int(pos), int(len));
    if (options.replace) {
        edit.replaceSelectedString(replacementText);
    } else if (options.backwards) {
        // Searching upward leaves the caret at the start of the occurrence.
        edit.swapSelectionEnds();
    }
    return 1;
}

// ---- dialogs ----

TFindDialog::TFindDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FindDialog1"));
    setWindowTitle(QStringLiteral("検索"));
    setModal(false);

    FindEdit = new QLineEdit(this);
    auto* label = new QLabel(QStringLiteral("検索する文字列(&N):"), this);
    label->setBuddy(FindEdit);
    WholeWordBox = new QCheckBox(QStringLiteral("単語単位で探す(&W)"), this);
    MatchCaseBox = new QCheckBox(QStringLiteral("大文字と小文字を区別する(&C)"), this);
    auto* direction = new QGroupBox(QStringLiteral("検索する方向"), this);
    UpButton = new QRadioButton(QStringLiteral("上へ(&U)"), direction);
    DownButton = new QRadioButton(QStringLiteral("下へ(&D)"), direction);
    DownButton->setChecked(true);
    auto* dirLayout = new QHBoxLayout(direction);
    dirLayout->addWidget(UpButton);
    dirLayout->addWidget(DownButton);

    FindNextButton = makeButton(QStringLiteral("次を検索(&F)"), this);
    FindNextButton->setDefault(true);
    CancelButton = makeButton(QStringLiteral("キャンセル"), this);

    auto* grid = new QGridLayout(this);
    auto* textRow = new QHBoxLayout;
    textRow->addWidget(label);
    textRow->addWidget(FindEdit, 1);
    grid->addLayout(textRow, 0, 0, 1, 2);
    auto* boxes = new QVBoxLayout;
    boxes->addWidget(WholeWordBox);
    boxes->addWidget(MatchCaseBox);
    boxes->addStretch();
    grid->addLayout(boxes, 1, 0);
    grid->addWidget(direction, 1, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(FindNextButton);
    buttons->addWidget(CancelButton);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 2, 2, 1);

    connect(FindNextButton, &QPushButton::clicked, this, &TFindDialog::findNext);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

QString TFindDialog::findText() const
{
    return FindEdit->text();
}
void TFindDialog::setFindText(const QString& text)
{
    FindEdit->setText(text);
}
bool TFindDialog::matchCase() const
{
    return MatchCaseBox->isChecked();
}
bool TFindDialog::wholeWord() const
{
    return WholeWordBox->isChecked();
}
bool TFindDialog::down() const
{
    return DownButton->isChecked();
}

void TFindDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) emit shown();
}

TReplaceDialog::TReplaceDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ReplaceDialog1"));
    setWindowTitle(QStringLiteral("置換"));
    setModal(false);

    FindEdit = new QLineEdit(this);
    auto* findLabel = new QLabel(QStringLiteral("検索する文字列(&N):"), this);
    findLabel->setBuddy(FindEdit);
    ReplaceEdit = new QLineEdit(this);
    auto* replaceLabel = new QLabel(QStringLiteral("置換後の文字列(&P):"), this);
    replaceLabel->setBuddy(ReplaceEdit);
    WholeWordBox = new QCheckBox(QStringLiteral("単語単位で探す(&W)"), this);
    WholeWordBox->hide();
    MatchCaseBox = new QCheckBox(QStringLiteral("大文字と小文字を区別する(&C)"), this);

    FindNextButton = makeButton(QStringLiteral("次を検索(&F)"), this);
    FindNextButton->setDefault(true);
    ReplaceButton = makeButton(QStringLiteral("置換して次に(&R)"), this);
    ReplaceAllButton = makeButton(QStringLiteral("すべて置換(&A)"), this);
    CancelButton = makeButton(QStringLiteral("キャンセル"), this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(FindEdit, 0, 1);
    grid->addWidget(replaceLabel, 1, 0);
    grid->addWidget(ReplaceEdit, 1, 1);
    auto* boxes = new QVBoxLayout;
    boxes->addWidget(WholeWordBox);
    boxes->addWidget(MatchCaseBox);
    boxes->addStretch();
    grid->addLayout(boxes, 2, 0, 1, 2);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(FindNextButton);
    buttons->addWidget(ReplaceButton);
    buttons->addWidget(ReplaceAllButton);
    buttons->addWidget(CancelButton);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 2, 3, 1);

    connect(FindNextButton, &QPushButton::clicked, this, &TReplaceDialog::findNext);
    connect(ReplaceButton, &QPushButton::clicked, this, &TReplaceDialog::replace);
    connect(ReplaceAllButton, &QPushButton::clicked, this, &TReplaceDialog::replaceAll);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

QString TReplaceDialog::findText() const
{
    return FindEdit->text();
}
void TReplaceDialog::setFindText(const QString& text)
{
    FindEdit->setText(text);
}
QString TReplaceDialog::replaceText() const
{
    return ReplaceEdit->text();
}
bool TReplaceDialog::matchCase() const
{
    return MatchCaseBox->isChecked();
}
bool TReplaceDialog::wholeWord() const
{
    return WholeWordBox->isChecked();
}

void TReplaceDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) emit shown();
}

// ---- the main window's handlers ----

TFindReplace::TFindReplace(TSynEdit& edit, QAction* appStatus, QAction* paste, QWidget* owner)
    : QObject(owner), m_edit(edit), m_appStatus(appStatus), m_paste(paste), m_owner(owner),
      // No parent widget: disabling the main window would disable its child windows too.
      m_find(std::make_unique<TFindDialog>()), m_replace(std::make_unique<TReplaceDialog>())
{
    connect(m_find.get(), &TFindDialog::findNext, this, &TFindReplace::FindDialog1Find);
    connect(m_find.get(), &TFindDialog::shown, this, &TFindReplace::DialogShow);
    connect(m_find.get(), &QDialog::finished, this, &TFindReplace::DialogClose);
    connect(m_replace.get(), &TReplaceDialog::findNext, this, &TFindReplace::ReplaceDialog1Find);
    connect(m_replace.get(), &TReplaceDialog::replace, this,
            [this] { ReplaceDialog1Replace(false); });
    connect(m_replace.get(), &TReplaceDialog::replaceAll, this,
            [this] { ReplaceDialog1Replace(true); });
    connect(m_replace.get(), &TReplaceDialog::shown, this, &TFindReplace::DialogShow);
    connect(m_replace.get(), &QDialog::finished, this, &TFindReplace::DialogClose);
}

TFindReplace::~TFindReplace() = default;

void TFindReplace::actFindExecute()
{
    if (m_edit.hasSelectedText()) m_find->setFindText(firstLine(m_edit));
    showDialog(*m_find);
}

void TFindReplace::actReplaceExecute()
{
    if (m_edit.hasSelectedText()) m_replace->setFindText(firstLine(m_edit));
    showDialog(*m_replace);
}

void TFindReplace::showDialog(QDialog& dialog)
{
    if (!dialog.isVisible()) {
        if (m_owner && m_owner->window()->windowHandle()) {
            QWidget* top = m_owner->window();
            dialog.winId();
            dialog.windowHandle()->setTransientParent(top->windowHandle());
            dialog.adjustSize();
            dialog.move(top->geometry().center() - dialog.rect().center());
        }
        dialog.show();
    }
    dialog.raise();
    dialog.activateWindow();
}

void TFindReplace::findNext(QDialog& from, const QString& text, SearchOptions options, bool down)
{
    // One position past the start of the selection: the next search finds an occurrence that
    // overlaps this one, but not this one again.
    if (m_edit.selLength() > 0) SetSelStartOffset(m_edit, m_edit.selStart() + 1);
    if (SearchReplace(m_edit, text, QString(), options) == 0)
        MessageBox(notFoundMessage(text, down), kCaptionInfo, MsgButtons::Ok, std::nullopt, &from);
}

void TFindReplace::FindDialog1Find()
{
    SearchOptions o;
    o.matchCase = m_find->matchCase();
    o.wholeWord = m_find->wholeWord();
    o.backwards = !m_find->down();
    findNext(*m_find, m_find->findText(), o, m_find->down());
}

void TFindReplace::ReplaceDialog1Find()
{
    SearchOptions o;
    o.matchCase = m_replace->matchCase();
    o.wholeWord = m_replace->wholeWord();
    findNext(*m_replace, m_replace->findText(), o, m_replace->down());
}

void TFindReplace::ReplaceDialog1Replace(bool all)
{
    const QString search = m_replace->findText();
    const QString replacement = m_replace->replaceText();
    // Back by the selection's length from its start, so the occurrence that Find Next selected
    // is the first one found.
    if (const int len = m_edit.selLength(); len > 0)
        SetSelStartOffset(m_edit, m_edit.selStart() - len);
    SearchOptions o;
    o.matchCase = m_replace->matchCase();
    o.wholeWord = m_replace->wholeWord();
    o.replaceAll = all;
    o.replace = !all;
    const int n = SearchReplace(m_edit, search, replacement, o);
    // The boxes belong to the dialog, so that Esc and Enter reach it again once they close.
    if (n <= 0)
        MessageBox(notFoundMessage(search, true), kCaptionInfo, MsgButtons::Ok, std::nullopt,
                   m_replace.get());
    else if (all)
        MessageBox(QString::number(n) + QStringLiteral("箇所を置換しました。"), kCaptionInfo,
                   MsgButtons::Ok, std::nullopt, m_replace.get());
}

void TFindReplace::DialogShow()
{
    if (m_appStatus) m_appStatus->setEnabled(false);
    if (m_paste) m_paste->setEnabled(false);
}

void TFindReplace::DialogClose()
{
    if (m_appStatus) m_appStatus->setEnabled(true);
    // Back to the window the dialog was opened from, as its owner. Disabling that window took
    // the focus from the editor; the user goes on in the memo.
    if (m_owner && m_owner->isVisible()) {
        m_owner->window()->activateWindow();
        m_edit.setFocus();
    }
}

} // namespace qn
