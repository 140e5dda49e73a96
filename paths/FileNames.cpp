/*
 * Derives file names beside a chosen file by replacing its extension.
 */
#include "FileNames.h"

#include <QFileInfo>

#include <algorithm>

namespace codec {

QString ChangeFileExt(const QString& path, const QString& ext)
{
    const qsizetype nameStart = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot inside a folder name, as in "v1.2/table", is not an extension: the result is
    // "v1.2/table" plus ext.
    if (dot < nameStart) return path + ext;
    return path.left(dot) + ext;
}

QString TemporaryFileName(const QString& chosen, const QString& ext)
{
    const QString name = ChangeFileExt(chosen, ext);
    // "a.BIN" with ".bin" becomes "a.BIN.bin", never itself.
    if (name.compare(chosen, Qt::CaseInsensitive) == 0) return chosen + ext;
    return name;
}

}  // namespace codec
