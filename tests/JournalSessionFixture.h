#pragma once
// What the journal tests share: a scripted session with every kind of change, run on a loaded
// store with a tracker writing each step down, the journal's bytes and where each record ends,
// the store as a page shows it after each record, and a store the records are replayed into.
#include "ChangeTracker.h"
#include "JournalFile.h"
#include "JournalReplay.h"
#include "RowStoreFixture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace journalsession {

using gridstore::GridPlace;
using gridstore::PackedRow;
using gridstore::RowStore;
using journal::Record;
using storefixture::LoadNumbered;

inline constexpr int kCols = 3;
inline constexpr int kRecords = 6;

// Everything a page shows or will show of its rows: the cells, which rows are still loaded
// records, the record each edited row came from, the fixed rows, the modified mark and what undo
// and redo offer.
inline std::vector<std::string> Snapshot(const RowStore& s)
{
    std::vector<std::string> out = storefixture::Rows(s);
    for (int r = 0; r < s.RowCount(); ++r) {
        std::uint64_t record = 0;
        std::string kind = s.LoadedRow(r, record)   ? "loaded " + std::to_string(record)
                           : s.RowOrigin(r, record) ? "from " + std::to_string(record)
                                                    : "own";
        if (s.HandleAt(r).IsShared()) kind = "shared";
        out.push_back(kind);
    }
    out.push_back(std::string("modified ") + (s.Modified() ? "yes" : "no"));
    out.push_back(std::string("undo ") + (s.CanUndo() ? (s.UndoName() ? s.UndoName() : "(none)") : "-"));
    out.push_back(std::string("redo ") + (s.CanRedo() ? (s.RedoName() ? s.RedoName() : "(none)") : "-"));
    return out;
}


inline std::string Row(std::vector<std::string> cells) { return PackedRow::Pack(cells); }

// One step of a scripted session, as the window makes it.
struct Op {
    const char* what;
    std::function<void(RowStore&)> run;
};

inline void Commit(RowStore& s, RowStore::Change c, const char* name, GridPlace before = {1, 2, 1, 2, 1, 2})
{
    s.Commit(std::move(c), before, name);
}

// A session with every kind of change: edits, pastes in place, deletes, appends, several ranges
// at once, a content replacement, undo, redo, the place after a command and a save.
inline std::vector<Op> Session()
{
    return {
        {"cell edit", [](RowStore& s) { Commit(s, s.MakeCellChange(1, 2, "edited"), "Cell Edit"); }},
        {"place after", [](RowStore& s) { s.SetPlaceAfter(s.LastStep(), {2, 3, 0, 3, 2, 3}); }},
        {"paste in place",
         [](RowStore& s) { Commit(s, s.MakeRowsChange(3, 2, {Row({"p", "q", "r"}), Row({"r3", "x", "r4"})}, 1), "Paste"); }},
        {"delete rows", [](RowStore& s) { Commit(s, s.MakeRowsChange(1, 1, {}, 1), "Delete Rows"); }},
        {"undo", [](RowStore& s) { s.PrepareUndo(), s.UndoPrepared(); }},
        {"redo", [](RowStore& s) { s.PrepareRedo(), s.RedoPrepared(); }},
        {"append", [](RowStore& s) { Commit(s, s.MakeAppend(3, Row({"0", "0", "0"})), "Add Rows"); }},
        {"save", [](RowStore& s) { s.MarkSaved(s.LastStep()); }},
        {"several ranges",
         [](RowStore& s) {
             Commit(s, s.MakeRangesChange({{1, 1, 1}, {3, 2, 0}, {6, 0, 2}}, {Row({"a", "b", "c"}), Row({"n1", "", ""}), Row({"n2", "", ""})}, 1),
                    nullptr);
         }},
        {"undo", [](RowStore& s) { s.PrepareUndo(), s.UndoPrepared(); }},
        {"undo", [](RowStore& s) { s.PrepareUndo(), s.UndoPrepared(); }},
        {"edit of an appended row", [](RowStore& s) { Commit(s, s.MakeCellChange(0, s.RowCount() - 1, "z"), "Cell Edit"); }},
        {"replace everything",
         [](RowStore& s) { Commit(s, s.MakeRowsChange(0, s.RowCount(), {Row({"h", "h", "h"}), Row({"1", "2", "3"})}, 1), "Load Sheet"); }},
        {"undo", [](RowStore& s) { s.PrepareUndo(), s.UndoPrepared(); }},
    };
}

struct Written {
    journal::JournalHeader header;
    std::string bytes;                                // the journal
    std::vector<std::size_t> ends;                    // where each record ends
    std::vector<std::vector<std::string>> snapshots;  // the store after 0, 1, 2, ... records
};

// Runs the session on a loaded store, a tracker writing down each step.
inline Written WriteSession()
{
    Written w;
    w.header.id = 0x1234'5678'9abc'def0;
    w.header.tableKind = "SkillGrp.dat";
    w.bytes = journal::EncodeHeader(w.header);
    RowStore s(kCols);
    LoadNumbered(s, kRecords);
    journal::ChangeTracker tracker(s);
    w.snapshots.push_back(Snapshot(s));
    std::uint64_t sequence = 0;
    for (const Op& op : Session()) {
        op.run(s);
        std::vector<Record> records;
        tracker.CatchUp(s, 1000 + static_cast<std::int64_t>(sequence), records);
        EXPECT_EQ(records.size(), 1u) << op.what;
        for (const Record& r : records) {
            w.bytes += journal::EncodeRecord(r, w.header.id, ++sequence);
            w.ends.push_back(w.bytes.size());
        }
        w.snapshots.push_back(Snapshot(s));
    }
    return w;
}

// A store loaded as the session's was, with the records replayed.
inline journal::ReplayResult Replayed(RowStore& s, const std::vector<Record>& records)
{
    LoadNumbered(s, kRecords);
    return journal::Replay(records, s);
}


}  // namespace journalsession
