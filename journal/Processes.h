#pragma once
// Which process wrote a journal, and whether it still runs: a journal of a running editor is
// that editor's, never offered for recovery by another.
#include <cstdint>

namespace journal {

// A process as the system tells it apart: its id and when it started (in the system's own unit:
// clock ticks since boot on Linux, 100 ns since 1601 on Windows; 0 where the system does not say).
struct ProcessIdentity {
    std::uint64_t pid = 0;
    std::uint64_t start = 0;
};

ProcessIdentity ThisProcess();
// Whether the process runs: a process of that id, started at that time when start is known (an
// id the system gave to another process since does not count).
bool ProcessRunning(const ProcessIdentity& process);

}  // namespace journal
