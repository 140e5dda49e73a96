#include "JournalReplay.h"

#include "CellText.h"
#include "TextCoding.h"

#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace journal {

using gridstore::PackedRow;
using gridstore::RowStore;

const char* StepName(const std::string& name)
{
    // A set's elements never move: each name is made once and kept for the program's life.
    static std::mutex guard;
    static std::set<std::string> names;
    const std::lock_guard<std::mutex> lock(guard);
    return names.insert(name).first->c_str();
}

namespace {

// What a record may hold is what the window itself could have written: a journal that holds
// anything else was damaged or made by hand, and its replay stops there.
[[noreturn]] void Refuse(const std::string& why) { throw std::invalid_argument(why); }

// A text a cell can keep: UTF-8 of characters a cell editor takes (no control character, no
// half of a character), as the cell editor says it.
void CheckText(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] >= ' ' && text[i] <= '~') ++i;
    if (i == text.size()) return;
    std::size_t units = 0;
    if (!tables::TryUtf16Length(text, units)) Refuse("A cell text that is not UTF-8");
    std::u16string wide;
    wide.reserve(units);
    tables::ForEachUtf16Piece(text, [&](const std::uint8_t* p, std::size_t n) {
        for (std::size_t k = 0; k + 1 < n; k += 2) wide.push_back(static_cast<char16_t>(p[k] | (p[k + 1] << 8)));
    });
    const std::string refused = celltext::RefusedCharacterMessage(wide);
    if (!refused.empty()) Refuse("A cell text no cell can keep (" + refused + ")");
}

// A packed row read from a journal holds exactly the table's cells, each within the row and a
// text a cell can keep.
void CheckRow(const std::string& row, int cols)
{
    std::size_t pos = 0;
    int cells = 0;
    for (; pos < row.size(); ++cells) {
        std::uint64_t len = 0;
        for (int shift = 0;; shift += 7) {
            if (pos >= row.size() || shift > 56) Refuse("A row that does not read");
            const auto b = static_cast<unsigned char>(row[pos++]);
            len |= std::uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80)) break;
        }
        if (len > row.size() - pos) Refuse("A row that does not read");
        if (cells < cols) CheckText(std::string_view(row).substr(pos, static_cast<std::size_t>(len)));
        pos += static_cast<std::size_t>(len);
    }
    if (cells != cols) Refuse("A row of " + std::to_string(cells) + " cells in a table of " + std::to_string(cols));
}

// Where the user was: a cell of the grid, or none (-1).
void CheckPlace(const gridstore::GridPlace& p)
{
    for (const int n : {p.col, p.row, p.left, p.top, p.right, p.bottom})
        if (n < -1) Refuse("A place outside the grid");
}

constexpr std::int64_t kMaxRows = std::numeric_limits<int>::max();

