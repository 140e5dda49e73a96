#pragma once
// What the questions before a save over a file need to know of it, and the texts the window
// shows about the versions a save keeps (see TMainForm::MaySaveInto and files/FileBackups.h).
#include "SheetText.h"

#include <QString>

#include <cstdint>
#include <string>

// The data rows of the sheet at path (its lines read as a load reads them, the header left
// out); -1 when it cannot be read.
std::int64_t SheetDataRows(const std::string& path, sheets::SheetForm form) noexcept;

// "3,000 rows", "1 row".
QString RowsText(std::int64_t rows);
