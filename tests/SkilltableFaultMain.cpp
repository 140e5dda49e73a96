// skilltable_faultnew: skilltable (cli/SkilltableMain.h) run under the operator new seam of
// AllocationFaults.h, for tests/skilltable_oom_test.sh:
//
//   SKILLTABLE_FAIL_ALLOCATION=N    the N-th allocation made from the start of main fails, once
//                                   (the throwing forms throw std::bad_alloc, the nothrow forms
//                                   return nullptr); 0 or unset: none fails.
//   SKILLTABLE_COUNT_ALLOCATIONS=F  when the program returns, the number of allocations made
//                                   since main started is written to the file F.
//
// Allocations of static initialisation come before main and are not counted, so a number names
// the same allocation from one run to the next. Both variables are removed from the environment
// before anything else runs: the codec tool the program starts does not see them. POSIX only.
#include "AllocationFaults.h"
#include "SkilltableMain.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// The value of a variable, which is then removed from the environment.
const char* TakeVariable(const char* name)
{
    const char* value = std::getenv(name);
    if (value) ::unsetenv(name);
    return value;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* fail = TakeVariable("SKILLTABLE_FAIL_ALLOCATION");
    const char* countFile = TakeVariable("SKILLTABLE_COUNT_ALLOCATIONS");
    const std::int64_t failAt = fail ? std::strtoll(fail, nullptr, 10) : 0;
    int status = 0;
    std::int64_t counted = 0;
    {
        // What runs after main (the destructors of statics) is neither counted nor failed.
        const FailingNew failing(failAt > 0 ? failAt - 1 : -1);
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
