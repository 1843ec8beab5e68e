// SPDX-License-Identifier: GPL-3.0-or-later
#include "edit/completion.h"

#include "edit/fontcolor.h"
#include "edit/synedit.h"
#include "platform/cp932.h"
#include "platform/files.h"

#include <QFileInfo>
#include <QListWidget>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace qn
{

// Built only on the first call and kept for the program's life; each UTF-8 literal is converted to
// code page 932 so the entries match the bytes of a Complist.dat written from them.
const QByteArrayList& builtInCompletionEntries()
{
    static const QByteArrayList entries = [] {
        const char* const utf8[] = {
            ".ne.jp",
            ".co.jp",
            ".com",
            ".or.jp",
            "http://",
            "ありがとうございます",
            "おはようございます",
            "お疲れ様です",
            "お久しぶりです",
            "こんにちは",
            "こんばんは",
            "おやすみなさい",
            "Happy barthday!",
            "A HAPPY NEW YEAR!",
            "Merry Christmas!",
            "連絡ください",
            "携帯電話",
            "電話して",
            "メールして",
            "あとで電話するね",
            "またメールするね",
            "遅れます",
            "すぐ行きます",
            "待ってます",
            "迎えに来て！",
            "がんばって！",
            "Thank you!",
            "ありがとう",
            "ごめんなさい",
            "OK!",
            "NG!",
            "了解！",
            "ゴメン！",
            "大丈夫！",
            "もう少し待ってて！",
            "いつもお世話になっております",
            "至急連絡ください",
            "電車遅延のため、遅れます",
            "よろしくお願い致します",
            "もうしわけありません",
            "後ほどご連絡いたします",
            "変更します",
            "中止します",
            "延期します",
            "申し訳ありません",
        };
        QByteArrayList list;
        for (const char* e : utf8)
            list << cp932::fromUtf8(e);
        return list;
    }();
    return entries;
}

QByteArrayList completionEntriesFromBytes(QByteArrayView bytes)
{
    // Bytes after the first zero byte are dropped, so "ab\0cd\r\n" yields just ["ab"].
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0) bytes.truncate(zero);
    QByteArrayList lines;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n') continue;
        lines << bytes.sliced(start, i - start).toByteArray();
        // A CR directly followed by LF counts as one break, so "a\r\nb" gives ["a", "b"] while
        // "a\r\rb" gives ["a", "", "b"].
        if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // A last line without a break is still an entry; a trailing break adds nothing, so "a\r\n"
    // gives only ["a"].
    if (start < n) lines << bytes.sliced(start).toByteArray();
    return lines;
}

std::optional<QByteArrayList> LoadCompletionList(const QString& dir, QString* error)
{
    // The name is appended directly, so dir must already end with a path separator.
    const QString path = dir + kCompletionFileName;
    if (QFileInfo::exists(path)) {
        // An existing file that cannot be read is reported and left as it is; it is never
        // overwritten with the built-in entries.
        if (const auto bytes = fs::readFile(path)) return completionEntriesFromBytes(*bytes);
        if (error) *error = QStringLiteral("以下のファイルを読み込めません。\n") + path;
        return std::nullopt;
    }
    const QByteArrayList& entries = builtInCompletionEntries();
    QByteArray bytes;
    // Each entry, the last one too, is followed by CR LF, which completionEntriesFromBytes reads
    // back as the same entries.
    for (const QByteArray& e : entries)
        bytes += e + "\r\n";
    // The built-in list is returned only when it was written; a failed write yields no list at
    // all.
    if (fs::replaceFile(path, bytes)) return entries;
    if (error) *error = QStringLiteral("以下のファイルを作成できません。\n") + path;
    return std::nullopt;
}

