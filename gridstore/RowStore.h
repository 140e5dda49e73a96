#pragma once
// The cells of a grid, without any window: rows of 8-bit texts, row 0 a fixed header when
// FixedRows is 1. A row is a RowHandle: a loaded record (its texts made from the file's bytes on
// demand, see RecordSource), one packed text shared by rows appended together, or its own packed
// cell texts (PackedRow). Rows move as whole handles, so deleting, appending and pasting never
// copy the cells of the rows around them.
//
// Every change of the rows replaces one or several ranges of rows (RowRange), each by rows of its
// own, and the fixed rows may change with it. A change comes in two steps: a
// Make... step that allocates everything the change needs (and may run out of memory, changing
// nothing), and Commit, which puts it in place without allocating. A view over the store
// (GridModel) tells its view of the change around the second step only, so a failure never
// leaves a view out of step.
//
// Every committed change is a step of the store's history, which undoes and redoes steps in the
// same two steps; a change of many ranges is one step. A step keeps the handles of the rows it
// replaced (16 bytes a row, the texts they own included), never copies of their cells, and its
// ranges packed in one block (RowRangeList). Rows replaced in place that were all loaded records
// (an edit or a Replace All over a table as loaded) are kept as their record numbers instead, 4
// bytes a row. A load (Replace) starts a new history.
#include "PackedRow.h"
#include "RecordSource.h"
#include "RowHandle.h"
#include "RowRanges.h"
#include "LargeBuffer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gridstore {

