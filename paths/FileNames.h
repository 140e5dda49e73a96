#pragma once
// The names of the files the codec tool writes and reads beside a table file: shared by the
// window and skilltable.
#include <QString>

namespace codec {

// The name with its extension (from the last dot of the file name) replaced by ext; a name
// without a dot gets ext appended.
QString ChangeFileExt(const QString& path, const QString& ext);
// The usual name of the temporary file beside a chosen file: its extension replaced by ext. A
// chosen file whose extension already is ext gets ext appended instead, so a file is never
// decoded or encoded into itself. (When the name is taken, files::TemporaryFile picks a free
// numbered one beside it.)
QString TemporaryFileName(const QString& chosen, const QString& ext);

}  // namespace codec
