#pragma once
// Routine: the return type of a resumable routine, a C++20 coroutine that waits between
// steps:
//
//   Routine Blink(Ref<GameObject> lamp, int times) {
//       for (int i = 0; i < times; ++i) {
//           if (lamp) lamp->SetActive(i % 2 == 0);
//           co_await WaitRealSeconds{0.25f};
//       }
//       co_await NextFrame{};
//   }
//   StartRoutine(this, Blink(_lamp, 6));   // platform/routine/routine_service.h
//
// A routine does nothing until it is started; StartRoutine runs it at once up to its first
// wait, and the engine resumes it once per frame after the updates while it waits no more.
// It is dropped, without resuming, when its owner stops being live.
//
// Take parameters by value and reach other objects through Ref: a routine outlives the call
// that made it, and its references and pointers would not.
#include <cstdint>

#include "platform/routine/coroutine_compat.h"

namespace hive {

enum class RoutineWait : unsigned char { NextFrame, GameSeconds, RealSeconds };

class Routine {
  public:
    struct promise_type {
        // The wait it is suspended in; the scheduler stamps the frame and the end time.
        RoutineWait wait = RoutineWait::NextFrame;
        float seconds = 0;
        double until = 0;  // in the clock the wait names
        uint64_t frame = 0;

        Routine get_return_object() {
            return Routine(coro::coroutine_handle<promise_type>::from_promise(*this));
        }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        // A routine that throws ends there, with one error line; the frame goes on.
        void unhandled_exception() noexcept;
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& o) noexcept : _handle(o._handle) { o._handle = nullptr; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (_handle) _handle.destroy();
            _handle = o._handle;
            o._handle = nullptr;
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    // A routine never started is freed with it.
    ~Routine() {
        if (_handle) _handle.destroy();
    }

    explicit operator bool() const { return static_cast<bool>(_handle); }
    // Hands the frame over to the scheduler.
    Handle Release() {
        Handle h = _handle;
        _handle = nullptr;
        return h;
    }

  private:
    explicit Routine(Handle h) : _handle(h) {}
    Handle _handle = nullptr;
};

// co_await NextFrame{}: resumes in the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = RoutineWait::NextFrame; }
    void await_resume() const noexcept {}
};

// co_await WaitSeconds{s}: resumes at the first frame at which s seconds of game time (slowed,
// sped up or stopped by the time scale) have passed. Never in the frame it was asked in.
struct WaitSeconds {
    float seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = RoutineWait::GameSeconds;
        h.promise().seconds = seconds;
    }
    void await_resume() const noexcept {}
};

// co_await WaitRealSeconds{s}: as WaitSeconds in real time, whatever the time scale.
struct WaitRealSeconds {
    float seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = RoutineWait::RealSeconds;
        h.promise().seconds = seconds;
    }
    void await_resume() const noexcept {}
};

}  // namespace hive
