// skilltable_faultnew: skilltable (cli/SkilltableMain.h) run under the operator new seam of
// AllocationFaults.h, for tests/skilltable_oom_test.sh:
//
//   SKILLTABLE_FAIL_ALLOCATION=N    the N-th allocation made from the start of main fails, once
//                                   (the throwing forms throw std::bad_alloc, the nothrow forms
//                                   return nullptr); 0 or unset: none fails.
//   SKILLTABLE_COUNT_ALLOCATIONS=F  when the program returns, the number of allocations made
//                                   since main started is written to the file F.
//   SKILLTABLE_EVERY_THREAD=1       allocations are counted, and the N-th fails, on every thread
//                                   (the workers of an export or an import among them), not on
//                                   the main thread only.
//   SKILLTABLE_TERM_AFTER_MOVE=NAME right after a file is moved to a path whose file name is NAME
//                                   (rename, the step that replaces an output), the program sends
//                                   itself SIGTERM: a stop signal that comes just after the commit.
//
// Allocations of static initialisation come before main and are not counted, so a number names
// the same allocation from one run to the next. Both variables are removed from the environment
// before anything else runs: the codec tool the program starts does not see them. POSIX only.
#include "AllocationFaults.h"
#include "SkilltableMain.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <stdio.h>

namespace {

const char* termAfterMove = nullptr;

// The value of a variable, which is then removed from the environment.
const char* TakeVariable(const char* name)
{
    const char* value = std::getenv(name);
    if (value) ::unsetenv(name);
    return value;
}

}  // namespace

// The program's own rename, which every move of the libraries calls in place of the C library's.
extern "C" int rename(const char* from, const char* to) noexcept
{
    const int result = ::renameat(AT_FDCWD, from, AT_FDCWD, to);
    const char* slash = std::strrchr(to, '/');
    if (result == 0 && termAfterMove && std::strcmp(slash ? slash + 1 : to, termAfterMove) == 0)
        std::raise(SIGTERM);
    return result;
}

int main(int argc, char** argv)
{
    const char* fail = TakeVariable("SKILLTABLE_FAIL_ALLOCATION");
    const char* countFile = TakeVariable("SKILLTABLE_COUNT_ALLOCATIONS");
    termAfterMove = TakeVariable("SKILLTABLE_TERM_AFTER_MOVE");
    const char* every = TakeVariable("SKILLTABLE_EVERY_THREAD");
    const auto threads = every && every[0] == '1' ? FailingNew::Threads::Every : FailingNew::Threads::Arming;
    const std::int64_t failAt = fail ? std::strtoll(fail, nullptr, 10) : 0;
    int status = 0;
    std::int64_t counted = 0;
    {
        // What runs after main (the destructors of statics) is neither counted nor failed.
        const FailingNew failing(failAt > 0 ? failAt - 1 : -1, threads);
        status = SkilltableMain(argc, argv);
        counted = FailingNew::Counted();
    }
    if (countFile) {
        if (std::FILE* f = std::fopen(countFile, "w")) {
            std::fprintf(f, "%lld\n", static_cast<long long>(counted));
            std::fclose(f);
        }
    }
    return status;
}
