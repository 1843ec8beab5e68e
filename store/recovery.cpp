#include "store/recovery.h"

#include "core/datamodule.h"
#include "edit/synedit.h"
#include "platform/fileidentity.h"
#include "platform/filename.h"
#include "platform/files.h"
#include "platform/safefile.h"
#include "platform/seams.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <utility>

namespace qn
{

namespace
{

// Copies of the first form held the memo's text in its encoding, which loses what a code page
// 932 memo cannot hold yet; those of the second hold the editor's text as it stands (UTF-8).
const QByteArray kMagicMemoBytes = "Quellnote2 recovery 1\n";
const QByteArray kMagic = "Quellnote2 recovery 2\n";
const QString kSuffix = QStringLiteral(".qnrecover");

QByteArray checksum(QByteArrayView data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

// Reads "<length>\n<bytes>\n" at pos; nothing when it does not fit.
std::optional<QByteArray> readField(const QByteArray& data, qsizetype& pos)
{
    const qsizetype nl = data.indexOf('\n', pos);
    if (nl < 0 || nl - pos > 18) return std::nullopt;
    bool ok = false;
    const qint64 len = data.mid(pos, nl - pos).toLongLong(&ok);
    if (!ok || len < 0 || nl + 1 + len + 1 > data.size() || data[nl + 1 + len] != '\n')
        return std::nullopt;
    pos = nl + 1 + len + 1;
    return data.mid(nl + 1, len);
}

qint64 mtimeNsOf(const FileIdentity& id)
{
    return id.mtimeSec * 1000000000LL + id.mtimeNsec;
}

} // namespace

QString recoveryDir()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // The XDG base directory rules ignore relative paths.
    if (base.isEmpty() || !base.startsWith(QLatin1Char('/')))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/Quellnote2/recovery");
}

QString recoveryCopyPath(const QString& memoPath)
{
    const QByteArray id =
        QCryptographicHash::hash(fileNameBytes(memoPath), QCryptographicHash::Sha256)
            .toHex()
            .left(32);
    return recoveryDir() + QLatin1Char('/') + QString::fromLatin1(id) + kSuffix;
}

QByteArray encodeRecoveryCopy(const QString& memoPath, const QByteArray& text)
{
    const QByteArray path = fileNameBytes(memoPath);
    QByteArray out = kMagic;
    out += QByteArray::number(path.size()) + '\n' + path + '\n';
    out += QByteArray::number(text.size()) + '\n' + text + '\n';
    out += checksum(out) + '\n';
    return out;
}

RecoveryCopy decodeRecoveryCopy(const QString& file, const QByteArray& data)
{
    RecoveryCopy copy;
    copy.file = file;
    qsizetype pos = 0;
    copy.editorText = data.startsWith(kMagic);
    if (!copy.editorText && !data.startsWith(kMagicMemoBytes)) {
        // Nothing can be trusted; what is there may still be the text.
        copy.damaged = true;
        copy.text = data;
        return copy;
    }
    pos = kMagic.size();
    const auto path = readField(data, pos);
    if (!path) {
        copy.damaged = true;
        copy.text = data.mid(pos);
        return copy;
    }
    copy.memoPath = fileNameFromBytes(*path);
    const qsizetype textStart = pos;
    const auto text = readField(data, pos);
    if (!text) {
        // Cut short: keep what was written of the text, without the length line.
        copy.damaged = true;
        const qsizetype nl = data.indexOf('\n', textStart);
        copy.text = nl < 0 ? QByteArray() : data.mid(nl + 1);
        return copy;
    }
    copy.text = *text;
    const QByteArray sum = data.mid(pos).trimmed();
    copy.damaged = sum != checksum(QByteArrayView(data).first(pos));
    return copy;
}

bool writeRecoveryCopy(const QString& memoPath, const QByteArray& text, QString* error)
{
    const QString dir = recoveryDir();
    if (!QFileInfo(dir).isDir()) {
        if (!QDir().mkpath(dir)) {
            if (error) *error = QStringLiteral("cannot create %1").arg(dir);
            return false;
        }
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return writeFileSafely(recoveryCopyPath(memoPath), encodeRecoveryCopy(memoPath, text), 0600,
                           error);
}

void removeRecoveryCopy(const QString& memoPath)
{
    if (!memoPath.isEmpty()) QFile::remove(recoveryCopyPath(memoPath));
}

std::vector<RecoveryCopy> pendingRecoveryCopies()
{
    std::vector<RecoveryCopy> out;
    const QDir dir(recoveryDir());
    const QStringList files =
        dir.entryList({QLatin1Char('*') + kSuffix}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : files) {
        const QString path = dir.filePath(name);
        const auto bytes = fs::readFile(path);
        if (!bytes) continue;
        RecoveryCopy copy = decodeRecoveryCopy(path, *bytes);
        copy.mtimeNs = mtimeNsOf(identityOfPath(path));
        if (!copy.damaged) {
            const FileIdentity memo = identityOfPath(copy.memoPath);
            // A memo saved after the copy was written holds everything the copy does.
            if (memo.kind == FileIdentity::Regular && mtimeNsOf(memo) >= copy.mtimeNs) continue;
        }
        out.push_back(std::move(copy));
    }
    std::stable_sort(out.begin(), out.end(), [](const RecoveryCopy& a, const RecoveryCopy& b) {
        return a.mtimeNs > b.mtimeNs;
    });
    return out;
}

bool keepDeclinedCopy(const RecoveryCopy& copy)
{
    QString target = copy.file;
    target.chop(kSuffix.size());
    target += QLatin1Char('-') + QString::number(copy.mtimeNs) + QStringLiteral(".kept");
    return fs::renameNoReplace(copy.file, target);
}

TRecovery::TRecovery(TDataModule1& dm, TSynEdit& editor, RecoveryHost host, QObject* parent)
    : QObject(parent), m_dm(dm), m_editor(editor), m_host(std::move(host))
{
    m_timer.setSingleShot(true);
    // Started by the first keystroke after a write, not restarted by later ones, so a copy is
    // never more than this old while the user keeps typing.
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &TRecovery::writeNow);
    connect(&m_editor, &QsciScintilla::textChanged, this, [this] {
        if (!m_timer.isActive()) m_timer.start();
    });
}

void TRecovery::writeNow()
{
    m_timer.stop();
    const QString memo = m_dm.S.CurFile;
    if (memo.isEmpty() || m_dm.terminated()) return;
    if (!m_editor.memoModified()) {
        // A save removes a kept copy itself.
        if (m_kept == memo && QFileInfo::exists(recoveryCopyPath(memo))) return;
        m_kept.clear();
        removeRecoveryCopy(memo);
        return;
    }
    if (m_kept != memo || !QFileInfo::exists(recoveryCopyPath(memo))) m_kept.clear();
    QString why;
    if (writeRecoveryCopy(memo, m_editor.editorText(), &why)) {
        Q_EMIT written(recoveryCopyPath(memo));
        return;
    }
    if (std::exchange(m_failureShown, true)) return;
    MessageBox(QStringLiteral("復元用のコピーを書き込めません。編集はこのまま続けられますが、"
                              "異常終了した場合、保存していない編集内容は失われます。\n") +
                   recoveryDir(),
               kCaptionError);
}

void TRecovery::keepUntilSaved()
{
    writeNow();
    m_kept = m_dm.S.CurFile;
}

void TRecovery::offerAtStartUp()
{
    for (const RecoveryCopy& copy : pendingRecoveryCopies()) {
        const bool listed = !copy.damaged && indexOfName(m_dm.FilePaths, copy.memoPath) >= 0;
        QString text;
        if (listed) {
            text = QStringLiteral(
                       "次のメモには、保存されなかった編集内容の復元用コピーがあります。\n") +
                   copy.memoPath + QStringLiteral("\n\n復元しますか？");
        } else {
            text = QStringLiteral("保存されなかった編集内容の復元用コピーがありますが、");
            text += copy.damaged ? QStringLiteral("コピーが壊れています。")
                                 : QStringLiteral("元のメモ（") + copy.memoPath +
                                       QStringLiteral("）がありません。");
            text += QStringLiteral("\n\n読み取れた内容を新しいメモとして復元しますか？");
        }
        text += QStringLiteral("\n\n「いいえ」を選ぶと、コピーは次のフォルダに残ります。\n") +
                recoveryDir();
        if (MessageBox(text, kCaptionConfirm, MsgButtons::YesNo, MsgResult::Yes) !=
            MsgResult::Yes) {
            keepDeclinedCopy(copy);
            continue;
        }
        const bool opened = listed ? m_host.openMemo(copy.memoPath) : m_host.newMemo();
        if (!opened) return; // the copy stays and is offered again
        // One undoable edit over the memo's text: the restored text is unsaved, and undo
        // gives back what the file holds.
        m_editor.setSelection(0, m_editor.memoLength());
        if (copy.editorText)
            m_editor.replaceSelectedEditorText(copy.text);
        else
            m_editor.replaceSelectedMemoText(copy.text);
        m_editor.setCaretOffset(0);
        if (copy.file != recoveryCopyPath(m_dm.S.CurFile)) QFile::remove(copy.file);
        writeNow();
        return; // one memo is open at a time; any other copy waits for the next start
    }
}

} // namespace qn
