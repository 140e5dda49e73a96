#pragma once
// Rows as they were loaded from a plain table file and not edited since: the file's bytes are
// kept whole and a cell's text is made from them only when it is asked for. A grid of a
// million rows thus holds about the file's own size, and a load costs little more than reading
// the file.
#include "FieldText.h"
#include "PackedRow.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gridstore {

// A loaded record's cells are made, and an edited row's cells converted, with the field
// conversions of celltext/.
using celltext::FieldText;
using celltext::SetFieldFromText;
using celltext::SkipField;

class RecordSource {
public:
    virtual ~RecordSource() = default;
    // The text of column col of the record with the given number.
    virtual std::string CellText(std::uint64_t record, int col) const = 0;
    // The texts of every column of that record, in column order.
    virtual void RowTexts(std::uint64_t record, std::vector<std::string>& cells) const = 0;
    // Those texts packed into one row (celltext::PackedRow), as a copy, a paste or a replace
    // over the row makes it.
    virtual std::string PackedRecord(std::uint64_t record) const
    {
        std::vector<std::string> cells;
        RowTexts(record, cells);
        return celltext::PackedRow::Pack(cells);
    }
    // The index in records[0..count) of the first record whose column col shows exactly text,
    // or count when none does. The search hands over a run of rows at once so that a source can
    // compare the run in one pass over what it keeps, without making a text per cell.
    virtual std::size_t FindEqual(const std::uint64_t* records, std::size_t count, int col, std::string_view text) const
    {
        for (std::size_t i = 0; i < count; ++i)
            if (CellText(records[i], col) == text) return i;
        return count;
    }
};

}  // namespace gridstore
