#pragma once
// ReservedSpace: a stretch of address space set aside once and made usable from its start as it
// is needed, so that what it holds never moves and one array can grow without copying. Only on a
// 64-bit system that can reserve address space without memory behind it (HIVE_RESERVED_SPACE);
// elsewhere (the browser's one linear memory) callers keep storage of their own.
#include <cstddef>
#include <cstdint>

#if !defined(__EMSCRIPTEN__) && (defined(__linux__) || defined(__APPLE__)) && UINTPTR_MAX > 0xFFFFFFFFu
#define HIVE_RESERVED_SPACE 1
#else
#define HIVE_RESERVED_SPACE 0
#endif

namespace hive::detail {

class ReservedSpace {
  public:
    ReservedSpace() = default;
    ReservedSpace(const ReservedSpace&) = delete;
    ReservedSpace& operator=(const ReservedSpace&) = delete;
    ~ReservedSpace();

    // Sets aside `most` bytes, or as much less as the system grants, down to `least`; false when
    // not even that. Each step down halves what is asked for. Called once.
    bool Reserve(size_t most, size_t least);
    // Makes the first `bytes` usable, reading as zero until written; false past the reservation or
    // when the system has no memory for them. What is usable already stays as it is.
    bool Commit(size_t bytes);

    char* data() const { return _data; }
    size_t reserved() const { return _reserved; }
    size_t committed() const { return _committed; }

  private:
    char* _data = nullptr;
    size_t _reserved = 0;
    size_t _committed = 0;
};

}  // namespace hive::detail
