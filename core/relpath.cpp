// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/relpath.h"

#include <QDir>
#include <QStringList>

namespace qn
{

QString relativeToBase(const QString& base, const QString& target)
{
    const bool baseRooted = base.startsWith(u'/');
    const bool targetRooted = target.startsWith(u'/');
    if (baseRooted != targetRooted) return target;

    // The base names a folder; only the part up to its last "/" counts, as for the target.
    const QStringList baseFolders =
        base.left(base.lastIndexOf(u'/') + 1).split(u'/', Qt::SkipEmptyParts);
    const qsizetype lastSlash = target.lastIndexOf(u'/');
    const QStringList targetFolders = target.left(lastSlash + 1).split(u'/', Qt::SkipEmptyParts);
    const QString lastElement = target.mid(lastSlash + 1);

    // Folders are compared exactly: on Linux /opt/Memo and /opt/memo are two folders.
    qsizetype common = 0;
    while (common < baseFolders.size() && common < targetFolders.size() &&
           baseFolders[common] == targetFolders[common])
        ++common;

    QString out;
    for (qsizetype i = common; i < baseFolders.size(); ++i)
        out += QStringLiteral("../");
    for (qsizetype i = common; i < targetFolders.size(); ++i)
        out += targetFolders[i] + u'/';
    return out + lastElement;
}

QString absoluteAgainst(const QString& dir, const QString& path)
{
    if (path.isEmpty()) return path;
    return QDir::cleanPath(QDir(dir).absoluteFilePath(path));
}

} // namespace qn
