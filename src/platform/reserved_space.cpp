#include "platform/reserved_space.h"

#if HIVE_RESERVED_SPACE
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace hive::detail {

#if HIVE_RESERVED_SPACE

namespace {
size_t PageSize() {
    static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return page;
}
size_t RoundUp(size_t bytes, size_t to) {
    return (bytes + to - 1) / to * to;
}
}  // namespace

ReservedSpace::~ReservedSpace() {
    if (_data) munmap(_data, _reserved);
}

bool ReservedSpace::Reserve(size_t most, size_t least) {
    if (_data || least == 0 || most < least) return false;
    // Inaccessible until committed: no memory is set aside for it, and it counts against no
    // commit limit.
    for (size_t bytes = RoundUp(most, PageSize());; bytes = RoundUp(bytes / 2, PageSize())) {
        void* at = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (at != MAP_FAILED) {
            _data = static_cast<char*>(at);
            _reserved = bytes;
            return true;
        }
        if (bytes / 2 < least) return false;
    }
}

bool ReservedSpace::Commit(size_t bytes) {
    if (bytes <= _committed) return true;
    if (bytes > _reserved) return false;
    const size_t to = RoundUp(bytes, PageSize());
    if (mprotect(_data + _committed, to - _committed, PROT_READ | PROT_WRITE) != 0) return false;
    _committed = to;
    return true;
}

#else

ReservedSpace::~ReservedSpace() = default;
bool ReservedSpace::Reserve(size_t, size_t) {
    return false;
}
bool ReservedSpace::Commit(size_t bytes) {
    return bytes == 0;
}

#endif

}  // namespace hive::detail
