#pragma once
// Memory for large buffers: a whole table file, a million rows' handles. Blocks of at least 4 MB
// are 2 MB-aligned and marked for huge pages, so filling them does not fault in 4 KB pages one
// at a time.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace tables {

// A block of at least 4 MB is 2 MB-aligned and marked for huge pages; smaller ones come from
// malloc. Either is released with FreeLargeBlock.
void* AllocateLargeBlock(std::size_t bytes);
void FreeLargeBlock(void* p) noexcept;
// A seam for tests of running out of memory: while set, it is asked before each large block is
// allocated, and a false answer fails that allocation with std::bad_alloc.
using LargeBlockCheck = bool (*)(std::size_t bytes);
void SetLargeBlockCheck(LargeBlockCheck check) noexcept;

// Allocates large buffers (a whole table file, a million rows' handles) in blocks that the
// system may back with huge pages, and default-initialises new elements (bytes stay
// uninitialised): filling half a gigabyte of 4 KB pages one fault at a time, and zeroing bytes
// about to be overwritten, cost more than reading the file itself.
template <class T>
struct LargeBufferAllocator {
    using value_type = T;
    LargeBufferAllocator() = default;
    template <class U>
    LargeBufferAllocator(const LargeBufferAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(AllocateLargeBlock(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t) noexcept { FreeLargeBlock(p); }
    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <class U>
    bool operator==(const LargeBufferAllocator<U>&) const noexcept
    {
        return true;
    }
    template <class U>
    bool operator!=(const LargeBufferAllocator<U>&) const noexcept
    {
        return false;
    }
};

template <class T>
using LargeVector = std::vector<T, LargeBufferAllocator<T>>;

// Asks the test seam of SetLargeBlockCheck about an allocation of bytes; a refusal throws
// std::bad_alloc.
void CheckAllocation(std::size_t bytes);

// The standard allocator, asking the test seam first: for buffers that gain nothing from huge
// pages and must not be rounded up to them (a step of a grid's history keeps exactly its rows).
template <class T>
struct CheckedAllocator {
    using value_type = T;
    CheckedAllocator() = default;
    template <class U>
    CheckedAllocator(const CheckedAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n)
    {
        CheckAllocation(n * sizeof(T));
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, std::size_t n) noexcept { std::allocator<T>().deallocate(p, n); }
    template <class U>
    bool operator==(const CheckedAllocator<U>&) const noexcept
    {
        return true;
    }
    template <class U>
    bool operator!=(const CheckedAllocator<U>&) const noexcept
    {
        return false;
    }
};
using ByteVector = LargeVector<std::uint8_t>;

}  // namespace tables
