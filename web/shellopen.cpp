// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/shellopen.h"

#include "edit/synedit.h"
#include "platform/cp932.h"
#include "platform/home.h"
#include "platform/seams.h"
#include "platform/shell.h"

#include <QAction>

namespace qn
{
namespace
{

// One text is shared by the two empty-selection checks, in OpenWithShell and in
// actOpenPathExecute.
const QString kNothingSelected = QStringLiteral("文字列が選択されていません。");

} // namespace

// Any code without a case gives an empty string, and callers show a message only when the string
// is not empty; code 0 does have a message.
QString shellErrorMessage(int code)
{
    switch (code) {
    case 0:
        return QStringLiteral("メモリまたはリソースが不足しています。");
    case 2:
        return QStringLiteral("内部コマンドまたは外部コマンド、\n"
                              "操作可能なプログラムまたはバッチファイルとして認識されていません。");
    case 3:
        return QStringLiteral("指定したパスが見つかりませんでした。");
    case 5:
        return QStringLiteral("OSに指定したファイルへのアクセスを拒否されました。");
    case 8:
        return QStringLiteral("操作を完了するのに十分なメモリがありません。");
    case 11:
        return QStringLiteral("Win32用のexeでないか、\nexeイメージでエラーが発生しました。");
    case 26:
        return QStringLiteral("共有違反が発生しました。");
    case 27:
        return QStringLiteral("ファイルに関連付けられた物が不完全または無効です。");
    case 28:
        return QStringLiteral(
            "要求がタイムアウトしたので、\nDDEトランザクションを完了できませんでした。");
    case 29:
        return QStringLiteral("DDEトランザクションが失敗しました。");
    case 30:
        return QStringLiteral("他のDDEトランザクションが処理中なため、\n"
                              "DDEトランザクションを完了できませんでした。");
    case 31:
        return QStringLiteral("指定されたファイル拡張子に関連付けられた\n"
                              "アプリケーションがありません。");
    case 32:
        return QStringLiteral(
            "指定されたダイナミックリンクライブラリ(DLL)が見つかりませんでした。");
    default:
        return {};
    }
}

int OpenWithShell(const QByteArray& text)
{
    // The bytes are decoded from code page 932 first, so both overloads share the same checks and
    // messages.
    return OpenWithShell(cp932::decode(text));
}

int OpenWithShell(const QString& text)
{
    // X11 window managers place a started program's windows themselves, so there is no
    // owner window to move to the main window's corner first.
    if (text.isEmpty()) {
        MessageBox(kNothingSelected, kCaptionWarning);
        return -1;
    }
    // The text goes to the opener exactly as given, with no trimming of blanks or line breaks.
    const int code = ShellOpen(text);
    // A missing handler is told by the opener itself (it may learn so only later).
    const QString message = code == shellcode::kNoAssociation ? QString() : shellErrorMessage(code);
    // Codes that have no message are returned without showing anything.
    if (!message.isEmpty()) MessageBox(message, kCaptionError);
    return code;
}

void actOpenPathExecute(TSynEdit& editor)
{
    // Gives the same warning that OpenWithShell gives for empty text, so an empty selection never
    // reaches the opener.
    if (editor.selLength() <= 0) {
        MessageBox(kNothingSelected, kCaptionWarning);
        return;
    }
    OpenWithShell(editor.selectedText());
}

void actHelpExecute()
{
    // The return code is dropped and the quiet mode is passed, so opening the help shows no
    // message whatever the outcome.
    ShellOpen(Home().helpDir + QStringLiteral("Quellnote2.chm"), NoHandler::Quiet);
}

void installNoHandlerReport()
{
    // The report is set through the seam and so serves every caller that opens through it, not
    // only the actions connected here.
    setNoHandlerReport(
        [] { MessageBox(shellErrorMessage(shellcode::kNoAssociation), kCaptionError); });
}

void installOpenPathAndHelp(TSynEdit& editor, QAction* openPath, QAction* help)
{
    // The report is installed even when both actions are null.
    installNoHandlerReport();
    // The editor is the connection's context, so the slot goes away with the editor and the
    // captured reference is not used after it is destroyed.
    if (openPath)
        QObject::connect(openPath, &QAction::triggered, &editor,
                         [&editor] { actOpenPathExecute(editor); });
    if (help) QObject::connect(help, &QAction::triggered, &editor, [] { actHelpExecute(); });
}

} // namespace qn
