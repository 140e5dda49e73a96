// The replaced operator new of the tests that run out of memory (see AllocationFaults.h). Memory
// comes from malloc and goes back to free, as the standard library's own operator new does.
#include "AllocationFaults.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

namespace {

std::atomic<bool> armed{false};
std::atomic<bool> everyThread{false};
std::thread::id armedThread;
std::int64_t failAt = -1;  // the number of the allocation that fails, from 0; -1: none
std::atomic<std::int64_t> counted{0};
std::atomic<bool> failed{false};

// Whether this allocation fails: one numbered allocation of the arming thread, or of every
// thread; counted atomically, so workers that allocate at once each take their own number.
bool Fails()
{
    if (!armed.load(std::memory_order_acquire)) return false;
    if (!everyThread.load(std::memory_order_relaxed) && std::this_thread::get_id() != armedThread) return false;
    const std::int64_t number = counted.fetch_add(1, std::memory_order_relaxed);
    if (number != failAt) return false;
    failed.store(true, std::memory_order_relaxed);
    return true;
}

void* Allocate(std::size_t size)
{
    if (Fails()) return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}

void* AllocateAligned(std::size_t size, std::align_val_t align)
{
    if (Fails()) return nullptr;
    const std::size_t a = static_cast<std::size_t>(align);
    return std::aligned_alloc(a, (size + a - 1) / a * a);
}

// As the standard operator new: a failed allocation calls the new handler, which may free
// memory, and is tried again; without a handler it throws std::bad_alloc.
template <class Allocator>
void* AllocateOrThrow(std::size_t size, Allocator allocate)
{
    for (;;) {
        if (void* p = allocate(size)) return p;
        const std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

template <class Allocator>
void* AllocateOrNull(std::size_t size, Allocator allocate) noexcept
{
    try {
        return AllocateOrThrow(size, allocate);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

FailingNew::FailingNew(std::int64_t succeedFirst, Threads threads)
{
    failAt = succeedFirst < 0 ? -1 : succeedFirst;
    counted.store(0, std::memory_order_relaxed);
    failed.store(false, std::memory_order_relaxed);
    armedThread = std::this_thread::get_id();
    everyThread.store(threads == Threads::Every, std::memory_order_relaxed);
    armed.store(true, std::memory_order_release);
}

FailingNew::~FailingNew() { armed.store(false, std::memory_order_release); }

bool FailingNew::Failed() { return failed.load(std::memory_order_relaxed); }

std::int64_t FailingNew::Counted() { return counted.load(std::memory_order_relaxed); }

void* operator new(std::size_t size) { return AllocateOrThrow(size, Allocate); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size, Allocate); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size, Allocate); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size, Allocate); }
void* operator new(std::size_t size, std::align_val_t align)
{
    return AllocateOrThrow(size, [align](std::size_t n) { return AllocateAligned(n, align); });
}
void* operator new[](std::size_t size, std::align_val_t align)
{
    return AllocateOrThrow(size, [align](std::size_t n) { return AllocateAligned(n, align); });
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return AllocateOrNull(size, [align](std::size_t n) { return AllocateAligned(n, align); });
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return AllocateOrNull(size, [align](std::size_t n) { return AllocateAligned(n, align); });
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
