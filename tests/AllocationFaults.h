#pragma once
// A seam at operator new for the tests that run out of memory on purpose (the GUI tests, and a
// build of skilltable): while a FailingNew lives, one allocation through operator new on the
// thread that made it fails, Qt's own included (the test program's operator new replaces the one
// every library calls), and the allocations are counted. Without one, every allocation succeeds.
#include <cstdint>

class FailingNew {
public:
    // The first succeedFirst allocations succeed, the next one fails, and the later ones
    // succeed again. A negative succeedFirst fails none and only counts.
    explicit FailingNew(std::int64_t succeedFirst);
    ~FailingNew();
    FailingNew(const FailingNew&) = delete;
    FailingNew& operator=(const FailingNew&) = delete;
    // Whether the allocation that fails was reached.
    static bool Failed();
    // The allocations made on the arming thread since the last FailingNew was made.
    static std::int64_t Counted();
};
