// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The address book dialog and its entry editor. The list in the dialog is the working copy:
// the file is read when the dialog opens and written only when it closes with OK.

#include "mail/addrbook.h"

#include <QDialog>

class QAction;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace qn
{

struct Settings;

// The entry editor; its caption is set before each use.
class TAddrCustomDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TAddrCustomDlg(QWidget* parent = nullptr);

    // The three fields as code page 932; line breaks typed or pasted become blanks, since an
    // entry is one line of the file.
    AddressEntry entry() const;
    void setEntry(const AddressEntry& e);
    // The address book is a code page 932 file: OK refuses characters it cannot hold.
    void accept() override;

    QLineEdit* LabeledEdit1; // 名前
    QLineEdit* LabeledEdit2; // メールアドレス
    QLineEdit* LabeledEdit3; // 備考
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
};

class TAddrListDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TAddrListDlg(QWidget* parent = nullptr);

    // Fills the list from the file, creating it empty when missing. A file that cannot be
    // read gives false after its message; a damaged one is shown with a warning first.
    bool LoadAddressBook(const QString& path);
    // Writes the list to the file; false after its message when it cannot be written.
    bool SaveAddressBook(const QString& path);

    void AddExecute();
    void EditExecute();
    void DelExecute();

    QList<AddressEntry> entries() const;

    // OK: refused, with the row selected and a message, while an entry would not read back
    // from the file as it is (a line break from a hand-edited file).
    void accept() override;

    QTreeWidget* ListView1;
    QAction* Add;
    QAction* Edit;
    QAction* Del;
    QPushButton* AddBtn;
    QPushButton* EditBtn;
    QPushButton* DelBtn;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    TAddrCustomDlg* AddrCustomDlg;

private:
    void addRow(const AddressEntry& e);
    void setRow(int row, const AddressEntry& e);
    int selectedRow() const;
};

inline const QString kSelectAddressText = QStringLiteral("アドレスを選択して下さい");

// The Tools menu's address book (actAddrList, F6): load, show, save on OK.
void actAddrListExecute(const Settings& s, QWidget* parent);

} // namespace qn
