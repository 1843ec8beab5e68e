// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The word-completion popup fed from Complist.dat beside the executable. The list is read once;
// a missing file is written once with the built-in entries and never rewritten afterwards.

#include <QByteArrayList>
#include <QFont>
#include <QObject>
#include <QString>
#include <optional>

class QListWidget;

namespace qn
{

class TSynEdit;

inline const QString kCompletionFileName = QStringLiteral("Complist.dat");

// The 45 entries written to a new Complist.dat, in code page 932.
const QByteArrayList& builtInCompletionEntries();

// The entries of Complist.dat's bytes: the text ends at the first zero byte, CR LF, a lone CR
// and a lone LF end a line, every line (an empty one too) is an entry, and a break at the very
// end opens no further line.
QByteArrayList completionEntriesFromBytes(QByteArrayView bytes);

// Reads dir + Complist.dat, or creates it with the built-in entries (each followed by CR LF)
// when it does not exist. Empty with *error set when the file can be neither read nor written.
std::optional<QByteArrayList> LoadCompletionList(const QString& dir, QString* error);

// The characters before the caret back to the nearest blank, control character or end
// character; empty when the caret stands past the end of its line.
QString completionToken(const TSynEdit& editor);

class TCompletionProposal : public QObject
{
    Q_OBJECT
public:
    static constexpr int kVisibleLines = 10;
    static constexpr int kWidth = 300;
    // Typing one of these while the popup is open completes with the selected entry.
    static constexpr const char* kEndCharacters = "()[]. ";

    explicit TCompletionProposal(TSynEdit& editor, QObject* parent = nullptr);

    // The entries in code page 932, shown in this order.
    void setItems(const QByteArrayList& cp932Entries);
    const QByteArrayList& items() const { return m_items; }

    // Opens the popup at the caret with the first entry that begins with the token selected
    // (the first entry when none does). Tab, Enter or an end character completes, Escape
    // cancels. An empty list opens nothing.
    void Activate();

    bool isActive() const;
    // Index of the selected entry, -1 when the popup is closed or nothing is selected.
    int currentIndex() const;
    // The popup's list while it is open.
    QListWidget* popupList() const;

private:
    void keepSelection();

    TSynEdit& m_editor;
    QByteArrayList m_items;
    QByteArray m_list; // the entries in UTF-8, one per line, as the editor's list takes them
    QFont m_font;
};

} // namespace qn
