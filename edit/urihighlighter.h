// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Marks links in the memo text and opens them on a plain click. Links are styled through a
// small custom lexer: style 1 for links, style 2 for links opened in this run.

#include <QSet>
#include <Qsci/qscilexercustom.h>

namespace qn
{

class TSynURISyn : public QsciLexerCustom
{
    Q_OBJECT
public:
    enum Style { Default = 0, Link = 1, Visited = 2 };

    explicit TSynURISyn(QObject* parent = nullptr);
    const char* language() const override { return "Memo"; }
    QString description(int style) const override;
    void styleText(int start, int end) override;

    // The link that covers the byte position of the editor's UTF-8 text, empty when none.
    QByteArray linkAt(int position) const;
    void markVisited(const QByteArray& url);

private:
    QSet<QByteArray> m_visited;
};

// Spans of links in one line of UTF-8 text: (offset, length) pairs.
QList<QPair<int, int>> findLinks(QByteArrayView line);

} // namespace qn
