// SPDX-License-Identifier: GPL-3.0-or-later
// The data module's memo list: the memo folder read into Memos and shown in the window's list,
// and the memo index over the listed memos.

#include "platform/filename.h"
#include "platform/seams.h"
#include "store/datamodule.h"
#include "store/memohost.h"
#include "store/memoindex.h"
#include "store/scan.h"

#include <QLabel>
#include <QTimer>

namespace qn
{

void TDataModule1::ScanCurDir(std::vector<RowTexts>& rows)
{
    QStringList paths;
    ScanUserDirRows(paths, rows, S.CurDir, S.PermitFileExt, quint32(S.NoPermitAttr));
    Memos.assign(paths);
}

void TDataModule1::CreateMemoIndex()
{
    MemoIndex = new TMemoIndex(this);
    // Memos read from disk are told apart by the rule the editor opens them with.
    MemoIndex->setKindOf(
        [](QByteArrayView bytes) { return foldKindOf(detectMemoFormat(bytes).encoding); });
}

bool TDataModule1::ListMemosAtStartUp()
{
    // The list's rows come from the same look at each file.
    std::vector<RowTexts> scannedRows;
    ScanCurDir(scannedRows);

    if (Memos.indexOfPath(S.CurFile) < 0) {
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
            return false;
        }
    }
    if (terminated()) return false;

    m_host->windowParts().header->setText(QLatin1Char(' ') + displayFileName(S.CurFile) +
                                          QLatin1Char('\n'));
    m_host->FillFileList(std::move(scannedRows));
    // The memos' text is read for the filter once the window is up and idle for a moment, or
    // at the filter's first use if that comes sooner.
    MemoIndex->holdReads([this] { return Memos.paths(); });
    QTimer::singleShot(kIndexReadDelayMs, MemoIndex,
                       [index = MemoIndex] { index->releaseReads(); });
    return true;
}

} // namespace qn
