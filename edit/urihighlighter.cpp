// SPDX-License-Identifier: GPL-3.0-or-later
#include "edit/urihighlighter.h"

#include "edit/synedit.h"

#include <algorithm>

#include <Qsci/qsciscintilla.h>

namespace qn
{

namespace
{

struct Scheme {
    const char* text;
    int length;
};

// Tried in this order; the first that matches wins.
constexpr Scheme kSchemes[] = {{"http://", 7},   {"https://", 8}, {"ftp://", 6},  {"file://", 7},
                               {"mailto:", 7},   {"news:", 5},    {"nntp://", 7}, {"telnet://", 9},
                               {"gopher://", 9}, {"www.", 4}};

bool isLinkByte(unsigned char c)
{
    // Characters a link carries; anything else (blanks, controls, quotes, brackets, non-ASCII)
    // ends it.
    return c > 0x20 && c < 0x7F && c != '"' && c != '<' && c != '>' && c != '`' && c != '{' &&
           c != '}' && c != '|' && c != '\\' && c != '^';
}

unsigned char asciiLower(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// Whether a scheme could start with this byte; most bytes of a memo are ruled out by it.
bool mayStartScheme(unsigned char c)
{
    switch (asciiLower(c)) {
    case 'h':
    case 'f':
    case 'm':
    case 'n':
    case 't':
    case 'g':
    case 'w':
        return true;
    default:
        return false;
    }
}

// Length of the scheme that starts at p, 0 when none does.
int schemeAt(const unsigned char* p, qsizetype left)
{
    for (const Scheme& s : kSchemes) {
        if (left < s.length || asciiLower(p[0]) != uchar(s.text[0])) continue;
        int k = 1;
        while (k < s.length && asciiLower(p[k]) == uchar(s.text[k]))
            ++k;
        if (k == s.length) return s.length;
    }
    return 0;
}

// A link starts at the beginning or after a character that cannot be part of a word.
bool startsWord(const unsigned char* p, qsizetype i)
{
    return i == 0 || !isLinkByte(p[i - 1]) || p[i - 1] == '(' || p[i - 1] == '\'';
}

} // namespace

QList<QPair<int, int>> findLinks(QByteArrayView line)
{
    QList<QPair<int, int>> out;
    const auto* p = reinterpret_cast<const unsigned char*>(line.data());
    const qsizetype n = line.size();
    // One pass: non-ASCII runs (most of a Japanese memo) are skipped byte by byte without
    // looking at any scheme, since no link can start or run inside them.
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c >= 0x80) {
            ++i;
            while (i < n && p[i] >= 0x80)
                ++i;
            continue;
        }
        const int schemeLen = mayStartScheme(c) && startsWord(p, i) ? schemeAt(p + i, n - i) : 0;
        if (schemeLen == 0) {
            ++i;
            continue;
        }
        qsizetype j = i + schemeLen;
        while (j < n && isLinkByte(p[j]))
            ++j;
        // Sentence punctuation right after a link is not part of it.
        while (j > i + schemeLen && QByteArrayView(".,;:!?)'").contains(char(p[j - 1])))
            --j;
        if (j > i + schemeLen) out.append({int(i), int(j - i)});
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
    TSynEdit* ed = qobject_cast<TSynEdit*>(editor());
    if (!ed) return;
    const int length = ed->length();
    start = std::clamp(start, 0, length);
    end = std::clamp(end, start, length);
    if (end <= start) return;
    const auto range = [ed](int from, int to) {
        return reinterpret_cast<const unsigned char*>(ed->editorBytes(from, to).data());
    };
    // Only what was asked for is styled, widened to the nearest bytes no link can hold, so a
    // link cut by the range is seen whole and the styles outside it cannot depend on it.
    // Styling more (to the end of the memo after every key) is what made typing slow.
    constexpr int kStep = 256;
    while (start > 0) {
        const int from = std::max(0, start - kStep);
        const unsigned char* p = range(from, start);
        int k = start - from;
        while (k > 0 && isLinkByte(p[k - 1]))
            --k;
        start = from + k;
        if (k > 0) break;
    }
    while (end < length) {
        const int to = std::min(length, end + kStep);
        const unsigned char* p = range(end, to);
        int k = 0;
        while (end + k < to && isLinkByte(p[k]))
            ++k;
        end += k;
        if (end < to) break;
    }
    const QByteArrayView all = ed->editorBytes(start, end);
    // One styling call for the whole range rather than one per link: every styling call makes
    // the editor re-check its cached layouts.
    QByteArray styles(all.size(), char(Default));
    for (const auto& [at, len] : findLinks(all)) {
        const QByteArray url = all.sliced(at, len).toByteArray();
        std::fill_n(styles.data() + at, len, char(m_visited.contains(url) ? Visited : Link));
    }
    startStyling(start);
    ed->setStyling(styles);
}

QByteArray TSynURISyn::linkAt(int position) const
{
    const TSynEdit* ed = qobject_cast<const TSynEdit*>(editor());
    if (!ed) return {};
    int start = 0;
    const QByteArrayView all = ed->editorLineAt(position, &start);
    for (const auto& [at, len] : findLinks(all))
        if (position >= start + at && position < start + at + len)
            return all.sliced(at, len).toByteArray();
    return {};
}

void TSynURISyn::markVisited(const QByteArray& url)
{
    m_visited.insert(url);
    if (auto* ed = qobject_cast<TSynEdit*>(editor())) ed->styleAll();
}

} // namespace qn
