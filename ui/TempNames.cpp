#include "TempNames.h"

#include <QFile>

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

// Windows: UTF-8, which files/ hands to the system as UTF-16, so every name reaches the file
// (the ANSI code page of QFile::encodeName would lose letters outside it). Elsewhere: the
// system's own bytes for file names.
std::string LocalPath(const QString& path)
{
#ifdef Q_OS_WIN
    return path.toUtf8().toStdString();
#else
    return QFile::encodeName(path).toStdString();
#endif
}

QString FromLocalPath(const std::string& path)
{
#ifdef Q_OS_WIN
    return QString::fromUtf8(path);
#else
    return QFile::decodeName(QByteArray::fromStdString(path));
#endif
}
