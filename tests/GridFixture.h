#pragma once
// A window for grid tests, and grids filled from plain rows of texts.
#include "ScriptedDialogs.h"
#include "TestFiles.h"

#include <QTest>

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

// Every row of the grid, the header included, as texts.
inline Rows Content(const TStringGrid& grid)
{
    Rows rows(static_cast<std::size_t>(grid.RowCount()));
    for (int r = 0; r < grid.RowCount(); ++r)
        for (int c = 0; c < grid.ColCount(); ++c) rows[static_cast<std::size_t>(r)].push_back(grid.Cells(c, r));
    return rows;
}

// Selects from (left, top) to (right, bottom) with the keyboard, as a person would.
inline void Select(TStringGrid& grid, int left, int top, int right, int bottom)
{
    grid.SetCurrentCell(left, top);
    for (int c = left; c < right; ++c) QTest::keyClick(&grid, Qt::Key_Right, Qt::ShiftModifier);
    for (int r = top; r < bottom; ++r) QTest::keyClick(&grid, Qt::Key_Down, Qt::ShiftModifier);
}

// A header and records "1" to "n" in column 0, "name<i>" in column 1.
inline Rows Numbered(int n)
{
    Rows rows = {{"id", "name"}};
    for (int i = 1; i <= n; ++i) rows.push_back({std::to_string(i), "name" + std::to_string(i)});
    return rows;
}
