// The tween service under load: 65,536 position tweens with the default ease, each on its own
// scene object, as a crowded island would never quite need.
//
//   BM_TweenUpdate: one engine frame per iteration with every tween playing.
//     ns_per_tween: time per tween per frame. allocs_per_frame: heap allocations per frame once
//     warm, counted at the C allocator (allocation_counter.h).
//   BM_TweenStart: making the tweens and their first frame, in which each takes its start value.
//     ns_per_tween: time per tween for both.
//   BM_TweenLimit: what the same work costs at the least: structure-of-arrays loops with the same
//     ease over the same count, advancing times and writing plain position arrays (no targets to
//     check, no transforms). Their frames alternate with the service's tween phase on the crowd,
//     so all see the machine alike.
//     ns_per_tween: the plain loop as a compiler makes it of vectors (the arrays may alias, so
//     it checks and keeps to the four-wide registers every machine has).
//     wide_ns_per_tween: the fastest of such loops: eight wide where the machine can, over arrays
//     known not to alias and laid out so that none shares its place within a page with another
//     (which would make the machine wait on a store it only seems to depend on). The same
//     operations in the same order, no fused multiply-add: the service's own arithmetic.
//     phase_ns_per_tween: the service's tween phase per tween. phase_ratio: the phase over the
//     fastest loop; plain_phase_ratio: over the plain one, for comparison with older figures.
//     phase_allocs_per_frame: heap allocations in the tween phase.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/tween/tween.h"

#include "allocation_counter.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace hive {
namespace {

struct Crowd {
    explicit Crowd(int count) {
        Log::SetLevel(LogLevel::Error);
        tweens.SetCapacity(count, 64);
        for (int i = 0; i < count; ++i) {
            GameObject* g = engine.CreateObject("Bee");
            g->transform().SetPosition(Vec3(static_cast<float>(i % 256), 0, static_cast<float>(i / 256)));
            objects.push_back(g);
        }
    }
    void StartAll() {
        for (size_t i = 0; i < objects.size(); ++i) {
            // Long enough that none ends while the benchmark runs: the steady state.
            Tween::Move(objects[i], objects[i]->transform().position() + Vec3(0, 5, 0), 3600.0f);
        }
    }
    Engine engine;
    TweenService& tweens = engine.Service<TweenService>();
    std::vector<GameObject*> objects;
};

double Nanoseconds(std::chrono::steady_clock::duration d) {
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count());
}

void BM_TweenUpdate(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    if (!AllocationCounterSeesAll()) {
        state.SkipWithError("the allocation counter misses a way of allocating");
        return;
    }
    Crowd crowd(count);
    crowd.StartAll();
    for (int i = 0; i < 3; ++i) crowd.engine.Step();  // started, storage settled
    size_t allocations = 0;
    double ns = 0;
    size_t frames = 0;
    for (auto _ : state) {
        // Fresh tweens, untimed, well before the hour of game time the tweens last runs out:
        // a small crowd plays that many frames within the benchmark's time.
        if (++frames % 100000 == 0) {
            state.PauseTiming();
            crowd.tweens.KillAll();
            crowd.StartAll();
            for (int i = 0; i < 3; ++i) crowd.engine.Step();
            state.ResumeTiming();
        }
        // Counted around the frame alone: the benchmark library allocates for itself between runs.
        const size_t before = g_allocations;
        const auto t0 = std::chrono::steady_clock::now();
        crowd.engine.Step();
        ns += Nanoseconds(std::chrono::steady_clock::now() - t0);
        allocations += g_allocations - before;
    }
    const double played = static_cast<double>(state.iterations());
    state.counters["ns_per_tween"] = ns / (played * count);
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / played;
    if (crowd.tweens.tweenCount() != count) state.SkipWithError("tweens ended during the run");
}
BENCHMARK(BM_TweenUpdate)->Arg(1024)->Arg(65536)->Unit(benchmark::kMicrosecond);

void BM_TweenStart(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Crowd crowd(count);
    crowd.engine.Step();
    double ns = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        crowd.StartAll();
        crowd.tweens.OnFrame(FramePhase::Tweens);  // the first frame: every tween takes its start value
        ns += Nanoseconds(std::chrono::steady_clock::now() - t0);
        state.PauseTiming();
        crowd.tweens.KillAll();
        state.ResumeTiming();
    }
    state.counters["ns_per_tween"] = ns / (static_cast<double>(state.iterations()) * count);
}
BENCHMARK(BM_TweenStart)->Arg(65536)->Unit(benchmark::kMicrosecond);