// Where the user was in a grid when a change was made: the current cell and the selected
// rectangle, in grid rows (the header row counts). The store only keeps it with the change.
struct GridPlace {
    int col = 0, row = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const GridPlace& o) const
    {
        return col == o.col && row == o.row && left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// The shape of a change, as a view tells it: rows first .. first + removed - 1 became `inserted`
// rows, and the fixed rows went from fixedBefore to fixedAfter. A change of several ranges spans
// from its first range's first row to its last range's last: the rows between its ranges count
// among those replaced (replaced by themselves). movesKeptRows is set when a range before the
// last changes the row count: rows the change keeps, between its ranges, then move, so it is no
// single replacement of the span's rows.
struct RowChange {
    int first = 0, removed = 0, inserted = 0;
    int fixedBefore = 0, fixedAfter = 0;
    bool movesKeptRows = false;
};

class RowStore {
public:
    using Rows = std::vector<RowHandle, tables::LargeBufferAllocator<RowHandle>>;
    // The rows a change brings and a step keeps: exactly as many handles as rows, not rounded up
    // to huge pages.
    using HeldRows = std::vector<RowHandle, tables::CheckedAllocator<RowHandle>>;
    // The rows a step took out of the grid when they were all loaded records replaced in place:
    // their record numbers, 4 bytes a row instead of a handle's 16.
    using HeldRecords = std::vector<std::uint32_t, tables::CheckedAllocator<std::uint32_t>>;

    // A change made and ready to be committed: the new rows, and the room the store needs to
    // put them in place and keep the rows they replace. Commit it before any other change.
    class Change {
    public:
        const RowChange& Shape() const { return shape_; }
        // Names the step with a text made for it ("Replace All (12 cells)"), made here, before
        // the commit, which then allocates nothing; it overrides the name given to Commit.
        void SetName(std::string name) { name_ = std::move(name); }
        // Its ranges, numbered as the rows are before it (a view's order follows them).
        const RowRangeList& Ranges() const { return ranges_; }
        // Where the user is once the change is made (store rows, as the rows are after it): the
        // step's place after, which a redo returns to and the command's view goes to. Without
        // it, the step's place after is the place before until SetPlaceAfter.
        void SetPlaceAfter(const GridPlace& after) { after_ = after; }
        const std::optional<GridPlace>& PlaceAfter() const { return after_; }

    private:
        friend class RowStore;
        RowChange shape_;
        std::optional<GridPlace> after_;
        std::string name_;
        RowRangeList ranges_;
        HeldRows rows_;  // the new rows of every range, range after range
        bool takesRecords_ = false;  // the rows it replaces are loaded records, kept as their numbers
    };

    // One empty row, not fixed.
    explicit RowStore(int colCount);

    int ColCount() const { return cols_; }
    // Every row, the header included.
    int RowCount() const { return static_cast<int>(rows_.size()); }
    int FixedRows() const { return fixedRows_; }
    std::string Cell(int col, int row) const;
    // The start of a cell's text, for what shows it (see RecordSource::CellPrefix): at most
    // `bytes` bytes, read without making the whole text.
    std::string CellPrefix(int col, int row, std::size_t bytes) const;
    // The row's cells packed.
    std::string PackedRowAt(int row) const;
    // Views of every cell of a row, in column order; valid until the next call on the store.
    void RowCellViews(int row, std::vector<std::string_view>& views) const;
    // The first row of first..last whose cell in column col holds exactly text, or -1.
    int FindEqual(int col, int first, int last, std::string_view text) const;
    // For the save: the source of the loaded rows, and whether a row is still a loaded record
    // (then record receives its number).
    const RecordSource* Source() const { return source_.get(); }
    // The same, shared: a copy of rows keeps it weakly, so that the records it names are taken as
    // this load's only while the store still shows that load.
    std::shared_ptr<const RecordSource> SharedSource() const { return source_; }
    bool LoadedRow(int row, std::uint64_t& record) const;
    // Whether a row of its own texts was made from a loaded record (edited or pasted over in
    // place); then record receives that record's number.
    bool RowOrigin(int row, std::uint64_t& record) const;

    // Whole content, for a load: rows of packed texts (one empty row when none), or a header row
    // and one loaded row per record number, with room for an eighth more rows.
    Rows MakeContent(std::vector<std::string> packedRows) const;
    Rows MakeLoaded(const std::vector<std::string>& header, const tables::LargeVector<std::uint64_t>& records) const;
    // The same for records 0 .. count - 1 in file order, as a load reads them.
    Rows MakeLoaded(const std::vector<std::string>& header, std::uint64_t count) const;
    // Puts content made above in place; fixedRows is clamped to the row count. The history
    // starts anew and the content counts as saved.
    void Replace(Rows rows, std::shared_ptr<const RecordSource> source, int fixedRows) noexcept;
    // Puts back rows of the same load as a journal's snapshot kept them: handles of this store's
    // loaded records (the source stays), rows of their own texts, and rows sharing the texts
    // given (RowHandle::Shared(i) naming sharedTexts[i]). The history starts anew; the rows
    // count as saved unless modified.
    using SharedTexts = std::vector<std::unique_ptr<std::string>>;
    void Restore(Rows rows, SharedTexts sharedTexts, int fixedRows, bool modified) noexcept;

    // The changes. Each allocates what it needs, or throws and changes nothing.
    // One cell's text; the row becomes its own packed texts.
    Change MakeCellChange(int col, int row, const std::string& text);
    // Rows first .. first + count - 1 (within the rows) replaced by rows of the packed texts
    // given, with fixedRows fixed rows after (clamped to the new row count).
    Change MakeRowsChange(int first, int count, std::vector<std::string> packedRows, int fixedRows);
    // Several ranges replaced in one change, each by its own rows: ranges in row order, not
    // overlapping, numbered as the rows are before the change; packedRows holds the new rows of
    // every range, range after range (each range's `inserted` of them). Rows replaced in place
    // keep the record they came from, as in MakeRowsChange. Ranges that meet are kept as one. No
    // ranges, ranges out of order, overlapping or beyond the rows, or a count of packed rows that
    // is not theirs throw std::invalid_argument.
    Change MakeRangesChange(const std::vector<RowRange>& ranges, std::vector<std::string> packedRows, int fixedRows);
    // The same with each new row's origin given (a copy of a loaded row keeps the record it came
    // from wherever it goes): origins holds one per packed row, none for a row made from no
    // record, whether it replaces a row in place or not. A record the store's loaded rows do not
    // have (or one given to a store without them) throws std::invalid_argument.
    using Origins = std::vector<std::optional<std::uint64_t>>;
    Change MakeRangesChange(const std::vector<RowRange>& ranges, std::vector<std::string> packedRows, int fixedRows,
                            const Origins& origins);
    // count rows appended that share one packed text until one of them is edited.
    Change MakeAppend(int count, const std::string& packedRow);
    // The same inserted before row `first` (RowCount() appends); first beyond the rows or a
    // negative count throw std::invalid_argument.
    Change MakeInsertShared(int first, int count, const std::string& packedRow);
    // Puts a change in place as one step of the history, which forgets the steps undone before
    // it. before is where the user was; it is also the place after until SetPlaceAfter. name is
    // the step's, as undo and redo are offered ("Paste": "Undo Paste"); a text that lives as long
    // as the program (a literal), or null. A name the change was given (SetName) comes first.
    void Commit(Change change, const GridPlace& before, const char* name = nullptr) noexcept;

    // The history. Undo and redo come in the same two steps as a change: Prepare... allocates
    // (and may throw, changing nothing) and returns the shape of the change to come; ...Prepared
    // puts it in place and returns where the user was before the step (undo) or after it (redo).
    bool CanUndo() const { return done_ > 0; }
    bool CanRedo() const { return done_ < steps_.size(); }
    // The name of the step an undo (a redo) would take back (do again); null when there is none
    // or it has no name. Valid until the next change, undo or redo.
    const char* UndoName() const { return CanUndo() ? steps_[done_ - 1].Name() : nullptr; }
    const char* RedoName() const { return CanRedo() ? steps_[done_].Name() : nullptr; }
    // The ranges an undo (a redo) replaces, numbered as the rows are now: each range's removed
    // rows the ones it takes out, its inserted the ones it puts back. Only when there is a step
    // to undo (redo).
    const RowRangeList& UndoRanges() const { return steps_[done_ - 1].ranges; }
    const RowRangeList& RedoRanges() const { return steps_[done_].ranges; }
    RowChange PrepareUndo();
    GridPlace UndoPrepared() noexcept;
    RowChange PrepareRedo();
    GridPlace RedoPrepared() noexcept;
    // The last step done (0 when none since the load; the newest dropped step when the steps
    // before are dropped): a number no other step of this store has had.
    std::uint64_t LastStep() const { return done_ ? steps_[done_ - 1].id : baseStep_; }
    // Where the user was once the last step's command was over, when step is still the last one.
    void SetPlaceAfter(std::uint64_t step, const GridPlace& after) noexcept;
    // Whether the rows differ from the content last loaded or saved: the last step done is not
    // the one that was last when the saved content was taken (MarkSaved's step).
    bool Modified() const { return LastStep() != savedStep_; }
    void MarkSaved(std::uint64_t step) noexcept { savedStep_ = step; }

    // The history's memory budget: the bytes its steps may hold (the rows they keep out of the
    // grid, with their texts). A commit that takes the steps beyond it drops the oldest steps
    // done until they fit again, keeping at least the step just committed (it holds what the
    // grid held a moment before); a dropped step can no longer be undone. By default a quarter
    // of the machine's physical memory.
    void SetHistoryBudget(std::size_t bytes) noexcept { budget_ = bytes; }
    std::size_t HistoryBudget() const { return budget_; }
    // The bytes the steps hold now.
    std::size_t HistoryBytes() const { return historyBytes_; }
    // The most steps the history keeps (0, the default: no limit). A commit that takes the steps
    // beyond it drops the oldest steps done, as the budget does.
    void SetHistoryStepLimit(std::size_t steps) noexcept { stepLimit_ = steps; }
    // How many steps have been dropped for the budget or the step limit since the store was made.
    std::uint64_t DroppedSteps() const { return dropped_; }

private:
    struct Step {
        std::uint64_t id;
        // The change that toggles the step, numbered as the rows are now: each range's removed
        // rows are this step's rows now in the grid, its inserted rows the ones held.
        RowRangeList ranges;
        HeldRows held;   // the rows this step put out of the grid (or, once undone, the rows it put in)
        int otherFixed;  // the fixed rows of the other side of the step
        GridPlace before, after;
        // A step whose rows taken out were loaded records replaced in place keeps them as their
        // numbers while it is done (held is then empty), and their handles come back on undo.
        bool takesRecords = false;
        HeldRecords records{};
        std::size_t bytes = 0;  // what held, records and ranges take (StepBytes)
        const char* name = nullptr;
        std::string ownName{};  // a name made with the change (Change::SetName), else empty
        const char* Name() const { return ownName.empty() ? name : ownName.c_str(); }
    };

    // The memory a step takes: its ranges, its rows' handles and the texts they own, or their
    // record numbers.
    static std::size_t StepBytes(const Step& s) noexcept;
    // Drops the oldest steps done while the history is beyond its budget or its step limit,
    // keeping the last one.
    void KeepWithinLimits() noexcept;

    // The packed texts of a row that has them, its own or shared; null for a loaded record.
    const std::string* TextOf(const RowHandle& r) const;
    // How a swap moves the rows between the grid and a step: handles both ways, or (a step that
    // takes records) the loaded rows taken out as their numbers, or those numbers put back as
    // loaded rows.
    enum class SwapForm { Handles, TakeRecords, PutRecordsBack };
    static SwapForm FormOf(const Step& s) noexcept
    {
        if (!s.takesRecords) return SwapForm::Handles;
        return s.records.empty() ? SwapForm::TakeRecords : SwapForm::PutRecordsBack;
    }
    // Takes the memory a swap of the ranges' rows needs: the handles' room and the room for the
    // rows taken out (their handles, or their record numbers).
    void Reserve(const RowRangeList& ranges, SwapForm form);
    // Takes the room for one more step of the history (Commit adds it without allocating).
    void ReserveStep();
    // Finishes a change whose ranges and new rows are made: its shape, and the room Commit needs.
    void Prepare(Change& c, int fixedRows);
    // Replaces each range's removed rows with its inserted rows, taken from rows in order (room
    // reserved); leaves the rows taken out in rows and the ranges inverted (the change back).
    // TakeRecords leaves the rows taken out as their numbers in records instead (rows emptied);
    // PutRecordsBack puts records' rows in (records emptied).
    void Swap(RowRangeList& ranges, HeldRows& rows, HeldRecords& records, SwapForm form) noexcept;
    // The packed texts of a loaded record.
    std::string PackedRecord(std::uint64_t record) const;
    // MakeRangesChange's work: origins null for the rule of rows replaced in place.
    Change MakeRanges(const std::vector<RowRange>& ranges, std::vector<std::string> packedRows, int fixedRows,
                      const Origins* origins);
    // The shape of ranges (numbered as the rows are now) as a view tells it.
    static RowChange Span(const RowRangeList& ranges, int fixedBefore, int fixedAfter);
    void Toggle(Step& s) noexcept;

    int cols_;
    int fixedRows_ = 0;
    Rows rows_;
    std::shared_ptr<const RecordSource> source_;
    // The texts of appended rows; kept until the next load, as steps may still refer to them.
    std::vector<std::unique_ptr<std::string>> shared_;
    std::vector<Step> steps_;
    std::size_t done_ = 0;  // steps_[0 .. done_ - 1] are done, the rest undone
    std::uint64_t nextStep_ = 1;
    std::uint64_t savedStep_ = 0;
    std::uint64_t baseStep_ = 0;  // the newest step dropped since the load (0: none)
    std::size_t budget_;
    std::size_t stepLimit_ = 0;
    std::size_t historyBytes_ = 0;
    std::uint64_t dropped_ = 0;
    HeldRows spare_;  // room for the rows a swap takes out, reserved beforehand
    HeldRecords spareRecords_;  // the same for a step that takes records
    mutable std::vector<std::string> scratch_;

public:
    // ---- The last step done, read once its commit, undo or redo is over (a journal of the
    // changes writes it down from here). ranges: numbered as the rows are now, each range's
    // `removed` rows the step's rows now in the grid and its `inserted` the rows it put out of
    // the grid, which `taken` reads range after range; otherFixed: the fixed rows before the step.
    class TakenRows {
    public:
        // The loaded record taken row i came from (its own number when it is one), or none.
        std::optional<std::uint64_t> Origin(std::size_t i) const
        {
            return records_ ? std::optional<std::uint64_t>((*records_)[i]) : (*handles_)[i].Origin();
        }
        // Its cells packed.
        std::string PackedRow(std::size_t i) const
        {
            return records_ ? store_->PackedRecord((*records_)[i]) : store_->PackedRowOf((*handles_)[i]);
        }

    private:
        friend class RowStore;
        TakenRows(const RowStore* store, const Step& s)
            : store_(store), handles_(&s.held), records_(s.takesRecords ? &s.records : nullptr)
        {
        }
        const RowStore* store_;
        const HeldRows* handles_;
        const HeldRecords* records_;  // null when the step keeps handles
    };
    struct DoneStep {
        const RowRangeList* ranges;
        TakenRows taken;
        int otherFixed;
        GridPlace before, after;
    };
    // Null when no step is done.
    std::optional<DoneStep> LastDoneStep() const
    {
        if (!done_) return std::nullopt;
        const Step& s = steps_[done_ - 1];
        return DoneStep{&s.ranges, TakenRows(this, s), s.otherFixed, s.before, s.after};
    }
    const RowHandle& HandleAt(int row) const { return rows_[static_cast<std::size_t>(row)]; }
    // The packed texts of a handle of this store's, in the grid or held by a step.
    std::string PackedRowOf(const RowHandle& r) const
    {
        if (const std::string* text = TextOf(r)) return *text;
        return PackedRecord(r.Record());
    }
};

}  // namespace gridstore
