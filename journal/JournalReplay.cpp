#include "JournalReplay.h"

#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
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

// A packed row read from a journal holds at most the table's cells, each within the row.
void CheckRow(const std::string& row, int cols)
{
    std::size_t pos = 0;
    for (int c = 0; c < cols && pos < row.size(); ++c) {
        std::uint64_t len = 0;
        for (int shift = 0;; shift += 7) {
            if (pos >= row.size() || shift > 56) throw std::invalid_argument("A row that does not read");
            const auto b = static_cast<unsigned char>(row[pos++]);
            len |= std::uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80)) break;
        }
        if (len > row.size() - pos) throw std::invalid_argument("A row that does not read");
        pos += static_cast<std::size_t>(len);
    }
    if (pos != row.size()) throw std::invalid_argument("A row of another table");
}

// The change a change record names, made on the store as it is before the change.
RowStore::Change MakeChange(RowStore& store, const ChangeRecord& c)
{
    if (c.append) {
        CheckRow(c.appendText, store.ColCount());
        return store.MakeAppend(c.appendCount, c.appendText);
    }
    std::vector<gridstore::RowRange> ranges;
    std::vector<std::string> rows;
    for (const RangeRows& r : c.ranges) {
        const gridstore::RowRange range = r.range;
        switch (r.form) {
        case RangeRows::Form::Cells:
            if (range.first + range.removed > store.RowCount()) throw std::invalid_argument("Rows beyond the table");
            if (r.cells.size() != static_cast<std::size_t>(range.inserted))
                throw std::invalid_argument("Row ranges that do not match their rows");
            for (int k = 0; k < range.inserted; ++k) {
                std::string row = store.PackedRowAt(range.first + k);
                for (const auto& [col, text] : r.cells[static_cast<std::size_t>(k)]) {
                    if (col < 0 || col >= store.ColCount()) throw std::invalid_argument("A column beyond the table");
                    PackedRow::SetCell(row, col, text);
                }
                rows.push_back(std::move(row));
            }
            ranges.push_back(range);
            break;
        case RangeRows::Form::Rows:
            ranges.push_back(range);
            rows.insert(rows.end(), r.rows.begin(), r.rows.end());
            break;
        case RangeRows::Form::NewRows:
            // Rows removed, then rows inserted: the new rows come from no row they replace.
            ranges.push_back({range.first, range.removed, 0});
            ranges.push_back({range.first + range.removed, 0, range.inserted});
            rows.insert(rows.end(), r.rows.begin(), r.rows.end());
            break;
        }
    }
    for (const std::string& row : rows) CheckRow(row, store.ColCount());
    return store.MakeRangesChange(ranges, std::move(rows), c.fixedAfter);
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
    case Record::Kind::PlaceAfter: store.SetPlaceAfter(store.LastStep(), r.place); return r.place;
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
