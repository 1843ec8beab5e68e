// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qn
{
namespace
{

using namespace shellcode;

// xdg-open's exit codes for "no method available" and "the desktop's opener failed", which
// is how the desktops' own openers answer a type that nothing handles.
constexpr int kXdgNoMethod = 3;
constexpr int kXdgFailed = 4;

bool realLaunch(const Launch& l)
{
    QString program = l.program;
    if (!program.contains(QLatin1Char('/'))) {
        program = QStandardPaths::findExecutable(program);
        if (program.isEmpty()) return false;
    }
    if (l.kind == Launch::Execute || !l.noHandler)
        return QProcess::startDetached(program, l.arguments);
    // Watched, to learn whether it found a handler. The process object is never destroyed
    // while xdg-open runs (in some desktops it waits for the program it started), so ending
    // this program does not kill it.
    auto* opener = new QProcess;
    opener->setProgram(program);
    opener->setArguments(l.arguments);
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, noHandler = l.noHandler](int exitCode, QProcess::ExitStatus status) {
                         opener->deleteLater();
                         if (status == QProcess::NormalExit &&
                             (exitCode == kXdgNoMethod || exitCode == kXdgFailed))
                             noHandler();
                     });
    opener->start();
    if (!opener->waitForStarted()) {
        delete opener;
        return false;
    }
    return true;
}

LaunchHandler& launchHandler()
{
    static LaunchHandler h = realLaunch;
    return h;
}

std::function<void()>& noHandlerReport()
{
    static std::function<void()> r;
    return r;
}

// A scheme of two letters or more, so that a drive letter of a pasted Windows path is not
// taken for one.
bool startsWithScheme(const QString& text)
{
    const auto isAlpha = [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    };
    if (text.isEmpty() || !isAlpha(text[0])) return false;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char(':')) return i >= 2;
        if (!isAlpha(c) && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')) &&
            c != QLatin1Char('+') && c != QLatin1Char('-') && c != QLatin1Char('.'))
            return false;
    }
    return false;
}

int openFailure(Launch::Kind kind)
{
    // xdg-open missing means nothing on this desktop handles documents; an executable that
    // exec refuses is not a program this system can run.
    return kind == Launch::Open ? kNoAssociation : kBadExecutable;
}

int launch(Launch l, NoHandler mode)
{
    const Launch::Kind kind = l.kind;
    if (mode == NoHandler::Report && kind == Launch::Open)
        l.noHandler = [] {
            if (noHandlerReport()) noHandlerReport()();
        };
    const int code = launchHandler()(l) ? kStarted : openFailure(kind);
    if (code == kNoAssociation && l.noHandler) l.noHandler();
    return code;
}

// Why stat() failed on a path, as a launch code.
int missingCode(int err, const QString& absolute)
{
    switch (err) {
    case EACCES:
    case EPERM:
        return kAccessDenied;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return kPathNotFound;
    case ENOENT: {
        // The last element may be the only one missing (a missing file) or a folder on the
        // way may be missing too (a missing path).
        const qsizetype slash = absolute.lastIndexOf(QLatin1Char('/'));
        const QString parent = slash <= 0 ? QStringLiteral("/") : absolute.left(slash);
        struct stat st {
        };
        if (::stat(QFile::encodeName(parent).constData(), &st) == 0)
            return S_ISDIR(st.st_mode) ? kFileNotFound : kPathNotFound;
        return errno == EACCES || errno == EPERM ? kAccessDenied : kPathNotFound;
    }
    default:
        return kFileNotFound;
    }
}

// Whether this process may read the file or folder, judged by trying, so that the process's
// effective rights count rather than the real user's.
bool readable(const QByteArray& native)
{
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    return errno != EACCES && errno != EPERM;
}

int openPath(const QString& absolute, NoHandler mode)
{
    const QByteArray native = QFile::encodeName(absolute);
    struct stat st {
    };
    if (::stat(native.constData(), &st) != 0) return missingCode(errno, absolute);
    if (S_ISREG(st.st_mode) && ::faccessat(AT_FDCWD, native.constData(), X_OK, AT_EACCESS) == 0)
        return launch({Launch::Execute, absolute, {}, {}}, mode);
    if (!readable(native)) return kAccessDenied;
    return launch({Launch::Open, QStringLiteral("xdg-open"), {absolute}, {}}, mode);
}

} // namespace

LaunchHandler setLaunchHandler(LaunchHandler h)
{
    return std::exchange(launchHandler(), h ? std::move(h) : LaunchHandler(realLaunch));
}

QByteArray urlForHandOver(QByteArrayView url)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(url.size());
    for (const char ch : url) {
        const auto b = static_cast<unsigned char>(ch);
        if (b <= 0x20 || b >= 0x7F) {
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 0x0F];
        } else {
            out += ch;
        }
    }
    return out;
}

void setNoHandlerReport(std::function<void()> report)
{
    noHandlerReport() = std::move(report);
}

int ShellOpenUrl(QByteArrayView url, NoHandler mode)
{
    return launch(
        {Launch::Open, QStringLiteral("xdg-open"), {QString::fromLatin1(urlForHandOver(url))}, {}},
        mode);
}

int ShellOpen(const QString& target, NoHandler mode)
{
    if (startsWithScheme(target)) return ShellOpenUrl(target.toUtf8(), mode);
    // No file has an empty name or one with a NUL in it.
    if (target.isEmpty() || target.contains(QChar(0))) return kFileNotFound;
    // A bare name is looked up as a command first, as a command line would do.
    if (!target.contains(QLatin1Char('/'))) {
        const QString found = QStandardPaths::findExecutable(target);
        if (!found.isEmpty() && QFileInfo(found).isFile())
            return launch({Launch::Execute, found, {}, {}}, mode);
    }
    // Not cleaned: "link/.." is resolved by the file system, not by dropping text.
    if (target.startsWith(QLatin1Char('/'))) return openPath(target, mode);
    return openPath(QDir::currentPath() + QLatin1Char('/') + target, mode);
}

} // namespace qn
