// The tween service under load: 65,536 position tweens with the default ease, each on its own
// scene object, as a crowded island would never quite need.
//
//   BM_TweenUpdate: one engine frame per iteration with every tween playing.
//     ns_per_tween: time per tween per frame. allocs_per_frame: heap allocations per frame once
//     warm, counted by the replaced global operator new below.
//   BM_TweenStart: making the tweens and their first frame, in which each takes its start value.
//     ns_per_tween: time per tween for both.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "platform/tween/tween.h"

#include "allocation_counter.h"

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
    Crowd crowd(count);
    crowd.StartAll();
    for (int i = 0; i < 3; ++i) crowd.engine.Step();  // started, storage settled
    size_t allocations = 0;
    double ns = 0;
    for (auto _ : state) {
        // Counted around the frame alone: the benchmark library allocates for itself between runs.
        const size_t before = g_allocations;
        const auto t0 = std::chrono::steady_clock::now();
        crowd.engine.Step();
        ns += Nanoseconds(std::chrono::steady_clock::now() - t0);
        allocations += g_allocations - before;
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["ns_per_tween"] = ns / (frames * count);
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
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

}  // namespace
}  // namespace hive

BENCHMARK_MAIN();
