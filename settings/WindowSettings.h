#pragma once
// The window settings file Options.ini: the main window's size and place and the width of
// every grid column, read and written without any window. The folder it lies in is the
// caller's (see AppFolders); applying the values to a window is desktop/WindowPlace's.
#include "TableKinds.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>


// What the settings file keeps of the window.
struct WindowSizes {
    // The window's outer size (its frame, title bar included) and the position of its frame's
    // top left corner on the screen. Collected from a window, all four are set; read from a
    // file, only those the file holds.
    std::optional<int> width;
    std::optional<int> height;
    std::optional<int> top;
    std::optional<int> left;
    // The width of every column of StringGrid1, StringGrid2 and StringGrid3, in column order.
    std::array<std::vector<int>, tables::kTableKindCount> columnWidths;
    // Whether each grid's id columns stay in view while the others scroll sideways; unset when
    // the file does not say (the grid keeps its table kind's default, TableKind::idColumnsFrozen).
    std::array<std::optional<bool>, tables::kTableKindCount> idColumnsFrozen;
    // The SkillName file whose names the other pages show beside their ids when the SkillName
    // page holds none; empty when the user named none.
    QString skillNamesFile;
};

// Reads Options.ini in folder (ending in a separator) into sizes. A window value the file does
// not hold, or holds as something the integer conversion refuses, is left unset (the window
// keeps its own); such a column width becomes 200. sizes gives the number of columns of each grid. Only a plain file
// (or a link to one) of at most 1 MB is read; anything else gives those defaults (a larger file
// with a line on standard error naming it).
void ReadWindowSettings(const QString& folder, WindowSizes& sizes);
// Writes every value of sizes to Options.ini in folder, replacing the file in one step; the
// folder is made when it does not exist. A failure is reported on standard error only.
void WriteWindowSettings(const QString& folder, const WindowSizes& sizes);
