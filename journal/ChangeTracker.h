#pragma once
// Follows a page's history (a gridstore::RowStore) and says, after each completed change, undo,
// redo or save, which journal records bring a journal up to it. The store's history is read
// after the fact: the step ids tell a commit (a new id), an undo (the step before) and a redo
// (the step after) apart, and a new step's ranges and rows are read from the store itself, so
// nothing hooks the store's commit, which may not fail.
#include "JournalFormat.h"
#include "RowStore.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace journal {

// The store changed in a way the tracker cannot follow (several steps at once, a new history):
// the journal no longer matches it.
class OutOfStep : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The store's history started anew (a load replaced the rows): the journal ends with it.
class NewHistory : public OutOfStep {
public:
    using OutOfStep::OutOfStep;
};

class ChangeTracker {
public:
    // Starts at the store's state, which must be the start of its history (a load, a fresh page)
    // or the state a replay of the records written so far left it in; place: where the user is.
    explicit ChangeTracker(const gridstore::RowStore& store, const gridstore::GridPlace& place = {});

    // Appends to `out` the records since the last call: a change, an undo or a redo; the place
    // the user was at once the last step's command was over, when it changed; a save when the
    // rows are now as saved. `now`: the records' time. Returns false, with nothing appended for
    // it, when an undo or a redo went beyond the history the journal holds (before the snapshot
    // it started afresh from, or to a step undone before it): the journal must start afresh
    // again (Snapshot). Throws OutOfStep, NewHistory when the rows were replaced and the history
    // started anew.
    bool CatchUp(const gridstore::RowStore& store, std::int64_t now, std::vector<Record>& out);

    // The record of the store's rows as they are now, and where the user is: a journal started
    // afresh holds it first, and its history starts there (undo reaches back to it, not before).
    Record Snapshot(const gridstore::RowStore& store, std::int64_t now);

    // The record of the store's last step, just committed.
    static ChangeRecord LastChange(const gridstore::RowStore& store);

private:
    std::vector<std::uint64_t> ids_;  // the steps followed, in history order; ids_[0, done_) done
    std::vector<gridstore::GridPlace> befores_;  // where the user was before each of them
    std::size_t done_ = 0;
    // The steps the journal holds: ids_[floor_, top_); an undo below floor_ or a redo from top_
    // is not in it.
    std::size_t floor_ = 0, top_ = 0;
    std::uint64_t base_;        // the last step at the start (of the history's start)
    std::uint64_t newest_;      // the newest step id seen
    std::uint64_t savedAt_;     // the step that was last as saved, as written
    std::optional<gridstore::GridPlace> after_;  // the place after of the last step done, as written
    gridstore::GridPlace place_;                 // where the records written leave the user
};

}  // namespace journal
