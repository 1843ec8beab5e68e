// SPDX-License-Identifier: GPL-3.0-or-later
// The address book and send dialogs, driven through the modal seam; sending goes to real
// servers on loopback (tests/mail/mailservers.h).

#include "apphelpers.h"
#include "core/pzconv.h"
#include "core/settings.h"
#include "edit/synedit.h"
#include "mail/addrdialogs.h"
#include "mail/mailservers.h"
#include "mail/mailtestutil.h"
#include "mail/sendmail.h"
#include "mail/sendmaildlg.h"
#include "mail/sendprogress.h"
#include "platform/cp932.h"
#include "platform/seams.h"
#include "settings/apply.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTimeZone>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

namespace
{

using namespace qn;
using namespace qn::test;

// Turns a UTF-8 literal into code page 932 bytes, the encoding in which these tests write address
// files and memos.
QByteArray sj(const char* utf8)
{
    return cp932::fromUtf8(utf8);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A missing file gives a marker text instead of empty bytes, so it never passes for an empty
    // file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Records every box and answers from a queue (OK, or Yes for questions, when it is empty);
// runs every modal dialog through the script set for its kind.
class Seams
{
public:
    // Counts every dialog that went through the modal seam, including those without a script.
    int modalRuns = 0;
    // Scripts for each dialog kind; a dialog without one is rejected at once.
    std::function<int(TAddrListDlg&)> onList;
    std::function<int(TAddrCustomDlg&)> onEditor;
    std::function<int(TSendMailDlgA&)> onSend;
    std::function<int(TSendProgressDlg&)> onProgress;

private:
    qn::test::BoxRecorder m_recorder{true};
    qn::test::SeamGuard<ModalHandler> m_modal{
        setModalHandler, [this](QDialog& d) {
            ++modalRuns;
            if (auto* list = qobject_cast<TAddrListDlg*>(&d))
                return onList ? onList(*list) : int(QDialog::Rejected);
            if (auto* editor = qobject_cast<TAddrCustomDlg*>(&d))
                return onEditor ? onEditor(*editor) : int(QDialog::Rejected);
            if (auto* send = qobject_cast<TSendMailDlgA*>(&d))
                return onSend ? onSend(*send) : int(QDialog::Rejected);
            // The progress window runs for real unless a test drives it.
            if (auto* progress = qobject_cast<TSendProgressDlg*>(&d))
                return onProgress ? onProgress(*progress) : progress->exec();
            // Any other dialog class fails the test and is rejected, so the command goes on.
            ADD_FAILURE() << "an unexpected dialog was run";
            return int(QDialog::Rejected);
        }};
    qn::test::SeamGuard<ClockHandler> m_clock{
        setClockHandler,
        [] { return QDateTime(QDate(2005, 10, 10), QTime(13, 30, 10), QTimeZone(9 * 3600)); }};

public:
    // Members are made in the order they are declared, so these references bind to a recorder that
    // already exists.
    std::vector<MessageBoxRequest>& boxes = m_recorder.boxes;
    std::deque<MsgResult>& answers = m_recorder.answers;
};

// Fills the entry editor as a user would and presses OK; keeps the caption it was shown with.
std::function<int(TAddrCustomDlg&)> typeEntry(QString name, QString address, QString note,
                                              QString* caption = nullptr)
{
    // Everything is captured by copy, so the script outlives this call. The caption pointer must
    // still be valid when the dialog runs, and the returned result shows whether OK was accepted
    // or refused.
    return [=](TAddrCustomDlg& d) {
        if (caption) *caption = d.windowTitle();
        d.LabeledEdit1->setText(name);
        d.LabeledEdit2->setText(address);
        d.LabeledEdit3->setText(note);
        d.OKBtn->click();
        return d.result();
    };
}

void selectRow(TAddrListDlg& d, int row)
{
    // Clearing first leaves exactly the wanted row selected.
    d.ListView1->clearSelection();
    d.ListView1->topLevelItem(row)->setSelected(true);
}

class AddrListDialog : public ::testing::Test
{
protected:
    // Every test gets its own address file in a fresh temporary folder, and its own Seams with
    // empty recordings.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        s.AddrFile = dir.filePath(QStringLiteral("Addr.dat"));
    }
    QTemporaryDir dir;
    Settings s;
    Seams seams;
};

TEST_F(AddrListDialog, LayoutAndCaptions)
{
    TAddrListDlg d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("アドレス帳"));
    ASSERT_EQ(d.ListView1->columnCount(), 3);
    const QStringList headers{QStringLiteral("名前"), QStringLiteral("メールアドレス"),
                              QStringLiteral("備考")};
    // Column widths in pixels, in the order of the headers.
    const int widths[] = {90, 140, 140};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(d.ListView1->headerItem()->text(c), headers[c]);
        EXPECT_EQ(d.ListView1->columnWidth(c), widths[c]);
    }
    EXPECT_EQ(d.ListView1->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(d.ListView1->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(d.AddBtn->text(), QStringLiteral("追加"));
    EXPECT_EQ(d.EditBtn->text(), QStringLiteral("編集"));
    EXPECT_EQ(d.DelBtn->text(), QStringLiteral("削除"));
    EXPECT_EQ(d.OKBtn->text(), QStringLiteral("OK"));
    EXPECT_TRUE(d.OKBtn->isDefault());
    EXPECT_EQ(d.CancelBtn->text(), QStringLiteral("キャンセル"));
}

// OK on a book that did not exist writes an empty file and shows no box.
TEST_F(AddrListDialog, FirstUseLeavesAnEmptyFile)
{
    seams.onList = [](TAddrListDlg& d) {
        d.OKBtn->click();
        return d.result();
    };
    actAddrListExecute(s, nullptr);
    ASSERT_TRUE(QFile::exists(s.AddrFile));
    EXPECT_EQ(readAll(s.AddrFile), QByteArray());
    EXPECT_TRUE(seams.boxes.empty());
}

// Each field is quoted, quotes inside are doubled, a comma inside quotes stays, and every row ends
// with a comma and CRLF. For example, say "hi" is written as "say ""hi""", all in code page 932.
TEST_F(AddrListDialog, AddThenOkWritesTheFile)
{
    QString caption;
    seams.onEditor = typeEntry(QStringLiteral("山田, 太郎"), QStringLiteral("taro@example.jp"),
                               QStringLiteral("say \"hi\""), &caption);
    seams.onList = [](TAddrListDlg& d) {
        d.AddBtn->click();
        d.OKBtn->click();
        return d.result();
    };
    actAddrListExecute(s, nullptr);
    EXPECT_EQ(caption, QStringLiteral("アドレス追加"));
    EXPECT_EQ(readAll(s.AddrFile),
              sj("\"山田, 太郎\",\"taro@example.jp\",\"say \"\"hi\"\"\",\r\n"));
}

// The first OK is refused and the editor stays open. The warning lists each character code page
// 932 cannot hold, separated by a space; after the name and the note are mended, the second OK is
// taken.
TEST_F(AddrListDialog, EntryCp932CannotHoldIsRefusedInTheDialog)
{
    int okClicks = 0;
    bool stillOpen = false;
    seams.onEditor = [&](TAddrCustomDlg& d) {
        d.LabeledEdit1->setText(QStringLiteral("𠮷田"));
        d.LabeledEdit2->setText(QStringLiteral("yoshida@example.jp"));
        d.LabeledEdit3->setText(QStringLiteral("é"));
        d.OKBtn->click();
        ++okClicks;
        // True when the first OK did not accept the dialog.
        stillOpen = d.result() != QDialog::Accepted;
        // The user mends the name and the note, then OK takes it.
        d.LabeledEdit1->setText(QStringLiteral("吉田"));
        d.LabeledEdit3->setText(QStringLiteral("-"));
        d.OKBtn->click();
        return d.result();
    };
    seams.onList = [](TAddrListDlg& d) {
        d.AddBtn->click();
        d.OKBtn->click();
        return d.result();
    };
    actAddrListExecute(s, nullptr);
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(seams.boxes.size(), 1u);
    EXPECT_EQ(seams.boxes[0].caption, QStringLiteral("警告"));
    EXPECT_EQ(seams.boxes[0].text,
              QStringLiteral("以下の文字はアドレス帳に保存できません。\n𠮷 é"));
    EXPECT_EQ(readAll(s.AddrFile), sj("\"吉田\",\"yoshida@example.jp\",\"-\",\r\n"));
}

// In the dialog, A is deleted and C added, yet Cancel leaves the file byte for byte as it was.
TEST_F(AddrListDialog, CancelDropsEveryChange)
{
    const QByteArray before = "\"A\",\"a@x\",\"\",\r\n\"B\",\"b@x\",\"\",\r\n";
    writeAll(s.AddrFile, before);
    seams.onEditor = typeEntry(QStringLiteral("C"), QStringLiteral("c@x"), {});
    seams.onList = [](TAddrListDlg& d) {
        d.AddBtn->click();
        selectRow(d, 0);
        d.DelBtn->click();
        EXPECT_EQ(d.ListView1->topLevelItemCount(), 2); // B and C
        d.CancelBtn->click();
        return d.result();
    };
    actAddrListExecute(s, nullptr);
    EXPECT_EQ(readAll(s.AddrFile), before);
}

// The editor opens filled with the selected row and under the edit caption; OK replaces that row
// in place.
TEST_F(AddrListDialog, EditReplacesTheSelectedRow)
{
    writeAll(s.AddrFile, "\"A\",\"a@x\",\"n\",\r\n\"B\",\"b@x\",\"\",\r\n");
    QString caption, shownName;
    seams.onEditor = [&](TAddrCustomDlg& d) {
        shownName = d.LabeledEdit1->text();
        return typeEntry(QStringLiteral("B2"), QStringLiteral("b2@x"), QStringLiteral("new"),
                         &caption)(d);
    };
    seams.onList = [](TAddrListDlg& d) {
        selectRow(d, 1);
        d.EditBtn->click();
        d.OKBtn->click();
        return d.result();
    };
    actAddrListExecute(s, nullptr);
    EXPECT_EQ(caption, QStringLiteral("アドレス編集"));
    EXPECT_EQ(shownName, QStringLiteral("B"));
    EXPECT_EQ(readAll(s.AddrFile), "\"A\",\"a@x\",\"n\",\r\n\"B2\",\"b2@x\",\"new\",\r\n");
}

// Edit is pressed without selecting anything. With entries the editor opens on the first row; with
// an empty book one warning is shown and the editor never runs, so the name stays empty.
TEST_F(AddrListDialog, FirstRowIsReallySelectedWhenTheDialogOpens)
{
    struct Row {
        const char* name;
        QByteArray book;
        QString edited; // the name the editor shows; empty: the warning instead
    };
    const Row rows[] = {
        {"two entries", "\"A\",\"a@x\",\"n\",\r\n\"B\",\"b@x\",\"\",\r\n", QStringLiteral("A")},
        {"empty book", QByteArray(), QString()},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        writeAll(s.AddrFile, r.book);
        // The recorder and the editor script are reset for each row, since the fixture is shared
        // by both rows.
        seams.boxes.clear();
        QString shownName;
        seams.onEditor = [&](TAddrCustomDlg& d) {
            shownName = d.LabeledEdit1->text();
            return int(QDialog::Rejected);
        };
        seams.onList = [](TAddrListDlg& d) {
            d.EditBtn->click(); // straight away, as the user sees the first row marked
            d.CancelBtn->click();
            return d.result();
        };
        actAddrListExecute(s, nullptr);
        EXPECT_EQ(shownName, r.edited);
        EXPECT_EQ(seams.boxes.size(), r.edited.isEmpty() ? 1u : 0u);
    }
}

TEST_F(AddrListDialog, DoubleClickOnARowEditsIt)
{
    writeAll(s.AddrFile, "\"A\",\"a@x\",\"n\",\r\n\"B\",\"b@x\",\"\",\r\n");
    QString caption;
    seams.onEditor = typeEntry(QStringLiteral("B2"), QStringLiteral("b2@x"), QString(), &caption);
    seams.onList = [](TAddrListDlg& d) {
        // The dialog is shown so that the item has real geometry for visualItemRect.
        d.show();
        QWidget* viewport = d.ListView1->viewport();
        const QPoint at = d.ListView1->visualItemRect(d.ListView1->topLevelItem(1)).center();
        const QPoint global = viewport->mapToGlobal(at);
        // Press, release, double-click and release is the order of events for a real double-click.
        // Each release carries no pressed buttons, and the events go to the viewport, where an
        // item view takes its mouse input.
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                        QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, at, global, Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
            QApplication::sendEvent(viewport, &e);
        }
        d.OKBtn->click();
        return d.result();
    };
    actAddrListExecute(s, nullptr);
    EXPECT_EQ(caption, QStringLiteral("アドレス編集"));
    EXPECT_EQ(readAll(s.AddrFile), "\"A\",\"a@x\",\"n\",\r\n\"B2\",\"b2@x\",\"\",\r\n");
}

