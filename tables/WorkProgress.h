#pragma once
// How a long piece of work (a sort, a filter or a replace over a million rows) tells how far it
// is and learns that it is to stop: it calls Step now and then, and Step throws WorkCancelled
// when the user cancelled or the program was asked to end. The work is made in a step that may
// fail, so a cancelled one changes nothing. The window's progress window implements it; tests
// drive it.
#include <cstdint>
#include <stdexcept>

namespace tables {

// The work was stopped before it completed (Cancel, Escape, a stop signal); it changed nothing.
// Ending: it was stopped because the program or its window is to end (a stop signal, a close),
// so whatever ran it asks nothing more and returns.
class WorkCancelled : public std::runtime_error {
public:
    explicit WorkCancelled(bool ending = false)
        : std::runtime_error("The command was cancelled; nothing was changed."), ending_(ending)
    {
    }
    bool Ending() const noexcept { return ending_; }

private:
    bool ending_;
};

class WorkProgress {
public:
    virtual ~WorkProgress() = default;
    // done of total units of the work (total may be an estimate; done never passes it). May throw
    // WorkCancelled, or any other failure, to stop the work.
    virtual void Step(std::int64_t done, std::int64_t total) = 0;
};

}  // namespace tables
