#pragma once
// PrefetchBytes: asks the caches for every line of an object ahead of its use. Only a hint: the
// address is never read, so one kept from before (an object that may have gone since) is safe
// to give. Always inline: GCC takes a function that only prefetches for one without effects and
// drops every call to it before inlining.
#include <cstddef>

namespace hive {

[[gnu::always_inline]] inline void PrefetchBytes(const void* p, size_t size) {
    const char* c = static_cast<const char*>(p);
    for (size_t at = 0; at < size; at += 64) __builtin_prefetch(c + at);
    __builtin_prefetch(c + size - 1);
}

}  // namespace hive