// Edit and Delete with nothing selected each warn once, with only an OK button, and the file is
// not touched.
TEST_F(AddrListDialog, EditOrDeleteWithoutSelectionWarns)
{
    const QByteArray before = "\"A\",\"a@x\",\"\",\r\n";
    writeAll(s.AddrFile, before);
    seams.onList = [](TAddrListDlg& d) {
        d.ListView1->clearSelection();
        d.EditBtn->click();
        d.DelBtn->click();
        d.OKBtn->click();
        return d.result();
    };
    actAddrListExecute(s, nullptr);
    ASSERT_EQ(seams.boxes.size(), 2u);
    for (const auto& box : seams.boxes) {
        EXPECT_EQ(box.text, QStringLiteral("アドレスを選択して下さい"));
        EXPECT_EQ(box.caption, QStringLiteral("警告"));
        EXPECT_EQ(box.buttons, MsgButtons::Ok);
    }
    EXPECT_EQ(readAll(s.AddrFile), before);
}

TEST_F(AddrListDialog, DeleteAsksWithTheNameInQuotes)
{
    const struct {
        const char* name;
        MsgResult answer;
        QByteArray after;
    } rows[] = {
        {"no keeps the row", MsgResult::No, "\"A\",\"a@x\",\"\",\r\n\"Bob\",\"b@x\",\"\",\r\n"},
        {"yes removes it", MsgResult::Yes, "\"A\",\"a@x\",\"\",\r\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        writeAll(s.AddrFile, "\"A\",\"a@x\",\"\",\r\n\"Bob\",\"b@x\",\"\",\r\n");
        seams.boxes.clear();
        // One queued answer for the one confirmation the delete asks.
        seams.answers = {row.answer};
        seams.onList = [](TAddrListDlg& d) {
            selectRow(d, 1);
            d.DelBtn->click();
            d.OKBtn->click();
            return d.result();
        };
        actAddrListExecute(s, nullptr);
        ASSERT_EQ(seams.boxes.size(), 1u);
        EXPECT_EQ(seams.boxes[0].text, QStringLiteral("\"Bob\"を削除します。\nよろしいですか？"));
        EXPECT_EQ(seams.boxes[0].caption, QStringLiteral("確認"));
        EXPECT_EQ(seams.boxes[0].buttons, MsgButtons::YesNo);
        EXPECT_EQ(readAll(s.AddrFile), row.after);
    }
}

