// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/openmemo.h"

#include "platform/files.h"

#include <utility>

namespace qn
{

bool TOpenMemo::openNext(MemoFile& next, const QString& path, QString* held)
{
    held->clear();
    // A missing file is not made here, so a row whose file has gone never brings back an
    // empty file in its place.
    if (next.open(path)) return true;
    if (!file.isOpen()) return false;
    *held = file.path();
    file.close();
    if (next.open(path)) return true;
    file.open(std::exchange(*held, QString()));
    return false;
}

void TOpenMemo::giveBack(const QString& held)
{
    if (!held.isEmpty()) file.open(held);
}

void TOpenMemo::take(MemoFile&& next, const QByteArray& bytes)
{
    file = std::move(next);
    reread(bytes);
}

void TOpenMemo::reread(const QByteArray& bytes)
{
    identity = identityOfFd(file.handle());
    gone = false;
    divert = false;
    m_bytes = bytes;
}

std::optional<QByteArray> TOpenMemo::open(const QString& path)
{
    MemoFile next;
    QString held;
    if (!openNext(next, path, &held)) return std::nullopt;
    std::optional<QByteArray> bytes = next.readAll();
    if (!bytes) {
        next.close();
        giveBack(held);
        return std::nullopt;
    }
    take(std::move(next), *bytes);
    return bytes;
}

bool TOpenMemo::save(const QString& path, const QByteArray& bytes)
{
    if (!file.isOpen() || file.path() != path) file.open(path);
    if (!file.isOpen() || !file.save(bytes)) return false;
    // The file holds our bytes now: whatever another program did to it is written over.
    reread(bytes);
    return true;
}

bool TOpenMemo::saveAsNew(const QString& path, const QByteArray& bytes)
{
    MemoFile made;
    if (path.isEmpty() || !create(path) || !made.open(path) || !made.save(bytes)) return false;
    take(std::move(made), bytes);
    return true;
}

bool TOpenMemo::create(const QString& path)
{
    return MemoFile::createEmpty(path);
}

bool TOpenMemo::rename(const QString& from, const QString& to, bool* renamed)
{
    // Our own lock is on the open file; it is let go for the rename.
    file.close();
    *renamed = !to.isEmpty() && fs::renameNoReplace(from, to);
    return file.open(*renamed ? to : from);
}

bool TOpenMemo::changedOnDisk(const QString& path) const
{
    return identity.exists() && identityOfPath(path) != identity;
}

} // namespace qn