// A change record checked against the rows before it: ranges in order and within the rows (in
// 64 bits: no sum wraps), as many rows as the ranges say, rows of the table's cells, and the
// header row (row 0) and the fixed rows as they are.
void CheckChange(const RowStore& store, const ChangeRecord& c)
{
    if (c.name) CheckText(*c.name);
    CheckPlace(c.before);
    CheckPlace(c.after);
    if (c.fixedAfter != store.FixedRows()) Refuse("A change of the fixed rows");
    const std::int64_t rowCount = store.RowCount();
    if (c.append) {
        if (c.appendCount < 1 || c.appendCount > kMaxRows - rowCount) Refuse("An append of more rows than a grid holds");
        CheckRow(c.appendText, store.ColCount());
        return;
    }
    if (c.ranges.empty()) Refuse("A change of no rows");
    std::int64_t end = 0, after = rowCount;
    for (const RangeRows& r : c.ranges) {
        const std::int64_t first = r.range.first, removed = r.range.removed, inserted = r.range.inserted;
        if (first < end || removed > rowCount - first) Refuse("Rows beyond the table");
        end = first + removed;
        after += inserted - removed;
        if (after > kMaxRows) Refuse("A change to more rows than a grid holds");
        if (r.form == RangeRows::Form::Cells) {
            if (r.cells.size() != static_cast<std::size_t>(inserted) || removed != inserted)
                Refuse("Row ranges that do not match their rows");
            for (std::size_t k = 0; k < r.cells.size(); ++k)
                for (const auto& [col, text] : r.cells[k]) {
                    if (col < 0 || col >= store.ColCount()) Refuse("A column beyond the table");
                    CheckText(text);
                    if (first == 0 && k == 0 && text != store.Cell(col, 0)) Refuse("A change of the header row");
                }
            continue;
        }
        if (r.form == RangeRows::Form::SharedRows) {
            // Rows of one text inserted (rows of zeros), below the header: the change's one range.
            if (c.ranges.size() != 1 || removed != 0 || inserted < 1 || r.rows.size() != 1)
                Refuse("Shared rows that do not match their range");
            CheckRow(r.rows[0], store.ColCount());
            if (first == 0) Refuse("A change of the header row");
            continue;
        }
        if (r.rows.size() != static_cast<std::size_t>(inserted)) Refuse("Row ranges that do not match their rows");
        if (r.form == RangeRows::Form::OwnRows && r.origins.size() != r.rows.size())
            Refuse("Row ranges that do not match their rows");
        for (const std::string& row : r.rows) CheckRow(row, store.ColCount());
        // Rows put in place of the header (a sheet loaded) begin with the header as it is.
        if (first == 0 && (removed > 0 || inserted > 0) && (inserted == 0 || r.rows[0] != store.PackedRowAt(0)))
            Refuse("A change of the header row");
    }
}

// The change a change record names, made on the store as it is before the change.
RowStore::Change MakeChange(RowStore& store, const ChangeRecord& c)
{
    CheckChange(store, c);
    if (c.append) return store.MakeAppend(c.appendCount, c.appendText);
    if (c.ranges.size() == 1 && c.ranges[0].form == RangeRows::Form::SharedRows) {
        const RangeRows& r = c.ranges[0];
        return store.MakeInsertShared(r.range.first, r.range.inserted, r.rows[0]);
    }
    // Each new row's origin as the window made it: a row replaced in place keeps the record of
    // the row it replaces, new rows come from none, unless their range names it.
    std::vector<gridstore::RowRange> ranges;
    std::vector<std::string> rows;
    RowStore::Origins origins;
    for (const RangeRows& r : c.ranges) {
        const gridstore::RowRange range = r.range;
        switch (r.form) {
        case RangeRows::Form::Cells:
            for (int k = 0; k < range.inserted; ++k) {
                std::string row = store.PackedRowAt(range.first + k);
                for (const auto& [col, text] : r.cells[static_cast<std::size_t>(k)]) PackedRow::SetCell(row, col, text);
                rows.push_back(std::move(row));
                origins.push_back(store.HandleAt(range.first + k).Origin());
            }
            ranges.push_back(range);
            break;
        case RangeRows::Form::Rows:
            if (range.removed != range.inserted || range.first > store.RowCount() - range.removed)
                throw std::invalid_argument("Rows in place beyond the table");
            ranges.push_back(range);
            rows.insert(rows.end(), r.rows.begin(), r.rows.end());
            for (int k = 0; k < range.inserted; ++k) origins.push_back(store.HandleAt(range.first + k).Origin());
            break;
        case RangeRows::Form::NewRows:
        case RangeRows::Form::OwnRows:
            ranges.push_back(range);
            rows.insert(rows.end(), r.rows.begin(), r.rows.end());
            if (r.form == RangeRows::Form::OwnRows)
                origins.insert(origins.end(), r.origins.begin(), r.origins.end());
            else
                origins.resize(origins.size() + r.rows.size());
            break;
        case RangeRows::Form::SharedRows: throw std::invalid_argument("Shared rows among other ranges");
        }
    }
    return store.MakeRangesChange(ranges, std::move(rows), c.fixedAfter, origins);
}