TEST_F(AddrListDialog, DamagedFileIsShownWithAWarningAndNotRewrittenOnCancel)
{
    const QByteArray before = "\"A\",\"a@x\",\"\",\r\nbroken line\r\n\"B\",\"b@x\",\"\",\r\n";
    writeAll(s.AddrFile, before);
    int rows = -1;
    seams.onList = [&](TAddrListDlg& d) {
        rows = d.ListView1->topLevelItemCount();
        d.CancelBtn->click();
        return d.result();
    };
    actAddrListExecute(s, nullptr);
    EXPECT_EQ(rows, 2);
    ASSERT_EQ(seams.boxes.size(), 1u);
    EXPECT_EQ(seams.boxes[0].caption, QStringLiteral("警告"));
    EXPECT_TRUE(seams.boxes[0].text.contains(QStringLiteral("2 行目")))
        << seams.boxes[0].text.toStdString();
    EXPECT_EQ(readAll(s.AddrFile), before);
}

TEST_F(AddrListDialog, UnreadableFileDoesNotOpenTheDialog)
{
    // The folder does not exist, so the book cannot be read. One error box is shown and no dialog
    // is run.
    s.AddrFile = dir.filePath(QStringLiteral("missing/folder/Addr.dat"));
    actAddrListExecute(s, nullptr);
    EXPECT_EQ(seams.modalRuns, 0);
    ASSERT_EQ(seams.boxes.size(), 1u);
    EXPECT_EQ(seams.boxes[0].caption, QStringLiteral("エラー"));
}

