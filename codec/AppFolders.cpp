#include "AppFolders.h"

#include "CodecRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

QString WithSeparator(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\'))) folder += QLatin1Char('/');
    return folder;
}

// The editor's folder below the user's folder of a kind (GenericConfigLocation or
// GenericDataLocation), ending in a separator. On XDG systems a relative $XDG_CONFIG_HOME or
// $XDG_DATA_HOME (variable) is ignored for the default below the home folder (fallback): it
// would name a folder below wherever the program was started, perhaps another user's.
QString EditorFolder(QStandardPaths::StandardLocation location, const char* variable, const char* fallback)
{
    QString base = QStandardPaths::writableLocation(location);
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const QByteArray value = qgetenv(variable);
    if (!value.isEmpty() && QDir::isRelativePath(QFile::decodeName(value)))
        base = QDir::homePath() + QLatin1String(fallback);
#else
    (void)variable;
    (void)fallback;
#endif
    return WithSeparator(base) + QStringLiteral("skilleditor/");
}

// folder with its links resolved and a separator at its end; as it is written (cleaned) when
// it does not exist.
QString Resolved(const QString& folder)
{
    QString path = QFileInfo(folder).canonicalFilePath();
    if (path.isEmpty()) path = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    return WithSeparator(path);
}

#ifdef Q_OS_WIN
constexpr Qt::CaseSensitivity kPathCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity kPathCase = Qt::CaseSensitive;
#endif

}  // namespace

QStringList SystemProgramFolders()
{
    QStringList folders;
#ifdef Q_OS_WIN
    for (const char* variable : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432"}) {
        const QString folder = qEnvironmentVariable(variable);
        if (!folder.isEmpty() && QDir::isAbsolutePath(folder)) folders << WithSeparator(QDir::fromNativeSeparators(folder));
    }
#else
    for (const char* folder : {"/usr/bin/", "/usr/sbin/", "/usr/games/", "/usr/lib/", "/usr/libexec/", "/usr/local/bin/",
                               "/usr/local/sbin/", "/usr/local/games/", "/bin/", "/sbin/", "/opt/"})
        folders << QString::fromLatin1(folder);
#endif
#ifdef SKILLEDITOR_INSTALL_BINDIR
    folders << WithSeparator(QStringLiteral(SKILLEDITOR_INSTALL_BINDIR));
#endif
    folders.removeDuplicates();
    return folders;
}

bool InProgramFolders(const QString& folder, const QStringList& programFolders)
{
    const QString resolved = Resolved(folder);
    for (const QString& programFolder : programFolders)
        if (!programFolder.isEmpty() && resolved.startsWith(Resolved(programFolder), kPathCase)) return true;
    return false;
}

bool FolderIsWritable(const QString& folder)
{
    QTemporaryFile probe(WithSeparator(folder) + QStringLiteral(".skilleditor-write-test-XXXXXX"));
    return probe.open();  // removed when probe goes
}

QString AppFolders::SettingsFolder() const
{
    if (portable) return appDir;
    return EditorFolder(QStandardPaths::GenericConfigLocation, "XDG_CONFIG_HOME", "/.config");
}

QStringList AppFolders::CodecToolPaths() const
{
    const QString name = codec::CodecToolName();
    if (portable) return {appDir + name};
    return {EditorFolder(QStandardPaths::GenericDataLocation, "XDG_DATA_HOME", "/.local/share") + name,
            appDir + name};
}

AppFolders DecideAppFolders(const QString& appDir, const std::function<bool(const QString&)>& isWritable,
                            const QStringList& programFolders)
{
    AppFolders folders;
    folders.appDir = appDir;
    // Root (an administrator) can write every folder, the system's own included: writability
    // alone would make a packaged program portable for them and put Options.ini beside it.
    folders.portable = !InProgramFolders(appDir, programFolders) &&
                       (isWritable ? isWritable(appDir) : FolderIsWritable(appDir));
    return folders;
}
