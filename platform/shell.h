// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Opening things on the desktop: a document or folder with the handler the desktop associates
// with it (xdg-open), a URL in the browser, an executable file started directly. Nothing ever
// goes through a shell command line. The launcher is replaceable so tests can record what would
// be started instead of starting it.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>

namespace qn
{

// The result codes of an open. Anything above 32 means the program was started; the failures
// are the codes the launch command translates into its messages.
namespace shellcode
{
inline constexpr int kStarted = 33;
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kAccessDenied = 5;
inline constexpr int kBadExecutable = 11;
inline constexpr int kNoAssociation = 31;
} // namespace shellcode

struct Launch {
    enum Kind {
        Open,    // program is xdg-open, the one argument is what it opens
        Execute, // program is the absolute path of an executable file, no arguments
    };
    Kind kind = Open;
    QString program;
    QStringList arguments;
    // Set when a missing handler is to be reported: the real launcher watches xdg-open and
    // calls this when it ends without having found a program for what it was to open.
    std::function<void()> noHandler;
};

// Starts the program so that it outlives this one; false when it could not be started.
using LaunchHandler = std::function<bool(const Launch&)>;
// Replaces the launcher and returns the previous one; an empty handler restores the real one.
LaunchHandler setLaunchHandler(LaunchHandler h);

// Whether an open that finds no program for its target says so. The desktop's opener can
// only tell after it was started, so the code-31 result may come late, through the handler
// below; Report calls it in that case and also when there is no opener at all (the code 31
// returned at once), so the caller need not show that code itself.
enum class NoHandler { Report, Quiet };
// What shows that nothing on this desktop opens a target (the code-31 message).
void setNoHandlerReport(std::function<void()> report);

// Opens a path, a command name found on PATH, or a URL (text starting with a scheme such as
// "http:" or "mailto:"). The text is used as given: not trimmed, not unquoted.
int ShellOpen(const QString& target, NoHandler mode = NoHandler::Report);

// Opens a URL held as bytes, which may carry any byte the URL was built from.
int ShellOpenUrl(QByteArrayView url, NoHandler mode = NoHandler::Report);

// The URL as handed to xdg-open: controls, the blank, DEL and the bytes from 0x80 are
// percent-encoded; every other byte, the percent sign included, stays as it is, so the server
// receives the very bytes the URL was built from.
QByteArray urlForHandOver(QByteArrayView url);

} // namespace qn