TEST_F(AddrListDialog, LineBreakPastedIntoAFieldStaysOnOneLine)
{
    seams.onEditor = typeEntry(QStringLiteral("A\r\nB"), QStringLiteral("a@x\n"), {});
    TAddrListDlg d;
    // AddExecute is called directly, without running the list dialog, and the editor script
    // answers it.
    d.AddExecute();
    ASSERT_EQ(d.entries().size(), 1);
    EXPECT_FALSE(d.entries()[0].name.contains('\n'));
    EXPECT_FALSE(d.entries()[0].address.contains('\n'));
}

// The note's line break loads but would not read back from the file as written. The first OK is
// therefore refused with a warning naming the row; editing that row flattens the note, and the
// second OK saves a book that loads undamaged.
TEST_F(AddrListDialog, EntryThatWouldNotReadBackIsRefusedOnOk)
{
    // A hand-edited file whose note runs over two lines.
    const QByteArray before = "\"A\",\"a@x\",\"one\r\ntwo\",\r\n\"B\",\"b@x\",\"\",\r\n";
    writeAll(s.AddrFile, before);
    bool closedAtFirst = true;
    size_t boxesAtRefusal = 0;
    seams.onEditor = [](TAddrCustomDlg& d) {
        d.OKBtn->click();
        return d.result();
    };
    seams.onList = [&](TAddrListDlg& d) {
        d.show();
        // Boxes before OK are counted, so only the boxes from the refusal are measured.
        const size_t boxes = seams.boxes.size();
        d.OKBtn->click();
        // Either acceptance or a hidden window counts as closed.
        closedAtFirst = d.result() == QDialog::Accepted || !d.isVisible();
        boxesAtRefusal = seams.boxes.size() - boxes;
        // The refused row is the one selected; editing it puts the note on one line.
        d.EditBtn->click();
        d.OKBtn->click();
        return d.result();
    };
    actAddrListExecute(s, nullptr);
    EXPECT_FALSE(closedAtFirst);
    ASSERT_EQ(boxesAtRefusal, 1u);
    // The refusal is the second box recorded, after the one that came before OK.
    const MessageBoxRequest& refusal = seams.boxes[1];
    EXPECT_EQ(refusal.caption, QStringLiteral("警告"));
    EXPECT_TRUE(refusal.text.contains(QStringLiteral("\"A\""))) << refusal.text.toStdString();
    const AddressBookFile after = loadAddressBookFile(s.AddrFile);
    EXPECT_FALSE(after.book.damaged());
    ASSERT_EQ(after.book.entries.size(), 2);
    EXPECT_FALSE(after.book.entries[0].note.contains('\n'));
    EXPECT_EQ(after.book.entries[1].name, "B");
}

// ---- the send dialog and the whole command, against real servers ----

class SendDialog : public ::testing::Test
{
protected:
    // One loopback SMTP server serves the whole suite. When its tools are missing every test is
    // skipped; when it failed to start, each test reports the failure in SetUp.
    static void SetUpTestSuite()
    {
        smtp = std::make_unique<SmtpStore>();
        if (!SmtpStore::available()) {
            missing = "python3 with aiosmtpd (python3-aiosmtpd)";
            return;
        }
        startError = smtp->start().toStdString();
    }
    static void TearDownTestSuite() { smtp.reset(); }

    // Before each test the server's stored mail is cleared. The settings then point at it, with a
    // book of two entries and a three-line memo in code page 932 without a final line end.
    void SetUp() override
    {
        if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
        ASSERT_TRUE(startError.empty()) << "the SMTP server did not start:\n" << startError;
        ASSERT_TRUE(dir.isValid());
        smtp->clear();
        s.MailName = QStringLiteral("Me");
        s.MailAddr = QStringLiteral("me@example.jp");
        s.SMTPHost = QStringLiteral("127.0.0.1");
        s.SMTPPort = smtp->port;
        s.AddrFile = dir.filePath(QStringLiteral("Addr.dat"));
        writeAll(
            s.AddrFile,
            sj("\"太郎\",\"taro@example.jp\",\"\",\r\n\"花子\",\"hanako@example.jp\",\"\",\r\n"));
        // The half-width kana with a sound mark arrive as one full-width character, and the sent
        // body gains a CRLF at the end.
        editor.setMemoText(sj("一行目 ｶﾞ\r\n二行目\r\n三行目"));
    }

