// SPDX-License-Identifier: GPL-3.0-or-later
#include "mail/addrbook.h"

#include "platform/files.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <vector>

namespace qn
{
namespace
{

// Writes a field the way FieldReader::field reads a quoted one back: an opening quote, each inner
// quote doubled, a closing quote, then the comma that follows every field, the last one on a line
// included. For example, a"b becomes "a""b",.
void appendQuoted(QByteArray& out, const QByteArray& field)
{
    out.append('"');
    for (char c : field) {
        if (c == '"') out.append('"');
        out.append(c);
    }
    out.append("\",");
}

// Walks the bytes once and hands out fields, tracking the zero-based line the position is on;
// parseAddressBook groups the fields by that line.
class FieldReader
{
public:
    explicit FieldReader(QByteArrayView text) : m_s(text) {}

    bool atEnd() const { return m_pos >= m_s.size(); }
    int line() const { return m_line; }

    // Skips bytes 0x01..0x20, counting the line breaks among them.
    void skipBlanks()
    {
        // The bound check comes first because byte() does not check. NUL (0x00) is not counted as
        // a blank, but parseAddressBook cuts the text at the first NUL before any reader sees it.
        while (!atEnd() && byte(m_pos) >= 0x01 && byte(m_pos) <= 0x20)
            step();
    }

    QByteArray field()
    {
        QByteArray f;
        // The caller must ensure !atEnd(). A doubled quote becomes one quote and skips two bytes
        // without step(), since neither byte is a line break. Line breaks inside the quotes go
        // through step(), so a field that spans lines moves the line count, and the next field is
        // grouped under the later line. A quote that is never closed runs to the end of the text.
        if (byte(m_pos) == '"') {
            ++m_pos;
            while (!atEnd()) {
                if (byte(m_pos) == '"') {
                    if (m_pos + 1 < m_s.size() && byte(m_pos + 1) == '"') {
                        f.append('"');
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    break;
                }
                f.append(m_s[m_pos]);
                step();
            }
            return f;
        }
        // An unquoted field cannot hold a line break, so a plain ++m_pos is enough and m_line
        // stays put. A comma right at the position gives an empty field. For example, "a",,"b",
        // reads as a, an empty field, then b.
        const qsizetype start = m_pos;
        while (!atEnd() && byte(m_pos) > 0x20 && byte(m_pos) != ',')
            ++m_pos;
        return m_s.sliced(start, m_pos - start).toByteArray();
    }

    // Consumes at most one comma, so the second of two commas is left for field(), which reads it
    // as an empty field.
    void skipSeparator()
    {
        skipBlanks();
        if (!atEnd() && byte(m_pos) == ',') {
            ++m_pos;
            skipBlanks();
        }
    }

private:
    unsigned char byte(qsizetype i) const { return static_cast<unsigned char>(m_s[i]); }
    // Moves past one byte; CR LF is one line break.
    void step()
    {
        // A CR counts the line and also swallows a following LF, so CR LF counts once, while a
        // lone CR or a lone LF also counts one. This matches addressBookLineCount.
        const unsigned char b = byte(m_pos);
        if (b == '\r') {
            ++m_line;
            if (m_pos + 1 < m_s.size() && byte(m_pos + 1) == '\n') ++m_pos;
        } else if (b == '\n') {
            ++m_line;
        }
        ++m_pos;
    }

    QByteArrayView m_s;
    qsizetype m_pos = 0;
    int m_line = 0;
};

// Drops everything from the first NUL on; with no NUL the view is returned whole.
QByteArrayView untilNul(QByteArrayView bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.first(nul);
}

} // namespace

QString addressEntryProblem(const AddressEntry& e)
{
    // Each entry is one line of the file, and the reader stops at a NUL.
    const struct {
        const QByteArray& field;
        const char* caption;
    } fields[] = {{e.name, "名前"}, {e.address, "メールアドレス"}, {e.note, "備考"}};
    for (const auto& f : fields) {
        if (f.field.contains('\r') || f.field.contains('\n'))
            return QStringLiteral("%1に改行が含まれています。").arg(QString::fromUtf8(f.caption));
        if (f.field.contains('\0'))
            return QStringLiteral("%1にNUL文字が含まれています。")
                .arg(QString::fromUtf8(f.caption));
    }
    return {};
}

QByteArray formatAddressBook(const QList<AddressEntry>& entries)
{
    QByteArray out;
    for (const auto& e : entries) {
        appendQuoted(out, e.name);
        appendQuoted(out, e.address);
        appendQuoted(out, e.note);
        out.append("\r\n");
    }
    return out;
}

// Example: "a\r\nb\rc\n" counts 3 lines, "a\r\nb" counts 2, and an empty view counts 0.
int addressBookLineCount(QByteArrayView bytes)
{
    bytes = untilNul(bytes);
    int lines = 0;
    qsizetype i = 0;
    const qsizetype n = bytes.size();
    while (i < n) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            ++lines;
            i += (c == '\r' && i + 1 < n && bytes[i + 1] == '\n') ? 2 : 1;
        } else {
            ++i;
            // This runs after ++i, so it fires only when the last byte is not a line break.
            if (i == n) ++lines; // a last line without a line break
        }
    }
    return lines;
}

