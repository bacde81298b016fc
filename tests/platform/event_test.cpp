#include <gtest/gtest.h>

#include <string>

#include "platform/event.h"
#include "support/test_game.h"

// g++ 12 wrongly warns of overlapping copies in "text" + std::string once it inlines them at
// -O2 and above (its bug 105329); the copies are sound.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

namespace hive {
namespace {

TEST(Event, DispatchIsSafeAgainstChangeDuringARaise) {
    struct Case {
        const char* scenario;
        const char* expected;  // calls of two raises, split by "|"
    };
    // Each scenario wires three subscribers a, b, c (in that order) and changes the list from a.
    const Case cases[] = {
        {"a unsubscribes itself", "a0 b0 c0 | b0 c0 "},
        {"a unsubscribes c", "a0 b0 | a0 b0 "},
        {"a subscribes d", "a0 b0 c0 | a0 b0 c0 d0 "},
        {"a raises again", "a0 a1 b1 c1 b0 c0 | a0 a1 b1 c1 b0 c0 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        Event<int> ev;
        std::string got;
        Subscription sa, sb, sc, sd;
        const std::string s = c.scenario;
        sa = ev.Subscribe([&](int depth) {
            got += "a" + std::to_string(depth) + " ";
            if (s == "a unsubscribes itself") sa.Reset();
            if (s == "a unsubscribes c") sc.Reset();
            if (s == "a subscribes d" && !sd.Active())
                sd = ev.Subscribe([&](int d) { got += "d" + std::to_string(d) + " "; });
            if (s == "a raises again" && depth == 0) ev.Raise(1);
        });
        sb = ev.Subscribe([&](int depth) { got += "b" + std::to_string(depth) + " "; });
        sc = ev.Subscribe([&](int depth) { got += "c" + std::to_string(depth) + " "; });
        ev.Raise(0);
        got += "| ";
        ev.Raise(0);
        EXPECT_EQ(got, c.expected);
    }
}

TEST(Event, NoSubscribersAndDeadEventsAreHarmless) {
    Subscription keep;
    {
        Event<> ev;
        ev.Raise();
        keep = ev.Subscribe([] {});
        EXPECT_EQ(ev.SubscriberCount(), 1u);
    }
    keep.Reset();  // the event is gone: nothing to do, no crash
    EXPECT_FALSE(keep.Active());
}

// A component that subscribes to a static event while enabled, as game components do.
class Listener : public Component {
    HIVE_COMPONENT(Listener)
  public:
    static inline Event<int> Ping;
    static inline int heard = 0;
    void OnEnable() override {
        _sub = Ping.Subscribe([this](int) {
            ++heard;
            // Destroying ourselves mid-raise is deferred: we are still here to answer.
            Engine::Current().Destroy(&gameObject());
            EXPECT_EQ(name(), "L");
        });
    }
    void OnDisable() override { _sub.Reset(); }

  private:
    Subscription _sub;
};
HIVE_REGISTER_COMPONENT(Listener);

TEST(Event, DestroyingTheOwnerDuringARaiseUnsubscribesAtTheEndOfTheFrame) {
    TestGame game;
    ASSERT_TRUE(game.LoadJson(R"({"objects": [{"name": "L", "components": [{"type": "Listener"}]}]})"));
    Listener::heard = 0;
    Listener::Ping.Raise(1);
    Listener::Ping.Raise(2);
    EXPECT_EQ(Listener::heard, 2);
    game.Step();
    EXPECT_EQ(game.Find("L"), nullptr);
    Listener::Ping.Raise(3);
    EXPECT_EQ(Listener::heard, 2);
    EXPECT_EQ(Listener::Ping.SubscriberCount(), 0u);
}

}  // namespace
}  // namespace hive
