// The replaced operator new of the tests that run out of memory (see AllocationFaults.h). Memory
// comes from malloc and goes back to free, as the standard library's own operator new does.
#include "AllocationFaults.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

namespace {

std::atomic<bool> armed{false};
std::thread::id armedThread;
std::int64_t allocationsLeft = 0;
std::int64_t counted = 0;
bool failed = false;

// Whether this allocation fails: only on the thread that armed the seam, so Qt's own threads
// (the codec run's, the platform's) are not disturbed.
bool Fails()
{
    if (!armed.load(std::memory_order_acquire) || std::this_thread::get_id() != armedThread) return false;
    ++counted;
    if (failed || allocationsLeft < 0) return false;
    if (allocationsLeft > 0) {
        --allocationsLeft;
        return false;
    }
    failed = true;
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

FailingNew::FailingNew(std::int64_t succeedFirst)
{
    allocationsLeft = succeedFirst;
    counted = 0;
    failed = false;
    armedThread = std::this_thread::get_id();
    armed.store(true, std::memory_order_release);
}

FailingNew::~FailingNew() { armed.store(false, std::memory_order_release); }

bool FailingNew::Failed() { return failed; }

std::int64_t FailingNew::Counted() { return counted; }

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
