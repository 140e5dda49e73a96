#pragma once
// The cells of a grid, without any window: rows of 8-bit texts, row 0 a fixed header when
// FixedRows is 1. A row is a RowHandle: a loaded record (its texts made from the file's bytes on
// demand, see RecordSource), one packed text shared by rows appended together, or its own packed
// cell texts (PackedRow). Rows move as whole handles, so deleting, appending and pasting never
// copy the cells of the rows around them.
//
// Every change that makes rows comes in two steps: a Make... or Prepare... step that allocates
// everything the change needs (and may run out of memory, changing nothing), and a step that
// puts it in place without allocating. A view over the store (GridModel) tells its view of the
// change around the second step only, so a failure never leaves a view out of step.
#include "PackedRow.h"
#include "RecordSource.h"
#include "RowHandle.h"
#include "LargeBuffer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gridstore {

class RowStore {
public:
    using Rows = std::vector<RowHandle, tables::LargeBufferAllocator<RowHandle>>;

    // One empty row, not fixed.
    explicit RowStore(int colCount);

    int ColCount() const { return cols_; }
    // Every row, the header included.
    int RowCount() const { return static_cast<int>(rows_.size()); }
    int FixedRows() const { return fixedRows_; }
    std::string Cell(int col, int row) const;
    // The row's cells packed.
    std::string PackedRowAt(int row) const;
    // Views of every cell of a row, in column order; valid until the next call on the store.
    void RowCellViews(int row, std::vector<std::string_view>& views) const;
    // The first row of first..last whose cell in column col holds exactly text, or -1.
    int FindEqual(int col, int first, int last, std::string_view text) const;
    // For the save: the source of the loaded rows, and whether a row is still a loaded record
    // (then record receives its number).
    const RecordSource* Source() const { return source_.get(); }
    bool LoadedRow(int row, std::uint64_t& record) const;

    // Sets one cell; the row becomes its own packed texts.
    void SetCell(int col, int row, const std::string& text);

    // Whole content: rows of packed texts (one empty row when none), or a header row and one
    // loaded row per record number, with room for an eighth more rows.
    Rows MakeContent(std::vector<std::string> packedRows) const;
    Rows MakeLoaded(const std::vector<std::string>& header, const tables::LargeVector<std::uint64_t>& records) const;
    // Puts content made above in place; fixedRows is clamped to the row count.
    void Replace(Rows rows, std::shared_ptr<const RecordSource> source, int fixedRows) noexcept;
    void SetFixedRows(int fixedRows) noexcept;

    // Rows of packed texts, to put in place of rows first, first + 1, ... with SwapRows.
    std::vector<RowHandle> MakeOwnRows(std::vector<std::string> packedRows) const;
    void SwapRows(int first, std::vector<RowHandle>& rows) noexcept;

    // Appending count rows that share one packed text: PrepareAppend takes the memory,
    // AppendPrepared adds the rows.
    void PrepareAppend(int count, const std::string& packedRow);
    void AppendPrepared(int count) noexcept;

    // Removes count rows from first (both already within the rows). The fixed rows shrink with
    // them when a fixed row goes. May leave no rows at all; see KeepOneRow.
    void Remove(int first, int count) noexcept;
    // A store always has a row: an empty store gets one empty, non-fixed row.
    void KeepOneRow();

private:
    // The packed texts of a row that has them, its own or shared; null for a loaded record.
    const std::string* TextOf(const RowHandle& r) const;
    // Turns a row into its own packed texts, so it can be edited.
    std::string& Materialize(int row);

    int cols_;
    int fixedRows_ = 0;
    Rows rows_;
    std::shared_ptr<const RecordSource> source_;
    std::vector<std::unique_ptr<std::string>> shared_;
    std::size_t pendingShared_ = 0;  // the shared text PrepareAppend made
    mutable std::vector<std::string> scratch_;
};

}  // namespace gridstore
