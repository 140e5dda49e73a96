#include "LargeBuffer.h"

#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#ifdef _WIN32
#include <malloc.h>  // _aligned_malloc, _aligned_free
#endif

namespace tables {

namespace {
constexpr std::size_t kHugePage = std::size_t(2) << 20;
LargeBlockCheck largeBlockCheck = nullptr;
}  // namespace

void SetLargeBlockCheck(LargeBlockCheck check) noexcept { largeBlockCheck = check; }

void CheckAllocation(std::size_t bytes)
{
    if (largeBlockCheck && !largeBlockCheck(bytes)) throw std::bad_alloc();
}

void* AllocateLargeBlock(std::size_t bytes)
{
    CheckAllocation(bytes);
    if (bytes < 2 * kHugePage) {
#ifdef _WIN32
        void* p = _aligned_malloc(bytes ? bytes : 1, 16);
#else
        void* p = std::malloc(bytes ? bytes : 1);
#endif
        if (!p) throw std::bad_alloc();
        return p;
    }
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
#ifdef _WIN32
    void* p = _aligned_malloc(rounded, kHugePage);
#else
    void* p = std::aligned_alloc(kHugePage, rounded);
#endif
    if (!p) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    madvise(p, rounded, MADV_HUGEPAGE);
#endif
    return p;
}

void FreeLargeBlock(void* p) noexcept
{
    // Small blocks come from malloc, large ones from the aligned allocator; on Linux and macOS
    // free() releases both, Windows keeps them apart.
#ifdef _WIN32
    _aligned_free(p);
#else
    std::free(p);
#endif
}

}  // namespace tables
