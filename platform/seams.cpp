// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/seams.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>

namespace qn
{
namespace
{

// The main window given to setMessageBoxOwner; the QPointer becomes null once that window is
// destroyed, so no caller ever sees a dangling pointer.
QPointer<QWidget>& owner()
{
    static QPointer<QWidget> w;
    return w;
}

// Empty until setMainFocusReturn is called; ReturnFocusTo checks it before calling.
std::function<void()>& mainFocusReturn()
{
    static std::function<void()> h;
    return h;
}

// A box raised while the user works in a dialog belongs to that dialog: closing it must
// give the dialog back the keys, not the main window behind it.
QWidget* currentBoxOwner()
{
    // A running modal widget wins; next comes an active, visible dialog other than the main
    // window; otherwise the main window, which may be null.
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    QWidget* active = QApplication::activeWindow();
    if (active && active != owner() && active->isVisible() && qobject_cast<QDialog*>(active))
        return active;
    return owner();
}

MsgResult defaultMessageBox(const MessageBoxRequest& r)
{
    QMessageBox box(QMessageBox::NoIcon, r.caption, r.text, QMessageBox::NoButton, r.owner);
    switch (r.buttons) {
    case MsgButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MsgButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MsgButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case MsgButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    if (r.defaultButton) {
        switch (*r.defaultButton) {
        case MsgResult::Ok:
            box.setDefaultButton(QMessageBox::Ok);
            break;
        case MsgResult::Cancel:
            box.setDefaultButton(QMessageBox::Cancel);
            break;
        case MsgResult::Yes:
            box.setDefaultButton(QMessageBox::Yes);
            break;
        case MsgResult::No:
            box.setDefaultButton(QMessageBox::No);
            break;
        }
    }
    // Texts go to the buttons that exist, in the order Ok, Yes, No, Cancel, skipping absent ones:
    // a YesNoCancel box with texts {"A", "B"} gets Yes "A", No "B", and Cancel keeps its standard
    // text.
    if (!r.buttonTexts.isEmpty()) {
        const QList<QMessageBox::StandardButton> order = {QMessageBox::Ok, QMessageBox::Yes,
                                                          QMessageBox::No, QMessageBox::Cancel};
        qsizetype i = 0;
        for (const QMessageBox::StandardButton b : order) {
            QAbstractButton* button = box.button(b);
            if (!button) continue;
            if (i < r.buttonTexts.size()) button->setText(r.buttonTexts[i]);
            ++i;
        }
    }
    // exec returns the StandardButton that closed the box; Ok has no case of its own and arrives
    // through default.
    switch (box.exec()) {
    case QMessageBox::Yes:
        return MsgResult::Yes;
    case QMessageBox::No:
        return MsgResult::No;
    case QMessageBox::Cancel:
        return MsgResult::Cancel;
    default:
        // Esc on a Yes/No box closes it without an answer; treat it as the safe "No".
        return r.buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Ok;
    }
}

MessageBoxHandler& boxHandler()
{
    // The current box handler, defaultMessageBox until setMessageBoxHandler replaces it; the
    // modal, clock and browser handlers below follow the same pattern.
    static MessageBoxHandler h = defaultMessageBox;
    return h;
}
ModalHandler& modalHandler()
{
    static ModalHandler h = [](QDialog& d) { return d.exec(); };
    return h;
}
ClockHandler& clockHandler()
{
    static ClockHandler h = [] { return QDateTime::currentDateTime(); };
    return h;
}
QString defaultBrowse(QWidget* owner, const QString& title, const QString& start)
{
    return QFileDialog::getExistingDirectory(owner, title, start, QFileDialog::ShowDirsOnly);
}
FolderBrowserHandler& browserHandler()
{
    static FolderBrowserHandler h = defaultBrowse;
    return h;
}
QString& exeDirOverride()
{
    static QString dir;
    return dir;
}

// Appends a slash only when none ends the path: "/opt/app" becomes "/opt/app/", while "/" stays
// "/".
QString withSlash(QString dir)
{
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    return dir;
}

} // namespace

MsgResult MessageBox(const QString& text, const QString& caption, MsgButtons buttons,
                     std::optional<MsgResult> defaultButton, QWidget* boxOwner)
{
    // Forwards with an empty buttonTexts, so the standard button texts are kept.
    return MessageBox(MessageBoxRequest{text, caption, buttons, defaultButton, boxOwner, {}});
}

MsgResult MessageBox(MessageBoxRequest request)
{
    // An owner given by the caller is kept; only a missing one is chosen here.
    if (!request.owner) request.owner = currentBoxOwner();
    // Held as a QPointer because the owner may be destroyed while the box is open; focus then goes
    // back to the main window instead.
    const QPointer<QWidget> back = request.owner;
    const MsgResult result = boxHandler()(request);
    ReturnFocusTo(back ? back.data() : owner().data());
    return result;
}

int RunModal(QDialog& dialog)
{
    // The top-level window of the dialog's parent, or the main window for a dialog without a
    // parent.
    const QPointer<QWidget> back =
        dialog.parentWidget() ? dialog.parentWidget()->window() : owner().data();
    const int result = modalHandler()(dialog);
    ReturnFocusTo(back ? back.data() : owner().data());
    return result;
}

void ReturnFocusTo(QWidget* window)
{
    if (!window) return;
    // Normalised to the top-level window, so a child widget of the main window still matches
    // owner() below.
    window = window->window();
    // The main window gets its focus back through the handler rather than activateWindow; a window
    // that is not visible is left alone.
    if (window == owner()) {
        if (mainFocusReturn()) mainFocusReturn()();
    } else if (window->isVisible()) {
        window->activateWindow();
    }
}

void setMainFocusReturn(std::function<void()> handler)
{
    mainFocusReturn() = std::move(handler);
}

QDateTime Now()
{
    return clockHandler()();
}

QString BrowseForFolder(QWidget* browserOwner, const QString& title, const QString& start)
{
    // The focus target is chosen before the browser runs, while the handler still receives
    // browserOwner as given, possibly null.
    const QPointer<QWidget> back = browserOwner ? browserOwner : owner().data();
    const QString chosen = browserHandler()(browserOwner, title, start);
    ReturnFocusTo(back);
    return chosen;
}

QString ExeDir()
{
    // A non-empty override takes precedence over the real application folder.
    if (!exeDirOverride().isEmpty()) return withSlash(exeDirOverride());
    return withSlash(QCoreApplication::applicationDirPath());
}

void setMessageBoxOwner(QWidget* w)
{
    owner() = w;
}

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler h)
{
    // An empty handler restores the default; the previous handler is returned so the caller can
    // put it back later.
    return std::exchange(boxHandler(), h ? std::move(h) : MessageBoxHandler(defaultMessageBox));
}
ModalHandler setModalHandler(ModalHandler h)
{
    if (!h) h = [](QDialog& d) { return d.exec(); };
    return std::exchange(modalHandler(), std::move(h));
}
ClockHandler setClockHandler(ClockHandler h)
{
    if (!h) h = [] { return QDateTime::currentDateTime(); };
    return std::exchange(clockHandler(), std::move(h));
}
FolderBrowserHandler setFolderBrowserHandler(FolderBrowserHandler h)
{
    return std::exchange(browserHandler(), h ? std::move(h) : FolderBrowserHandler(defaultBrowse));
}
QString setExeDirOverride(const QString& dir)
{
    // Returns the previous override; passing an empty string returns ExeDir to the real folder.
    return std::exchange(exeDirOverride(), dir);
}

} // namespace qn
