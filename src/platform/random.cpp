#include "platform/random.h"

#include <utility>

namespace hive {

namespace {
uint64_t SplitMix64(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
}  // namespace

void Random::Seed(uint64_t seed) {
    uint64_t s = seed;
    _state = 0;
    _inc = (SplitMix64(s) << 1u) | 1u;
    NextU32();
    _state += SplitMix64(s);
    NextU32();
}

uint32_t Random::NextU32() {
    const uint64_t old = _state;
    _state = old * 6364136223846793005ull + _inc;
    const uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    const uint32_t rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

float Random::Value() {
    // 2^24 + 1 equally likely steps of 2^-24: both ends come up, and every value is exact.
    return static_cast<float>(Below(16777217u)) / 16777216.0f;
}

float Random::Range(float min, float max) {
    if (min > max) std::swap(min, max);
    if (min != min) return max != max ? 0.0f : max;  // a NaN bound gives the other one
    if (max != max) return min;
    // Weighting the two ends cannot overflow, unlike min + (max - min) * t on the widest ranges.
    const float t = Value();
    const float v = min * (1.0f - t) + max * t;
    if (!(v >= min)) return min;  // also catches -inf + inf
    return v > max ? max : v;
}

int Random::Int(int n) {
    return n <= 0 ? 0 : static_cast<int>(Below(static_cast<uint32_t>(n)));
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // The span of any two ints fits in 32 unsigned bits.
    const uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    return static_cast<int>(static_cast<int64_t>(minInclusive) + Below(span));
}

uint32_t Random::Below(uint32_t bound) {
    // Draws below the threshold would make the low values a little likelier; redraw them.
    const uint32_t threshold = (0u - bound) % bound;
    for (;;) {
        const uint32_t r = NextU32();
        if (r >= threshold) return r % bound;
    }
}

glm::vec2 Random::InsideUnitCircle() {
    for (;;) {
        const float x = Range(-1.0f, 1.0f), y = Range(-1.0f, 1.0f);
        if (x * x + y * y <= 1.0f) return {x, y};
    }
}

}  // namespace hive
