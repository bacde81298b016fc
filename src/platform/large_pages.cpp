#include "platform/large_pages.h"

#include <cstdint>

#if defined(__linux__) && defined(__GLIBC__) && (defined(__x86_64__) || defined(__aarch64__))
#include <malloc.h>
#include <unistd.h>
#define HIVE_HEAP_ADVICE 1
#else
#define HIVE_HEAP_ADVICE 0
#endif

namespace hive {

#if HIVE_HEAP_ADVICE
namespace {
uintptr_t g_advisedEnd = 0;  // the heap is advised up to here (from where it ended at the first call)
// From the start: the heap grows in steps of several large pages, so that most of what a step
// adds is advised before it is first touched (a large page can only back a range untouched so far).
[[maybe_unused]] const bool g_padded = [] {
    mallopt(M_TOP_PAD, static_cast<int>(16 * detail::kLargePage));
    KeepHeapOnLargePages();
    return true;
}();
}  // namespace

void KeepHeapOnLargePages() {
    const uintptr_t end = reinterpret_cast<uintptr_t>(sbrk(0)) & ~(detail::kLargePage - 1);
    if (!g_advisedEnd) g_advisedEnd = end;
    if (end <= g_advisedEnd) {
        // The heap gave memory back: what it grows into again is a new mapping, not advised yet.
        g_advisedEnd = end;
        return;
    }
    // Only advice: where the system refuses, the heap works as before.
    madvise(reinterpret_cast<void*>(g_advisedEnd), end - g_advisedEnd, MADV_HUGEPAGE);
    g_advisedEnd = end;
}
#else
void KeepHeapOnLargePages() {}
#endif

}  // namespace hive