    // Runs the command; the send dialog is handled by onSend.
    void send() { SendMemoByMail(s, conv, editor, dialog); }

    // Shared by every test in the suite and kept until TearDownTestSuite.
    static inline std::unique_ptr<SmtpStore> smtp;
    static inline std::string missing;
    static inline std::string startError;
    QTemporaryDir dir;
    Settings s;
    TPzConv conv;
    TSynEdit editor;
    // The dialog the command shows; its answer comes from seams.onSend.
    TSendMailDlgA dialog;
    Seams seams;
};

TEST_F(SendDialog, LayoutAndCaptions)
{
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("簡易メール送信"));
    EXPECT_EQ(dialog.GroupBox1->title(), QStringLiteral("送信内容"));
    EXPECT_EQ(dialog.RadioButton1->text(), QStringLiteral("全文を送信する(&A)"));
    EXPECT_EQ(dialog.RadioButton2->text(), QStringLiteral("選択範囲を送信する(&P)"));
    EXPECT_EQ(dialog.Label1->text(), QStringLiteral("送信先(&O)"));
    EXPECT_FALSE(dialog.ComboBox1->isEditable());
    EXPECT_EQ(dialog.Button1->text(), QStringLiteral("送信"));
    EXPECT_TRUE(dialog.Button1->isDefault());
    EXPECT_EQ(dialog.Button2->text(), QStringLiteral("キャンセル"));
}

// Without a selection, the selection choice is disabled and the whole memo is chosen. The
// recipients are listed in file order, and picking index 1 sends to the second entry. The subject
// defaults to the one for the fixed clock, the body goes as ISO-2022-JP, and the To header reads
// name <address>.
TEST_F(SendDialog, WholeMemoWithoutSelection)
{
    bool selectionEnabled = true, wholeChosen = false;
    QStringList names;
    QString subject;
    seams.onSend = [&](TSendMailDlgA& d) {
        selectionEnabled = d.RadioButton2->isEnabled();
        wholeChosen = d.RadioButton1->isChecked();
        for (int i = 0; i < d.ComboBox1->count(); ++i)
            names << d.ComboBox1->itemText(i);
        subject = d.LabeledEdit1->text();
        d.ComboBox1->setCurrentIndex(1);
        d.Button1->click();
        return d.result();
    };
    send();
    EXPECT_FALSE(selectionEnabled);
    EXPECT_TRUE(wholeChosen);
    EXPECT_EQ(names, (QStringList{QStringLiteral("太郎"), QStringLiteral("花子")}));
    EXPECT_EQ(subject, defaultMailSubject(Now()));
    EXPECT_TRUE(subject.endsWith(QStringLiteral(" 13:30:10)"))) << subject.toStdString();
    ASSERT_EQ(seams.boxes.size(), 1u);
    EXPECT_EQ(seams.boxes[0].text, QStringLiteral("メールを送信しました"));
    EXPECT_EQ(seams.boxes[0].caption, QStringLiteral("完了"));
    const auto received = smtp->messages();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].rcptTos, QStringList{QStringLiteral("hanako@example.jp")});
    const ParsedMail mail = parseMail(received[0].bytes);
    EXPECT_EQ(fromJis(mail.body), QStringLiteral("一行目 ガ\r\n二行目\r\n三行目\r\n"));
    EXPECT_EQ(decodeHeader(mail.raw("Subject")), subject);
    EXPECT_EQ(decodeHeader(mail.raw("To")), QStringLiteral("花子 <hanako@example.jp>"));
}

