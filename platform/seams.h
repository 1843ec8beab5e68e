// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The replaceable stand-ins for the services tests must control: message boxes, modal runs,
// the clock and the folder of the executable. Each has one default implementation; a test
// swaps in its own with the matching set...() function and restores it with a guard.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QDialog;
class QWidget;

namespace qn
{

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgResult { Ok, Cancel, Yes, No };

// The fixed captions of the program's boxes.
inline const QString kCaptionError = QStringLiteral("エラー");
inline const QString kCaptionWarning = QStringLiteral("警告");
inline const QString kCaptionInfo = QStringLiteral("インフォメーション");
inline const QString kCaptionConfirm = QStringLiteral("確認");
inline const QString kCaptionDone = QStringLiteral("完了");

struct MessageBoxRequest {
    QString text;
    QString caption;
    MsgButtons buttons = MsgButtons::Ok;
    // The button Enter presses; none given: the box's own choice.
    std::optional<MsgResult> defaultButton;
    // The window the box belongs to: the dialog it was raised from, else the main window.
    QWidget* owner = nullptr;
    // Texts for the buttons in their order (Ok/Yes first); empty keeps the standard ones.
    QStringList buttonTexts;
};

using MessageBoxHandler = std::function<MsgResult(const MessageBoxRequest&)>;
using ModalHandler = std::function<int(QDialog&)>;
using ClockHandler = std::function<QDateTime()>;
// (owner, title, folder to preselect) -> chosen folder, empty when cancelled.
using FolderBrowserHandler = std::function<QString(QWidget*, const QString&, const QString&)>;

// Every box of the program goes through here: no icon, owned by owner when given, else by
// the modal or active dialog the user works in, else by the main window. When it closes,
// its owner is active again (the main window with the editor focused).
MsgResult MessageBox(const QString& text, const QString& caption,
                     MsgButtons buttons = MsgButtons::Ok,
                     std::optional<MsgResult> defaultButton = std::nullopt,
                     QWidget* owner = nullptr);
// The same with every field of the request; the owner, when not given, as above.
MsgResult MessageBox(MessageBoxRequest request);
// Every modal dialog is run through here; returns QDialog::Accepted or Rejected. When it
// closes, the window it belongs to is active again.
int RunModal(QDialog& dialog);
QDateTime Now();
// The folder browser; returns the chosen folder's path, empty when cancelled.
QString BrowseForFolder(QWidget* owner, const QString& title, const QString& start);
// The folder of the executable, always ending in "/".
QString ExeDir();

// The window that owns message boxes; the main window sets itself here.
void setMessageBoxOwner(QWidget* owner);
// Runs when a box or dialog that belongs to the main window has closed; the main window
// gives its editor the keyboard focus back.
void setMainFocusReturn(std::function<void()> handler);
// Makes window active again after a box or dialog of it closed (the main window through
// the handler above).
void ReturnFocusTo(QWidget* window);

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler h);
ModalHandler setModalHandler(ModalHandler h);
ClockHandler setClockHandler(ClockHandler h);
FolderBrowserHandler setFolderBrowserHandler(FolderBrowserHandler h);
QString setExeDirOverride(const QString& dir); // empty = the real folder

} // namespace qn
