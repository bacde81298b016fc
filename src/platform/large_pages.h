#pragma once
// Large pages for what a crowd's frame reads all over memory.
// LargePageAllocator: an allocator for the few big arrays read all over every frame (the tween
// service's records and slots at a crowd of a hundred thousand). An array of 2 MB or more is
// laid out on 2 MB boundaries and the system is asked to back it with large pages where it can:
// each page then covers 512 times as much, and reads spread over the array stop missing the
// address translation caches. Smaller arrays come from operator new as usual. Everything goes
// through the C allocator, so allocation counting sees it.
#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace hive {

namespace detail {
inline constexpr size_t kLargePage = size_t{2} << 20;

// The bytes to lay out for n bytes asked for, 0 where the usual allocation serves.
constexpr size_t LargePageBytes(size_t n) {
#if defined(__linux__) && (defined(__x86_64__) || defined(__aarch64__))
    return n >= kLargePage ? (n + kLargePage - 1) / kLargePage * kLargePage : 0;
#else
    (void)n;
    return 0;
#endif
}
}  // namespace detail

template <class T>
struct LargePageAllocator {
    using value_type = T;

    LargePageAllocator() = default;
    template <class U>
    LargePageAllocator(const LargePageAllocator<U>&) {}

    T* allocate(size_t n) {
        if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        const size_t bytes = detail::LargePageBytes(n * sizeof(T));
        if (!bytes) return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(alignof(T))));
        void* p = std::aligned_alloc(detail::kLargePage, bytes);
        if (!p) throw std::bad_alloc();
#if defined(__linux__)
        madvise(p, bytes, MADV_HUGEPAGE);  // only advice: refused, the array still works
#endif
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t n) {
        if (detail::LargePageBytes(n * sizeof(T))) {
            std::free(p);
        } else {
            ::operator delete(p, std::align_val_t(alignof(T)));
        }
    }

    template <class U>
    bool operator==(const LargePageAllocator<U>&) const {
        return true;
    }
};

// Asks for large pages for the C allocator's heap as it grew since the last call (the first is
// made as the program starts), where the system has them: the scene's objects and components,
// made one by one, lie there, and a crowd's frame reads them all over. Cheap enough for every
// frame (a look at where the heap ends; the system is asked only when it grew by a large page or
// more). The heap grows in steps of several large pages, so that most of a step is advised before
// it is first touched.
void KeepHeapOnLargePages();

// A vector whose storage follows the above.
template <class T>
using LargePageVector = std::vector<T, LargePageAllocator<T>>;

}  // namespace hive
