/*
 * Asks the system for total physical memory: GlobalMemoryStatusEx on Windows, where dwLength must
 * be set first, or page count times page size from sysconf elsewhere; 0 when the query fails.
 */
#include "PhysicalMemory.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace gridstore {

std::uint64_t PhysicalMemoryBytes() noexcept
{
    std::uint64_t bytes = 0;
#ifdef _WIN32
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status)) bytes = status.ullTotalPhys;
#else
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && pageSize > 0) bytes = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
#endif
    return bytes;
}

}  // namespace gridstore
