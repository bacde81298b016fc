#pragma once

#include <cstdint>

namespace hive {

// The running balances. They live outside any scene so honey and keys carry over from one
// island to the next; the store only holds them between runs. Buyers check a balance before
// paying, so nothing here guards the range.
class UserData {
  public:
    UserData() = delete;

    static inline int32_t Level = 1;
    static inline int32_t Sessions = 0;
    static inline int32_t Honey = 175;
    static inline int32_t Keys = 0;

    // Each test starts a fresh engine, but this record outlives it: put back a first run's values.
    static void ResetForTests() {
        Level = 1;
        Sessions = 0;
        Honey = 175;
        Keys = 0;
    }
};

}  // namespace hive
