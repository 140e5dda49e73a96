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
    // or the state a replay of the records written so far left it in.
    explicit ChangeTracker(const gridstore::RowStore& store);

    // Appends to `out` the records since the last call: a change, an undo or a redo; the place
    // the user was at once the last step's command was over, when it changed; a save when the
    // rows are now as saved. `now`: the records' time. Throws OutOfStep, NewHistory when the
    // rows were replaced and the history started anew.
    void CatchUp(const gridstore::RowStore& store, std::int64_t now, std::vector<Record>& out);

    // The record of the store's last step, just committed.
    static ChangeRecord LastChange(const gridstore::RowStore& store);

private:
    std::vector<std::uint64_t> ids_;  // the steps followed, in history order; ids_[0, done_) done
    std::size_t done_ = 0;
    std::uint64_t base_;        // the last step at the start (of the history's start)
    std::uint64_t newest_;      // the newest step id seen
    std::uint64_t savedAt_;     // the step that was last as saved, as written
    std::optional<gridstore::GridPlace> after_;  // the place after of the last step done, as written
};

}  // namespace journal
