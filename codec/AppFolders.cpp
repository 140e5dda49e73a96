#include "AppFolders.h"

#include "CodecRunner.h"

#include <QDir>
#include <QFile>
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

}  // namespace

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

AppFolders DecideAppFolders(const QString& appDir, const std::function<bool(const QString&)>& isWritable)
{
    AppFolders folders;
    folders.appDir = appDir;
    folders.portable = isWritable ? isWritable(appDir) : FolderIsWritable(appDir);
    return folders;
}
