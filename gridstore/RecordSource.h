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

// The length of the longest start of a UTF-8 text that holds at most `bytes` bytes and ends
// between two characters.
inline std::size_t Utf8PrefixLength(std::string_view text, std::size_t bytes)
{
    if (text.size() <= bytes) return text.size();
    std::size_t cut = bytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return cut;
}

class RecordSource {
public:
    virtual ~RecordSource() = default;
    // How many records there are (numbered from 0).
    virtual std::uint64_t RecordCount() const = 0;
    // The text of column col of the record with the given number.
    virtual std::string CellText(std::uint64_t record, int col) const = 0;
    // The start of that text, for what shows it: the whole text when it holds at most `bytes`
    // bytes, else at most `bytes` of its first bytes, ending between two characters (fewer where
    // the field's first bytes show no character). A source that keeps a field's bytes reads only
    // as many of them as that takes, so a cell of megabytes costs no more to show than a short one.
    virtual std::string CellPrefix(std::uint64_t record, int col, std::size_t bytes) const
    {
        std::string text = CellText(record, col);
        text.resize(Utf8PrefixLength(text, bytes));
        return text;
    }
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
