#pragma once
// Counts heap allocations by replacing the global operator new. Include it from exactly one
// source file of a benchmark program (each bench_*.cpp is a program of its own) and read
// g_allocations around the measured frames.
#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Atomic: a GL driver may allocate from its own threads.
std::atomic<size_t> g_allocations{0};
}  // namespace

// g++ pairs the replaced operators with malloc/free itself and would warn of a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop
