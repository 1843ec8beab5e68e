// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A memo file is code page 932 or UTF-8. The choice is made once, from the file's bytes, when
// the memo is opened, and the memo is written back in the same encoding.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace qn
{

enum class MemoEncoding { Cp932, Utf8 };

struct MemoFormat {
    MemoEncoding encoding = MemoEncoding::Cp932;
    bool bom = false; // a UTF-8 byte-order mark starts the file
    bool operator==(const MemoFormat&) const = default;
};

inline constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF. NUL is a character.
// `multiByte` tells whether a sequence of more than one byte occurs.
bool isValidUtf8(QByteArrayView bytes, bool* multiByte = nullptr);

// UTF-8 when the bytes start with a UTF-8 byte-order mark, or are valid UTF-8 holding at least
// one multi-byte sequence; code page 932 otherwise (plain ASCII included).
MemoFormat detectMemoFormat(QByteArrayView bytes);

// The line break that ends the first line: "\r\n", "\n" or "\r"; empty when there is none.
QByteArrayView firstLineBreak(QByteArrayView bytes);

// The text of a file of either encoding, for a program that takes in text from it (dropped
// files): UTF-8 when the bytes are UTF-8 by the rule above (the byte-order mark left out),
// code page 932 otherwise. Always valid UTF-8.
QByteArray fileTextAsUtf8(QByteArrayView bytes);

// Characters shown one by one, a blank between two, for messages that name them.
QString listedChars(const QString& chars);

} // namespace qn