TEST_F(SendDialog, SelectionOrWholeAsChosen)
{
    const QByteArray memo = editor.memoText();
    // The selection is given in bytes of the code page 932 memo. It starts just after the first
    // CRLF and spans the second line's 6 bytes, since each of its three characters takes two.
    const int start = int(memo.indexOf("\r\n")) + 2; // the second line
    const int length = int(sj("二行目").size());
    const struct {
        const char* name;
        bool chooseWhole;
        QString body;
    } rows[] = {
        {"selection preselected and sent", false, QStringLiteral("二行目\r\n")},
        {"whole text chosen instead", true, QStringLiteral("一行目 ガ\r\n二行目\r\n三行目\r\n")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        smtp->clear();
        // The selection is set again for each row, because the same editor is used by both rows.
        editor.setSelection(start, length);
        bool preselected = false;
        seams.onSend = [&](TSendMailDlgA& d) {
            preselected = d.RadioButton2->isEnabled() && d.RadioButton2->isChecked();
            if (row.chooseWhole) d.RadioButton1->setChecked(true);
            d.Button1->click();
            return d.result();
        };
        send();
        EXPECT_TRUE(preselected);
        const auto received = smtp->messages();
        ASSERT_EQ(received.size(), 1);
        EXPECT_EQ(fromJis(parseMail(received[0].bytes).body), row.body);
    }
}

// An emptied subject still sends exactly one Subject header, with nothing in it.
TEST_F(SendDialog, ClearedSubjectIsSentEmpty)
{
    seams.onSend = [](TSendMailDlgA& d) {
        d.LabeledEdit1->clear();
        d.Button1->click();
        return d.result();
    };
    send();
    const auto received = smtp->messages();
    ASSERT_EQ(received.size(), 1);
    const ParsedMail mail = parseMail(received[0].bytes);
    EXPECT_EQ(mail.count("Subject"), 1);
    EXPECT_EQ(decodeHeader(mail.raw("Subject")), QString());
}

TEST_F(SendDialog, Utf8MemoIsSentAsIso2022Jp)
{
    // LF line ends become CRLF in the mail, and half-width kana become full-width as for code page
    // 932 memos.
    editor.loadMemoFile(QByteArray("日本語 ｶﾞ\nabc\n"));
    ASSERT_EQ(editor.memoEncoding(), MemoEncoding::Utf8);
    seams.onSend = [](TSendMailDlgA& d) {
        d.Button1->click();
        return d.result();
    };
    send();
    const auto received = smtp->messages();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(fromJis(parseMail(received[0].bytes).body), QStringLiteral("日本語 ガ\r\nabc\r\n"));
}

TEST_F(SendDialog, NecSpecialsOfAUtf8MemoGoAsTheirJisCodes)
{
    // Circled digits and roman numerals are sent in the NEC row as code page 932 memos send
    // them, not refused.
    editor.loadMemoFile(QByteArray("①Ⅰ\n"));
    ASSERT_EQ(editor.memoEncoding(), MemoEncoding::Utf8);
    seams.onSend = [](TSendMailDlgA& d) {
        d.Button1->click();
        return d.result();
    };
    send();
    // Only the completion box may appear, not a warning.
    EXPECT_TRUE(seams.boxes.size() == 1u && seams.boxes[0].caption != QStringLiteral("警告"));
    const auto received = smtp->messages();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(parseMail(received[0].bytes).body, QByteArray("\x1b$B-!-5\x1b(B\r\n"));
}

// Characters ISO-2022-JP cannot carry are named and UTF-8 is offered: declined, nothing is
// sent; accepted, the mail goes out as UTF-8 with every character.
TEST_F(SendDialog, CharsIso2022JpCannotCarryAreNamedAndUtf8IsOffered)
{
    // Each row gives a memo, an optional subject typed into the dialog, the characters the
    // question must list, and the body as it arrives.
    const struct {
        const char* name;
        QByteArray memo;
        QString subject;
        QString named;
        QString body; // as it arrives
    } rows[] = {
        {"utf-8 memo", "𠮷野家 é\n", {}, QStringLiteral("𠮷 é"), QStringLiteral("𠮷野家 é\r\n")},
        // The user-defined area has no place in the 94 x 94 set; the converter would send "?".
        {"code page 932 memo with a user-defined character",
         "a\xF0\x40",
         {},
         QString(QChar(0xE000)),
         QStringLiteral("a") + QChar(0xE000) + QStringLiteral("\r\n")},
        {"subject", "abc", QStringLiteral("件名😀"), QStringLiteral("😀"), QStringLiteral("abc\r\n")},
    };
    for (const auto& row : rows) {
        // Each row is run twice: the question is declined once and accepted once.
        for (const bool accept : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (accept ? ", accepted" : ", declined"));
            smtp->clear();
            seams.boxes.clear();
            seams.answers = {accept ? MsgResult::Yes : MsgResult::No};
            editor.loadMemoFile(row.memo);
            seams.onSend = [&](TSendMailDlgA& d) {
                if (!row.subject.isEmpty()) d.LabeledEdit1->setText(row.subject);
                d.Button1->click();
                return d.result();
            };
            send();
            ASSERT_GE(seams.boxes.size(), 1u);
            EXPECT_EQ(seams.boxes[0].caption, QStringLiteral("確認"));
            EXPECT_EQ(seams.boxes[0].buttons, MsgButtons::YesNo);
            EXPECT_EQ(
                seams.boxes[0].text,
                QStringLiteral("以下の文字はISO-2022-JPで送信できません。\n") + row.named +
                    QStringLiteral("\nUTF-8で送信しますか？\n(「いいえ」で送信を中止します)"));
            if (!accept) {
                EXPECT_EQ(seams.boxes.size(), 1u);
                // Declining ends before any connection to the server is made.
                EXPECT_EQ(smtp->greetings(), 0);
                continue;
            }
            ASSERT_EQ(seams.boxes.size(), 2u);
            EXPECT_EQ(seams.boxes[1].text, QStringLiteral("メールを送信しました"));
            const auto received = smtp->messages();
            ASSERT_EQ(received.size(), 1);
            const ParsedMail mail = parseMail(received[0].bytes);
            // When accepted, the whole mail is UTF-8 with a base64 body, and the subject keeps the
            // characters that were named.
            EXPECT_EQ(mail.raw("Content-Type"), "text/plain; charset=UTF-8");
            EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(mail.body)), row.body);
            if (!row.subject.isEmpty()) {
                EXPECT_EQ(decodeHeader(mail.raw("Subject")), row.subject);
            }
        }
    }
}

