// The data module's operations on the current memo: opening, saving and creating it.

#include "core/datamodule.h"
#include "platform/seams.h"
#include "store/memoindex.h"

#include <QDir>
#include <QFileInfo>

namespace qn {

bool TDataModule1::LoadCurFile()
{
    if (!QFileInfo(S.CurDir).isDir()) {
        MessageBox(QStringLiteral("以下のパスにユーザディレクトリを作成します\n") + S.CurDir,
                   kCaptionInfo);
        QDir().mkdir(S.CurDir);
    }
    if (!QFileInfo::exists(S.CurFile))
        MemoFile::createEmpty(S.CurFile);
    MemoStream.close();
    std::optional<QByteArray> bytes;
    if (MemoStream.open(S.CurFile))
        bytes = MemoStream.readAll();
    if (!bytes) {
        MemoStream.close();
        MemoLines.clear();
        MessageBox(openFailedText(S.CurFile), kCaptionError);
        Terminate();
        return true;
    }
    MemoLines.setText(*bytes);
    return true;
}

bool TDataModule1::SaveCurFile()
{
    QString why;
    // A rename or delete that failed half-way may have left the memo closed: open it again.
    if (!MemoStream.isOpen() || MemoStream.path() != S.CurFile)
        MemoStream.open(S.CurFile);
    if (MemoStream.isOpen() && MemoStream.save(MemoLines.text(), &why)) {
        if (MemoIndex)
            MemoIndex->updateMemo(S.CurFile, MemoLines.text());
        return true;
    }
    MessageBox(saveFailedText(S.CurFile), kCaptionError);
    return false;
}

bool TDataModule1::CreateNewMemo()
{
    const QString stem = S.CurDir + QStringLiteral("/memo");
    const QString ext = QStringLiteral(".txt");
    QString candidate = stem + ext;
    // A folder cannot hold this many memos; past it the name is given up.
    constexpr int kMaxCounter = 1000000;
    int n = 0;
    while (QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink()) {
        if (++n > kMaxCounter)
            return false;
        candidate = stem + QLatin1Char('(') + QString::number(n) + QLatin1Char(')') + ext;
    }
    S.CurFile = candidate;
    LoadCurFile();
    FilePaths << S.CurFile;
    FileNames << S.CurFile.mid(S.CurFile.lastIndexOf(QLatin1Char('/')) + 1);
    return true;
}

} // namespace qn
