#pragma once
// Counts heap allocations by taking the C allocator's entry points (malloc, calloc, realloc and
// the aligned ones) in front of glibc's own, which do the work. Every other way of getting memory
// ends in one of them: plain and aligned operator new, the standard containers, SQLite, a GL
// driver. Include it from exactly one source file of a benchmark program (each bench_*.cpp is a
// program of its own) and read g_allocations around the measured frames; a benchmark that
// reports allocations calls AllocationCounterSeesAll() once, so that a counter that has stopped
// seeing a path fails loudly instead of reading 0.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>
#if defined(__x86_64__) || defined(__i386__)
#include <mm_malloc.h>  // declares posix_memalign its own way: seen before ours, as any other header
#endif

namespace {
// Atomic: a GL driver may allocate from its own threads.
std::atomic<size_t> g_allocations{0};

void CountAllocation() {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

extern "C" {
// glibc's allocator under its own names (exported for exactly this use).
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void* __libc_valloc(size_t size);
void* __libc_pvalloc(size_t size);

void* malloc(size_t size) noexcept {
    CountAllocation();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) noexcept {
    CountAllocation();
    return __libc_calloc(count, size);
}
// A realloc may move the block into a new one: each call counts, as growing a buffer should.
void* realloc(void* p, size_t size) noexcept {
    CountAllocation();
    return __libc_realloc(p, size);
}
void* memalign(size_t alignment, size_t size) noexcept {
    CountAllocation();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) noexcept {
    CountAllocation();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) noexcept {
    CountAllocation();
    if (alignment == 0 || (alignment & (alignment - 1)) != 0 || alignment % sizeof(void*) != 0) return EINVAL;
    void* p = __libc_memalign(alignment, size);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
void* valloc(size_t size) noexcept {
    CountAllocation();
    return __libc_valloc(size);
}
void* pvalloc(size_t size) noexcept {
    CountAllocation();
    return __libc_pvalloc(size);
}
}

namespace {

// Allocates once through each path and checks that every one was counted.
[[maybe_unused]] bool AllocationCounterSeesAll() {
    struct alignas(64) Wide {
        float lanes[16];
    };
    int missed = 0;
    auto expect = [&missed](auto&& allocate) {
        const size_t before = g_allocations.load();
        allocate();
        if (g_allocations.load() == before) ++missed;
    };
    expect([] {
        int* p = new int(1);
        benchmark::DoNotOptimize(p);
        delete p;
    });
    expect([] {
        int* p = new int[64];
        benchmark::DoNotOptimize(p);
        delete[] p;
    });
    expect([] {
        Wide* p = new Wide();
        benchmark::DoNotOptimize(p);
        delete p;
    });
    expect([] {
        void* p = std::malloc(24);
        benchmark::DoNotOptimize(p);
        std::free(p);
    });
    expect([] {
        void* p = std::calloc(4, 24);
        benchmark::DoNotOptimize(p);
        std::free(p);
    });
    void* grown = std::malloc(24);
    benchmark::DoNotOptimize(grown);
    expect([&grown] {
        grown = std::realloc(grown, 4096);
        benchmark::DoNotOptimize(grown);
    });
    std::free(grown);
    expect([] {
        void* p = std::aligned_alloc(64, 128);
        benchmark::DoNotOptimize(p);
        std::free(p);
    });
    expect([] {
        void* p = nullptr;
        if (posix_memalign(&p, 64, 128) == 0) std::free(p);
    });
    return missed == 0;
}

}  // namespace
