#pragma once
// The window settings file Options.ini in the program's folder: the main window's size and
// place and the width of every grid column.
#include <QString>

#include <array>
#include <vector>

// What the settings file keeps of the window.
struct WindowSizes {
    // The window's size (its geometry) and the position of its frame, as Qt's resize() and
    // move() set them and size() and pos() read them back.
    int width = 0;
    int height = 0;
    int top = 0;
    int left = 0;
    // The width of every column of StringGrid1, StringGrid2 and StringGrid3, in column order.
    std::array<std::vector<int>, 3> columnWidths;
};

// Reads Options.ini in folder (ending in a separator) into sizes. A window value the file does
// not hold, or holds as something the integer conversion refuses, stays as sizes has it; such a
// column width becomes 200. sizes gives the number of columns of each grid. Only a plain file
// (or a link to one) is read; anything else gives those defaults.
void ReadWindowSettings(const QString& folder, WindowSizes& sizes);
// Writes every value of sizes to Options.ini in folder, replacing the file in one step. A
// failure is reported on standard error only.
void WriteWindowSettings(const QString& folder, const WindowSizes& sizes);
