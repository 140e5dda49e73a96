#pragma once
// A journal's records applied to a page's rows: the same calls the window makes for a change, an
// undo, a redo and a save (RowStore's Make..., Commit, PrepareUndo and UndoPrepared, ...), so the
// rows, their origins, the history and the modified mark come out as they were.
#include "JournalFormat.h"
#include "RowStore.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace journal {

struct ReplayResult {
    std::size_t applied = 0;  // the records applied, from the first
    std::string stopped;      // why a record could not be applied; empty when all were
    gridstore::GridPlace place;  // where the user was after the last record applied
};

// Applies records in order to the store, which holds the rows the journal starts from. The
// first record that cannot be applied (rows it names are not there, nothing to undo, out of
// memory) stops the replay, and the rows stay as the records before it left them. afterEach is
// called after each record applied. Never throws but what afterEach throws.
ReplayResult Replay(const std::vector<Record>& records, gridstore::RowStore& store,
                    const std::function<void(const Record&)>& afterEach = {});

// A step name read back from a journal as a text that lives as long as the program, as the
// store's step names do; the same text gives the same pointer.
const char* StepName(const std::string& name);

}  // namespace journal
