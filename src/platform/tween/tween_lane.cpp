#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// The lane's wide path, chosen when the program starts on a machine that has it.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define HIVE_LANE_WIDE 1
#include <immintrin.h>
#endif

#include "platform/tween/tween_frame.h"

// The plain lane (see TweenService::Lane): its storage, who joins and leaves it, and its frame,
// four or eight tweens at a time.

namespace hive {

void TweenService::Lane::Reserve(size_t n) {
    on.reserve(n);
    groups.reserve((n + kWidth - 1) / kWidth);
    run.reserve((n + kWidth - 1) / kWidth);
    place.reserve((n + kWidth - 1) / kWidth * kWidth);
}

void TweenService::Lane::Fit(size_t n) {
    const size_t g = (n + kWidth - 1) / kWidth;
    if (groups.size() < g) {
        groups.resize(g);
        run.resize(g, 0);
        place.resize(g * kWidth, nullptr);
    }
    on.resize(n, 0);
}

void TweenService::Lane::Move(size_t to, size_t from) {
    on[to] = on[from];
    if (!on[from]) return;
    Group& a = group(to);
    const Group& b = group(from);
    for (size_t f = 0; f < Group::kFields; ++f) a.field[f][to % kWidth] = b.field[f][from % kWidth];
    SetPlace(to, place[from]);
}

void TweenService::Lane::SetPlace(size_t i, detail::TransformPlace* p) {
    place[i] = p;
    Settle(i / kWidth);
}

void TweenService::Lane::Settle(size_t g) {
    // Compared as addresses: the eight may lie in different blocks of the store.
    detail::TransformPlace* const* eight = place.data() + g * kWidth;
    constexpr uintptr_t kSize = sizeof(detail::TransformPlace);
    const uintptr_t first = reinterpret_cast<uintptr_t>(eight[0]);
    bool up = first != 0, down = first != 0;
    for (size_t k = 1; k < kWidth; ++k) {
        const uintptr_t at = reinterpret_cast<uintptr_t>(eight[k]);
        up &= at == first + k * kSize;
        down &= at == first - k * kSize;
    }
    run[g] = up ? first : down ? (first - (kWidth - 1) * kSize) | Group::kRunDown : 0;
}

void TweenService::FillLane(detail::TransformStore& store, size_t first, size_t end) {
    uint8_t* on = _lane.on.data();
    end = std::min(end, _lane.on.size());
    for (size_t index = first; index < end; ++index) {
        if (on[index] != 2) continue;
        const Record& t = _tweens[index];
        // Its target was there a moment ago; whether it still is, the link count tells next frame.
        // A tween of no length (a repeat of it plays a frame each) or of one so long that
        // 1/duration loses precision never plays in the lane: its progress would not tell its end.
        if ((t.kind == Kind::Move && store.link(t.node).parent != detail::kNoTransform) ||
            !(t.invDuration >= std::numeric_limits<float>::min())) {
            on[index] = 0;
            continue;
        }
        on[index] = 1;
        Lane::Group& q = _lane.group(index);
        const size_t l = index % Lane::kWidth;
        q.field[Lane::Group::kFromX][l] = t.from.x;
        q.field[Lane::Group::kFromY][l] = t.from.y;
        q.field[Lane::Group::kFromZ][l] = t.from.z;
        // The same differences as the full path works out each frame: the same bits.
        q.field[Lane::Group::kDeltaX][l] = t.to.x - t.from.x;
        q.field[Lane::Group::kDeltaY][l] = t.to.y - t.from.y;
        q.field[Lane::Group::kDeltaZ][l] = t.to.z - t.from.z;
        q.field[Lane::Group::kInvDuration][l] = t.invDuration;
        _lane.place[index] = &store.place(t.node);
    }
    if (first < end)
        for (size_t g = first / Lane::kWidth; g <= (end - 1) / Lane::kWidth; ++g) _lane.Settle(g);
}

void TweenService::CheckLane(detail::TransformStore& store, size_t first, size_t end) {
    uint8_t* on = _lane.on.data();
    for (size_t i = first; i < end; ++i) {
        // Where few tweens play in the lane (a crowd of sequences), eight at a time step over
        // those that do not: the farming frame checks the lane every frame a piece is picked up.
        if (i % 8 == 0 && i + 8 <= end) {
            uint64_t eight;
            std::memcpy(&eight, on + i, sizeof eight);
            if (eight == 0) {
                i += 7;
                continue;
            }
        }
        if (!on[i]) continue;
        const Record& t = _tweens[i];
        const detail::TransformLink& link = store.link(t.node);
        if (link.generation != t.nodeGeneration ||
            (t.kind == Kind::Move && link.parent != detail::kNoTransform))
            on[i] = 0;
    }
}

typedef int32_t LaneMask __attribute__((vector_size(16)));

// Every lane of a comparison true.
inline bool AllSet(LaneMask m) {
#if defined(__SSE2__)
    return _mm_movemask_ps(reinterpret_cast<__m128>(m)) == 0xF;
#else
    return (m[0] & m[1] & m[2] & m[3]) != 0;
#endif
}

// The low (or high) halves of two vectors, lane by lane: x0 y0 x1 y1 (x2 y2 x3 y3).
inline Lanes Interleave(Lanes x, Lanes y, bool high) {
#if defined(__clang__)
    return high ? __builtin_shufflevector(x, y, 2, 6, 3, 7) : __builtin_shufflevector(x, y, 0, 4, 1, 5);
#else
    return high ? __builtin_shuffle(x, y, LaneMask{2, 6, 3, 7})
                : __builtin_shuffle(x, y, LaneMask{0, 4, 1, 5});
#endif
}

namespace {

// What a run of fours or eights played: how many tweens, and of the last four or eight, those
// whose place was found clean (bit k: the k-th of them), which the run stops after.
struct LaneRun {
    size_t played;
    unsigned clean;
};

using LaneGroup = detail::TweenLaneGroup;
using detail::TransformPlace;

Lanes LaneField(const LaneGroup& g, LaneGroup::Field f, size_t half) {
    Lanes v;
    std::memcpy(&v, g.field[f] + 4 * half, sizeof v);
    return v;
}

unsigned CleanPlaces(TransformPlace* const* place, size_t n) {
    unsigned clean = 0;
    for (size_t k = 0; k < n; ++k) clean |= place[k]->dirty ? 0u : 1u << k;
    return clean;
}

// Four at a time from the half `half` of the group g, up to count tweens: checked (all four in
// the lane and none near its end), worked out as PlayFast would (the same operations in the
// same order, so the same bits) and written to the places in start order. elapsed, on and
// place start at the first of them.
LaneRun PlayFours(const LaneGroup* g, size_t half, TransformPlace* const* place, size_t count, float* elapsed,
                  const uint8_t* on, float dt) {
    const Lanes ones = {1.0f, 1.0f, 1.0f, 1.0f};
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        uint32_t lane;
        std::memcpy(&lane, on + i, sizeof lane);
        Lanes t;
        std::memcpy(&t, elapsed + i, sizeof t);
        t += dt;
        const Lanes p = t * LaneField(*g, LaneGroup::kInvDuration, half);
        if (lane != 0x01010101u || !AllSet(p < LaneGroup::kEnd)) break;
        std::memcpy(elapsed + i, &t, sizeof t);
        const Lanes u = ones - p;
        const Lanes e = ones - u * u;
        const Lanes x = LaneField(*g, LaneGroup::kFromX, half) + LaneField(*g, LaneGroup::kDeltaX, half) * e;
        const Lanes y = LaneField(*g, LaneGroup::kFromY, half) + LaneField(*g, LaneGroup::kDeltaY, half) * e;
        const Lanes z = LaneField(*g, LaneGroup::kFromZ, half) + LaneField(*g, LaneGroup::kDeltaZ, half) * e;
        const Lanes lo = Interleave(x, y, false);  // x0 y0 x1 y1
        const Lanes hi = Interleave(x, y, true);   // x2 y2 x3 y3
        TransformPlace* p0 = place[i];
        TransformPlace* p1 = place[i + 1];
        TransformPlace* p2 = place[i + 2];
        TransformPlace* p3 = place[i + 3];
        const unsigned dirty = p0->dirty & p1->dirty & p2->dirty & p3->dirty;
        std::memcpy(&p0->localPosition, &lo, 8);
        p0->localPosition.z = z[0];
        std::memcpy(&p1->localPosition, reinterpret_cast<const char*>(&lo) + 8, 8);
        p1->localPosition.z = z[1];
        std::memcpy(&p2->localPosition, &hi, 8);
        p2->localPosition.z = z[2];
        std::memcpy(&p3->localPosition, reinterpret_cast<const char*>(&hi) + 8, 8);
        p3->localPosition.z = z[3];
        if (half) ++g;
        half ^= 1;
        if (!dirty) [[unlikely]]
            return {i + 4, CleanPlaces(place + i, 4)};
    }
    return {i, 0};
}

#if defined(HIVE_LANE_WIDE)
// A place's flags word, as its bits.
int Flags(const TransformPlace* p) {
    int bits;
    std::memcpy(&bits, &p->dirty, sizeof bits);
    return bits;
}

// As PlayFours, eight at a time from the start of the group g, on machines with wide registers.
// run starts at g's run, place at the first tween's place.
[[gnu::target("avx")]] LaneRun PlayEights(const LaneGroup* g, const uintptr_t* run,
                                          TransformPlace* const* place, size_t count, float* elapsed,
                                          const uint8_t* on, float dt) {
    const __m256 step = _mm256_set1_ps(dt);
    const __m256 ones = _mm256_set1_ps(1.0f);
    const __m256 end = _mm256_set1_ps(LaneGroup::kEnd);
    size_t i = 0;
    for (; i + 8 <= count; i += 8, ++g, ++run) {
        uint64_t lane;
        std::memcpy(&lane, on + i, sizeof lane);
        const __m256 t = _mm256_add_ps(_mm256_loadu_ps(elapsed + i), step);
        const __m256 p = _mm256_mul_ps(t, _mm256_load_ps(g->field[LaneGroup::kInvDuration]));
        if (lane != 0x0101010101010101u || _mm256_movemask_ps(_mm256_cmp_ps(p, end, _CMP_LT_OQ)) != 0xFF)
            break;
        const __m256 u = _mm256_sub_ps(ones, p);
        const __m256 e = _mm256_sub_ps(ones, _mm256_mul_ps(u, u));
        const __m256 x = _mm256_add_ps(_mm256_load_ps(g->field[LaneGroup::kFromX]),
                                       _mm256_mul_ps(_mm256_load_ps(g->field[LaneGroup::kDeltaX]), e));
        const __m256 y = _mm256_add_ps(_mm256_load_ps(g->field[LaneGroup::kFromY]),
                                       _mm256_mul_ps(_mm256_load_ps(g->field[LaneGroup::kDeltaY]), e));
        const __m256 z = _mm256_add_ps(_mm256_load_ps(g->field[LaneGroup::kFromZ]),
                                       _mm256_mul_ps(_mm256_load_ps(g->field[LaneGroup::kDeltaZ]), e));
        const __m256 xyLo = _mm256_unpacklo_ps(x, y);  // x0 y0 x1 y1 | x4 y4 x5 y5
        const __m256 xyHi = _mm256_unpackhi_ps(x, y);  // x2 y2 x3 y3 | x6 y6 x7 y7
        if (const uintptr_t side = *run) [[likely]] {
            // Eight places side by side, two to a register: read for their flags words, which
            // go back as they stand.
            float* q = reinterpret_cast<float*>(side & ~LaneGroup::kRunDown);
            const __m256 o01 = _mm256_loadu_ps(q), o23 = _mm256_loadu_ps(q + 8),
                         o45 = _mm256_loadu_ps(q + 16), o67 = _mm256_loadu_ps(q + 24);
            // A place is dirty while its flag is 1, as it is set; one found otherwise goes the
            // careful way below, which reads the flags as they are.
            const __m256i dirtyBits = _mm256_setr_epi32(0, 0, 0, 1, 0, 0, 0, 1);
            const bool dirty = _mm256_testc_si256(
                _mm256_castps_si256(_mm256_and_ps(_mm256_and_ps(o01, o23), _mm256_and_ps(o45, o67))),
                dirtyBits);
            const __m256 zzLo = _mm256_unpacklo_ps(z, z);           // z0 z0 z1 z1 | z4 z4 z5 z5
            const __m256 zzHi = _mm256_unpackhi_ps(z, z);           // z2 z2 z3 z3 | z6 z6 z7 z7
            const __m256 r0 = _mm256_shuffle_ps(xyLo, zzLo, 0x44);  // x0 y0 z0 z0 | x4 y4 z4 z4
            const __m256 r1 = _mm256_shuffle_ps(xyLo, zzLo, 0xEE);  // 1 | 5
            const __m256 r2 = _mm256_shuffle_ps(xyHi, zzHi, 0x44);  // 2 | 6
            const __m256 r3 = _mm256_shuffle_ps(xyHi, zzHi, 0xEE);  // 3 | 7
            __m256 a01, a23, a45, a67;                              // the eight in the order they lie
            if (side & LaneGroup::kRunDown) {
                a01 = _mm256_permute2f128_ps(r3, r2, 0x31);  // 7 | 6
                a23 = _mm256_permute2f128_ps(r1, r0, 0x31);
                a45 = _mm256_permute2f128_ps(r3, r2, 0x20);
                a67 = _mm256_permute2f128_ps(r1, r0, 0x20);  // 1 | 0
            } else {
                a01 = _mm256_permute2f128_ps(r0, r1, 0x20);  // 0 | 1
                a23 = _mm256_permute2f128_ps(r2, r3, 0x20);
                a45 = _mm256_permute2f128_ps(r0, r1, 0x31);
                a67 = _mm256_permute2f128_ps(r2, r3, 0x31);  // 6 | 7
            }
            _mm256_storeu_ps(q, _mm256_blend_ps(a01, o01, 0x88));
            _mm256_storeu_ps(q + 8, _mm256_blend_ps(a23, o23, 0x88));
            _mm256_storeu_ps(q + 16, _mm256_blend_ps(a45, o45, 0x88));
            _mm256_storeu_ps(q + 24, _mm256_blend_ps(a67, o67, 0x88));
            _mm256_storeu_ps(elapsed + i, t);
            if (!dirty) [[unlikely]]
                return {i + 8, CleanPlaces(place + i, 8)};
            continue;
        }
        TransformPlace* p0 = place[i];
        TransformPlace* p1 = place[i + 1];
        TransformPlace* p2 = place[i + 2];
        TransformPlace* p3 = place[i + 3];
        TransformPlace* p4 = place[i + 4];
        TransformPlace* p5 = place[i + 5];
        TransformPlace* p6 = place[i + 6];
        TransformPlace* p7 = place[i + 7];
        // Each place goes back whole, its flags word as it stands: one store a tween.
        const __m128i w0 = _mm_setr_epi32(Flags(p0), Flags(p1), Flags(p2), Flags(p3));
        const __m128i w4 = _mm_setr_epi32(Flags(p4), Flags(p5), Flags(p6), Flags(p7));
        const __m128i low = _mm_set1_epi32(0xFF), none = _mm_setzero_si128();
        const bool dirty = !_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi32(_mm_and_si128(w0, low), none),
                                                           _mm_cmpeq_epi32(_mm_and_si128(w4, low), none)));
        const __m256 w =
            _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_castsi128_ps(w0)), _mm_castsi128_ps(w4), 1);
        const __m256 zwLo = _mm256_unpacklo_ps(z, w);  // z0 w0 z1 w1 | z4 w4 z5 w5
        const __m256 zwHi = _mm256_unpackhi_ps(z, w);
        const __m256 r0 = _mm256_shuffle_ps(xyLo, zwLo, 0x44);  // x0 y0 z0 w0 | x4 y4 z4 w4
        const __m256 r1 = _mm256_shuffle_ps(xyLo, zwLo, 0xEE);
        const __m256 r2 = _mm256_shuffle_ps(xyHi, zwHi, 0x44);
        const __m256 r3 = _mm256_shuffle_ps(xyHi, zwHi, 0xEE);
        _mm_storeu_ps(reinterpret_cast<float*>(p0), _mm256_castps256_ps128(r0));
        _mm_storeu_ps(reinterpret_cast<float*>(p1), _mm256_castps256_ps128(r1));
        _mm_storeu_ps(reinterpret_cast<float*>(p2), _mm256_castps256_ps128(r2));
        _mm_storeu_ps(reinterpret_cast<float*>(p3), _mm256_castps256_ps128(r3));
        _mm_storeu_ps(reinterpret_cast<float*>(p4), _mm256_extractf128_ps(r0, 1));
        _mm_storeu_ps(reinterpret_cast<float*>(p5), _mm256_extractf128_ps(r1, 1));
        _mm_storeu_ps(reinterpret_cast<float*>(p6), _mm256_extractf128_ps(r2, 1));
        _mm_storeu_ps(reinterpret_cast<float*>(p7), _mm256_extractf128_ps(r3, 1));
        _mm256_storeu_ps(elapsed + i, t);
        if (!dirty) [[unlikely]]
            return {i + 8, CleanPlaces(place + i, 8)};
    }
    return {i, 0};
}

