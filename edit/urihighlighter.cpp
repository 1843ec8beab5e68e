#include "edit/urihighlighter.h"

#include <algorithm>

#include <Qsci/qsciscintilla.h>

namespace qn {

namespace {

constexpr int kStyleChunk = 256 * 1024;

const char* const kSchemes[] = {"http://", "https://", "ftp://",   "file://", "mailto:",
                                "news:",   "nntp://",  "telnet://", "gopher://", "www."};

bool isLinkByte(unsigned char c)
{
    // Characters a link carries; anything else (blanks, controls, quotes, brackets, non-ASCII)
    // ends it.
    return c > 0x20 && c < 0x7F && c != '"' && c != '<' && c != '>' && c != '`' && c != '{' &&
           c != '}' && c != '|' && c != '\\' && c != '^';
}

bool startsWithNoCase(QByteArrayView s, QByteArrayView prefix)
{
    return s.size() >= prefix.size() &&
           QByteArrayView(s.data(), prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

} // namespace

QList<QPair<int, int>> findLinks(QByteArrayView line)
{
    QList<QPair<int, int>> out;
    const int n = int(line.size());
    for (int i = 0; i < n;) {
        int schemeLen = 0;
        // A link starts at the beginning or after a character that cannot be part of a word.
        if (i == 0 || !isLinkByte(uchar(line[i - 1])) || line[i - 1] == '(' ||
            line[i - 1] == '\'') {
            for (const char* s : kSchemes)
                if (startsWithNoCase(line.sliced(i), QByteArrayView(s))) {
                    schemeLen = int(qstrlen(s));
                    break;
                }
        }
        if (schemeLen == 0) {
            ++i;
            continue;
        }
        int j = i + schemeLen;
        while (j < n && isLinkByte(uchar(line[j])))
            ++j;
        // Sentence punctuation right after a link is not part of it.
        while (j > i + schemeLen && QByteArrayView(".,;:!?)'").contains(line[j - 1]))
            --j;
        if (j > i + schemeLen)
            out.append({i, j - i});
        i = std::max(j, i + 1);
    }
    return out;
}

TSynURISyn::TSynURISyn(QObject* parent) : QsciLexerCustom(parent) {}

QString TSynURISyn::description(int style) const
{
    switch (style) {
    case Default:
        return QStringLiteral("Default");
    case Link:
        return QStringLiteral("Link");
    case Visited:
        return QStringLiteral("Visited link");
    default:
        return {};
    }
}

void TSynURISyn::styleText(int start, int end)
{
    QsciScintilla* ed = editor();
    if (!ed || end <= start)
        return;
    // Restyle whole lines so a link cut by the range is seen whole.
    const long firstLine = ed->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, start);
    // Wrapping asks for styles a line at a time, and every styling call makes the editor drop
    // its cached layouts; colouring a generous stretch at once keeps a big memo linear.
    const int length = int(ed->SendScintilla(QsciScintilla::SCI_GETLENGTH));
    end = std::min(length, std::max(end, start + kStyleChunk));
    const long lastLine = ed->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, end);
    start = int(ed->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, firstLine));
    end = int(ed->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, lastLine));
    const auto* text = reinterpret_cast<const char*>(
        ed->SendScintilla(QsciScintilla::SCI_GETRANGEPOINTER, start, end - start));
    const QByteArrayView all(text, end - start);
    // One styling call for the whole range rather than one per link, for the same reason.
    QByteArray styles(all.size(), char(Default));
    for (const auto& [at, len] : findLinks(all)) {
        const QByteArray url = all.sliced(at, len).toByteArray();
        std::fill_n(styles.data() + at, len, char(m_visited.contains(url) ? Visited : Link));
    }
    startStyling(start);
    ed->SendScintilla(QsciScintilla::SCI_SETSTYLINGEX, styles.size(), styles.constData());
}

QByteArray TSynURISyn::linkAt(int position) const
{
    QsciScintilla* ed = editor();
    if (!ed)
        return {};
    const long line = ed->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, position);
    const int start = int(ed->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line));
    const int end = int(ed->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, line));
    const auto* text = reinterpret_cast<const char*>(
        ed->SendScintilla(QsciScintilla::SCI_GETRANGEPOINTER, start, end - start));
    const QByteArrayView all(text, end - start);
    for (const auto& [at, len] : findLinks(all))
        if (position >= start + at && position < start + at + len)
            return all.sliced(at, len).toByteArray();
    return {};
}

void TSynURISyn::markVisited(const QByteArray& url)
{
    m_visited.insert(url);
    if (QsciScintilla* ed = editor())
        ed->SendScintilla(QsciScintilla::SCI_COLOURISE, 0, -1);
}

} // namespace qn
