#pragma once
// What the fuzz targets share. FUZZ_CHECK stops the process with a message when a property does
// not hold, so libFuzzer and the replay program both report it as a failure of that input.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstdint>

namespace fuzzcheck {

[[noreturn]] inline void Fail(const char* what, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    std::fflush(stderr);
    std::abort();
}

inline std::uint32_t FloatBits(float f)
{
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

inline bool Printable(char c) { return c >= 0x20 && c <= 0x7E; }

}  // namespace fuzzcheck

#define FUZZ_CHECK(cond) ((cond) ? (void)0 : ::fuzzcheck::Fail(#cond, __FILE__, __LINE__))
