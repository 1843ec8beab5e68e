// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Recovery copies: while the open memo holds unsaved edits, its text is written to a private
// folder within a second or two of the last keystroke, so a crash or a kill loses at most that
// much typing. The copy goes when the memo is saved or its edits are dropped on purpose; one
// left behind is offered at the next start.

#include "platform/memoencoding.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

namespace qn
{

class SecretBox;
class TDataModule1;
class TSynEdit;

// $XDG_STATE_HOME/Quellnote2/recovery (default ~/.local/state/Quellnote2/recovery).
QString recoveryDir();
// The copy of one memo: its name comes from the memo's path bytes.
QString recoveryCopyPath(const QString& memoPath);

// The file form: a first line naming the format, the memo's path and the editor's text (UTF-8)
// each behind a line holding its byte length, and a last line with a checksum of everything
// before it.
// With a box, the copy is tied to its user: a tag made with the user's key follows the header
// and another ends the copy, in place of the checksum.
QByteArray encodeRecoveryCopy(const QString& memoPath, const QByteArray& text,
                              const SecretBox* box = nullptr);

struct RecoveryCopy {
    QString file;     // the copy itself
    QString memoPath; // empty when the copy is too damaged to say
    QByteArray text;  // the editor's text; for a damaged copy, what could be read
    // The text is the editor's (UTF-8); false: the memo's bytes in its encoding, as copies of
    // earlier versions hold it, or a copy too damaged to tell.
    bool editorText = false;
    bool damaged = false;
    // The header carries a tag of this user's key: the copy was written by us.
    bool authentic = false;
    qint64 mtimeNs = 0;
};
// A tagged copy is checked with box; without it, or with another key, it is damaged and not
// authentic.
RecoveryCopy decodeRecoveryCopy(const QString& file, const QByteArray& data,
                                const SecretBox* box = nullptr);

// True when the recovery folder is a real folder of this user that no one else may write;
// otherwise why says what is wrong with it.
bool recoveryDirTrusted(QString* why = nullptr);

// Writes the copy (mode 0600, written safely); creates the folder (mode 0700) when needed.
bool writeRecoveryCopy(const QString& memoPath, const QByteArray& text, QString* error = nullptr);
// Drops a copy of the memo still waiting to be written and waits for one being written, then
// removes the file: a removed copy never comes back.
void removeRecoveryCopy(const QString& memoPath);
// Tests: runs on the writing thread before each copy is written.
void setRecoveryWriteHook(std::function<void()> hook);
// The copies not yet answered that are newer than their memos (or whose memos are gone, or
// that are damaged), newest first.
std::vector<RecoveryCopy> pendingRecoveryCopies();
// Marks a declined copy so it is not offered again; it stays in the recovery folder.
bool keepDeclinedCopy(const RecoveryCopy& copy);

// What the copies of the open memo are built from: a base (the editor's text, or the bytes of
// the memo's file the text was read from) and the edits made to it since. The first copy holds
// the base and the edits; each later one appends the edits made since the copy before it, so a
// big memo's copy costs little while the user types.
struct RecoveryJournal {
    struct Edit {
        qsizetype pos = 0;
        qsizetype removed = 0;
        QByteArray inserted;
    };
    quint64 generation = 0; // new with every base
    bool usable = false;    // false: the next copy takes the editor's text as its base
    QByteArray base;
    std::optional<MemoEncoding> encoding; // set: base is a memo file's bytes in it
    qsizetype baseLength = 0;             // the length of the text the base reads as
    qsizetype length = 0;                 // the length of the text after the edits
    std::vector<Edit> edits;
    qsizetype editBytes = 0;
    size_t sealed = 0; // edits handed to the writer, which no later edit may change

    void rebase(QByteArray newBase, std::optional<MemoEncoding> newEncoding, qsizetype textLength);
    void drop();
    void add(qsizetype pos, qsizetype removed, QByteArrayView inserted);
};

// What the recovery needs of the window.
struct RecoveryHost {
    // Opens the listed memo at path as a click on its row does; false when it is not listed.
    std::function<bool(const QString&)> openMemo;
    // Creates, lists and opens a new empty memo; false when that failed.
    std::function<bool()> newMemo;
    // Tells the user something without taking the keyboard (a copy cannot be written while
    // the user types); a message box when unset.
    std::function<void(const QString&)> tell;
};

class TRecovery : public QObject
{
    Q_OBJECT
public:
    TRecovery(TDataModule1& dm, TSynEdit& editor, RecoveryHost host, QObject* parent = nullptr);
    ~TRecovery() override;

    // Writes the open memo's copy now when it holds edits, removes it when it does not.
    void writeNow();
    // As writeNow, but the copy is written on another thread; typing goes on meanwhile. A copy
    // made later, by either, supersedes it while it waits.
    void writeSoon();
    // Writes the copy now and keeps it until the memo is saved, even when the editor is about
    // to hold nothing unsaved (the memo is read again over the edits).
    void keepUntilSaved();
    // At start-up: offers the newest copy left behind; "確認", restoring is the default.
    void offerAtStartUp();
    QTimer& timer() { return m_timer; }

Q_SIGNALS:
    void written(const QString& copyPath);

private:
    TDataModule1& m_dm;
    TSynEdit& m_editor;
    RecoveryHost m_host;
    QTimer m_timer;
    bool m_failureShown = false;
    // whileTyping: told without a box, which would swallow the keys typed into it.
    void showFailure(bool whileTyping);
    // Before a copy: false when none is to be written (a copy no longer wanted is removed).
    bool copyWanted();
    QString m_kept; // the memo whose copy stays until it is saved
    RecoveryJournal m_journal;
    // Takes the editor's text as the base when the journal cannot give it: no base known, too
    // many edits, or a length that does not add up.
    void baseOnTextWhenNeeded();
};

} // namespace qn
