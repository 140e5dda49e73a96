#include "JournalReplay.h"

#include <cstdint>
#include <exception>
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
