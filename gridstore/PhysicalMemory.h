#pragma once
// The machine's physical memory, as the system tells it.
#include <cstdint>

namespace gridstore {

// The bytes of physical memory, or 0 when the system does not say.
std::uint64_t PhysicalMemoryBytes() noexcept;

}  // namespace gridstore
