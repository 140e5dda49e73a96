#pragma once
// The window settings file Options.ini: the main window's size and place and the width of
// every grid column, read and written without any window. The folder it lies in is the
// caller's (see AppFolders); applying the values to a window is desktop/WindowPlace's.
#include <QString>

#include <optional>
#include <string>
#include <vector>

// What the settings file keeps of one grid, in the section of its name.
struct GridSizes {
    // The grid's section, named by the window's page ("StringGrid2").
    std::string section;
    // The width of every column of the grid, in column order.
    std::vector<int> columnWidths;
    // Whether the grid's id columns stay in view while the others scroll sideways; unset when
    // the file does not say (the grid keeps its page's default, PageKind::idColumnsFrozen).
    std::optional<bool> idColumnsFrozen;
};


// What the settings file keeps of the window.
struct WindowSizes {
    // The window's outer size (its frame, title bar included) and the position of its frame's
    // top left corner on the screen. Collected from a window, all four are set; read from a
    // file, only those the file holds.
    std::optional<int> width;
    std::optional<int> height;
    std::optional<int> top;
    std::optional<int> left;
    // Every grid of the window, in the order of its pages, each in its own section.
    std::vector<GridSizes> grids;
    // The SkillName file whose names the other pages show beside their ids when the SkillName
    // page holds none; empty when the user named none.
    QString skillNamesFile;
};

// Reads Options.ini in folder (ending in a separator) into sizes. A window value the file does
// not hold, or holds as something the integer conversion refuses, is left unset (the window
// keeps its own); such a column width becomes 200. sizes gives each grid's section and its number
// of columns. Only a plain file
// (or a link to one) of at most 1 MB is read; anything else gives those defaults (a larger file
// with a line on standard error naming it).
void ReadWindowSettings(const QString& folder, WindowSizes& sizes);
// Writes every value of sizes to Options.ini in folder, replacing the file in one step; the
// folder is made when it does not exist. A failure is reported on standard error only.
void WriteWindowSettings(const QString& folder, const WindowSizes& sizes);
