// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writing a whole small file so that a crash or a full disk never leaves it half written.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <span>

namespace qn
{

// The bytes go into a new file beside `path` (created with `mode`, so private contents are
// never readable by others, not even for a moment), which is synced and renamed over `path`;
// the folder is synced after. On failure `path` is untouched and no temporary file is left.
bool writeFileSafely(const QString& path, const QByteArray& bytes, unsigned mode,
                     QString* error = nullptr);
// The same for a file made of pieces, written in order: a big one need not be copied into a
// buffer of the whole file first.
bool writeFileSafely(const QString& path, std::span<const QByteArrayView> pieces, unsigned mode,
                     QString* error = nullptr);

} // namespace qn
