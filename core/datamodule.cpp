#include "core/datamodule.h"

#include "app/mainform.h"
#include "edit/synedit.h"
#include "platform/filename.h"
#include "platform/files.h"
#include "platform/seams.h"
#include "platform/secret.h"
#include "store/memoindex.h"
#include "store/scan.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLabel>
#include <QTimer>

namespace qn {

TDataModule1* DataModule1 = nullptr;

int indexOfName(const QStringList& list, const QString& text)
{
    return int(list.indexOf(text));
}

QString openFailedText(const QString& path)
{
    return QStringLiteral("以下のファイルをオープンできません。\n"
                          "別のアプリケーションで使用されていないか確認して下さい。\n") +
           displayFileName(path);
}

QString saveFailedText(const QString& path)
{
    return QStringLiteral("以下のファイルに出力できません。\n"
                          "別のアプリケーションで使用されていないか確認して下さい。\n") +
           displayFileName(path);
}

TDataModule1::TDataModule1(TMainForm* form, QObject* parent)
    : QObject(parent), m_form(form),
      m_secrets(std::make_unique<SecretBox>(SecretBox::defaultKeyPath()))
{
    DataModule1 = this;
    MemoIndex = new TMemoIndex(this);
    // Memos read from disk are told apart by the rule the editor opens them with.
    MemoIndex->setKindOf(
        [](QByteArrayView bytes) { return foldKindOf(detectMemoFormat(bytes).encoding); });
    m_form->setDataModule(this);
    StartUp();
}

TDataModule1::~TDataModule1()
{
    if (DataModule1 == this)
        DataModule1 = nullptr;
    if (m_form && m_form->dataModule() == this)
        m_form->setDataModule(nullptr);
}

SecretBox* TDataModule1::secrets() const { return m_secrets.get(); }

void TDataModule1::StartUp()
{
    const qint64 started = QDateTime::currentSecsSinceEpoch();
    InitSettings();
    if (m_terminated)
        return;
    // A save cut short (the program killed between writing and renaming) leaves its file;
    // ones written from now on belong to this run.
    fs::removeStaleSaveFiles(S.CurDir, started);
    // The list's rows come from the same look at each file.
    std::vector<RowTexts> scannedRows;
    ScanUserDirRows(FilePaths, scannedRows, S.CurDir, S.PermitFileExt, quint32(S.NoPermitAttr));
    MakeNameList(FileNames, FilePaths);

    if (indexOfName(FilePaths, S.CurFile) < 0) {
        MessageBox(QStringLiteral("次のファイルを読み込むことができません。\n\n ") +
                       displayFileName(S.CurFile) + QStringLiteral("\n\n") +
                       QStringLiteral("原因として以下のことが考えられます。\n\n"
                                      " 1.読み込み可能な属性として許可されていない。\n"
                                      " 2.読み込み対象となる拡張子ではない。\n"
                                      " 3.別のアプリケーションが使用中。\n\n"
                                      "新規にファイルを作成します。"),
                   kCaptionError);
        if (!CreateNewMemo()) {
            MessageBox(QStringLiteral("新規ファイルの作成に失敗しました"), kCaptionError);
            return;
        }
    }
    if (m_terminated)
        return;

    m_form->Label1->setText(QLatin1Char(' ') + displayFileName(S.CurFile) + QLatin1Char('\n'));
    m_form->FillFileList(std::move(scannedRows));
    // The memos' text is read for the filter once the window is up and idle for a moment, or
    // at the filter's first use if that comes sooner.
    MemoIndex->holdReads([this] { return FilePaths; });
    QTimer::singleShot(kIndexReadDelayMs, MemoIndex, [index = MemoIndex] { index->releaseReads(); });
    const QString wanted = S.CurFile;
    m_form->SelectCurFileRow();
    if (m_terminated)
        return;
    // The stored caret belongs to the stored memo, not to one that opened in its stead.
    if (S.CurFile == wanted) {
        m_form->SynEdit1->setCaretOffset(S.EditorSelStart);
        m_form->ClampCaret();
    }
    m_form->raise();
    m_form->SynEdit1->setFocus();
    m_form->followFolder();
    m_form->offerRecovery();
}

void TDataModule1::Terminate(int exitCode)
{
    if (m_terminated)
        return;
    m_terminated = true;
    m_exitCode = exitCode;
    // Leaves the message loop once the operation in progress is over; at start-up, before the
    // loop runs, the entry point checks terminated() instead.
    QTimer::singleShot(0, qApp, [exitCode] { QCoreApplication::exit(exitCode); });
}

} // namespace qn
