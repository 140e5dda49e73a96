/*
 * Converts paths between QString and std::string in both directions, as UTF-8 on Windows and in
 * Qt's file-name encoding elsewhere.
 */
#include "LocalPath.h"

#include <QFile>

namespace codec {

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

}  // namespace codec
