#pragma once
// How the bench takes a figure: the median and spread of a timed step over several runs, and the
// process's memory as the kernel counts it.
#include <chrono>
#include <functional>

namespace bench {

using Clock = std::chrono::steady_clock;

// A duration in milliseconds.
double Ms(Clock::duration d);

struct Stat {
    double median = 0, spread = 0;  // spread: largest minus smallest
};

// Runs before (untimed, when given) then timed, runs times; the median and spread of timed's
// durations in milliseconds.
Stat Measure(int runs, const std::function<void()>& before, const std::function<void()>& timed);

// A figure of /proc/self/status in KB ("VmRSS:", "VmHWM:"), 0 when it is not there.
long StatusKb(const char* key);

}  // namespace bench
