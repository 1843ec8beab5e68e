// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// File names are bytes on Linux and need not be valid UTF-8 (a code page 932 name unpacked
// from a Windows archive, say). Paths are held in QString without losing a byte: valid UTF-8
// decodes as usual, and every byte that is not part of valid UTF-8 becomes the unpaired low
// surrogate U+DC00 + byte, which decoded text never holds. Two paths are thus the same file
// name exactly when their strings are equal, and fileNameBytes() gives back the very bytes.
// Qt's own name conversion (QFile::encodeName) is lossy for such names: file operations on
// memo paths go through the functions of platform/files.h instead.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace qn
{

// The path string of raw file-name bytes.
QString fileNameFromBytes(QByteArrayView bytes);

// The bytes a path string stands for. Characters encode as UTF-8 and escaped bytes as
// themselves; an unpaired surrogate that is no escaped byte (it cannot come from a name)
// encodes as U+FFFD.
QByteArray fileNameBytes(QStringView path);

// True when the path holds bytes that are not valid UTF-8.
bool hasRawNameBytes(QStringView path);

// The path as the user reads it: each element that is valid UTF-8 as it is, each other element
// decoded as code page 932 (the usual origin of such names).
QString displayFileName(QStringView path);

} // namespace qn
