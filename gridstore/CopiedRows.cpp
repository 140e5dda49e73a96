/*
 * Turns grid rows into a copy buffer and back into store changes. CopyRows clips the span to the
 * view's data rows and keeps each row's text, built by CopiedRowText, beside its record origin,
 * plus a weak link to the store's load. The Make functions repack each text into cells with
 * PackedCopiedRow and hand rows, ranges and origins to RowStore::MakeRangesChange. OriginIn
 * decides every pasted or inserted row's origin: a copied origin counts only while the same load
 * is still the store's source.
 */
#include "CopiedRows.h"

#include "PackedRow.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace gridstore {

namespace {

// The record copied row k came from, when the store shows the load it was copied from.
std::optional<std::uint64_t> OriginIn(const RowStore& store, const CopiedRows& copied, std::size_t k)
{
    // A copy given as texts only has no origins, and a store without a source has no records to
    // point at; either way the row is taken as text.
    if (k >= copied.origins.size() || !copied.origins[k] || !store.Source()) return std::nullopt;
    // Locked, the source copied from cannot be another that took its place in memory.
    const std::shared_ptr<const RecordSource> source = copied.source.lock();
    // When the load has been released the lock yields null, which differs from any live source.
    if (source.get() != store.Source()) return std::nullopt;
    return copied.origins[k];
}

}  // namespace

CopiedRows CopyRows(const GridRows& shown, RowSpan rows)
{
    // Clipped to the view's data rows: for a view of 5 rows with 1 fixed, rows 0..9 become 1..4.
    rows = {std::max(rows.first, shown.FixedRows()), std::min(rows.last, shown.Count() - 1)};
    CopiedRows copied;
    if (rows.Empty()) return copied;
    const RowStore& store = shown.Store();
    copied.texts.reserve(static_cast<std::size_t>(rows.Count()));
    copied.origins.reserve(static_cast<std::size_t>(rows.Count()));
    for (int r = rows.first; r <= rows.last; ++r) {
        const int row = shown.StoreRow(r);
        copied.texts.push_back(CopiedRowText(store, row));
        // Pushed at the same index as its text, so origins stays exactly as long as texts.
        copied.origins.push_back(store.HandleAt(row).Origin());
    }
    // Held weakly, so the buffer does not keep a load alive.
    copied.source = store.SharedSource();
    return copied;
}

std::string PackedCopiedRow(const std::string& text, int cols)
{
    std::string packed;
    std::size_t pos = 0;
    for (int col = 0; col < cols; ++col) {
        // end is the next CR or LF, with npos clamped to the size; once the text is used up, each
        // remaining column gets an empty cell. For "a\r\nb\r\n" and 3 columns: a, then b, then an
        // empty cell.
        const std::size_t end = pos < text.size() ? std::min(text.find_first_of("\r\n", pos), text.size()) : pos;
        PackedRow::Append(packed, text.data() + pos, end - pos);
        pos = end;
        // CR LF is skipped as one line end, a lone CR or LF as one; text beyond the last column is
        // never read.
        if (pos < text.size()) pos += text.compare(pos, 2, "\r\n") == 0 ? 2 : 1;
    }
    return packed;
}

std::optional<RowStore::Change> MakePasteRows(RowStore& store, int first, const CopiedRows& copied)
{
    return MakePasteRows(store, GridRows(store), first, copied);
}

std::optional<RowStore::Change> MakePasteRows(RowStore& store, const GridRows& shown, int first,
                                              const CopiedRows& copied)
{
    std::vector<std::string> packed;
    // Stops where the view ends: copied rows past its last grid row are dropped.
    for (std::size_t k = 0; k < copied.texts.size() && first + static_cast<int>(k) < shown.Count(); ++k)
        packed.push_back(PackedCopiedRow(copied.texts[k], store.ColCount()));
    return MakeShownRowsOver(store, shown, first, std::move(packed), copied);
}

std::optional<RowStore::Change> MakeShownRowsOver(RowStore& store, const GridRows& shown, int first,
                                                  std::vector<std::string> packed, const CopiedRows& copied)
{
    std::vector<std::pair<int, std::size_t>> targets;  // store row, new row
    // Each store row is paired with k, so after sorting k still finds that row's packed text and
    // origin.
    for (std::size_t k = 0; k < packed.size(); ++k) targets.emplace_back(shown.StoreRow(first + static_cast<int>(k)), k);
    if (targets.empty()) return std::nullopt;
    // Rows replaced in place, in file order (a view may show them in any).
    std::sort(targets.begin(), targets.end());
    std::vector<RowRange> ranges;
    std::vector<std::string> rows;
    RowStore::Origins origins;
    ranges.reserve(targets.size());
    rows.reserve(targets.size());
    origins.reserve(targets.size());
    for (const auto& [row, k] : targets) {
        // After sorting, duplicates sit next to each other, so comparing with the previous range
        // finds any store row reached twice.
        if (!ranges.empty() && ranges.back().first == row) throw std::invalid_argument("A row given twice");
        ranges.push_back({row, 1, 1});
        rows.push_back(std::move(packed[k]));
        const std::optional<std::uint64_t> origin = OriginIn(store, copied, k);
        // Without a usable copied origin, the row keeps the origin of the row it replaces.
        origins.push_back(origin ? origin : store.HandleAt(row).Origin());
    }
    return store.MakeRangesChange(ranges, std::move(rows), store.FixedRows(), origins);
}

std::optional<RowStore::Change> MakeInsertCopiedRows(RowStore& store, const GridRows& shown, int at, int col,
                                                     const CopiedRows& copied)
{
    if (copied.Empty()) return std::nullopt;
    // A header row or a row outside the view sends the insert to the end of the file.
    const int first = InsertRowOf(shown, at);
    const int cols = store.ColCount();
    std::vector<std::string> packed;
    RowStore::Origins origins;
    packed.reserve(copied.texts.size());
    origins.reserve(copied.texts.size());
    for (std::size_t k = 0; k < copied.texts.size(); ++k) {
        packed.push_back(PackedCopiedRow(copied.texts[k], cols));
        origins.push_back(OriginIn(store, copied, k));
    }
    // Removes nothing and adds one row per packed text at first.
    const RowRange range{first, 0, static_cast<int>(packed.size())};
    RowStore::Change change = store.MakeRangesChange({range}, std::move(packed), store.FixedRows(), origins);
    change.SetPlaceAfter({col, first, col, first, col, first});
    return change;
}

}  // namespace gridstore
