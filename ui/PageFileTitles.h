#pragma once
// Where the window shows the file a page was last loaded from or saved to: the window's title
// names the shown page's file and its folder, "SkillGrp.dat — /srv/client/system", and each tab's
// tooltip its whole path.
#include "ApplicationTitle.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

// The window's title for a page's file; the application's title for a page with none. "[*]" is
// where the window shows its mark of unsaved changes.
inline QString WindowTitleFor(const QString& file)
{
    if (file.isEmpty()) return QString::fromLatin1(ApplicationTitle) + QStringLiteral("[*]");
    const QFileInfo info(file);
    return info.fileName() + QStringLiteral("[*] \u2014 ") + QDir::toNativeSeparators(info.absolutePath());
}

// A tab's tooltip: the page's file, its whole path; empty for a page with none.
inline QString TabToolTipFor(const QString& file)
{
    return file.isEmpty() ? QString() : QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
}