AddressBook parseAddressBook(QByteArrayView bytes)
{
    bytes = untilNul(bytes);
    const int lines = addressBookLineCount(bytes);
    // The fields grouped by the line each one starts on: in a sound file every line holds
    // exactly three, and this grouping equals taking the fields three by three.
    std::vector<QList<QByteArray>> fieldsOfLine(static_cast<size_t>(lines));
    FieldReader reader(bytes);
    // Leading blanks and blank lines are skipped before the first field. A blank line between
    // entries is still counted, holds no fields and is reported as damaged.
    reader.skipBlanks();
    while (!reader.atEnd()) {
        const int line = reader.line();
        QByteArray f = reader.field();
        // A field whose line lies past the counted lines is dropped.
        if (line < lines) fieldsOfLine[size_t(line)].append(std::move(f));
        reader.skipSeparator();
    }
    AddressBook book;
    // Lines are reported 1-based. Entries keep file order, and a damaged line adds nothing to
    // entries.
    for (int i = 0; i < lines; ++i) {
        const auto& f = fieldsOfLine[size_t(i)];
        if (f.size() == 3)
            book.entries.append(AddressEntry{f[0], f[1], f[2]});
        else
            book.damagedLines.append(i + 1);
    }
    return book;
}

// A missing file is created by opening it WriteOnly and closing it again, so the read below finds
// an empty file and gives zero entries. ok is set only after a successful read; on an error, book
// stays empty.
AddressBookFile loadAddressBookFile(const QString& path)
{
    AddressBookFile result;
    QFile file(path);
    if (!file.exists()) {
        if (!file.open(QIODevice::WriteOnly)) {
            result.error = QStringLiteral("アドレス帳ファイルを作成できません。\n%1\n%2")
                               .arg(path, file.errorString());
            return result;
        }
        file.close();
    }
    QString why;
    const auto bytes = fs::readFile(path, -1, &why);
    if (!bytes) {
        result.error =
            QStringLiteral("アドレス帳ファイルを読み込めません。\n%1\n%2").arg(path, why);
        return result;
    }
    result.book = parseAddressBook(*bytes);
    result.ok = true;
    return result;
}

bool saveAddressBookFile(const QString& path, const QList<AddressEntry>& entries, QString* error)
{
    // Stores the message only when error is non-null; it always yields false.
    auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("アドレス帳ファイルに書き込めません。\n%1\n%2").arg(path, why);
        return false;
    };
    const QFileInfo info(path);
    // A path that exists but is not a regular file is refused before anything is written.
    if (info.exists() && !info.isFile())
        return fail(QStringLiteral("通常のファイルではありません。"));
    // What is written must read back as it is; the old file stays otherwise.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString problem = addressEntryProblem(entries[i]);
        // Entries are numbered from 1 in the message. Every check runs before replaceFile, so a
        // refused entry leaves the old file as it was.
        if (!problem.isEmpty()) return fail(QStringLiteral("%1 件目: %2").arg(i + 1).arg(problem));
    }
    const QByteArray bytes = formatAddressBook(entries);
    QString why;
    if (!fs::replaceFile(path, bytes, &why)) return fail(why);
    return true;
}

QString damagedAddressBookText(const QString& path, const QList<int>& damagedLines)
{
    QStringList shown;
    for (qsizetype i = 0; i < damagedLines.size() && i < 5; ++i)
        shown.append(QString::number(damagedLines[i]));
    if (damagedLines.size() > 5) shown.append(QStringLiteral("…"));
    return QStringLiteral("アドレス帳ファイルが壊れています（%1 行目）。\n%2\n"
                          "読み込めた項目だけを使います。")
        .arg(shown.join(QStringLiteral(", ")), path);
}

} // namespace qn