#endif

}  // namespace

bool TweenService::Lane::Wide() {
#if defined(HIVE_LANE_WIDE)
    return __builtin_cpu_supports("avx");
#else
    return false;
#endif
}

size_t TweenService::PlayLane(detail::TransformStore& store, size_t first, size_t end, float dt) {
    // Eight (or four) at a time, a group of the lane's storage (or half of one) each; before
    // the first whole four, and from the first four or eight that fail, one by one up to the
    // first tween that fails. The places found clean are marked dirty after each four or eight:
    // marking gives the same flags whatever the order, and a place that two of them write is
    // marked once.
    // The lane's storage from the first whole group on; o: where first lies in that group.
    const size_t o = first % Lane::kWidth;
    const Lane::Group* groups = _lane.groups.data() + first / Lane::kWidth;
    const uintptr_t* runs = _lane.run.data() + first / Lane::kWidth;
    detail::TransformPlace* const* places = _lane.place.data() + first - o;
    const size_t m = end - first;
    float* elapsed = _elapsed.data() + first;
    const uint8_t* on = _lane.on.data() + first;
    auto one = [&](size_t j) {
        if (!on[j]) return false;
        const Lane::Group& g = groups[(o + j) / Lane::kWidth];
        const size_t l = (o + j) % Lane::kWidth;
        const float t = elapsed[j] + dt;
        const float p = t * g.field[Lane::Group::kInvDuration][l];
        if (!(p < Lane::Group::kEnd)) return false;
        elapsed[j] = t;
        const float u = 1.0f - p;
        const float e = 1.0f - u * u;
        detail::TransformPlace& place = *places[o + j];
        const bool wasDirty = place.dirty;
        place.localPosition.x = g.field[Lane::Group::kFromX][l] + g.field[Lane::Group::kDeltaX][l] * e;
        place.localPosition.y = g.field[Lane::Group::kFromY][l] + g.field[Lane::Group::kDeltaY][l] * e;
        place.localPosition.z = g.field[Lane::Group::kFromZ][l] + g.field[Lane::Group::kDeltaZ][l] * e;
        if (!wasDirty) store.MarkDirty(_tweens[first + j].node);
        return true;
    };
    // Runs until one stops short of its count for a tween that does not fit.
    size_t i = 0;
    auto run = [&](size_t width, size_t count) {
        for (;;) {
            const size_t g = (o + i) / Lane::kWidth, half = (o + i) / 4 % 2;
            const LaneRun r =
#if defined(HIVE_LANE_WIDE)
                width == 8
                    ? PlayEights(groups + g, runs + g, places + o + i, count - i, elapsed + i, on + i, dt)
                    :
#endif
                    PlayFours(groups + g, half, places + o + i, count - i, elapsed + i, on + i, dt);
            i += r.played;
            if (!r.clean) return;
            for (size_t k = 0; k < width; ++k) {
                const size_t j = i - width + k;
                if ((r.clean >> k & 1) && !places[o + j]->dirty) store.MarkDirty(_tweens[first + j].node);
            }
        }
    };

    for (; i < m && (o + i) % 4 != 0; ++i)
        if (!one(i)) return first + i;
    if (_laneWide) {
        if ((o + i) % 8 == 4) run(4, std::min(m, i + 4));
        if ((o + i) % 8 == 0) run(8, m);
    }
    run(4, m);
    for (; i < m; ++i)
        if (!one(i)) break;
    return first + i;
}

}  // namespace hive