// The rows of a snapshot put in place of the rows the journal starts from (the kept plain
// file's records, or a fresh page's header), with a new history.
void PutSnapshot(RowStore& store, const Snapshot& s)
{
    using Run = Snapshot::Run;
    // The loaded records there are: the rows of the kept file, each once, as a load put them.
    std::uint64_t records = 0;
    for (int row = 0; row < store.RowCount(); ++row) records += store.HandleAt(row).IsLoaded();
    std::uint64_t total = 0;
    for (const Run& run : s.runs) {
        if (run.count > static_cast<std::uint64_t>(std::numeric_limits<int>::max()) - total)
            throw std::invalid_argument("A snapshot of more rows than a grid holds");
        total += run.count;
    }
    if (total == 0) throw std::invalid_argument("A snapshot of no rows");
    // Its rows begin with the header as it is, fixed as it is.
    const Run& head = s.runs.front();
    if (head.kind != Run::Kind::Own || head.origin || head.text != store.PackedRowAt(0))
        Refuse("A snapshot that changes the header row");
    if (s.fixedRows != store.FixedRows()) Refuse("A snapshot of other fixed rows");
    CheckPlace(s.place);
    RowStore::Rows rows;
    RowStore::SharedTexts shared;
    rows.reserve(static_cast<std::size_t>(total + total / 8));  // room to append, as a load leaves
    for (const Run& run : s.runs) {
        switch (run.kind) {
        case Run::Kind::Loaded:
            if (run.record > records || run.count > records - run.record)
                throw std::invalid_argument("Rows of records the kept table does not have");
            for (std::uint64_t k = 0; k < run.count; ++k) rows.push_back(gridstore::RowHandle::Loaded(run.record + k));
            break;
        case Run::Kind::Own:
            CheckRow(run.text, store.ColCount());
            if (run.origin && *run.origin >= records)
                throw std::invalid_argument("A row made from a record the kept table does not have");
            rows.push_back(gridstore::RowHandle::Own(run.text, run.origin));
            break;
        case Run::Kind::Shared:
            CheckRow(run.text, store.ColCount());
            shared.push_back(std::make_unique<std::string>(run.text));
            for (std::uint64_t k = 0; k < run.count; ++k) rows.push_back(gridstore::RowHandle::Shared(shared.size() - 1));
            break;
        }
    }
    store.Restore(std::move(rows), std::move(shared), s.fixedRows, s.modified);
}

// Applies one record; the place the user is at after it. Throws when it cannot be applied.
gridstore::GridPlace Apply(const Record& r, RowStore& store, gridstore::GridPlace place)
{
    switch (r.kind) {
    case Record::Kind::Change: {
        RowStore::Change change = MakeChange(store, r.change);
        store.Commit(std::move(change), r.change.before, r.change.name ? StepName(*r.change.name) : nullptr);
        store.SetPlaceAfter(store.LastStep(), r.change.after);
        return r.change.after;
    }
    case Record::Kind::Undo:
        if (!store.CanUndo()) throw std::invalid_argument("An undo with nothing to undo");
        store.PrepareUndo();
        return store.UndoPrepared();
    case Record::Kind::Redo:
        if (!store.CanRedo()) throw std::invalid_argument("A redo with nothing to redo");
        store.PrepareRedo();
        return store.RedoPrepared();
    case Record::Kind::Saved: store.MarkSaved(store.LastStep()); return place;
    case Record::Kind::PlaceAfter: CheckPlace(r.place); store.SetPlaceAfter(store.LastStep(), r.place); return r.place;
    case Record::Kind::Snapshot: PutSnapshot(store, r.snapshot); return r.snapshot.place;
    }
    return place;
}

}  // namespace

ReplayResult Replay(const std::vector<Record>& records, RowStore& store,
                    const std::function<void(const Record&)>& afterEach)
{
    ReplayResult result;
    for (const Record& r : records) {
        try {
            // A snapshot is where a journal starts; anywhere else it is out of its place.
            if (r.kind == Record::Kind::Snapshot && result.applied != 0)
                throw std::invalid_argument("A snapshot of the rows after the journal's start");
            result.place = Apply(r, store, result.place);
        } catch (const std::bad_alloc&) {
            result.stopped = "Out of memory";
            return result;
        } catch (const std::exception& e) {
            result.stopped = e.what();
            return result;
        }
        ++result.applied;
        if (afterEach) afterEach(r);
    }
    return result;
}

}  // namespace journal
