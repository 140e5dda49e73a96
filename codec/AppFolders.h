#pragma once
// Where the editor keeps Options.ini and looks for the codec tool, decided in one place.
//
// A program whose folder (AppDir) is writable is portable (a portable folder, a build folder, a
// Windows zip): Options.ini lies in AppDir and the codec tool is looked for in AppDir only. An
// installed program cannot write its folder: Options.ini then lies in
// the user's configuration folder (QStandardPaths::AppConfigLocation), and the codec tool is
// looked for in the user's data folder for the program (QStandardPaths::AppLocalDataLocation),
// then in AppDir, in that order and nowhere else (never on PATH). With the application name
// "skilleditor" and no organization name, on Linux these are ~/.config/skilleditor and
// ~/.local/share/skilleditor (or below $XDG_CONFIG_HOME and $XDG_DATA_HOME), on Windows both
// %LOCALAPPDATA%/skilleditor.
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

// Decides for appDir (ending in a separator) whether the program is portable, by isWritable
// (FolderIsWritable when empty).
AppFolders DecideAppFolders(const QString& appDir, const std::function<bool(const QString&)>& isWritable = {});
