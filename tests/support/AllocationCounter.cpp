/*
 * Replaces the global operator new and delete so that allocations can be counted per thread. The
 * throwing and nothrow forms of new all end in Allocate, which raises the thread's counter while
 * at least one AllocationCount is open. A scope remembers the counter at its start and reports the
 * difference, so scopes can nest without resetting each other.
 */
#include "tests/support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {

// Only the thread that opened a scope counts: the renderer's workers hold
// their own buffers to their own measure.
thread_local int openScopes = 0;
thread_local std::size_t allocations = 0;

// Returns null on failure and leaves it to the caller to throw or pass that on. An alignment of 0
// means the default one.
void* Allocate(std::size_t size, std::size_t alignment)
{
    if (openScopes > 0)
        ++allocations;
    // malloc(0) may return null, which would be mistaken for running out of memory.
    if (size == 0)
        size = 1;
    if (alignment <= alignof(std::max_align_t))
        return std::malloc(size);
    // Alignments that get here exceed that of max_align_t, so they meet posix_memalign's demand
    // for a multiple of the pointer size.
    void* p = nullptr;
    return posix_memalign(&p, alignment, size) == 0 ? p : nullptr;
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment)
{
    void* p = Allocate(size, alignment);
    if (!p)
        throw std::bad_alloc();
    return p;
}

} // namespace

namespace testsupport {

AllocationCount::AllocationCount() : start(allocations)
{
    ++openScopes;
}

AllocationCount::~AllocationCount()
{
    --openScopes;
}

std::size_t AllocationCount::Count() const
{
    // Reads the calling thread's counter, so it must be called on the thread that opened the
    // scope.
    return allocations - start;
}

} // namespace testsupport

// The replacements of the global allocation functions for the test program.
void* operator new(std::size_t size)
{
    return AllocateOrThrow(size, 0);
}
void* operator new[](std::size_t size)
{
    return AllocateOrThrow(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size, 0);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size, 0);
}
void operator delete(void* p) noexcept
{
    // free accepts null and takes memory from both malloc and posix_memalign, so every form of
    // delete can use it.
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
