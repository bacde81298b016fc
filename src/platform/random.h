#pragma once
// Our own generator and distributions (PCG32 seeded through SplitMix64), so that a
// seed gives the same run on every compiler and standard library.
#include <cstdint>

#include <glm/vec2.hpp>

namespace hive {

class Random {
  public:
    explicit Random(uint64_t seed = 0x5EEDu) { Seed(seed); }
    void Seed(uint64_t seed);
    uint32_t NextU32();
    float Value();                                  // [0, 1] closed
    float Range(float min, float max);              // closed [min, max]; min > max is swapped
    int Int(int n);                                 // [0, n); 0 when n <= 0
    int Range(int minInclusive, int maxExclusive);  // maxExclusive <= minInclusive gives minInclusive
    glm::vec2 InsideUnitCircle();                   // uniform, length <= 1

  private:
    uint32_t Below(uint32_t bound);  // uniform in [0, bound), bound > 0
    uint64_t _state = 0;
    uint64_t _inc = 1;
};

}  // namespace hive
