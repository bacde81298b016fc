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
    // 24 bits over [0, 2^24] inclusive, so both ends can come up.
    const uint32_t bits = NextU32() % 16777217u;
    return static_cast<float>(bits) / 16777216.0f;
}

float Random::Range(float min, float max) {
    if (min > max) std::swap(min, max);
    const float v = min + (max - min) * Value();
    return v > max ? max : (v < min ? min : v);
}

int Random::Int(int n) {
    if (n <= 0) return 0;
    // Rejection keeps every value equally likely.
    const uint32_t bound = static_cast<uint32_t>(n);
    const uint32_t threshold = (0u - bound) % bound;
    for (;;) {
        const uint32_t r = NextU32();
        if (r >= threshold) return static_cast<int>(r % bound);
    }
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    const int64_t span = static_cast<int64_t>(maxExclusive) - minInclusive;
    if (span > 0x7FFFFFFF) return static_cast<int>(minInclusive + static_cast<int64_t>(NextU32() % static_cast<uint64_t>(span)));
    return minInclusive + Int(static_cast<int>(span));
}

glm::vec2 Random::InsideUnitCircle() {
    for (;;) {
        const float x = Range(-1.0f, 1.0f), y = Range(-1.0f, 1.0f);
        if (x * x + y * y <= 1.0f) return {x, y};
    }
}

}  // namespace hive
