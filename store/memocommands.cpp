// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/memocommands.h"

#include "core/memolines.h"
#include "edit/synedit.h"
#include "platform/cp932.h"
#include "platform/filename.h"
#include "platform/files.h"
#include "platform/home.h"
#include "platform/seams.h"
#include "store/datamodule.h"
#include "store/filelistmodel.h"
#include "store/foldersync.h"
#include "store/memohost.h"
#include "store/memoindex.h"
#include "store/recovery.h"
#include "store/scan.h"

#include <QMainWindow>
#include <boost/regex.hpp>
#include <optional>

namespace qn
{

namespace
{

const QString kRenameFailed = QStringLiteral("ファイル名の変更に失敗しました");
const QString kNewMemoFailed = QStringLiteral("新規ファイルの作成に失敗しました");

// Splits "a.txt" into "a" and ".txt"; a name without a dot has no extension.
std::pair<QString, QString> stemAndExt(const QString& name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return {name, QString()};
    return {name.left(dot), name.mid(dot)};
}

} // namespace

QString listedNameFor(const QString& typed, const QString& current,
                      const QStringList& permitFileExt, quint32 noPermitAttr)
{
    QString name = typed;
    // Hidden files are not listed when the hidden attribute is refused.
    if (noPermitAttr & 2) {
        qsizetype dots = 0;
        while (dots < name.size() && name[dots] == QLatin1Char('.'))
            ++dots;
        name.remove(0, dots);
    }
    if (name.isEmpty() || hasListedExtension(name, permitFileExt)) return name;
    const QString ext = stemAndExt(current).second;
    return hasListedExtension(QStringLiteral("a") + ext, permitFileExt) ? name + ext : name;
}

QString replaceUnsafeFileNameChars(const QString& name)
{
    static const std::wstring from = L"\\/:,;*?\"<>|";
    static const std::wstring to =
        L"\uFFE5\uFF0F\uFF1A\uFF0C\uFF1B\uFF0A\uFF1F\u201D\uFF1C\uFF1E\uFF5C";
    // Control characters too: a NUL would cut the name short in the file system, and a tab
    // or an escape in a file name only confuses whoever reads it later.
    static const boost::wregex pattern(
        L"[\\x00-\\x1f\\x7f\\x5c\\x2f\\x3a\\x2c\\x3b\\x2a\\x3f\\x22\\x3c\\x3e\\x7c]+");
    const std::wstring src = name.toStdWString();
    std::wstring w = src;
    // One search over the name: each match is a run of such characters, all replaced, and the
    // search goes on after it. Searching the whole name again per character made a line of a
    // few thousand of them take seconds.
    for (boost::wsregex_iterator it(src.begin(), src.end(), pattern), end; it != end; ++it) {
        const size_t pos = size_t(it->position(std::size_t(0)));
        const size_t len = size_t(it->length(0));
        for (size_t k = pos; k < pos + len; ++k) {
            const size_t at = from.find(src[k]);
            w[k] = at == std::wstring::npos ? L'\u3000' : to[at];
        }
    }
    return QString::fromStdWString(w);
}

// ---- data module operations ----

QString TDataModule1::MakeUniqueName(const QString& name) const
{
    const auto taken = [this](const QString& n) { return Memos.indexOfName(n) >= 0; };
    const auto [stem, ext] = stemAndExt(name);
    QString candidate = name;
    for (int n = 1; taken(candidate); ++n)
        candidate = stem + QLatin1Char('(') + QString::number(n) + QLatin1Char(')') + ext;
    return candidate;
}

bool TDataModule1::RenameCurFile(const QString& newName)
{
    const QString oldPath = S.CurFile;
    // A name with a separator would move the memo out of the list's reach.
    const bool fit = !newName.contains(QLatin1Char('/')) && !newName.isEmpty() &&
                     newName != QLatin1String(".") && newName != QLatin1String("..");
    bool renamed = false;
    const bool reopened =
        Memo.rename(oldPath, fit ? S.CurDir + QLatin1Char('/') + newName : QString(), &renamed);
    if (renamed) S.CurFile = S.CurDir + QLatin1Char('/') + newName;
    if (!renamed) MessageBox(kRenameFailed + QStringLiteral("(1)"), kCaptionError);
    if (!reopened) {
        MessageBox(kRenameFailed + QStringLiteral("(2)"), kCaptionError);
        return false;
    }
    if (!renamed) return false;
    const qsizetype i = Memos.indexOfPath(oldPath);
    if (i < 0) {
        MessageBox(QStringLiteral("ファイルリストの更新に失敗"), kCaptionError);
        return false;
    }
    Memos.setPath(i, S.CurFile);
    return true;
}

// ---- commands ----

TMemoCommands::TMemoCommands(MemoHost& host, TDataModule1& dm, QObject* parent)
    : QObject(parent), m_host(host), m_list(*host.windowParts().listModel), m_dm(dm)
{
}

void TMemoCommands::actNewMemoExecute()
{
    if (!m_dm.maybeSave(m_host.editor())) return;
    m_host.StoreCaretPos();
    createAndShowNewMemo();
}

void TMemoCommands::createAndShowNewMemo()
{
    if (!m_dm.CreateNewMemo()) {
        MessageBox(kNewMemoFailed, kCaptionError);
        return;
    }
    if (m_dm.terminated()) return;
    m_host.FillFileList();
    m_host.SelectCurFileRow();
    m_host.editor().loadMemoFile(m_dm.Memo.bytes());
    m_host.editor().setCaretOffset(0);
    m_host.UpdateHeader();
    m_host.mainWindow().raise();
}

void TMemoCommands::actRenameExecute()
{
    const int row = m_host.selectedRow();
    if (row < 0) return;
    m_host.editCaption(row);
}

void TMemoCommands::ListView1Edited(int row, const QString& typed)
{
    Q_UNUSED(row);
    renameTo(typed, false);
}

void TMemoCommands::renameTo(const QString& wanted, bool setCaptionFirst)
{
    const QString current = memoNameOf(m_dm.S.CurFile);
    // A name that is not UTF-8 is edited as it is shown; committing that unchanged is no rename.
    if (wanted == current || wanted == displayFileName(current)) return;
    // A name the list would not show would lose the memo from the program.
    const QString listed =
        listedNameFor(wanted, current, m_dm.S.PermitFileExt, quint32(m_dm.S.NoPermitAttr));
    if (listed.isEmpty() || listed == current) {
        if (setCaptionFirst) return;
        const int row = m_list.findCaption(current, Qt::CaseSensitive);
        if (row >= 0) m_list.setCaption(row, current);
        return;
    }
    if (listed != wanted)
        MessageBox(QStringLiteral("「%1」は一覧に表示されない名前のため、「%2」としました。")
                       .arg(wanted, listed),
                   kCaptionInfo);
    const QString name = m_dm.MakeUniqueName(listed);
    const int row = m_list.findCaption(current, Qt::CaseSensitive);
    if (setCaptionFirst && row >= 0) m_list.setCaption(row, name);
    if (!m_dm.RenameCurFile(name)) {
        MessageBox(kRenameFailed, kCaptionError);
        // The row keeps leading to the file that kept its name.
        if (row >= 0) m_list.setCaption(row, current);
        m_host.UpdateHeader();
        return;
    }
    m_host.UpdateHeader();
    if (row >= 0) m_list.setCaption(row, name);
}

bool TMemoCommands::actDelFileUpdate() const
{
    return m_host.listHasFocus();
}

void TMemoCommands::actDelFileExecute()
{
    if (m_list.rowCount() == 1) {
        MessageBox(QStringLiteral("ファイル一覧にファイルが1つしか無い場合は削除できません。"),
                   kCaptionWarning);
        return;
    }
    if (MessageBox(displayFileName(m_dm.S.CurFile) + QStringLiteral("を削除してもよろしいですか？"),
                   kCaptionInfo, MsgButtons::YesNo) != MsgResult::Yes)
        return;
    // The current memo's own row, which need not be the selected one: a click below the rows
    // leaves none selected.
    const int row = m_list.findCaption(memoNameOf(m_dm.S.CurFile), Qt::CaseSensitive);
    m_dm.Memo.file.close();
    if (!fs::removeFile(m_dm.S.CurFile)) {
        MessageBox(QStringLiteral("ファイルを削除できませんでした。"), kCaptionError);
        // The memo stays current, so it must be writable again.
        m_dm.Memo.file.open(m_dm.S.CurFile);
        return;
    }
    if (const qsizetype i = m_dm.Memos.indexOfPath(m_dm.S.CurFile); i >= 0) m_dm.Memos.removeAt(i);
    // The deleted memo's unsaved edits go with it: the switch must not write the file again.
    m_host.editor().clearModified();
    removeRecoveryCopy(m_dm.S.CurFile);
    m_host.removeRowQuietly(row);
    m_host.selectRow(row > 0 ? row - 1 : 0);
}

void TMemoCommands::actAddFileExecute()
{
    QStringList permitted;
    for (const QString& e : std::as_const(m_dm.S.PermitFileExt))
        permitted << e.toLower();
    for (const QString& dropped : std::as_const(m_dm.DroppedFiles)) {
        const QString original = memoNameOf(dropped);
        const auto [stem, ext] = stemAndExt(original);
        if (!permitted.contains(ext.toLower())) {
            MessageBox(
                QStringLiteral(
                    "以下のファイルは追加できません。\n"
                    "「設定」->「ファイル一覧に表示する拡張子」に拡張子を登録して下さい。\n") +
                    displayFileName(dropped),
                kCaptionError);
            continue;
        }
        const std::optional<QByteArray> bytes = fs::readFile(dropped);
        if (!bytes) {
            MessageBox(QStringLiteral("以下のファイルを読み込めません。\n") +
                           displayFileName(dropped),
                       kCaptionError);
            continue;
        }
        const QByteArray text = normalizeLineBreaks(*bytes);
        QString name = original;
        for (int n = 1; fs::exists(m_dm.S.CurDir + QLatin1Char('/') + name); ++n)
            name = stem + QLatin1Char('(') + QString::number(n) + QLatin1Char(')') + ext;
        const QString target = m_dm.S.CurDir + QLatin1Char('/') + name;
        // Made complete beside its place and never over a file that appeared meanwhile.
        if (!fs::createFile(target, text)) {
            MessageBox(saveFailedText(target), kCaptionError);
            continue;
        }
        m_dm.Memos.append(target);
    }
    m_host.FillFileList();
    m_host.SelectCurFileRow();
    m_host.editor().setFocus();
}

void TMemoCommands::actChangeUsrDirExecute()
{
    const QString chosen = BrowseForFolder(
        &m_host.mainWindow(), QStringLiteral("ユーザディレクトリを選択して下さい"), m_dm.S.CurDir);
    if (chosen.isEmpty()) return;
    QString dir = chosen;
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    // A folder the settings file cannot give back would be lost at the next start.
    if (!settingsKeepPath(m_dm.S, Home(), dir)) {
        MessageBox(QStringLiteral("このフォルダは名前の先頭か末尾に空白があるか、改行を含むため、"
                                  "設定ファイルに保存できません。別のフォルダを選んで下さい。\n") +
                       displayFileName(dir),
                   kCaptionWarning);
        return;
    }
    if (!m_dm.maybeSave(m_host.editor())) return;
    m_dm.S.CurDir = dir;
    m_host.followFolder();
    std::vector<RowTexts> rows;
    m_dm.ScanCurDir(rows);
    m_host.clearRows();
    m_host.setSortColumn(1);
    if (m_dm.S.AutoFileMake || m_dm.Memos.isEmpty()) {
        createAndShowNewMemo();
    } else {
        m_host.FillFileList(std::move(rows));
        m_host.selectRow(0);
    }
}

void TMemoCommands::RenameFromFirstLine()
{
    TSynEdit& ed = m_host.editor();
    bool asked = false;
    QString line;
    for (int index = 0;;) {
        // As text: the memo may hold characters its encoding cannot (not saved yet), and the
        // name keeps them.
        line = ed.memoLineText(index);
        // Characters up to 32 are blanks and controls; the double-byte blank is a character.
        qsizetype a = 0, b = line.size();
        while (a < b && line[a].unicode() <= 32)
            ++a;
        while (b > a && line[b - 1].unicode() <= 32)
            --b;
        line = line.mid(a, b - a);
        if (!line.isEmpty()) break;
        if (!asked) {
            if (MessageBox(
                    QStringLiteral("1行目は空白のためファイル名を変更できません。\n"
                                   "2行目以降で、最初に文字列が存在する行をファイル名にしますか？"),
                    kCaptionError, MsgButtons::YesNo) != MsgResult::Yes)
                return;
            asked = true;
        }
        if (++index >= ed.memoLineCount()) {
            MessageBox(QStringLiteral("終端まで検索しましたが、全て空白行でした。"), kCaptionError);
            return;
        }
    }
    const QString ext =
        m_dm.S.PermitFileExt.isEmpty() ? QStringLiteral(".txt") : m_dm.S.PermitFileExt.first();
    renameTo(replaceUnsafeFileNameChars(line + ext), true);
}

void TMemoCommands::reopenAs(MemoEncoding encoding)
{
    TSynEdit& ed = m_host.editor();
    if (ed.memoModified() &&
        MessageBox(QStringLiteral("このメモには保存していない変更があります。\n"
                                  "変更を破棄して開き直しますか？"),
                   kCaptionConfirm, MsgButtons::YesNo) != MsgResult::Yes)
        return;
    // Offsets differ between the encodings; the caret keeps its line.
    const int line = ed.caretLine();
    // Cancelled, the memo stays as it was, edits and all.
    OpenOptions options;
    options.as = encoding;
    if (m_dm.OpenMemo(ed, m_dm.S.CurFile, options) != OpenResult::Opened || m_dm.terminated())
        return;
    // The filter matches the memo as the editor now reads it.
    if (m_dm.MemoIndex)
        m_dm.MemoIndex->updateMemo(m_dm.S.CurFile, m_dm.Memo.bytes(),
                                   foldKindOf(ed.memoEncoding()));
    ed.setCursorPosition(std::min(line, std::max(0, ed.lines() - 1)), 0);
    m_host.UpdateHeader();
}

void TMemoCommands::actConvertEncodingExecute()
{
    TSynEdit& ed = m_host.editor();
    if (ed.memoEncoding() == MemoEncoding::Cp932) {
        ed.setMemoEncoding(MemoEncoding::Utf8);
    } else if (!ed.setMemoEncoding(MemoEncoding::Cp932)) {
        MessageBox(QStringLiteral("このメモにはShift_JISで保存できない文字があるため、"
                                  "Shift_JISに変換できません。\n") +
                       listedChars(ed.charsOutsideCp932(10)),
                   kCaptionWarning);
        return;
    }
    m_host.UpdateHeader();
}

} // namespace qn
