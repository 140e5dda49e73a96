#pragma once
// Where the editor keeps Options.ini and where the editor and skilltable look for the codec
// tool, decided in one place.
//
// A program whose folder (AppDir) is writable is portable (a portable folder, a build folder, a
// Windows zip): Options.ini lies in AppDir and the codec tool is looked for in AppDir only. An
// installed program cannot write its folder, or lies in one of the system's program folders
// (SystemProgramFolders: root and an administrator can write those, and a settings file never
// belongs there): Options.ini then lies in the user's configuration
// folder for the editor, and the codec tool is looked for in the user's data folder for the
// editor, then in AppDir, in that order and nowhere else (never on PATH). These folders are
// "skilleditor" below QStandardPaths' GenericConfigLocation and GenericDataLocation, whichever
// program asks: on Linux ~/.config/skilleditor and ~/.local/share/skilleditor (or below
// $XDG_CONFIG_HOME and $XDG_DATA_HOME when they are absolute paths; a relative one is ignored,
// as the XDG base-directory rules say, since it would name a folder below wherever the program
// was started), on Windows both %LOCALAPPDATA%/skilleditor.
#include <QString>
#include <QStringList>

#include <functional>

// Whether a new file can be made in folder: one is made there and removed at once. (Permission
// bits do not tell it on Windows, and as root on Linux every check of them passes.)
bool FolderIsWritable(const QString& folder);

struct AppFolders {
    // The program's folder, ending in a separator.
    QString appDir;
    // Whether appDir is writable when the program starts.
    bool portable = true;

    // The folder of Options.ini, ending in a separator (made when the file is written).
    QString SettingsFolder() const;
    // The paths the codec tool is looked for at, in order: the first that is a file is run.
    QStringList CodecToolPaths() const;
};

// The folders packages and administrators install programs into, each ending in a separator:
// on Linux /usr/bin, /usr/sbin, /usr/games, /usr/lib, /usr/libexec, /usr/local/bin,
// /usr/local/sbin, /usr/local/games, /bin, /sbin, /opt and the folder this build installs its
// programs into; on Windows the Program Files folders.
QStringList SystemProgramFolders();

// Whether folder (ending in a separator) is one of programFolders or lies below one, links
// resolved (/bin is /usr/bin on many systems).
bool InProgramFolders(const QString& folder, const QStringList& programFolders);

// Decides for appDir (ending in a separator) whether the program is portable: it is when appDir
// is in none of programFolders and isWritable (FolderIsWritable when empty) says it is writable.
AppFolders DecideAppFolders(const QString& appDir, const std::function<bool(const QString&)>& isWritable = {},
                            const QStringList& programFolders = SystemProgramFolders());
