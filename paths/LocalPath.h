#pragma once
// Paths between Qt and the layers below it (files/, tables/), which take a path as a
// std::string: UTF-8 on Windows, which files/ hands to the system as UTF-16, so every name reaches
// its file (the ANSI code page of QFile::encodeName would lose letters outside it); elsewhere the
// system's own bytes for file names.
#include <QString>

#include <string>

namespace codec {

std::string LocalPath(const QString& path);
QString FromLocalPath(const std::string& path);

}  // namespace codec
