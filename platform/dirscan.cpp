// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dirscan.h"

#include "platform/filename.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace qn
{

namespace
{

// Who is asking to write: enough to decide "read-only" from the permission bits alone, so one
// stat per entry answers every attribute. The bits are used rather than access(W_OK) because
// for root access() always succeeds, and a memo marked read-only must stay out of the list for
// root as well.
struct Writer {
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
    bool readOnlyFs = false;

    explicit Writer(const QByteArray& folder)
    {
        uid = geteuid();
        gid = getegid();
        const int n = getgroups(0, nullptr);
        if (n > 0) {
            groups.resize(static_cast<size_t>(n));
            const int got = getgroups(n, groups.data());
            groups.resize(got > 0 ? static_cast<size_t>(got) : 0);
        }
        struct statvfs vfs;
        readOnlyFs = statvfs(folder.constData(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY) != 0;
    }

    bool mayWrite(const struct stat& st) const
    {
        if (readOnlyFs) return false;
        // Root ignores ownership, so only a file with no write bit at all is read-only for it.
        if (uid == 0) return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
        if (st.st_uid == uid) return (st.st_mode & S_IWUSR) != 0;
        if (st.st_gid == gid || std::find(groups.begin(), groups.end(), st.st_gid) != groups.end())
            return (st.st_mode & S_IWGRP) != 0;
        return (st.st_mode & S_IWOTH) != 0;
    }
};

quint32 typeAttributes(mode_t mode)
{
    if (S_ISDIR(mode)) return kAttrDirectory;
    if (S_ISREG(mode)) return kAttrArchive;
    return kAttrSystem;
}

// Attributes of an entry known through a stat that followed symlinks.
quint32 attributesOf(const char* name, const struct stat& st, const Writer& writer)
{
    quint32 attr = typeAttributes(st.st_mode);
    if (name[0] == '.') attr |= kAttrHidden;
    if (!writer.mayWrite(st)) attr |= kAttrReadOnly;
    return attr;
}

// The part of a file name from its last dot on; empty without a dot.
QStringView extensionOf(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QStringView() : name.mid(dot);
}

} // namespace

quint32 fileAttributes(const QString& path)
{
    const QByteArray enc = fileNameBytes(path);
    const qsizetype slash = enc.lastIndexOf('/');
    const QByteArray name = enc.mid(slash + 1);
    const QByteArray dir = slash < 0    ? QByteArray(".")
                           : slash == 0 ? QByteArray("/")
                                        : enc.left(slash);
    struct stat st;
    if (stat(enc.constData(), &st) != 0) {
        // A symlink whose target is gone is still an entry, just not a regular file.
        if (lstat(enc.constData(), &st) != 0) return kInvalidFileAttributes;
        return kAttrSystem | (name.startsWith('.') ? kAttrHidden : 0u);
    }
    return attributesOf(name.constData(), st, Writer(dir));
}

namespace
{

bool scanFolder(QStringList& out, std::vector<FileTimes>* times, const QString& folder,
                const QStringList& permitFileExt, quint32 noPermitAttr)
{
    const QByteArray encFolder = fileNameBytes(folder);
    struct stat folderStat;
    if (stat(encFolder.constData(), &folderStat) != 0 || !S_ISDIR(folderStat.st_mode)) return false;

    // A handful of extensions at most: a flat list beats hashing.
    std::vector<QString> exts;
    exts.reserve(static_cast<size_t>(permitFileExt.size()));
    for (const QString& e : permitFileExt)
        exts.push_back(e.toCaseFolded());
    const auto permitted = [&exts](QStringView ext) {
        for (const QString& e : exts)
            if (ext.compare(e, Qt::CaseInsensitive) == 0) return true;
        return false;
    };

    DIR* dir = opendir(encFolder.constData());
    if (!dir) return true; // it exists but cannot be listed: no memos to show
    const int fd = dirfd(dir);
    const Writer writer(encFolder);
    // The read-only bit is the only one that needs the mode; the others come from the name and,
    // for regular files and folders, from the entry type readdir already knows.
    const bool needMode = (noPermitAttr & kAttrReadOnly) != 0;
    const QString prefix = folder + u'/';

    while (const dirent* e = readdir(dir)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))) continue;
        if (e->d_type == DT_DIR) continue;

        // Names are bytes: one that is not UTF-8 keeps them (platform/filename.h).
        const QString name = fileNameFromBytes(QByteArrayView(n));
        if (!permitted(extensionOf(name))) continue;

        quint32 attr;
        struct stat st;
        if (e->d_type == DT_REG && !needMode && !times) {
            attr = kAttrArchive | (n[0] == '.' ? kAttrHidden : 0u);
        } else {
            if (fstatat(fd, n, &st, 0) == 0) {
                attr = attributesOf(n, st, writer);
            } else {
                continue; // a link to nothing is no memo, or the entry vanished while we looked
            }
        }
        if (attr & kAttrDirectory) continue;
        if (attr & noPermitAttr) continue;
        out.append(prefix + name);
        if (times) times->push_back(FileTimes{st.st_mtim.tv_sec, static_cast<qint64>(st.st_size)});
    }
    closedir(dir);
    return true;
}

} // namespace

bool ScanUserDir(QStringList& out, const QString& folder, const QStringList& permitFileExt,
                 quint32 noPermitAttr)
{
    return scanFolder(out, nullptr, folder, permitFileExt, noPermitAttr);
}

bool ScanUserDir(QStringList& out, std::vector<FileTimes>& times, const QString& folder,
                 const QStringList& permitFileExt, quint32 noPermitAttr)
{
    return scanFolder(out, &times, folder, permitFileExt, noPermitAttr);
}

std::optional<FileTimes> fileTimes(const QString& path)
{
    const QByteArray enc = fileNameBytes(path);
    struct stat st;
    if (stat(enc.constData(), &st) != 0) return std::nullopt;
    return FileTimes{st.st_mtim.tv_sec, static_cast<qint64>(st.st_size)};
}

std::vector<std::optional<FileTimes>> fileTimesOf(const QStringList& paths)
{
    std::vector<std::optional<FileTimes>> out;
    out.reserve(size_t(paths.size()));
    QString folder; // the folder dfd stands for, as the paths spell it
    bool opened = false;
    int dfd = -1;
    for (const QString& path : paths) {
        const qsizetype slash = path.lastIndexOf(u'/');
        struct stat st;
        int rc;
        if (slash <= 0) {
            rc = stat(fileNameBytes(path).constData(), &st);
        } else {
            const QStringView dir = QStringView(path).left(slash);
            if (!opened || dir != folder) {
                if (dfd >= 0) close(dfd);
                folder = dir.toString();
                dfd = open(fileNameBytes(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
                opened = true;
            }
            // Only the name is encoded for each file of the folder.
            rc = dfd >= 0
                     ? fstatat(dfd, fileNameBytes(QStringView(path).mid(slash + 1)).constData(),
                               &st, 0)
                     : stat(fileNameBytes(path).constData(), &st);
        }
        if (rc == 0)
            out.push_back(FileTimes{st.st_mtim.tv_sec, static_cast<qint64>(st.st_size)});
        else
            out.push_back(std::nullopt);
    }
    if (dfd >= 0) close(dfd);
    return out;
}

} // namespace qn
