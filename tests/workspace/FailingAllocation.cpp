// The replaceable allocation functions of the test program, on malloc and free.
#include "FailingAllocation.h"

#include <cstdlib>
#include <new>

namespace {

// Allocations still to succeed before one fails, or -1 for no failure. Being per thread,
// allocations of other threads neither use up the count nor fail.
thread_local long failingAllocation = -1;

}  // namespace

void FailAllocation(long allocation) { failingAllocation = allocation; }

void* operator new(std::size_t size) {
    if (failingAllocation == 0) {
        // Disarmed before throwing, so that the allocations made while the failure is handled
        // succeed. After FailAllocation(2), two allocations pass, taking the count to 1 and 0, and
        // the third throws.
        failingAllocation = -1;
        throw std::bad_alloc();
    }
    if (failingAllocation > 0) --failingAllocation;
    // malloc(0) may return null, which would look like exhausted memory.
    if (void* const memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) { return operator new(size); }

void* operator new(std::size_t size, std::nothrow_t const&) noexcept {
    try {
        // Shares the countdown, so a nothrow allocation counts once as well.
        return operator new(size);
    } catch (std::bad_alloc const&) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, std::nothrow_t const& nothrow) noexcept { return operator new(size, nothrow); }

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::nothrow_t const&) noexcept { std::free(memory); }
void operator delete[](void* memory, std::nothrow_t const&) noexcept { std::free(memory); }
