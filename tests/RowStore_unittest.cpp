// The grid's store without a window: rows appended together share one text until one is
// edited, and a change whose memory cannot be had leaves the store exactly as it was.
#include "RowStore.h"
#include "TMemoryStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using gridstore::PackedRow;
using gridstore::RowStore;

std::vector<std::string> Rows(const RowStore& s)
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

bool refuseAll(std::size_t) { return false; }

// Fails every large-block allocation for the life of the object.
struct NoLargeBlocks {
    NoLargeBlocks() { tables::SetLargeBlockCheck(&refuseAll); }
    ~NoLargeBlocks() { tables::SetLargeBlockCheck(nullptr); }
};

TEST(RowStore, RowsAppendedTogetherShareATextUntilOneIsEdited)
{
    RowStore s(3);
    s.Replace(s.MakeContent({PackedRow::Pack({"a", "b", "c"})}), nullptr, 1);
    s.PrepareAppend(3, PackedRow::Filled(3, "0"));
    s.AppendPrepared(3);
    s.SetCell(1, 2, "x");
    EXPECT_EQ(Rows(s), (std::vector<std::string>{"a|b|c", "0|0|0", "0|x|0", "0|0|0", "fixed 1"}));
    std::uint64_t record = 0;
    EXPECT_FALSE(s.LoadedRow(1, record));
}

TEST(RowStore, AChangeWithoutMemoryLeavesTheStoreAsItWas)
{
    RowStore s(2);
    s.Replace(s.MakeContent({PackedRow::Pack({"id", "name"}), PackedRow::Pack({"1", "one"})}), nullptr, 1);
    const auto before = Rows(s);
    {
        const NoLargeBlocks none;
        tables::LargeVector<std::uint64_t> records;
        EXPECT_THROW(s.MakeLoaded({"id", "name"}, records), std::bad_alloc);
        EXPECT_THROW(s.MakeContent({PackedRow::Pack({"x", "y"})}), std::bad_alloc);
        EXPECT_THROW(s.PrepareAppend(10, PackedRow::Filled(2, "0")), std::bad_alloc);
    }
    EXPECT_EQ(Rows(s), before);
    EXPECT_EQ(s.RowCount(), 2);
}

// The fixed rows stay below the row count: removing the header makes the next row the header
// while another row is left, and none is fixed when one row is left.
TEST(RowStore, FixedRowsStayBelowTheRowCountAndAStoreKeepsARow)
{
    RowStore s(1);
    s.Replace(s.MakeContent({"\x01h",
                             "\x01"
                             "a",
                             "\x01"
                             "b"}),
              nullptr, 1);
    s.Remove(0, 1);
    EXPECT_EQ(Rows(s), (std::vector<std::string>{"a", "b", "fixed 1"}));
    s.Remove(0, 1);
    EXPECT_EQ(Rows(s), (std::vector<std::string>{"b", "fixed 0"}));
    s.Remove(0, 1);
    EXPECT_EQ(s.RowCount(), 0);
    s.KeepOneRow();
    EXPECT_EQ(Rows(s), (std::vector<std::string>{"", "fixed 0"}));
}

}  // namespace
