#pragma once
// A seam at operator new for the tests that run out of memory on purpose (the GUI tests, and a
// build of skilltable): while a FailingNew lives, one allocation through operator new fails, Qt's
// own included (the test program's operator new replaces the one every library calls), and the
// allocations are counted: those of the thread that made it (Qt's own threads, the codec run's
// and the platform's, are not disturbed), or those of every thread, worker threads included.
// Without one, every allocation succeeds.
#include <cstdint>

class FailingNew {
public:
    enum class Threads {
        Arming,  // the thread that made the FailingNew
        Every,   // every thread: the n-th allocation of the program fails, on whichever thread
    };
    // The first succeedFirst allocations succeed, the next one fails, and the later ones
    // succeed again. A negative succeedFirst fails none and only counts.
    explicit FailingNew(std::int64_t succeedFirst, Threads threads = Threads::Arming);
    ~FailingNew();
    FailingNew(const FailingNew&) = delete;
    FailingNew& operator=(const FailingNew&) = delete;
    // Whether the allocation that fails was reached.
    static bool Failed();
    // The allocations counted since the last FailingNew was made.
    static std::int64_t Counted();
};