namespace
{

bool endsToken(QChar c)
{
    const char16_t u = c.unicode();
    // Spaces, control characters and DEL always end the token.
    if (u <= 0x20 || u == 0x7F) return true;
    // Only ASCII end characters count; non-ASCII characters such as kana always stay part of the
    // token.
    return u < 0x80 && std::strchr(TCompletionProposal::kEndCharacters, char(u)) != nullptr;
}

} // namespace

QString completionToken(const TSynEdit& editor)
{
    const QByteArray line = editor.memoLine(editor.caretLine());
    // Byte count before the caret: on the line "ab(cd" with the caret after d, column is 5, the
    // scan below stops at '(' and the token is "cd".
    const int column = editor.caretByteColumn() - 1;
    if (column > line.size())
        return {}; // past the end of the line: a blank stands before the caret
    const QString before = editor.decodeMemo(QByteArrayView(line).first(column));
    qsizetype start = before.size();
    while (start > 0 && !endsToken(before[start - 1]))
        --start;
    return before.sliced(start);
}

TCompletionProposal::TCompletionProposal(TSynEdit& editor, QObject* parent)
    : QObject(parent), m_editor(editor)
{
    setObjectName(QStringLiteral("SynCompletionProposal1"));
    FontSpec face;
    face.name = QStringLiteral("ＭＳ ゴシック");
    face.height = -13;
    face.charset = 128;
    m_font = toQFont(face);
    // The popup opens only on the command, never by itself while typing.
    m_editor.setAutoCompletionSource(QsciScintilla::AcsNone);
    m_editor.setAutoCompletionThreshold(-1);
    // Typing on with the popup open selects again; nothing matching should leave no selection.
    connect(&m_editor, &TSynEdit::charTyped, this,
            [this] { QTimer::singleShot(0, this, &TCompletionProposal::keepSelection); });
    connect(&m_editor, &TSynEdit::completionCharDeleted, this,
            [this] { QTimer::singleShot(0, this, &TCompletionProposal::keepSelection); });
}

void TCompletionProposal::setItems(const QByteArrayList& cp932Entries)
{
    m_items = cp932Entries;
    m_list.clear();
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        // Entries are separated by '\n' with no trailing break, giving the list format
        // showWordList takes.
        if (i > 0) m_list += '\n';
        m_list += cp932::toUtf8(m_items[i]);
    }
}

void TCompletionProposal::Activate()
{
    if (m_items.isEmpty()) return;
    const QByteArray token = completionToken(m_editor).toUtf8();
    // File order is kept.
    m_editor.showWordList(m_list, int(token.size()), kEndCharacters, kVisibleLines);
    keepSelection();
    if (QListWidget* list = popupList()) {
        list->setFont(m_font);
        // At most kVisibleLines rows are shown: with 45 entries, 16-pixel rows and a 1-pixel
        // frame, the list is 10 * 16 + 2 = 162 pixels high.
        const int rows = std::min<int>(kVisibleLines, list->count());
        // The row height is at least 1, since sizeHintForRow gives -1 when row 0 does not exist.
        const int rowHeight = std::max(1, list->sizeHintForRow(0));
        list->resize(kWidth, rows * rowHeight + 2 * list->frameWidth());
    }
}

void TCompletionProposal::keepSelection()
{
    if (m_items.isEmpty() || !isActive()) return;
    // With no entry selected, the first entry is selected by its UTF-8 text, so the popup always
    // has a selection.
    if (m_editor.wordListCurrent() < 0) m_editor.chooseInWordList(cp932::toUtf8(m_items.first()));
}

bool TCompletionProposal::isActive() const
{
    return m_editor.wordListActive();
}

int TCompletionProposal::currentIndex() const
{
    return m_editor.wordListCurrent();
}

QListWidget* TCompletionProposal::popupList() const
{
    if (!isActive()) return nullptr;
    // The popup is taken to be the first visible QListWidget child of the editor.
    for (QListWidget* list : m_editor.findChildren<QListWidget*>()) {
        if (list->isVisible()) return list;
    }
    return nullptr;
}

} // namespace qn