// With UTF-8 chosen in the settings nothing is asked, whatever the text holds.
TEST_F(SendDialog, Utf8ByDefaultAsksNothing)
{
    // With UTF-8 set as the mail charset, no conversion question is asked.
    s.MailCharset = kCharsetUtf8;
    editor.loadMemoFile(QByteArray("𠮷と漢字\n"));
    seams.onSend = [](TSendMailDlgA& d) {
        d.Button1->click();
        return d.result();
    };
    send();
    ASSERT_EQ(seams.boxes.size(), 1u);
    EXPECT_EQ(seams.boxes[0].text, QStringLiteral("メールを送信しました"));
    const auto received = smtp->messages();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(parseMail(received[0].bytes).body)),
              QStringLiteral("𠮷と漢字\r\n"));
}

// Cancel in the send dialog shows no box and never connects.
TEST_F(SendDialog, CancelSendsNothingAndSaysNothing)
{
    seams.onSend = [](TSendMailDlgA& d) {
        d.Button2->click();
        return d.result();
    };
    send();
    EXPECT_TRUE(seams.boxes.empty());
    EXPECT_EQ(smtp->greetings(), 0);
}

// Checked in order: sender address, then server, then address book. Only the first missing thing
// is reported, and no dialog runs. An empty or missing book is left as an empty file.
TEST_F(SendDialog, StopsBeforeTheDialog)
{
    const struct {
        const char* name;
        QString mailAddr, smtpHost;
        // "x" stands for a book with one entry, "" for an empty file.
        QByteArray book; // "-": no file
        QString text;
    } rows[] = {
        {"no sender and no server: the first message only",
         {},
         {},
         "x",
         QStringLiteral("メールアドレスが設定されていません")},
        {"no server",
         QStringLiteral("me@example.jp"),
         {},
         "x",
         QStringLiteral("SMTPサーバが設定されていません")},
        {"empty address book", QStringLiteral("me@example.jp"), QStringLiteral("127.0.0.1"), "",
         QStringLiteral("送信先アドレスが登録されていません。\nアドレス帳で編集して下さい。")},
        {"no address book yet", QStringLiteral("me@example.jp"), QStringLiteral("127.0.0.1"), "-",
         QStringLiteral("送信先アドレスが登録されていません。\nアドレス帳で編集して下さい。")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        seams.boxes.clear();
        seams.modalRuns = 0;
        s.MailAddr = row.mailAddr;
        s.SMTPHost = row.smtpHost;
        // Each row starts without a book, then writes one unless the row says "-".
        QFile::remove(s.AddrFile);
        if (row.book != "-")
            writeAll(s.AddrFile,
                     row.book == "x" ? QByteArray("\"A\",\"a@x\",\"\",\r\n") : row.book);
        send();
        EXPECT_EQ(seams.modalRuns, 0);
        ASSERT_EQ(seams.boxes.size(), 1u);
        EXPECT_EQ(seams.boxes[0].text, row.text);
        EXPECT_EQ(seams.boxes[0].caption, QStringLiteral("エラー"));
        if (row.book.isEmpty() || row.book == "-") {
            EXPECT_TRUE(QFile::exists(s.AddrFile));
            EXPECT_EQ(readAll(s.AddrFile), QByteArray());
        }
    }
    EXPECT_EQ(smtp->greetings(), 0);
}

TEST_F(SendDialog, RefusedRecipientGivesTheFailureBox)
{
    // The loopback server refuses this recipient, so nothing is stored and one failure box ends
    // the command.
    writeAll(s.AddrFile, "\"X\",\"x@refused.invalid\",\"\",\r\n");
    seams.onSend = [](TSendMailDlgA& d) {
        d.Button1->click();
        return d.result();
    };
    send();
    ASSERT_EQ(seams.boxes.size(), 1u);
    EXPECT_EQ(seams.boxes[0].text,
              QStringLiteral("メール送信に失敗しました。\n処理を中断します。"));
    EXPECT_EQ(seams.boxes[0].caption, QStringLiteral("エラー"));
    EXPECT_TRUE(smtp->messages().isEmpty());
}

// POP before SMTP points at a server that never answers, so the send waits at its POP step. A 20
// ms timer in the progress window reads the step and the cancel button on the first tick and
// presses cancel on the tenth, about 200 ms in.
TEST_F(SendDialog, SendsInTheBackgroundAndCancelEndsIt)
{
    QTcpServer silent; // the kernel accepts the connection; nothing is ever said on it
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    s.POPbeforeSMTP = true;
    s.POPHost = QStringLiteral("127.0.0.1");
    s.POPPort = int(silent.serverPort());
    seams.onSend = [](TSendMailDlgA& d) {
        d.Button1->click();
        return d.result();
    };
    int ticks = 0;
    QString step;
    bool cancelShown = false;
    // The script runs the progress window's real exec(), so the timer fires inside that event
    // loop.
    seams.onProgress = [&](TSendProgressDlg& d) {
        // The window's own event loop keeps running while the send waits for the server.
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, &d, [&] {
            if (++ticks == 1) {
                step = d.Label1->text();
                cancelShown = d.CancelBtn->isVisible() && d.CancelBtn->isEnabled();
            }
            if (ticks == 10) d.CancelBtn->click();
        });
        ticker.start(20);
        return d.exec();
    };
    QElapsedTimer clock;
    clock.start();
    send();
    EXPECT_GE(ticks, 10);
    EXPECT_TRUE(step.contains(QStringLiteral("POP"))) << step.toStdString();
    EXPECT_TRUE(cancelShown);
    // Ended by the cancel, long before the server's time limit.
    EXPECT_LT(clock.elapsed(), 10000);
    ASSERT_EQ(seams.boxes.size(), 1u);
    EXPECT_EQ(seams.boxes[0].text, QStringLiteral("メールの送信を中止しました。"));
    EXPECT_EQ(smtp->greetings(), 0);
}

