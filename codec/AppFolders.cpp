#include "AppFolders.h"

#include "CodecRunner.h"

#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

QString WithSeparator(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\'))) folder += QLatin1Char('/');
    return folder;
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
    return WithSeparator(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

QStringList AppFolders::CodecToolPaths() const
{
    const QString name = codec::CodecToolName();
    if (portable) return {appDir + name};
    return {WithSeparator(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)) + name,
            appDir + name};
}

AppFolders DecideAppFolders(const QString& appDir, const std::function<bool(const QString&)>& isWritable)
{
    AppFolders folders;
    folders.appDir = appDir;
    folders.portable = isWritable ? isWritable(appDir) : FolderIsWritable(appDir);
    return folders;
}
