/*
 * Holds a process-wide command step budget, read and swapped atomically, and reports command
 * progress.
 */
#include "CommandWork.h"

#include <algorithm>
#include <atomic>

namespace gridstore {

namespace {
std::atomic<std::uint64_t> commandSteps{StepBudget::kCommandSteps};
}  // namespace

std::uint64_t StepBudget::CommandSteps() noexcept { return commandSteps; }

std::uint64_t StepBudget::SetCommandSteps(std::uint64_t steps) noexcept { return commandSteps.exchange(steps); }

void CommandWork::Tell()
{
    sinceTold_ = 0;
    // Clamps done_ to total_ so the reported step never passes the total; nothing is reported
    // without progress_.
    if (progress_) progress_->Step(std::min(done_, total_), total_);
}

}  // namespace gridstore