// The window names the TLS handshake while it runs, for POP3 and for SMTP.
TEST_F(SendDialog, ProgressWindowNamesTheTlsStep)
{
    const struct {
        SendStep step;
        QString text;
    } rows[] = {
        {SendStep::PopTls, QStringLiteral("POPサーバと暗号化した接続(TLS)を確立しています…")},
        {SendStep::SmtpTls, QStringLiteral("SMTPサーバと暗号化した接続(TLS)を確立しています…")},
    };
    for (const auto& row : rows) {
        // The work reports one step, then polls p.cancelled every 5 ms until the window's cancel
        // button sets it, and reports a cancelled outcome.
        TSendProgressDlg progress([&](SendProgress& p) {
            p.onStep(row.step);
            while (!p.cancelled)
                QThread::msleep(5);
            return SendOutcome{SendStatus::Cancelled, kSendCancelledText, kCaptionInfo, {}};
        });
        QString shown;
        seams.onProgress = [&](TSendProgressDlg& d) {
            QTimer ticker;
            int ticks = 0;
            QObject::connect(&ticker, &QTimer::timeout, &d, [&] {
                // Cancelled once the step shows, or after 5 s so that a miss fails, not hangs.
                if (d.Label1->text() == row.text)
                    shown = d.Label1->text();
                else if (++ticks < 500)
                    return;
                d.CancelBtn->click();
            });
            // At 10 ms per tick, 500 ticks give the five-second limit.
            ticker.start(10);
            return d.exec();
        };
        // run() goes through the modal seam to onProgress like any other progress window.
        progress.run();
        EXPECT_EQ(shown, row.text);
    }
}

// The whole program is started and the memo edited. The progress script reads the memo file while
// the mail is being sent, which shows that it was saved before sending began, and the memo counts
// as unmodified afterwards.
TEST_F(SendDialog, ModifiedMemoIsSavedBeforeSending)
{
    ProgramFixture program;
    program.start();
    program.boxes.clear();
    Settings& ps = program.dm->S;
    ps.MailAddr = s.MailAddr;
    ps.SMTPHost = s.SMTPHost;
    ps.SMTPPort = s.SMTPPort;
    ps.SMTPSecurity = kSmtpPlain; // the test's server speaks no TLS
    ps.AddrFile = s.AddrFile;
    program.editor().replaceSelectedMemoText(sj("送る前に保存"));
    ASSERT_TRUE(program.editor().memoModified());
    seams.onSend = [](TSendMailDlgA& d) {
        d.Button1->click();
        return d.result();
    };
    QByteArray onDiskWhileSending;
    seams.onProgress = [&](TSendProgressDlg& d) {
        onDiskWhileSending = readAll(ps.CurFile);
        return d.exec();
    };
    program.form->action("actSendMail")->trigger();
    EXPECT_TRUE(onDiskWhileSending.contains(sj("送る前に保存")));
    EXPECT_FALSE(program.editor().memoModified());
    ASSERT_EQ(program.boxes.size(), 1u);
    EXPECT_EQ(program.boxes[0].text, QStringLiteral("メールを送信しました"));
}

// Sent from the window's action, the mail uses the converter built from the program's settings.
TEST_F(SendDialog, FromTheWindowWithTheConverterOfTheSettings)
{
    ProgramFixture program;
    program.start();
    program.boxes.clear();
    Settings& ps = program.dm->S;
    ps.MailName = s.MailName;
    ps.MailAddr = s.MailAddr;
    ps.SMTPHost = s.SMTPHost;
    ps.SMTPPort = s.SMTPPort;
    ps.SMTPSecurity = kSmtpPlain; // the test's server speaks no TLS
    ps.AddrFile = s.AddrFile;
    // With this type, "ｶﾞ" is sent as "カ゛" instead of "ガ".
    ps.KanaConvType = 2; // sound marks stay separate characters
    // The settings must be applied before the action, so that the window's converter takes up the
    // new kana type.
    ApplySettings(*program.form, *program.dm);
    program.editor().setMemoText(sj("ｶﾞｲﾄﾞ 漢字"));
    seams.onSend = [](TSendMailDlgA& d) {
        d.Button1->click();
        return d.result();
    };
    program.form->action("actSendMail")->trigger();

    ASSERT_EQ(program.boxes.size(), 1u);
    EXPECT_EQ(program.boxes[0].text, QStringLiteral("メールを送信しました"));
    const auto received = smtp->messages();
    ASSERT_EQ(received.size(), 1);
    // No recipient is picked in the dialog, so the mail goes to the first entry of the book.
    EXPECT_EQ(received[0].rcptTos, QStringList{QStringLiteral("taro@example.jp")});
    const ParsedMail mail = parseMail(received[0].bytes);
    EXPECT_EQ(fromJis(mail.body), QStringLiteral("カ゛イト゛ 漢字\r\n"));
    EXPECT_EQ(decodeHeader(mail.raw("From")), QStringLiteral("Me <me@example.jp>"));
}

} // namespace
