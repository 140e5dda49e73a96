#pragma once
// The cell texts a grid must show for a table's records, made the literal way: every field of
// every record through its own conversion to text. Tests compare the grid against this.
#include "CellText.h"
#include "RecordFields.h"

#include <string>
#include <vector>

namespace cellreference {

template <class Table>
std::vector<std::vector<std::string>> RecordCellTexts(const Table& t, char sep)
{
    using Info = typename Table::InfoArray::value_type;
    std::vector<std::vector<std::string>> rows;
    for (const Info& rec : t.Items) {
        std::vector<std::string> cells;
        for (const auto& f : Info::Fields()) {
            switch (f.kind) {
            case tables::FieldKind::Int32: cells.push_back(celltext::DecimalText(rec.*f.int32)); break;
            case tables::FieldKind::Float32: cells.push_back(celltext::FloatCellText(rec.*f.float32, sep)); break;
            default: cells.push_back(rec.*f.text); break;
            }
        }
        rows.push_back(std::move(cells));
    }
    return rows;
}

}  // namespace cellreference
