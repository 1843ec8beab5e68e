// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The address book file: one entry per line, each field in double quotes (inner quotes
// doubled) and followed by a comma, lines ending in CR LF; an empty book is an empty file.
// Names, addresses and notes are code page 932 bytes.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace qn
{

struct AddressEntry {
    QByteArray name;
    QByteArray address;
    QByteArray note;

    bool operator==(const AddressEntry&) const = default;
};

struct AddressBook {
    QList<AddressEntry> entries;
    // Lines (1-based) that did not carry exactly three fields. A file written by the program
    // never has one; a hand-edited file may, and older readers failed on it. Their entries
    // are left out; the file itself is not touched.
    QList<int> damagedLines;

    bool damaged() const { return !damagedLines.isEmpty(); }
};

// Why an entry would not read back as it is (a line break or a NUL in a field); empty when
// it would.
QString addressEntryProblem(const AddressEntry& entry);

// The file's bytes for these entries.
QByteArray formatAddressBook(const QList<AddressEntry>& entries);

// Reads the file's bytes. The text is split into fields the comma-text way: blanks and
// control bytes between fields are skipped; a field in double quotes runs to the next quote
// that is not doubled (or the end of the text); any other field runs to the next blank,
// control byte or comma; a comma after a field and the blanks after it are skipped. A NUL
// byte ends the text. Each line makes one entry of its three fields.
AddressBook parseAddressBook(QByteArrayView bytes);

// Number of lines as the entry count sees them: CR LF, CR and LF each end a line, and a last
// line without a line break counts.
int addressBookLineCount(QByteArrayView bytes);

struct AddressBookFile {
    AddressBook book;
    bool ok = false;
    QString error; // why the file could not be created or read
};

// Reads the file at path, creating it empty first when it does not exist.
AddressBookFile loadAddressBookFile(const QString& path);
// Replaces the file with the entries; false with the reason when it cannot be written.
bool saveAddressBookFile(const QString& path, const QList<AddressEntry>& entries,
                         QString* error = nullptr);

// The warning shown when a file has damaged lines.
QString damagedAddressBookText(const QString& path, const QList<int>& damagedLines);

} // namespace qn
