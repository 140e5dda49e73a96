#pragma once
// Random commands of the window, made on a SkillGrp document's rows with the store's own calls,
// as the grid's commands make them: cell edits with texts each column keeps, deletes, appends,
// pastes over rows, changes of several ranges, undo, redo, a save's mark and the place a
// command leaves. The same seed from the same rows makes the same commands.
#include "RowStore.h"
#include "SkillGrpUnit.h"

#include <random>
#include <string>
#include <vector>

namespace randomcommands {

using gridstore::GridPlace;
using gridstore::PackedRow;
using gridstore::RowStore;

// A text column col of a SkillGrp row keeps, and a save converts, in the form the cell keeps it.
inline std::string CellText(int col, std::mt19937& rng)
{
    static const char* const texts[] = {"abc", "\xD0\xA3\xD0\xB4\xD0\xB0\xD1\x80", "\xED\x99\x94", "x y", "", "0"};
    switch (tables::TSkillGrpInfo::Fields()[static_cast<std::size_t>(col)].kind) {
    case tables::FieldKind::Int32: return std::to_string(static_cast<int>(rng() % 2001) - 1000);
    case tables::FieldKind::Float32: return rng() % 2 ? "1.50000000" : "-0.25000000";  // as a cell keeps them
    default: return texts[rng() % 6];
    }
}

inline int Below(std::mt19937& rng, int n) { return n > 0 ? static_cast<int>(rng() % static_cast<unsigned>(n)) : 0; }

inline GridPlace Place(std::mt19937& rng)
{
    const int col = Below(rng, 19), row = Below(rng, 9);
    return {col, row, col, row, col + Below(rng, 3), row + Below(rng, 3)};
}

// Makes one command on the rows; the store is as a window's after it.
inline void RandomCommand(RowStore& s, std::mt19937& rng)
{
    const int cols = s.ColCount(), data = s.RowCount() - 1;  // row 0 is the header
    int kind = Below(rng, 8);
    if (data == 0 && kind != 5 && kind != 6 && kind != 7) kind = 2;  // no rows to change: add some
    switch (kind) {
    case 0: {
        const int col = Below(rng, cols);
        s.Commit(s.MakeCellChange(col, 1 + Below(rng, data), CellText(col, rng)), Place(rng), "Cell Edit");
        break;
    }
    case 1: {
        const int first = 1 + Below(rng, data);
        s.Commit(s.MakeRowsChange(first, 1 + Below(rng, std::min(3, data - first + 1)), {}, 1), Place(rng), "Delete Rows");
        break;
    }
    case 2: s.Commit(s.MakeAppend(1 + Below(rng, 4), PackedRow::Filled(cols, "0")), Place(rng), "Add Rows"); break;
    case 3: {
        // Rows copied over rows from a current row, as Ctrl+D writes them.
        const int first = 1 + Below(rng, data), count = 1 + Below(rng, std::min(3, data - first + 1));
        std::vector<std::string> rows;
        for (int k = 0; k < count; ++k) rows.push_back(s.PackedRowAt(1 + Below(rng, data)));
        s.Commit(s.MakeRowsChange(first, count, std::move(rows), 1), Place(rng), "Paste Rows");
        break;
    }
    case 4: {
        // A cell of one row edited and a later row deleted, in one change.
        if (data < 2) return RandomCommand(s, rng);
        const int edited = 1 + Below(rng, data - 1), deleted = edited + 1 + Below(rng, data - edited);
        std::string row = s.PackedRowAt(edited);
        const int col = Below(rng, cols);
        PackedRow::SetCell(row, col, CellText(col, rng));
        s.Commit(s.MakeRangesChange({{edited, 1, 1}, {deleted, 1, 0}}, {row}, 1), Place(rng), "Paste");
        break;
    }
    case 5:
        if (s.CanUndo()) s.PrepareUndo(), s.UndoPrepared();
        break;
    case 6:
        if (s.CanRedo()) s.PrepareRedo(), s.RedoPrepared();
        break;
    case 7:
        if (rng() % 2) s.MarkSaved(s.LastStep());
        s.SetPlaceAfter(s.LastStep(), Place(rng));
        break;
    }
}

}  // namespace randomcommands
