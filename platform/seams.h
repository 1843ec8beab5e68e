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

namespace qn {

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
    // Texts for the buttons in their order (Ok/Yes first); empty keeps the standard ones.
    QStringList buttonTexts;
};

using MessageBoxHandler = std::function<MsgResult(const MessageBoxRequest&)>;
using ModalHandler = std::function<int(QDialog&)>;
using ClockHandler = std::function<QDateTime()>;
// (owner, title, folder to preselect) -> chosen folder, empty when cancelled.
using FolderBrowserHandler = std::function<QString(QWidget*, const QString&, const QString&)>;

// Every box of the program goes through here: no icon, owned by the main window.
MsgResult MessageBox(const QString& text, const QString& caption,
                     MsgButtons buttons = MsgButtons::Ok,
                     std::optional<MsgResult> defaultButton = std::nullopt);
MsgResult MessageBox(const MessageBoxRequest& request);
// Every modal dialog is run through here; returns QDialog::Accepted or Rejected.
int RunModal(QDialog& dialog);
QDateTime Now();
// The folder browser; returns the chosen folder's path, empty when cancelled.
QString BrowseForFolder(QWidget* owner, const QString& title, const QString& start);
// The folder of the executable, always ending in "/".
QString ExeDir();

// The window that owns message boxes; the main window sets itself here.
void setMessageBoxOwner(QWidget* owner);

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler h);
ModalHandler setModalHandler(ModalHandler h);
ClockHandler setClockHandler(ClockHandler h);
FolderBrowserHandler setFolderBrowserHandler(FolderBrowserHandler h);
QString setExeDirOverride(const QString& dir); // empty = the real folder

} // namespace qn
