#pragma once
// What the tests of the grid's store share: its rows as texts, which rows are loaded records,
// and a store of numbered loaded records.
#include "RowStore.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace storefixture {

// Every row's cells joined by "|", then "fixed <n>".
inline std::vector<std::string> Rows(const gridstore::RowStore& s)
{
    std::vector<std::string> rows;
    for (int r = 0; r < s.RowCount(); ++r) {
        std::string row;
        for (int c = 0; c < s.ColCount(); ++c) row += (c ? "|" : "") + s.Cell(c, r);
        rows.push_back(row);
    }
    rows.push_back("fixed " + std::to_string(s.FixedRows()));
    return rows;
}

// Which rows are still loaded records, by record number (-1: not loaded).
inline std::vector<long> LoadedRows(const gridstore::RowStore& s)
{
    std::vector<long> loaded;
    for (int r = 0; r < s.RowCount(); ++r) {
        std::uint64_t record = 0;
        loaded.push_back(s.LoadedRow(r, record) ? static_cast<long>(record) : -1);
    }
    return loaded;
}

// A source that shows record n as "r<n>" in every cell.
class NumberedRecords : public gridstore::RecordSource {
public:
    explicit NumberedRecords(int cols) : cols_(cols) {}
    std::uint64_t RecordCount() const override { return std::uint64_t(1) << 40; }
    std::string CellText(std::uint64_t record, int) const override { return "r" + std::to_string(record); }
    void RowTexts(std::uint64_t record, std::vector<std::string>& texts) const override
    {
        texts.assign(static_cast<std::size_t>(cols_), "r" + std::to_string(record));
    }
    std::size_t FindEqual(const std::uint64_t* records, std::size_t n, int, std::string_view text) const override
    {
        for (std::size_t i = 0; i < n; ++i)
            if (text == "r" + std::to_string(records[i])) return i;
        return n;
    }

private:
    int cols_;
};

// Loads a fixed header row of "h" cells and records 0 .. records - 1 of NumberedRecords.
inline void LoadNumbered(gridstore::RowStore& s, int records)
{
    tables::LargeVector<std::uint64_t> numbers;
    for (int i = 0; i < records; ++i) numbers.push_back(static_cast<std::uint64_t>(i));
    s.Replace(s.MakeLoaded(std::vector<std::string>(static_cast<std::size_t>(s.ColCount()), "h"), numbers),
              std::make_shared<NumberedRecords>(s.ColCount()), 1);
}

}  // namespace storefixture
