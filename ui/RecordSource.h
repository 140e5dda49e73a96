#pragma once
// Rows as they were loaded from a plain table file and not edited since: the file's bytes are
// kept whole and a cell's text is made from them only when it is asked for. A grid of a
// million rows thus holds about the file's own size, and a load costs little more than reading
// the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class RecordSource {
public:
    virtual ~RecordSource() = default;
    // The text of column col of the record with the given number.
    virtual std::string CellText(std::uint64_t record, int col) const = 0;
    // The texts of every column of that record, in column order.
    virtual void RowTexts(std::uint64_t record, std::vector<std::string>& cells) const = 0;
    // Whether column col of that record shows exactly text.
    virtual bool CellEquals(std::uint64_t record, int col, std::string_view text) const
    {
        return CellText(record, col) == text;
    }
};
