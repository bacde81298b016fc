#include "platform/large_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#if defined(__linux__)
#include <malloc.h>
#include <unistd.h>
#endif

namespace hive {
namespace {

struct alignas(64) Line {
    uint32_t value = 0;
};

// The flags the system keeps for the mapping that holds p ("hg": asked for large pages), or ""
// where it does not say.
std::string MappingFlags(const void* p) {
    std::ifstream maps("/proc/self/smaps");
    const auto at = reinterpret_cast<uintptr_t>(p);
    std::string line;
    bool inside = false;
    while (std::getline(maps, line)) {
        uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> from >> dash >> to && dash == '-') {
            inside = from <= at && at < to;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line;
        }
    }
    return "";
}

// A vector grown one value at a time from nothing to past several large pages: every value
// stays what it was through each move, and the alignment the type asks for holds on both sides
// of the size where storage starts coming in large pages.
TEST(LargePageAllocator, KeepsValuesAndAlignmentAcrossEveryGrowth) {
    LargePageVector<Line> lines;
    constexpr uint32_t kCount = 5 * (detail::kLargePage / sizeof(Line)) + 7;
    const Line* last = nullptr;
    int moves = 0;
    for (uint32_t i = 0; i < kCount; ++i) {
        lines.push_back(Line{i * 2654435761u});
        if (lines.data() != last) {
            last = lines.data();
            ++moves;
            ASSERT_EQ(reinterpret_cast<uintptr_t>(last) % alignof(Line), 0u) << "at " << i;
            for (uint32_t k = 0; k <= i; ++k) ASSERT_EQ(lines[k].value, k * 2654435761u) << k << " at " << i;
        }
    }
    EXPECT_GT(moves, 5);
    if (detail::LargePageBytes(lines.capacity() * sizeof(Line))) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(lines.data()) % detail::kLargePage, 0u);
    }
    LargePageVector<uint8_t> small(100, uint8_t{7});
    EXPECT_EQ(detail::LargePageBytes(small.capacity()), 0u);
    EXPECT_EQ(small[99], 7);
}

#if defined(__linux__) && (defined(__x86_64__) || defined(__aarch64__))
TEST(LargePageAllocator, AsksTheSystemForLargePagesForABigArray) {
    std::ifstream thp("/sys/kernel/mm/transparent_hugepage/enabled");
    if (!thp) GTEST_SKIP() << "this system has no large pages to ask for";
    LargePageVector<uint32_t> big(detail::kLargePage / sizeof(uint32_t) + 1, 1u);
    EXPECT_NE(MappingFlags(big.data()).find(" hg"), std::string::npos) << MappingFlags(big.data());
}

// Small objects made one by one after a look at the heap: once the heap grew past a large page,
// the next look has the memory they lie in advised. The heap then gives its top back and grows
// into it again, a new mapping, which must be advised again. (Under an allocator of its own, as
// a sanitizer's, the heap does not grow and there is nothing to see.)
TEST(LargePageAllocator, TheHeapAGameGrowsIntoIsAdvised) {
    std::ifstream thp("/sys/kernel/mm/transparent_hugepage/enabled");
    if (!thp) GTEST_SKIP() << "this system has no large pages to ask for";
    const auto heapEnd = [] { return reinterpret_cast<uintptr_t>(sbrk(0)); };
    for (int round = 0; round < 2; ++round) {
        KeepHeapOnLargePages();
        const uintptr_t before = heapEnd();
        const uintptr_t past = before + 40 * detail::kLargePage;
        std::vector<void*> made;
        while (heapEnd() < past && made.size() < 100000) made.push_back(std::malloc(4096));
        if (heapEnd() < past) {
            for (void* p : made) std::free(p);
            GTEST_SKIP() << "the allocator does not grow the heap";
        }
        KeepHeapOnLargePages();
        const void* middle = made[made.size() / 2];
        EXPECT_NE(MappingFlags(middle).find(" hg"), std::string::npos)
            << "round " << round << ": " << MappingFlags(middle);
        for (void* p : made) std::free(p);
        malloc_trim(0);
    }
}
#endif

}  // namespace
}  // namespace hive