// The crowd's tweens as plain arrays: one array per component, as a loop that knows nothing else
// would keep them.
struct PlainTweens {
    explicit PlainTweens(const Crowd& crowd) {
        for (GameObject* g : crowd.objects) {
            const Vec3 from = g->transform().position();
            const Vec3 to = from + Vec3(0, 5, 0);
            fromX.push_back(from.x), fromY.push_back(from.y), fromZ.push_back(from.z);
            toX.push_back(to.x), toY.push_back(to.y), toZ.push_back(to.z);
            elapsed.push_back(0), invDuration.push_back(1.0f / 3600.0f);
        }
        x.assign(fromX.size(), 0), y.assign(fromX.size(), 0), z.assign(fromX.size(), 0);
    }
    void Update(float dt) {
        const size_t n = elapsed.size();
        for (size_t i = 0; i < n; ++i) {
            const float t = elapsed[i] + dt;
            elapsed[i] = t;
            const float u = 1.0f - t * invDuration[i];
            const float e = 1.0f - u * u;  // out-quad, the service's default
            x[i] = fromX[i] + (toX[i] - fromX[i]) * e;
            y[i] = fromY[i] + (toY[i] - fromY[i]) * e;
            z[i] = fromZ[i] + (toZ[i] - fromZ[i]) * e;
        }
    }
    std::vector<float> fromX, fromY, fromZ, toX, toY, toZ, elapsed, invDuration, x, y, z;
};

// The same tweens in arrays of one block of memory that cannot alias; each array starts 320 bytes
// further into its page than the one before, so that no load and store of the loop share the
// low twelve bits of their addresses.
struct WideTweens {
    enum Array { kFromX, kFromY, kFromZ, kToX, kToY, kToZ, kElapsed, kInvDuration, kX, kY, kZ, kArrays };
    explicit WideTweens(const PlainTweens& plain) : n(plain.elapsed.size()) {
        const size_t stride = (n * sizeof(float) + 4095) / 4096 * 4096 + 320;
        storage.reset(static_cast<char*>(std::aligned_alloc(4096, stride * kArrays + 4096)));
        for (size_t a = 0; a < kArrays; ++a) array[a] = reinterpret_cast<float*>(storage.get() + a * stride);
        const std::vector<float>* source[kArrays] = {
            &plain.fromX,   &plain.fromY,       &plain.fromZ, &plain.toX, &plain.toY, &plain.toZ,
            &plain.elapsed, &plain.invDuration, &plain.x,     &plain.y,   &plain.z};
        for (size_t a = 0; a < kArrays; ++a) std::copy(source[a]->begin(), source[a]->end(), array[a]);
    }
    void Update(float dt) {
        Run(n, dt, array[kFromX], array[kFromY], array[kFromZ], array[kToX], array[kToY], array[kToZ],
            array[kElapsed], array[kInvDuration], array[kX], array[kY], array[kZ]);
    }
    static void Run(size_t n, float dt, const float* __restrict fromX, const float* __restrict fromY,
                    const float* __restrict fromZ, const float* __restrict toX, const float* __restrict toY,
                    const float* __restrict toZ, float* __restrict elapsed,
                    const float* __restrict invDuration, float* __restrict x, float* __restrict y,
                    float* __restrict z) {
        size_t i = 0;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
        if (__builtin_cpu_supports("avx2"))
            i = RunEights(n, dt, fromX, fromY, fromZ, toX, toY, toZ, elapsed, invDuration, x, y, z);
#endif
        for (; i < n; ++i) {
            const float t = elapsed[i] + dt;
            elapsed[i] = t;
            const float u = 1.0f - t * invDuration[i];
            const float e = 1.0f - u * u;
            x[i] = fromX[i] + (toX[i] - fromX[i]) * e;
            y[i] = fromY[i] + (toY[i] - fromY[i]) * e;
            z[i] = fromZ[i] + (toZ[i] - fromZ[i]) * e;
        }
    }
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    [[gnu::target("avx2")]] static size_t RunEights(size_t n, float dt, const float* __restrict fromX,
                                                    const float* __restrict fromY,
                                                    const float* __restrict fromZ,
                                                    const float* __restrict toX, const float* __restrict toY,
                                                    const float* __restrict toZ, float* __restrict elapsed,
                                                    const float* __restrict invDuration, float* __restrict x,
                                                    float* __restrict y, float* __restrict z) {
        const __m256 step = _mm256_set1_ps(dt), ones = _mm256_set1_ps(1.0f);
        size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            const __m256 t = _mm256_add_ps(_mm256_loadu_ps(elapsed + i), step);
            _mm256_storeu_ps(elapsed + i, t);
            const __m256 u = _mm256_sub_ps(ones, _mm256_mul_ps(t, _mm256_loadu_ps(invDuration + i)));
            const __m256 e = _mm256_sub_ps(ones, _mm256_mul_ps(u, u));
            const __m256 ax = _mm256_loadu_ps(fromX + i), ay = _mm256_loadu_ps(fromY + i),
                         az = _mm256_loadu_ps(fromZ + i);
            _mm256_storeu_ps(
                x + i, _mm256_add_ps(ax, _mm256_mul_ps(_mm256_sub_ps(_mm256_loadu_ps(toX + i), ax), e)));
            _mm256_storeu_ps(
                y + i, _mm256_add_ps(ay, _mm256_mul_ps(_mm256_sub_ps(_mm256_loadu_ps(toY + i), ay), e)));
            _mm256_storeu_ps(
                z + i, _mm256_add_ps(az, _mm256_mul_ps(_mm256_sub_ps(_mm256_loadu_ps(toZ + i), az), e)));
        }
        return i;
    }
