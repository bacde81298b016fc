/*
 * Checks when coroutine routines run, wait, stop and are freed. Tests start them on an owner
 * component, step the game at a fixed rate, and compare a shared log of strings that carry the
 * frame number. The order of the log entries is the main evidence: it shows who was resumed in
 * which frame and when a coroutine's frame was destroyed. StartRoutine runs the body at once up to
 * its first co_await, so entries can appear before the first Step.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/routine/routine_service.h"
#include "support/test_game.h"

namespace hive {
namespace {

// A power of two, so that sums of steps are exact in floating point and a 0.5 s wait ends on
// exactly the 32nd frame.
constexpr float kStep = 1.0f / 64.0f;

// Calls a hook from its Update, so that tests can start routines inside the frame.
class RoutineOwner : public Component {
    HIVE_COMPONENT(RoutineOwner)
  public:
    void Update() override {
        if (onUpdate) onUpdate();
    }
    std::function<void()> onUpdate;
};
HIVE_REGISTER_COMPONENT(RoutineOwner);

// Starts a routine from its OnCreate, before it is live.
std::vector<std::string>* g_createLog = nullptr;
// Has no end of its own, so it stops when its owner goes. The log it points to must outlive it.
Routine NoteEachFrame(std::vector<std::string>* log) {
    for (;;) {
        log->push_back("tick");
        co_await NextFrame{};
    }
}
class EarlyStarter : public Component {
    HIVE_COMPONENT(EarlyStarter)
  public:
    // Reads g_createLog during AddComponent, so a test has to set the pointer before adding this
    // component.
    void OnCreate() override { StartRoutine(this, NoteEachFrame(g_createLog)); }
};
HIVE_REGISTER_COMPONENT(EarlyStarter);

// Notes when the routine's frame is freed.
struct FrameProbe {
    std::vector<std::string>* log;
    std::string name;
    // A local of this type is destroyed on a normal end, on an exception, and when a suspended
    // frame is dropped. A routine that never began has no probe and logs nothing.
    ~FrameProbe() { log->push_back(name + " freed"); }
};

class Routines : public ::testing::Test {
  protected:
    Routines() : game(MakeOptions()) {
        // Two owners on separate objects, so that one can be deactivated while the other's
        // routines go on.
        owner = game.engine().CreateObject("Owner")->AddComponent<RoutineOwner>();
        other = game.engine().CreateObject("Other")->AddComponent<RoutineOwner>();
    }
    static EngineOptions MakeOptions() {
        EngineOptions o;
        o.stepSeconds = kStep;
        return o;
    }
    std::string At(const std::string& what) { return what + "@" + std::to_string(game.time().frameCount()); }

    // Notes each resumption, waiting a frame between them.
    Routine Ticker(std::string name, int steps) {
        // The name is a by-value parameter, so the coroutine's frame holds its own copy across the
        // waits. Ticker("a", 2) started in frame 0 logs a@0, a@1, a end@2, then "a freed".
        FrameProbe probe{&log, name};
        for (int i = 0; i < steps; ++i) {
            log.push_back(At(name));
            co_await NextFrame{};
        }
        log.push_back(At(name + " end"));
    }

    TestGame game;
    RoutineOwner* owner = nullptr;
    RoutineOwner* other = nullptr;
    std::vector<std::string> log;
};

TEST_F(Routines, RunsAtOnceUpToItsFirstWaitThenOncePerFrame) {
    RoutineHandle h = StartRoutine(owner, Ticker("a", 2));
    EXPECT_EQ(log, std::vector<std::string>{"a@0"});
    EXPECT_TRUE(h.isRunning());
    // The routine ends in the second of these steps; the third shows that nothing runs after the
    // end.
    game.Step(3);
    EXPECT_EQ(log, (std::vector<std::string>{"a@0", "a@1", "a end@2", "a freed"}));
    EXPECT_FALSE(h.isRunning());
}

TEST_F(Routines, StartedInAnUpdateWaitsForTheNextFrame) {
    owner->onUpdate = [&] {
        // Started inside frame 1, the routine logs a@1 at once. It must not be resumed again in
        // that frame, or "a end" would carry @1.
        if (game.time().frameCount() == 1) StartRoutine(owner, Ticker("a", 1));
    };
    game.Step(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a@1", "a end@2", "a freed"}));
}

TEST_F(Routines, ResumedInStartOrderAndLateStartersWait) {
    // A lambda coroutine reads its captures through the closure object, not from its own frame.
    // The closure is therefore a named local that outlives the routine, not a temporary.
    auto spawner = [&]() -> Routine {
        log.push_back(At("s"));
        co_await NextFrame{};
        StartRoutine(other, Ticker("c", 1));  // first resumed in the next frame
        log.push_back(At("s end"));
    };
    StartRoutine(owner, Ticker("a", 2));
    StartRoutine(owner, spawner());
    StartRoutine(other, Ticker("b", 2));
    log.clear();
    game.Step(1);
    // "c@1" comes before "s end@1" because StartRoutine runs c's first part inside the spawner. c
    // then joins the back of the queue, so in the next frame it ends after b.
    EXPECT_EQ(log, (std::vector<std::string>{"a@1", "c@1", "s end@1", "b@1"}));
    log.clear();
    game.Step(1);
    EXPECT_EQ(log,
              (std::vector<std::string>{"a end@2", "a freed", "b end@2", "b freed", "c end@2", "c freed"}));
}

TEST_F(Routines, WaitsInGameAndRealTime) {
    auto waiter = [&](std::string name, bool real, float seconds) -> Routine {
        if (real) {
            co_await WaitRealSeconds{seconds};
        } else {
            co_await WaitSeconds{seconds};
        }
        log.push_back(At(name));
    };
    StartRoutine(owner, waiter("game", false, 0.5f));
    StartRoutine(owner, waiter("real", true, 0.5f));
    StartRoutine(owner, waiter("tiny", true, 0.001f));  // ends at the first frame after
    StartRoutine(owner, waiter("zero", false, 0.0f));   // not in the frame it was asked in
    game.Step(1);
    EXPECT_EQ(log, (std::vector<std::string>{"tiny@1", "zero@1"}));
    game.time().SetTimeScale(0);
    // Real time passes 0.5 s at frame 32, since 32/64 = 0.5. Game time stands still at 1/64 s for
    // all 100 frames.
    game.Step(100);
    EXPECT_EQ(log, (std::vector<std::string>{"tiny@1", "zero@1", "real@32"}));  // real time ignores the scale
    game.time().SetTimeScale(2);
    // Game time is now 1/64 + 30/64 = 31/64 s, just short of 0.5. The next frame takes it to
    // 33/64, and its number is 1 + 100 + 15 + 1 = 117.
    game.Step(15);
    EXPECT_EQ(log.size(), 3u);
    game.Step(1);  // 0.5 s of game time: 1 frame at scale 1, 15 frames of 2/64 s, then this one
    EXPECT_EQ(log.back(), "game@117");
}

TEST_F(Routines, RealSecondWaitsEndAtTheFirstFrameAfterTheTime) {
    // A line growing a point per 0.01 s gains one point per frame at this frame rate.
    auto grow = [&]() -> Routine {
        for (int i = 0; i < 5; ++i) {
            log.push_back(At("point"));
            // A frame lasts 0.015625 s, longer than the wait. The 0.005625 s left over is not
            // carried into the next wait; if it were, some frames would gain two points.
            co_await WaitRealSeconds{0.01f};
        }
    };
    StartRoutine(owner, grow());
    game.Step(6);
    EXPECT_EQ(log, (std::vector<std::string>{"point@0", "point@1", "point@2", "point@3", "point@4"}));
}

TEST_F(Routines, DroppedWhenTheOwnerStopsBeingLive) {
    struct Case {
        const char* name;
        // Makes the owner stop being live in one particular way, while its routine is suspended.
        std::function<void(TestGame&, RoutineOwner*)> act;
    };
    const Case cases[] = {
        {"destroyed", [](TestGame& g, RoutineOwner* o) { g.engine().Destroy(&o->gameObject()); }},
        {"destroyed at once",
         [](TestGame& g, RoutineOwner* o) { g.engine().DestroyImmediate(&o->gameObject()); }},
        {"component destroyed", [](TestGame& g, RoutineOwner* o) { g.engine().Destroy(o); }},
        {"deactivated", [](TestGame&, RoutineOwner* o) { o->gameObject().SetActive(false); }},
        {"parent deactivated", [](TestGame& g, RoutineOwner* o) { g.Find("Parent")->SetActive(false); }},
        {"disabled", [](TestGame&, RoutineOwner* o) { o->SetEnabled(false); }},
        {"scene unloaded", [](TestGame& g, RoutineOwner*) { g.engine().UnloadScene(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // The owner sits on a child so that a case can switch off the parent alone and leave the
        // child's own flag untouched.
        GameObject* parent = game.engine().CreateObject("Parent");
        GameObject* child = game.engine().CreateObject("Child", &parent->transform());
        auto* o = child->AddComponent<RoutineOwner>();
        auto waiter = [&](RoutineOwner* self) -> Routine {
            FrameProbe probe{&log, "waiter"};
            // 0.25 s is 16 frames. The case acts after 2, with the routine still waiting, and the
            // 32 steps that follow go well past the time it would have resumed.
            co_await WaitSeconds{0.25f};
            self->SetEnabled(true);  // would reach a destroyed owner
            log.push_back("resumed");
        };
        RoutineHandle h = StartRoutine(o, waiter(o));
        game.Step(2);
        c.act(game, o);
        game.Step(32);
        EXPECT_EQ(log, std::vector<std::string>{"waiter freed"});
        EXPECT_FALSE(h.isRunning());
        // Some cases leave the parent alive and others take it away, so each lookup is checked
        // before use.
        if (game.Find("Parent")) {
            game.Find("Parent")->SetActive(true);
            if (game.Find("Child")) game.Find("Child")->SetActive(true);
            game.Step(32);
            EXPECT_EQ(log.size(), 1u);  // coming back to life does not bring it back
            // Clears the parent so that the next case's lookups by name don't find this one's
            // objects.
            game.engine().DestroyImmediate(game.Find("Parent"));
        }
    }
    EXPECT_EQ(game.engine().Service<RoutineService>().runningCount(), 0);
}

TEST_F(Routines, ARoutineThatDeactivatesItsOwnerEndsAtItsNextWait) {
    auto self = [&]() -> Routine {
        FrameProbe probe{&log, "self"};
        co_await NextFrame{};
        // The routine is itself the code that is running, so it carries on to the next co_await
        // before it is dropped.
        owner->gameObject().SetActive(false);
        log.push_back("ran on");
        co_await NextFrame{};
        log.push_back("resumed");
    };
    StartRoutine(owner, self());
    game.Step(3);
    EXPECT_EQ(log, (std::vector<std::string>{"ran on", "self freed"}));
}

TEST_F(Routines, StoppedByHandleFromOutsideOrFromWithin) {
    RoutineHandle outer = StartRoutine(owner, Ticker("a", 10));
    // Declared before the lambda that captures it. StartRoutine returns the handle after the body
    // has reached its first wait, so self is assigned by the time StopRoutine reads it in frame 1.
    RoutineHandle self;
    auto stopper = [&]() -> Routine {
        FrameProbe probe{&log, "stopper"};
        co_await NextFrame{};
        StopRoutine(self);
        log.push_back("stopped itself");
        co_await NextFrame{};
        log.push_back("resumed");
    };
    self = StartRoutine(other, stopper());
    game.Step(1);
    // "a" has steps left here, so without this stop it would log again in the next three frames.
    outer.Stop();
    outer.Stop();  // twice is harmless
    game.Step(3);
    EXPECT_EQ(log, (std::vector<std::string>{"a@0", "a@1", "stopped itself", "stopper freed", "a freed"}));
    EXPECT_FALSE(outer.isRunning());
    EXPECT_FALSE(self.isRunning());
    RoutineHandle().Stop();  // an empty handle does nothing
}

TEST_F(Routines, StartedFromOnCreate) {
    g_createLog = &log;
    GameObject* g = game.engine().CreateObject("Early");
    g->AddComponent<EarlyStarter>();
    game.Step(2);
    // One tick comes from OnCreate itself and one from each of the two steps.
    EXPECT_EQ(log, (std::vector<std::string>{"tick", "tick", "tick"}));
    game.engine().DestroyImmediate(g);
    game.Step(1);
    EXPECT_EQ(log.size(), 3u);
    // The log dies with the fixture, so the global must not keep pointing at it.
    g_createLog = nullptr;
}

TEST_F(Routines, RefusedOnAnOwnerThatIsNotLiveAndEndedByAnException) {
    owner->gameObject().SetActive(false);
    Log::StartCapture();
    RoutineHandle h = StartRoutine(owner, Ticker("a", 1));
    // A null owner is refused with the same warning as an inactive one, which makes the count of
    // warnings 2.
    StartRoutine(nullptr, Ticker("b", 1));
    auto thrower = [&]() -> Routine {
        FrameProbe probe{&log, "thrower"};
        co_await NextFrame{};
        // The exception ends this routine and is logged as an error; it doesn't escape from Step.
        // Unwinding still destroys the probe.
        throw std::runtime_error("boom");
    };
    StartRoutine(other, thrower());
    game.Step(2);
    EXPECT_EQ(Log::CountContaining("not live", LogLevel::Warning), 2);
    EXPECT_EQ(Log::CountContaining("exception", LogLevel::Error), 1);
    Log::StopCapture();
    EXPECT_FALSE(h.isRunning());
    EXPECT_EQ(log, std::vector<std::string>{"thrower freed"});  // the refused ones never began
}

}  // namespace
}  // namespace hive
