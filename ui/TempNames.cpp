#include "TempNames.h"

#include "TableError.h"

#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

QString ChangeFileExt(const QString& path, const QString& ext)
{
    const qsizetype nameStart = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < nameStart) return path + ext;
    return path.left(dot) + ext;
}

QString TemporaryFileName(const QString& chosen, const QString& ext)
{
    const QString name = ChangeFileExt(chosen, ext);
    if (name.compare(chosen, Qt::CaseInsensitive) == 0) return chosen + ext;
    return name;
}

std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

RemoveOnExit::~RemoveOnExit() { QFile::remove(path_); }

StagedTarget::StagedTarget(const QString& target) : target_(target)
{
    const QFileInfo info(target);
    QDir parent = info.absoluteDir();
    // A fixed prefix and a number: the folder is new and empty, and no file of the user's has
    // such a name.
    for (int n = 0; n < 1000 && folder_.isEmpty(); ++n) {
        const QString name = QStringLiteral(".skilleditor-save-%1-%2").arg(QCoreApplication::applicationPid()).arg(n);
        if (parent.mkdir(name)) folder_ = parent.filePath(name);
    }
    if (folder_.isEmpty()) tables::ThrowCreateError(LocalPath(target), errno ? errno : EACCES);
    staged_ = folder_ + QLatin1Char('/') + info.fileName();
}

StagedTarget::~StagedTarget()
{
    QFile::remove(staged_);
    QDir().rmdir(folder_);
}

void StagedTarget::Commit() const
{
    // rename() replaces an existing target in one step.
    if (std::rename(LocalPath(staged_).c_str(), LocalPath(target_).c_str()) != 0)
        tables::ThrowCreateError(LocalPath(target_), errno);
}
