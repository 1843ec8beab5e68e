// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Handing the editor's selection to the desktop ("選択範囲を実行する") and opening the help file.

#include <QByteArray>
#include <QString>

class QAction;

namespace qn
{

class TSynEdit;

// The message the launch command shows for a failure code; empty when it shows none.
QString shellErrorMessage(int code);

// Opens code page 932 text as a path, command name or URL, exactly as given (line breaks and
// surrounding blanks included), and shows the message of the failure, if any (a missing
// handler through the handler that installOpenPathAndHelp sets). Returns the code of the
// open, or -1 when the text was empty and only the warning was shown.
int OpenWithShell(const QByteArray& text);
int OpenWithShell(const QString& text);

// The launch command: the editor's selection through OpenWithShell.
void actOpenPathExecute(TSynEdit& editor);

// Opens Quellnote2.chm beside the executable; reports nothing whatever happens.
void actHelpExecute();

// Web searches, links and the launch command say when nothing on the desktop opens what they
// hand over (the code-31 message), instead of doing nothing.
void installNoHandlerReport();

// Connects the launch command (actOpenPath) on the editor and the help command (actHelp),
// and installs the report above. Either action may be missing.
void installOpenPathAndHelp(TSynEdit& editor, QAction* openPath, QAction* help);

} // namespace qn
