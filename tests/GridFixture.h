#pragma once
// A window for grid tests, and grids filled from plain rows of texts.
#include "ScriptedDialogs.h"
#include "TestFiles.h"

#include <string>
#include <vector>

using Rows = std::vector<std::vector<std::string>>;

// The two windows in a fresh folder, with scripted dialogs.
struct Form {
    testfiles::TempDir dir;
    Windows w{QString::fromLocal8Bit(dir.Path().c_str())};
    TMainForm& f = *w.form;
    ScriptedDialogs& d = w.dialogs;
};

// Rows with every row widened to cols cells (empty ones added).
inline Rows Widened(Rows rows, int cols)
{
    for (auto& row : rows) row.resize(static_cast<std::size_t>(cols));
    return rows;
}

// Replaces the grid's content with rows (widened to its columns); fixedRows 0 or 1.
inline void Fill(TStringGrid& grid, const Rows& rows, int fixedRows)
{
    std::vector<std::string> packed;
    for (const auto& row : Widened(rows, grid.ColCount())) packed.push_back(PackedRow::Pack(row));
    grid.SetContent(std::move(packed), fixedRows);
}
