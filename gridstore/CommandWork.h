#pragma once
// What one command over many cells (a filter, a sort, a Find Next round the table, a Replace
// All) works with: one budget of search steps for the whole command, and the progress it
// reports, which may stop it (tables::WorkProgress throws WorkCancelled). Plain C++17, no Qt.
#include "WorkProgress.h"

#include <cstddef>
#include <cstdint>

namespace gridstore {

// The steps a command's searches may take in all: a regular expression that backtracks without
// end over many cells is refused once the command's budget is spent, instead of holding the
// window for hours, cell after cell. A command starts with CommandSteps(), and what it searches
// adds an allowance: kByteSteps a byte of each cell, kSearchSteps each search (what a search
// that hardly backtracks takes), so a search whose steps grow with the text it reads never runs
// out, however many cells it goes over.
class StepBudget {
public:
    // What a command starts with, besides the allowances.
    static constexpr std::uint64_t kCommandSteps = 500'000'000;
    static constexpr std::uint64_t kByteSteps = 4;
    static constexpr std::uint64_t kSearchSteps = 16;

    StepBudget() noexcept : limit_(CommandSteps()) {}
    explicit StepBudget(std::uint64_t commandSteps) noexcept : limit_(commandSteps) {}
    // A cell of `bytes` bytes is searched: its allowance joins the budget.
    void AllowCell(std::size_t bytes) noexcept { limit_ += kByteSteps * static_cast<std::uint64_t>(bytes); }
    // One search (a match looked for from a place in a cell): its allowance joins the budget.
    void AllowSearch() noexcept { limit_ += kSearchSteps; }
    // Takes steps out of the budget; false, taking none, when fewer are left.
    bool Take(std::uint64_t steps) noexcept
    {
        if (steps > Left()) return false;
        spent_ += steps;
        return true;
    }
    std::uint64_t Left() const noexcept { return limit_ - spent_; }
    std::uint64_t Spent() const noexcept { return spent_; }
    std::uint64_t Limit() const noexcept { return limit_; }

    // The steps every command starts with (kCommandSteps unless a test set fewer); SetCommandSteps
    // returns the value before.
    static std::uint64_t CommandSteps() noexcept;
    static std::uint64_t SetCommandSteps(std::uint64_t steps) noexcept;

private:
    std::uint64_t limit_;
    std::uint64_t spent_ = 0;
};

// One command's work: its step budget and its progress (none: nothing is told, nothing stops it
// but the budget).
class CommandWork {
public:
    explicit CommandWork(tables::WorkProgress* progress = nullptr) noexcept : progress_(progress) {}
    CommandWork(const CommandWork&) = delete;
    CommandWork& operator=(const CommandWork&) = delete;

    StepBudget& Steps() noexcept { return steps_; }
    const StepBudget& Steps() const noexcept { return steps_; }

    // The work's size in units (rows read, comparisons made), as the progress shows it; an
    // estimate a part of the work may raise.
    void AddToTotal(std::int64_t units) noexcept { total_ += units; }
    // units more done; the progress is told every so often (it may throw to stop the work).
    void Advance(std::int64_t units = 1)
    {
        done_ += units;
        if (++sinceTold_ >= kTellEvery) Tell();
    }
    // Tells the progress now: after one long step (a search that took many steps).
    void Tell();
    std::int64_t Done() const noexcept { return done_; }

private:
    static constexpr int kTellEvery = 256;
    tables::WorkProgress* progress_;
    StepBudget steps_;
    std::int64_t done_ = 0, total_ = 0;
    int sinceTold_ = 0;
};

}  // namespace gridstore
