// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/home.h"

#include "platform/seams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace qn
{

namespace
{

// Decides where the program keeps its settings, memos and help. DecideHome picks a portable layout
// beside the executable when that folder is writable and either already holds the settings file or
// lies outside the system folders; otherwise it picks an XDG layout under the config base and the
// Documents folder. CurrentHomeEnvironment gathers the inputs, with the account home and Documents
// lookups deferred as callables. CurrentHomeDecision caches one decision per executable folder,
// and Home() prefers an override, then that decision, then a portable fallback.
const QString kAppFolder = QStringLiteral("Quellnote2");
const QString kSettingsFileName = QStringLiteral("Quellnote2.ini");

QString withSlash(QString dir)
{
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    return dir;
}

QString withoutSlash(QString dir)
{
    // A lone "/" is kept so the root stays a path; "/a//" becomes "/a".
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir;
}

// The XDG rules take only absolute paths; anything else counts as unset.
std::optional<QString> absoluteOrNothing(const std::optional<QString>& value)
{
    // A relative or empty value counts as unset, and trailing slashes are dropped: "/home/u/"
    // becomes "/home/u".
    if (!value || value->isEmpty() || !QDir::isAbsolutePath(*value)) return std::nullopt;
    return withoutSlash(*value);
}

QString errorText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

bool mayWrite(const QString& dir)
{
    // Both write and search permission are needed to create files inside the folder.
    return ::access(QFile::encodeName(dir).constData(), W_OK | X_OK) == 0;
}

bool isBelowAny(const QString& dir, const QStringList& folders)
{
    const QString d = withoutSlash(QDir::cleanPath(dir));
    for (const QString& f : folders) {
        const QString base = withoutSlash(QDir::cleanPath(f));
        if (base.isEmpty()) continue;
        // The trailing slash keeps "/opt" from matching "/optional" while "/opt/qn" still matches.
        if (d == base || d.startsWith(withSlash(base))) return true;
    }
    return false;
}

QString accountHomeFromDatabase()
{
    // sysconf gives -1 when no limit is known; 16384 bytes are used then.
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd pw{};
    passwd* found = nullptr;
    // Any failure or a missing entry gives an empty string, which absoluteOrNothing then treats as
    // unset.
    if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir)
        return {};
    return QFile::decodeName(found->pw_dir);
}

std::optional<QString> variable(const char* name)
{
    if (!qEnvironmentVariableIsSet(name)) return std::nullopt;
    return QFile::decodeName(qgetenv(name));
}

// One per process: decidedFor is the executable folder the cached decision belongs to, and
// fallback is the portable home Home() returns when that decision carries only an error.
struct HomeState {
    std::optional<ProgramHome> override;
    QString decidedFor;
    bool decided = false;
    HomeDecision decision;
    ProgramHome fallback;
};

HomeState& state()
{
    static HomeState s;
    return s;
}

} // namespace

QString ProgramHome::settingsFile() const
{
    return configDir + kSettingsFileName;
}

ProgramHome PortableHome(const QString& dir)
{
    ProgramHome h;
    h.kind = HomeKind::Portable;
    h.configDir = withSlash(dir);
    // For "/opt/qn", configDir is "/opt/qn/" and the memos go to "/opt/qn/usr".
    h.userDir = h.configDir + QStringLiteral("usr");
    h.helpDir = h.configDir;
    return h;
}

HomeEnvironment CurrentHomeEnvironment()
{
    HomeEnvironment env;
    env.xdgConfigHome = variable("XDG_CONFIG_HOME");
    env.home = variable("HOME");
    // Passed as callables so the password database and xdg-user-dir are consulted only when
    // DecideHome needs them.
    env.accountHome = accountHomeFromDatabase;
    env.documentsDir = [] { return XdgDocumentsDir(QProcessEnvironment::systemEnvironment()); };
    env.systemFolders = {QStringLiteral("/usr"),  QStringLiteral("/opt"), QStringLiteral("/bin"),
                         QStringLiteral("/sbin"), QStringLiteral("/lib"), QStringLiteral("/lib64"),
                         QStringLiteral("/snap"), QStringLiteral("/var"), QStringLiteral("/etc")};
#ifdef QN_INSTALL_BINDIR
    // Covers installs into a prefix in the home, such as ~/.local.
    env.systemFolders.append(QStringLiteral(QN_INSTALL_BINDIR));
#endif
    return env;
}