#endif
    struct Free {
        void operator()(char* p) const { std::free(p); }
    };
    size_t n;
    std::unique_ptr<char, Free> storage;
    float* array[kArrays];
};

void BM_TweenLimit(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Crowd crowd(count);
    crowd.StartAll();
    for (int i = 0; i < 3; ++i) crowd.engine.Step();
    PlainTweens plain(crowd);
    WideTweens wide(plain);
    const float dt = crowd.engine.time().deltaTime();
    double limitNs = 0, wideNs = 0, phaseNs = 0;
    size_t allocations = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        plain.Update(dt);
        benchmark::ClobberMemory();
        limitNs += Nanoseconds(std::chrono::steady_clock::now() - t0);

        t0 = std::chrono::steady_clock::now();
        wide.Update(dt);
        benchmark::ClobberMemory();
        const double ns = Nanoseconds(std::chrono::steady_clock::now() - t0);
        wideNs += ns;
        state.SetIterationTime(ns * 1e-9);

        const size_t before = g_allocations;
        t0 = std::chrono::steady_clock::now();
        crowd.tweens.OnFrame(FramePhase::Tweens);
        phaseNs += Nanoseconds(std::chrono::steady_clock::now() - t0);
        allocations += g_allocations - before;
    }
    benchmark::DoNotOptimize(plain.x.data());
    benchmark::DoNotOptimize(wide.array[WideTweens::kX]);
    const double frames = static_cast<double>(state.iterations());
    state.counters["ns_per_tween"] = limitNs / (frames * count);
    state.counters["wide_ns_per_tween"] = wideNs / (frames * count);
    state.counters["phase_ns_per_tween"] = phaseNs / (frames * count);
    state.counters["phase_ratio"] = wideNs > 0 ? phaseNs / wideNs : 0;
    state.counters["plain_phase_ratio"] = limitNs > 0 ? phaseNs / limitNs : 0;
    // Both loops did the same work: the same positions, bit for bit.
    for (size_t i = 0; i < plain.x.size(); i += 997)
        if (plain.x[i] != wide.array[WideTweens::kX][i] || plain.z[i] != wide.array[WideTweens::kZ][i])
            state.SkipWithError("the two reference loops disagree");
    state.counters["phase_allocs_per_frame"] = static_cast<double>(allocations) / frames;
    if (crowd.tweens.tweenCount() != count) state.SkipWithError("tweens ended during the run");
}
BENCHMARK(BM_TweenLimit)->Arg(65536)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace hive

BENCHMARK_MAIN();