HomeDecision DecideHome(const QString& exeDir, const HomeEnvironment& env)
{
    HomeDecision d;
    const bool writable = mayWrite(exeDir);
    const bool iniBeside = QFileInfo(withSlash(exeDir) + kSettingsFileName).isFile();
    const bool system = isBelowAny(exeDir, env.systemFolders);

    std::optional<QString> home = absoluteOrNothing(env.home);
    // The account database is asked only when HOME is unset, empty or relative.
    if (!home && env.accountHome) home = absoluteOrNothing(env.accountHome());
    std::optional<QString> configBase = absoluteOrNothing(env.xdgConfigHome);
    if (!configBase && home) configBase = *home + QStringLiteral("/.config");
    // Empty when no config base is known; a portable home still receives it.
    const QString keyDir =
        configBase ? withSlash(*configBase + QLatin1Char('/') + kAppFolder) : QString();

    // A writable "/usr/bin" without a settings file there still goes the XDG way, while a writable
    // "~/apps/qn" becomes portable.
    if (writable && (iniBeside || !system)) {
        d.home = PortableHome(exeDir);
        d.home->keyDir = keyDir;
        return d;
    }
    // Only the XDG layout needs the home; without it the decision carries an error text and no
    // home.
    if (!home || !configBase) {
        d.error = QStringLiteral("ホームフォルダが分からないため、設定ファイルの置き場所を決め"
                                 "られません。\n環境変数 HOME を設定して下さい。");
        return d;
    }
    QString documents = env.documentsDir ? withoutSlash(env.documentsDir()) : QString();
    // A missing or relative Documents folder falls back to $HOME/Documents.
    if (documents.isEmpty() || !QDir::isAbsolutePath(documents))
        documents = *home + QStringLiteral("/Documents");

    ProgramHome h;
    h.kind = HomeKind::Xdg;
    h.configDir = keyDir;
    h.userDir = documents + QLatin1Char('/') + kAppFolder;
    h.keyDir = keyDir;
    // For an executable in "/usr/bin" the help folder is "/usr/share/doc/quellnote2/".
    h.helpDir = withSlash(QDir::cleanPath(exeDir + QStringLiteral("/../share/doc/quellnote2")));
    d.home = h;
    return d;
}

QString XdgDocumentsDir(const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdg-user-dir"), {QStringLiteral("DOCUMENTS")});
    // A timeout after 5 s, a crash or a non-zero exit gives an empty string, and the caller then
    // uses its fallback.
    if (!p.waitForFinished(5000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        return {};
    }
    QByteArray out = p.readAllStandardOutput();
    while (out.endsWith('\n'))
        out.chop(1);
    const QString dir = withoutSlash(QFile::decodeName(out));
    if (dir.isEmpty() || !QDir::isAbsolutePath(dir)) return {};
    // A Documents folder equal to the home counts as none, so memos never land directly in the
    // home.
    if (dir == withoutSlash(env.value(QStringLiteral("HOME")))) return {};
    return dir;
}

std::optional<QString> MakeWritableFolder(const QString& dir, unsigned mode)
{
    const QByteArray path = QFile::encodeName(withoutSlash(dir));
    if (path.isEmpty()) return errorText(ENOENT);
    // Each missing element in turn, so that the error is the system's own for the one that
    // could not be made.
    for (qsizetype i = 1; i <= path.size(); ++i) {
        // Stops at each '/' and at the end, so "/a/b" checks "/a" and then "/a/b"; starting at 1
        // skips the empty prefix before the root.
        if (i < path.size() && path.at(i) != '/') continue;
        const QByteArray part = path.left(i);
        struct stat st {
        };
        if (::stat(part.constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return errorText(ENOTDIR);
            continue;
        }
        if (errno != ENOENT) return errorText(errno);
        // EEXIST is accepted because another process may make the folder between stat and mkdir.
        if (::mkdir(part.constData(), mode_t(mode)) != 0 && errno != EEXIST)
            return errorText(errno);
    }
    // nullopt means the folder exists and takes new files; any text returned is the system's
    // reason for failure.
    if (::access(path.constData(), W_OK | X_OK) != 0) return errorText(errno);
    return std::nullopt;
}

QString InstalledIconName(const QString& exePath)
{
    const QString id = QStringLiteral(QN_APP_ID);
    const QString icon = QFileInfo(exePath).absolutePath() +
                         QStringLiteral("/../share/icons/hicolor/scalable/apps/") + id +
                         QStringLiteral(".svg");
    // The icon name is given only when the installed SVG lies in the share tree beside the
    // executable; otherwise it is empty.
    return QFileInfo(icon).isFile() ? id : QString();
}

const HomeDecision& CurrentHomeDecision()
{
    HomeState& s = state();
    const QString exeDir = ExeDir();
    // The decision and the fallback are rebuilt together whenever the executable folder differs
    // from the cached one.
    if (!s.decided || s.decidedFor != exeDir) {
        s.decision = DecideHome(exeDir, CurrentHomeEnvironment());
        s.decidedFor = exeDir;
        s.decided = true;
        s.fallback = PortableHome(exeDir);
    }
    return s.decision;
}

const ProgramHome& Home()
{
    HomeState& s = state();
    if (s.override) return *s.override;
    const HomeDecision& d = CurrentHomeDecision();
    return d.home ? *d.home : s.fallback;
}

std::optional<ProgramHome> setHomeOverride(std::optional<ProgramHome> home)
{
    // The previous override is returned so the caller can put it back.
    return std::exchange(state().override, std::move(home));
}

} // namespace qn
