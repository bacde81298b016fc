#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/tween/tween.h"
#include "platform/ui/rect_transform.h"
#include "support/test_game.h"

namespace hive {
namespace {

// Stands in for a UI rectangle: the size tween needs nothing but these two calls.
class TweenTestRect : public Component {
    HIVE_COMPONENT(TweenTestRect)
  public:
    Vec2 sizeDelta() const { return _size; }
    void SetSizeDelta(Vec2 s) { _size = s; }

  private:
    Vec2 _size{1, 1};
};
HIVE_REGISTER_COMPONENT(TweenTestRect);

// 1/64 s frames: every duration below is a whole number of exact binary steps.
constexpr float kStep = 1.0f / 64.0f;

EngineOptions Options() {
    EngineOptions o;
    o.stepSeconds = kStep;
    return o;
}

class Tweens : public ::testing::Test {
  protected:
    Tweens() : game(Options()) {
        parent = game.engine().CreateObject("Parent");
        parent->transform().SetPosition(Vec3(100, 0, 0));
        g = game.engine().CreateObject("G", &parent->transform());
    }
    uint64_t frame() { return game.time().frameCount(); }
    std::function<void()> Note(std::string what) {
        return [this, what] { log.push_back(what + "@" + std::to_string(frame())); };
    }
    Vec3 local() const { return g->transform().localPosition(); }

    TestGame game;
    GameObject* parent = nullptr;
    GameObject* g = nullptr;
    std::vector<std::string> log;
};

void ExpectNear(Vec3 a, Vec3 b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// ---------------------------------------------------------------- one table over the kinds

struct KindCase {
    const char* name;
    std::function<TweenHandle(GameObject*)> make;  // a 1 s tween
    std::function<void(GameObject*)> setStart;     // run after the tween is made, before it plays
    std::function<Vec3(GameObject*)> read;
    Vec3 start, midDefault, midLinear, end;
    bool exactEnd;
};

std::vector<KindCase> KindCases() {
    auto yaw = [](GameObject* o) { return Vec3(0, o->transform().eulerAngles().y, 0); };
    auto localYaw = [](GameObject* o) { return Vec3(0, o->transform().localEulerAngles().y, 0); };
    // Default out-quad at half time: 0.75 of the way; linear: 0.5.
    return {
        {"Move", [](GameObject* o) { return Tween::Move(o, Vec3(110, 0, 0), 1); },
         [](GameObject* o) { o->transform().SetPosition(Vec3(102, 0, 0)); },
         [](GameObject* o) { return o->transform().position(); }, Vec3(102, 0, 0), Vec3(108, 0, 0),
         Vec3(106, 0, 0), Vec3(110, 0, 0), true},
        {"LocalMove", [](GameObject* o) { return Tween::LocalMove(o, Vec3(0, 8, 0), 1); },
         [](GameObject* o) { o->transform().SetLocalPosition(Vec3(0, 4, 0)); },
         [](GameObject* o) { return o->transform().localPosition(); }, Vec3(0, 4, 0), Vec3(0, 7, 0),
         Vec3(0, 6, 0), Vec3(0, 8, 0), true},
        {"Scale", [](GameObject* o) { return Tween::Scale(o, 4.0f, 1); },
         [](GameObject* o) { o->transform().SetLocalScale(Vec3(2)); },
         [](GameObject* o) { return o->transform().localScale(); }, Vec3(2), Vec3(3.5f), Vec3(3), Vec3(4),
         true},
        {"Rotate", [](GameObject* o) { return Tween::Rotate(o, Vec3(0, 100, 0), 1); },
         [](GameObject* o) { o->transform().SetEulerAngles(Vec3(0, 20, 0)); }, yaw, Vec3(0, 20, 0),
         Vec3(0, 80, 0), Vec3(0, 60, 0), Vec3(0, 100, 0), false},
        {"LocalRotate", [](GameObject* o) { return Tween::LocalRotate(o, Vec3(0, 100, 0), 1); },
         [](GameObject* o) { o->transform().SetLocalEulerAngles(Vec3(0, 20, 0)); }, localYaw, Vec3(0, 20, 0),
         Vec3(0, 80, 0), Vec3(0, 60, 0), Vec3(0, 100, 0), false},
        // Faces +x from the parent's origin: a quarter turn.
        {"LookAt", [](GameObject* o) { return Tween::LookAt(o, Vec3(110, 0, 0), 1); },
         [](GameObject* o) { o->transform().SetEulerAngles(Vec3(0, 20, 0)); }, yaw, Vec3(0, 20, 0),
         Vec3(0, 72.5f, 0), Vec3(0, 55, 0), Vec3(0, 90, 0), false},
        {"Size", [](GameObject* o) { return Tween::Size(o->AddComponent<TweenTestRect>(), Vec2(30, 50), 1); },
         [](GameObject* o) { o->GetComponent<TweenTestRect>()->SetSizeDelta(Vec2(10, 10)); },
         [](GameObject* o) { return Vec3(o->GetComponent<TweenTestRect>()->sizeDelta(), 0); },
         Vec3(10, 10, 0), Vec3(25, 40, 0), Vec3(20, 30, 0), Vec3(30, 50, 0), true},
    };
}

void PrintTo(const KindCase& c, std::ostream* out) {
    *out << c.name;
}

class TweenKinds : public ::testing::TestWithParam<std::tuple<KindCase, bool>> {};

TEST_P(TweenKinds, StartMiddleEndAndCallbacks) {
    const KindCase& c = std::get<0>(GetParam());
    const bool linear = std::get<1>(GetParam());
    TestGame game(Options());
    GameObject* parent = game.engine().CreateObject("Parent");
    parent->transform().SetPosition(Vec3(100, 0, 0));
    GameObject* g = game.engine().CreateObject("G", &parent->transform());
    std::vector<std::string> log;

    TweenHandle h = c.make(g);
    if (linear) h.SetEase(Ease::Linear);
    Vec3 atStart(-1);
    h.OnStart([&] {
         log.push_back("start");
         atStart = c.read(g);
     }).OnComplete([&] { log.push_back("complete"); });
    // Moved after the tween was made: the tween starts from here.
    c.setStart(g);

    game.Step(32);
    ExpectNear(atStart, c.start);
    ExpectNear(c.read(g), linear ? c.midLinear : c.midDefault);
    game.Step(31);
    EXPECT_EQ(log, std::vector<std::string>{"start"});
    EXPECT_TRUE(h.isActive());
    game.Step(1);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "complete"}));
    EXPECT_FALSE(h.isActive());
    if (c.exactEnd) {
        EXPECT_EQ(c.read(g), c.end);
    } else {
        ExpectNear(c.read(g), c.end);
    }
    game.Step(5);  // ended for good
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(game.engine().Service<TweenService>().tweenCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(All, TweenKinds,
                         ::testing::Combine(::testing::ValuesIn(KindCases()), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "Linear" : "DefaultEase");
                         });

// ---------------------------------------------------------------- sequences

TEST_F(Tweens, SequenceLegsRunFromWhereTheLastEnded) {
    const Vec3 a(1, 0, 0), b(1, 0, 3), c(-2, 0, 3);
    std::vector<Vec3> legStarts;
    auto leg = [&](Vec3 to, const char* name) {
        return Tween::LocalMove(g, to, 0.5f).SetEase(Ease::Linear).OnStart([&, name] {
            legStarts.push_back(local());
            Note(name)();
        });
    };
    SequenceHandle s = Tween::Sequence()
                           .Append(leg(a, "leg1"))
                           .AppendInterval(0.25f)
                           .Append(leg(b, "leg2"))
                           .AppendInterval(0.25f)
                           .Append(leg(c, "leg3"))
                           .OnComplete(Note("done"));
    EXPECT_FLOAT_EQ(s.duration(), 2.0f);
    game.Step(127);
    EXPECT_TRUE(s.isActive());
    ExpectNear(local(), glm::mix(b, c, 31.0f / 32.0f));
    game.Step(1);
    EXPECT_FALSE(s.isActive());
    EXPECT_EQ(log, (std::vector<std::string>{"leg1@1", "leg2@48", "leg3@96", "done@128"}));
    ASSERT_EQ(legStarts.size(), 3u);
    EXPECT_EQ(legStarts[0], Vec3(0));
    EXPECT_EQ(legStarts[1], a);
    EXPECT_EQ(legStarts[2], b);
    EXPECT_EQ(local(), c);
}

TEST_F(Tweens, SequenceCarriesLeftoverTimeIntoTheNextMember) {
    // Legs of 1.5 frames: the second one starts inside the frame in which the first ends.
    const float leg = 1.5f * kStep;
    Tween::Sequence()
        .Append(Tween::LocalMove(g, Vec3(1, 0, 0), leg).SetEase(Ease::Linear))
        .Append(Tween::LocalMove(g, Vec3(2, 0, 0), leg).SetEase(Ease::Linear).OnStart(Note("second")))
        .AppendCallback(Note("call"))
        .OnComplete(Note("done"));
    game.Step(2);
    EXPECT_EQ(log, std::vector<std::string>{"second@2"});
    ExpectNear(local(), Vec3(1.0f + 1.0f / 3.0f, 0, 0));
    game.Step(1);
    EXPECT_EQ(log, (std::vector<std::string>{"second@2", "call@3", "done@3"}));
    EXPECT_EQ(local(), Vec3(2, 0, 0));
}

TEST_F(Tweens, TripsChainFromTheSequenceCompletion) {
    // A bee's loop: each trip is one sequence built when the last one completes.
    int trips = 0;
    std::function<void()> trip = [&] {
        const Vec3 to = (trips % 2 == 0) ? Vec3(4, 0, 0) : Vec3(0);
        Tween::Sequence()
            .Append(Tween::LocalMove(g, to, 0.25f).SetEase(Ease::Linear).OnStart([&] {
                Tween::LookAt(g, g->transform().TransformPoint(Vec3(0, 0, 1)), 0.1f);
            }))
            .AppendInterval(0.125f)
            .OnComplete([&] {
                ++trips;
                trip();
            });
    };
    trip();
    game.Step(24 * 4);  // four trips of 0.375 s
    EXPECT_EQ(trips, 4);
    EXPECT_EQ(local(), Vec3(0));
    EXPECT_EQ(game.engine().Service<TweenService>().sequenceCount(), 1);
}

TEST_F(Tweens, OptionsOfAMemberSetWhileItPlaysTakeEffectAtOnce) {
    // The sequence plays its member in steady frames from a copy it keeps: an option set in
    // the middle must reach the very next frame, and the time played must carry on unbroken.
    TweenHandle leg = Tween::LocalMove(g, Vec3(8, 0, 0), 1.0f).SetEase(Ease::Linear);
    Tween::Sequence().Append(leg).AppendInterval(0.5f);
    game.Step(16);
    EXPECT_EQ(local(), Vec3(2, 0, 0));
    leg.SetEase(Ease::OutQuad);
    game.Step(1);
    const auto outQuad = [](float p) { return 1.0f - (1.0f - p) * (1.0f - p); };
    ExpectNear(local(), Vec3(8 * outQuad(17 * kStep), 0, 0));
    leg.SetSnapping(true);
    game.Step(1);
    EXPECT_EQ(local(), Vec3(std::round(8 * outQuad(18 * kStep)), 0, 0));
    leg.SetSnapping(false).SetEase(Ease::Linear);
    game.Step(46);
    EXPECT_EQ(local(), Vec3(8, 0, 0));
    EXPECT_FALSE(leg.isActive());
}

TEST(TweenTurns, AMoveTurningAsItStartsMatchesALookAtMadeByItsStartCallback) {
    // Two objects fly the same trip (a pause, two legs): one's legs turn it by themselves, the
    // other's start callbacks make the same look-at, behind a guard as game code keeps one. They
    // start alike and must stay alike, bit for bit, every frame, however the trip is stopped.
    enum class Then { Plays, Completed, Stopped, Destroyed };
    struct Case {
        const char* name;
        Then then;
    };
    for (Case c : {Case{"plays", Then::Plays}, Case{"completed", Then::Completed},
                   Case{"stopped", Then::Stopped}, Case{"destroyed", Then::Destroyed}}) {
        SCOPED_TRACE(c.name);
        TestGame game(Options());
        TweenService& service = game.engine().Service<TweenService>();
        GameObject* own = game.engine().CreateObject("Own");
        GameObject* called = game.engine().CreateObject("Called");
        const Vec3 start(1, 0, -1), legs[] = {Vec3(4, 0, 3), Vec3(-2, 1, 5)};
        const Quat facing = QuatFromEuler(Vec3(0, 20, 0));
        bool turning = true;
        std::vector<SequenceHandle> trips;
        for (GameObject* o : {own, called}) {
            o->transform().SetPosition(start);
            o->transform().SetRotation(facing);
            SequenceHandle trip = Tween::Sequence().AppendInterval(0.25f);
            for (Vec3 p : legs) {
                TweenHandle leg = Tween::Move(o, p, 0.5f).SetEase(Ease::Linear);
                if (o == own) {
                    leg.TurnOnStart(0.25f);
                } else {
                    leg.OnStart([&turning, o, p] {
                        if (turning) Tween::LookAt(o, p, 0.25f);
                    });
                }
                trip.Append(leg);
            }
            trips.push_back(trip);
        }
        // The pause ends in frame 16, where the first leg starts: its turn plays from the next.
        const Quat before = own->transform().rotation();
        game.Step(16);
        EXPECT_EQ(own->transform().rotation(), before);
        for (int frame = 17; frame <= 100; ++frame) {
            if (frame == 30 && c.then == Then::Completed) {
                for (const SequenceHandle& trip : trips) trip.Kill(true);  // the second leg starts and turns
            } else if (frame == 30 && c.then == Then::Stopped) {
                trips[0].StopTurns();
                turning = false;
            } else if (frame == 30 && c.then == Then::Destroyed) {
                game.engine().DestroyImmediate(own);
                game.engine().DestroyImmediate(called);
                game.Step(1);
                EXPECT_EQ(service.tweenCount(), 0);
                break;
            }
            game.Step(1);
            ASSERT_EQ(own->transform().position(), called->transform().position()) << "frame " << frame;
            ASSERT_EQ(own->transform().rotation(), called->transform().rotation()) << "frame " << frame;
            if (frame == 17) {
                EXPECT_NE(own->transform().rotation(), before);
            }
        }
        if (c.then == Then::Destroyed) continue;
        EXPECT_EQ(own->transform().position(), legs[1]);
        EXPECT_EQ(service.tweenCount(), 0);
    }
}

TEST_F(Tweens, ManyTripsEndingAtTheirOwnTimesEachReachTheirEnd) {
    // Enough sequences, ending at staggered times and followed by new ones from their completions,
    // that ended ones are squeezed out of storage while the rest play on. Each object flies three
    // laps; an old handle must not reach the lap that came after it. Every other sequence asks for
    // memory ahead of its completion, some of it long freed: that changes nothing they do.
    constexpr int kCount = 300;
    constexpr int kLaps = 3;
    std::vector<GameObject*> objects;
    std::vector<SequenceHandle> trips(kCount);
    std::vector<int> laps(kCount, 0);
    const void* freed = std::make_unique<char[]>(200).get();
    std::function<void(int)> fly = [&](int i) {
        const float x = static_cast<float>(laps[i] + 1), y = static_cast<float>(i);
        trips[i] =
            Tween::Sequence()
                .Append(Tween::LocalMove(objects[i], Vec3(x, y, 0), kStep * static_cast<float>(1 + i % 40)))
                .AppendInterval(kStep * static_cast<float>(i % 7))
                .Append(Tween::LocalMove(objects[i], Vec3(x, y, 1), 2 * kStep))
                .OnComplete([&laps, &fly, i] {
                    if (++laps[i] < kLaps) fly(i);
                });
        if (i % 2) {
            CompletionAhead ahead;
            ahead.AddObject(objects[i]->id());
            ahead.Add(objects[i], sizeof(GameObject));
            ahead.Add(freed, 200);
            trips[i].PrefetchBeforeCompletion(ahead);
        }
    };
    for (int i = 0; i < kCount; ++i) {
        objects.push_back(game.engine().CreateObject("O"));
        fly(i);
    }
    const SequenceHandle firstOfFive = trips[5];
    bool checkedOld = false;
    for (int step = 0; step < 200; ++step) {
        game.Step(1);
        if (!checkedOld && laps[5] == 1) {
            checkedOld = true;
            EXPECT_FALSE(firstOfFive.isActive());
            firstOfFive.Kill(true);
            EXPECT_EQ(laps[5], 1);
            EXPECT_TRUE(trips[5].isActive());
        }
        for (int i = 0; i < kCount; ++i)
            ASSERT_EQ(trips[i].isActive(), laps[i] < kLaps) << i << " at " << step;
    }
    EXPECT_TRUE(checkedOld);
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(laps[i], kLaps);
        EXPECT_EQ(objects[i]->transform().localPosition(), Vec3(kLaps, i, 1)) << i;
    }
    EXPECT_EQ(game.engine().Service<TweenService>().sequenceCount(), 0);
}

TEST_F(Tweens, AppendRefusesATweenThatHasPlayedOrHasASequence) {
    TweenHandle played = Tween::LocalMove(g, Vec3(1, 0, 0), 1);
    game.Step(1);
    TweenHandle fresh = Tween::Scale(g, 2.0f, 1);
    Log::StartCapture();
    Tween::Sequence().Append(played);
    Tween::Sequence().Append(fresh);
    Tween::Sequence().Append(fresh);
    const int warnings = Log::CountContaining("sequence", LogLevel::Warning);
    Log::StopCapture();
    EXPECT_EQ(warnings, 2);
    game.Step(64);
    EXPECT_EQ(local(), Vec3(1, 0, 0));  // the played one went on by itself
    EXPECT_EQ(g->transform().localScale(), Vec3(2));
}

// ---------------------------------------------------------------- callbacks that change tweens

TEST_F(Tweens, CallbackStopsItsOwnTween) {
    TweenHandle h;
    h = Tween::LocalMove(g, Vec3(5, 0, 0), 1).OnStart([&] { h.Kill(); }).OnComplete(Note("complete"));
    TweenHandle other = Tween::LocalMove(parent, Vec3(0, 1, 0), 0.25f).OnComplete([&] { other.Kill(true); });
    game.Step(64);
    EXPECT_EQ(local(), Vec3(0));  // killed before its first write
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(parent->transform().localPosition(), Vec3(0, 1, 0));
    EXPECT_EQ(game.engine().Service<TweenService>().tweenCount(), 0);
}

TEST_F(Tweens, CallbackStopsAllTweens) {
    GameObject* other = game.engine().CreateObject("Other");
    Tween::LocalMove(g, Vec3(1, 0, 0), 0.25f).OnComplete([&] {
        EXPECT_EQ(Tween::KillAll(), 2);  // the later tween and the sequence
        Tween::LocalMove(g, Vec3(1, 0, 9), 0.25f).SetEase(Ease::Linear).OnStart(Note("new"));
    });
    Tween::LocalMove(other, Vec3(0, 1, 0), 1).OnComplete(Note("later"));
    Tween::Sequence().Append(Tween::Scale(other, 3.0f, 1)).OnComplete(Note("sequence"));
    game.Step(15);
    const Vec3 stoppedAt = other->transform().localPosition();
    const Vec3 scaleAt = other->transform().localScale();
    game.Step(65);
    EXPECT_EQ(other->transform().localPosition(), stoppedAt);  // not advanced in the killing frame either
    EXPECT_EQ(other->transform().localScale(), scaleAt);
    EXPECT_EQ(log, std::vector<std::string>{"new@17"});
    EXPECT_EQ(local(), Vec3(1, 0, 9));
}

TEST_F(Tweens, CallbackStartsANewSequenceOnTheSameTarget) {
    Tween::LocalMove(g, Vec3(2, 0, 0), 0.25f).OnComplete([&] {
        Tween::Kill(g);
        Tween::Sequence()
            .Append(Tween::LocalMove(g, Vec3(2, 2, 0), 0.25f).OnStart([&] {
                EXPECT_EQ(local(), Vec3(2, 0, 0));
                Note("leg")();
            }))
            .OnComplete(Note("done"));
    });
    game.Step(32);
    EXPECT_EQ(log, (std::vector<std::string>{
                       "leg@17", "done@32"}));  // started in the tween phase: plays from the next frame
    EXPECT_EQ(local(), Vec3(2, 2, 0));
}

TEST_F(Tweens, KillOfOneObjectWithAndWithoutCompleting) {
    GameObject* other = game.engine().CreateObject("Other");
    Tween::LocalMove(g, Vec3(1, 0, 0), 1).OnStart(Note("move start")).OnComplete(Note("move end"));
    Tween::Sequence()
        .Append(Tween::Scale(g, 2.0f, 1).OnStart(Note("leg1")))
        .Append(Tween::Scale(other, 3.0f, 1).OnStart(Note("leg2")))
        .OnComplete(Note("sequence"));
    Tween::LocalRotate(g, Vec3(0, 90, 0), 1).OnComplete(Note("turn end"));
    Tween::LocalMove(other, Vec3(0, 5, 0), 1).OnComplete(Note("other"));
    game.Step(8);
    // The move, the sequence (through its first leg) and the turn, completed in the order they were made.
    EXPECT_EQ(Tween::Kill(g, true), 3);
    EXPECT_EQ(log, (std::vector<std::string>{"move start@1", "leg1@1", "move end@8", "leg2@8", "sequence@8",
                                             "turn end@8"}));
    EXPECT_EQ(local(), Vec3(1, 0, 0));
    EXPECT_EQ(g->transform().localScale(), Vec3(2));
    EXPECT_EQ(other->transform().localScale(), Vec3(3));
    log.clear();
    EXPECT_EQ(Tween::Kill(other), 1);
    EXPECT_EQ(Tween::Kill(other), 0);
    game.Step(64);
    EXPECT_TRUE(log.empty());
    EXPECT_LT(other->transform().localPosition().y, 5.0f);
}

TEST_F(Tweens, KillOfAnObjectStopsTheSizeTweensOfItsComponents) {
    auto* rect = g->AddComponent<TweenTestRect>();
    Tween::Size(rect, Vec2(100, 100), 1).OnComplete(Note("size"));
    game.Step(2);
    EXPECT_EQ(Tween::Kill(g), 1);
    const Vec2 at = rect->sizeDelta();
    game.Step(64);
    EXPECT_EQ(rect->sizeDelta(), at);
    EXPECT_TRUE(log.empty());
}

TEST_F(Tweens, SizeOfARealUiRectangle) {
    // The opening mask: no snapping, so the size passes through fractions; a child stretched
    // over the mask grows with it.
    auto* mask = g->AddComponent<RectTransform>();
    mask->SetSizeDelta(Vec2(3, 3));
    GameObject* fill = game.engine().CreateObject("Fill", &g->transform());
    auto* fillRect = fill->AddComponent<RectTransform>();
    fillRect->SetAnchorMin(Vec2(0));
    fillRect->SetAnchorMax(Vec2(1));
    fillRect->SetSizeDelta(Vec2(0));
    Tween::Size(mask, Vec2(5000, 5000), 1).SetEase(Ease::InQuad).OnComplete(Note("open"));
    game.Step(1);
    const Vec2 first = mask->sizeDelta();
    EXPECT_NE(first.x, std::round(first.x));
    EXPECT_EQ(fillRect->size(), first);
    game.Step(63);
    EXPECT_EQ(mask->sizeDelta(), Vec2(5000, 5000));
    EXPECT_EQ(fillRect->size(), Vec2(5000, 5000));
    EXPECT_EQ(log, std::vector<std::string>{"open@64"});
}

// ---------------------------------------------------------------- targets that go away

TEST_F(Tweens, DestroyedTargetIsDroppedWithoutCallbacks) {
    // The callbacks would reach the destroyed object: none may run.
    Tween::LocalMove(g, Vec3(5, 0, 0), 1).OnComplete([&] { g->SetName("touched"); });
    Tween::LocalMove(parent, Vec3(0, 0, 1), 0.5f).OnComplete(Note("parent"));
    game.Step(4);
    TweenHandle late = Tween::Scale(g, 2.0f, 1).OnStart([&] { g->SetName("touched"); });
    game.engine().DestroyImmediate(g);
    game.Step(64);
    EXPECT_FALSE(late.isActive());
    EXPECT_EQ(log, std::vector<std::string>{"parent@32"});
    EXPECT_EQ(game.engine().Service<TweenService>().tweenCount(), 0);
}

TEST(TweenSequences, DestroyedTargetDropsItsSequence) {
    struct Case {
        const char* name;
        int destroyAtFrame;  // during the legs, or during the closing pause
        bool destroyLater;   // the target of a leg still to come instead of the playing one
    };
    for (Case c : {Case{"mid-leg", 8, false}, Case{"pause", 40, false}, Case{"later leg", 8, true}}) {
        SCOPED_TRACE(c.name);
        TestGame game(Options());
        GameObject* a = game.engine().CreateObject("A");
        GameObject* b = game.engine().CreateObject("B");
        GameObject* doomed = c.destroyLater ? b : a;
        bool called = false;
        // Every callback reaches the doomed object, as game code does.
        Tween::Sequence()
            .Append(Tween::LocalMove(a, Vec3(1, 0, 0), 0.25f).OnComplete([&] { doomed->SetName("leg1"); }))
            .Append(Tween::LocalMove(doomed, Vec3(2, 0, 0), 0.25f).OnStart([&] {
                doomed->SetName("leg2");
                called = true;
            }))
            .AppendInterval(0.5f)
            .OnComplete([&] {
                doomed->SetName("done");
                called = true;
            });
        game.Step(c.destroyAtFrame);
        EXPECT_EQ(game.engine().Service<TweenService>().sequenceCount(), 1);
        const bool before = called;
        game.engine().DestroyImmediate(doomed);
        game.Step(1);  // dropped at its next update, whatever it was playing
        EXPECT_EQ(game.engine().Service<TweenService>().sequenceCount(), 0);
        game.Step(63);
        EXPECT_EQ(called, before);
        EXPECT_EQ(game.engine().Service<TweenService>().sequenceCount(), 0);
        EXPECT_EQ(game.engine().Service<TweenService>().tweenCount(), 0);
    }
}

TEST_F(Tweens, SceneUnloadDropsEverything) {
    Tween::LocalMove(g, Vec3(5, 0, 0), 1).OnComplete(Note("move"));
    Tween::Sequence().AppendInterval(0.1f).OnComplete(Note("sequence"));
    game.Step(1);
    game.engine().UnloadScene();
    game.Step(64);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(game.engine().Service<TweenService>().tweenCount(), 0);
}

TEST_F(Tweens, MissingTargetGivesAnInactiveHandle) {
    TweenHandle h = Tween::Move(static_cast<GameObject*>(nullptr), Vec3(1), 1)
                        .SetEase(Ease::Linear)
                        .OnComplete(Note("x"));
    EXPECT_FALSE(h.isActive());
    SequenceHandle s = Tween::Sequence().Append(h).OnComplete(Note("empty"));
    h.Kill(true);
    game.Step(1);
    EXPECT_EQ(log, std::vector<std::string>{"empty@1"});  // nothing to play: it completes at once
    EXPECT_FALSE(s.isActive());
}

// ---------------------------------------------------------------- time, loops, shakes, options

TEST_F(Tweens, TimeScaleStopsAndSpeedsTweens) {
    game.time().SetTimeScale(0);
    TweenHandle h = Tween::LocalMove(g, Vec3(1, 0, 0), 1).OnStart(Note("start")).OnComplete(Note("end"));
    game.Step(200);
    EXPECT_EQ(local(), Vec3(0));
    EXPECT_EQ(log, std::vector<std::string>{"start@1"});  // it started, it does not move
    game.time().SetTimeScale(2);
    game.Step(31);
    EXPECT_TRUE(h.isActive());
    game.Step(1);
    EXPECT_EQ(log, (std::vector<std::string>{"start@1", "end@232"}));
    EXPECT_EQ(local(), Vec3(1, 0, 0));
}

TEST_F(Tweens, EndlessPulseRestartsFromItsStartValue) {
    g->transform().SetLocalScale(Vec3(1));
    TweenHandle pulse =
        Tween::Scale(g, 1.2f, 0.5f).SetLoops(-1).OnStart(Note("start")).OnComplete(Note("end"));
    for (int loop = 0; loop < 10; ++loop) {
        game.Step(16);
        ExpectNear(g->transform().localScale(), Vec3(1.15f));  // out-quad at half time
        game.Step(16);
        EXPECT_EQ(g->transform().localScale(), Vec3(1));  // back to the start, not left at 1.2
    }
    EXPECT_TRUE(pulse.isActive());
    EXPECT_EQ(log, std::vector<std::string>{"start@1"});
    EXPECT_EQ(Tween::Kill(g), 1);
    EXPECT_FALSE(pulse.isActive());
}

TEST_F(Tweens, CountedLoopsCompleteOnce) {
    TweenHandle h =
        Tween::LocalMove(g, Vec3(3, 0, 0), 0.25f).SetLoops(3).SetEase(Ease::Linear).OnComplete(Note("end"));
    game.Step(24);
    ExpectNear(local(), Vec3(1.5f, 0, 0));  // halfway through the second play
    game.Step(23);
    EXPECT_TRUE(h.isActive());
    game.Step(1);
    EXPECT_EQ(log, std::vector<std::string>{"end@48"});
    EXPECT_EQ(local(), Vec3(3, 0, 0));
}

TEST_F(Tweens, ShakesEndExactlyWhereTheyStarted) {
    g->transform().SetLocalEulerAngles(Vec3(0, 30, 0));
    g->transform().SetLocalScale(Vec3(1.5f));
    const Quat rotation = g->transform().localRotation();
    const Vec3 scale = g->transform().localScale();
    Tween::ShakeRotation(g, 0.5f, 60.0f, 7, 80.0f).OnComplete(Note("rotation"));
    Tween::ShakeScale(g, 0.5f, Vec3(0, 0.3f, 0), 7, 10.0f).OnComplete(Note("scale"));
    float early = 0, late = 0, angle = 0;
    for (int f = 1; f < 32; ++f) {
        game.Step(1);
        const Vec3 s = g->transform().localScale();
        EXPECT_EQ(s.x, scale.x);  // only the axis with strength moves
        EXPECT_EQ(s.z, scale.z);
        const float off = std::abs(s.y - scale.y);
        if (f <= 10) early = std::max(early, off);
        if (f >= 22) late = std::max(late, off);
        angle = std::max(angle,
                         glm::degrees(glm::angle(glm::inverse(rotation) * g->transform().localRotation())));
    }
    EXPECT_GT(early, 0.1f);
    EXPECT_LT(late, early);  // fading out
    EXPECT_GT(angle, 20.0f);
    game.Step(1);
    EXPECT_EQ(log, (std::vector<std::string>{"rotation@32", "scale@32"}));
    EXPECT_EQ(g->transform().localScale(), scale);
    // The origin itself is written back; the transform's own normalising may move the last bit.
    const Quat end = g->transform().localRotation();
    EXPECT_FLOAT_EQ(end.x, rotation.x);
    EXPECT_FLOAT_EQ(end.y, rotation.y);
    EXPECT_FLOAT_EQ(end.z, rotation.z);
    EXPECT_FLOAT_EQ(end.w, rotation.w);
}

TEST_F(Tweens, SnappingIsOffUnlessAsked) {
    GameObject* other = game.engine().CreateObject("Other");
    Tween::LocalMove(g, Vec3(10, 0, 0), 1).SetEase(Ease::Linear);
    Tween::LocalMove(other, Vec3(10, 0, 0), 1).SetEase(Ease::Linear).SetSnapping();
    game.Step(20);
    EXPECT_FLOAT_EQ(local().x, 3.125f);
    EXPECT_EQ(other->transform().localPosition().x, 3.0f);
}

TEST_F(Tweens, CapacityWarnsOnceAndGrows) {
    Tween::SetCapacity(2, 1);
    Log::StartCapture();
    std::vector<GameObject*> objects;
    for (int i = 0; i < 10; ++i) {
        objects.push_back(game.engine().CreateObject("O"));
        Tween::LocalMove(objects.back(), Vec3(static_cast<float>(i), 0, 0), 0.25f);
        Tween::Sequence().AppendInterval(0.25f);
    }
    game.Step(16);
    const int warnings = Log::CountContaining("capacity", LogLevel::Warning);
    Log::StopCapture();
    EXPECT_EQ(warnings, 2);  // one for tweens, one for sequences
    for (int i = 0; i < 10; ++i) EXPECT_EQ(objects[i]->transform().localPosition().x, static_cast<float>(i));
}

TEST_F(Tweens, SlotsOfEndedTweensAreReusedSafely) {
    // A handle kept past its tween must not reach the tween that reuses the slot.
    TweenHandle old = Tween::LocalMove(g, Vec3(1, 0, 0), kStep);
    game.Step(1);
    TweenHandle fresh = Tween::LocalMove(g, Vec3(2, 0, 0), 0.5f);
    old.Kill();
    old.SetLoops(-1);
    EXPECT_FALSE(old.isActive());
    EXPECT_TRUE(fresh.isActive());
    game.Step(32);
    EXPECT_EQ(local(), Vec3(2, 0, 0));
    EXPECT_FALSE(fresh.isActive());
}

}  // namespace

// Reaches into the service for the lane test below.
struct TweenLaneProbe {
    static void TurnOff(TweenService& s) { s._laneOff = true; }
    static void FourAtATime(TweenService& s) { s._laneWide = false; }
    static long Playing(const TweenService& s) { return std::count(s._lane.on.begin(), s._lane.on.end(), 1); }
    // Groups of eight all playing in the lane whose places run forwards, backwards, or neither.
    static std::array<long, 3> Runs(const TweenService& s) {
        std::array<long, 3> runs{};
        constexpr size_t kWidth = TweenService::Lane::kWidth;
        for (size_t g = 0; (g + 1) * kWidth <= s._lane.on.size(); ++g) {
            if (std::count(s._lane.on.begin() + g * kWidth, s._lane.on.begin() + (g + 1) * kWidth, 1) < 8)
                continue;
            const uintptr_t run = s._lane.run[g];
            ++runs[!run ? 2 : run & detail::TweenLaneGroup::kRunDown ? 1 : 0];
        }
        return runs;
    }
};

namespace {

// Position tweens in their steady state play in the plain lane, many at a time, apart from the
// usual path. Two engines side by side get the same tweens and the same events; in the second
// the lane is off. Every object must stand bit for bit where it stands there, every frame, and
// the callbacks must come in the same order, whatever leaves the steady state: tweens ending
// (many at once, so the arrays are squeezed while others play on), repeats, a tween of another
// kind or ease between lane tweens, options set in mid-play, kills, a target destroyed (from a
// callback, later in the same frame, and between frames) whose transform's place a new object
// takes at once, a target put under a parent, children of a moving parent, a tween whose last
// frame but one comes too near its end for the lane, one whose progress at its end rounds below 1. More
// tweens than a lane block. The lane plays four at a time, or eight where the machine can; both ways are
// compared, the widest twice: once with the targets' transforms made in order, once with them taken
// from freed entries (backwards) and made among others. Frames are checked two in three, so the lane
// finds its places both clean (read since) and still marked. Several engines live here, so the tweens
// go to each one's service, not through Tween::.
TEST(TweenLane, PlaysExactlyAsTheUsualPath) {
    constexpr int kObjects = 300;
    // The worlds below take their transforms' entries as a fresh process hands them out: entries
    // freed by tests run before this one in the same process would scatter them and leave no
    // runs to find, so those are taken out of the way first and given back at the end.
    struct SetAside {
        detail::TransformStore& store = detail::TransformStore::Get();
        std::vector<uint32_t> entries;
        SetAside() {
            while (store.spareCount() > 0) entries.push_back(store.Allocate(nullptr));
        }
        ~SetAside() {
            for (uint32_t e : entries) store.Free(e);
        }
    } setAside;
    enum Lane { kOff, kFours, kWidest, kWidestMixed };
    struct World {
        explicit World(Lane lane) : game(Options()) {
            Engine& e = game.engine();
            if (lane == kOff) TweenLaneProbe::TurnOff(tweens());
            if (lane == kFours) TweenLaneProbe::FourAtATime(tweens());
            tweens().SetCapacity(512, 64);
            if (lane == kWidestMixed) {
                // Freed in the order made: the next ones made take them last first.
                std::vector<GameObject*> freed;
                for (int i = 0; i < 150; ++i) freed.push_back(e.CreateObject("Freed"));
                for (GameObject* o : freed) e.DestroyImmediate(o);
            }
            parent = e.CreateObject("Parent");
            parent->transform().SetPosition(Vec3(100, 0, 0));
            other = e.CreateObject("Other");
            other->transform().SetPosition(Vec3(0, 50, 0));
            other->transform().SetLocalScale(Vec3(2));
            for (int i = 0; i < kObjects; ++i) {
                if (lane == kWidestMixed && i % 37 == 20) e.CreateObject("Between");
                GameObject* o = e.CreateObject("O", i % 10 == 9 ? &parent->transform() : nullptr);
                o->transform().SetLocalPosition(
                    Vec3(static_cast<float>(i % 17), static_cast<float>(i % 5), -0.5f * i));
                objects.push_back(o);
            }
            objects.push_back(parent);
            objects.push_back(other);
        }
        TweenService& tweens() { return game.engine().Service<TweenService>(); }
        void Replace(int i) {
            game.engine().DestroyImmediate(objects[i]);
            objects[i] = game.engine().CreateObject("New");  // takes the freed transform's place
        }
        void Start() {
            TweenService& t = tweens();
            for (int i = 0; i < kObjects; ++i) {
                const Vec3 to(0.37f * i, 3 - 0.11f * i, static_cast<float>(i % 7));
                // Ends between frame 5 and 79, a few dozen at once; the last 60 play on for long.
                float seconds = (i < 240 ? static_cast<float>(4 + i % 57) * 1.3f : 200.0f) * kStep;
                // A hair longer than 12 frames: at the 12th it is all but at its end. And one that
                // ends on the 41st, where its time times 1/duration rounds to just under 1.
                if (i == 61) seconds = std::nextafter(12 * kStep, 1.0f);
                if (i == 62) seconds = 41 * kStep;
                GameObject* o = objects[i];
                // Children move in their parent's space, but for one moved in the world's.
                const bool local = i % 10 == 9 && i != 29;
                handles.push_back(local ? t.LocalMove(o, to, seconds) : t.Move(o, to, seconds));
                if (i % 50 == 3) t.Scale(o, Vec3(1.5f), 0.5f);
            }
            t.Move(parent, Vec3(90, 5, 1), 1.5f);  // its children follow
            handles[5].SetLoops(3);
            handles[6].SetEase(Ease::Linear);
            handles[7].SetSnapping();
            t.Move(objects[20], Vec3(-3, -3, -3), 0.5f).OnComplete([this] { log.push_back("second on 20"); });
            handles[40].OnComplete([this] {
                log.push_back("40 kills 240");
                handles[240].Kill();
            });
            handles[41].OnComplete([this] {
                log.push_back("41 destroys 241");
                Replace(241);
            });
            handles[42].OnComplete([this] {
                log.push_back("42 puts 242 under other");
                objects[242]->transform().SetParent(&other->transform());
            });
            handles[43].OnComplete([this] {
                log.push_back("43 again");
                tweens().Move(objects[43], Vec3(1, 2, 3), 0.25f);
            });
            handles[44].OnComplete([this] { log.push_back("44"); });
        }
        void Events(int frame) {
            switch (frame) {
                case 10:
                    handles[100].SetEase(Ease::InOutQuad);
                    break;
                case 12:
                    handles[101].SetSnapping();
                    break;
                case 14:
                    handles[102].Kill();
                    break;
                case 16:
                    handles[103].Kill(true);
                    break;
                case 18:
                    Replace(104);
                    break;
                case 20:
                    objects[105]->transform().SetParent(&other->transform());
                    break;
                case 22:
                    objects[109]->transform().SetParent(nullptr);
                    break;
                case 24:
                    handles[250].SetEase(Ease::OutQuad);
                    break;
                default:
                    break;
            }
        }
        TestGame game;
        GameObject* parent = nullptr;
        GameObject* other = nullptr;
        std::vector<GameObject*> objects;
        std::vector<TweenHandle> handles;
        std::vector<std::string> log;
    };
    World usual(kOff), fours(kFours), widest(kWidest), mixed(kWidestMixed);
    for (World* w : {&usual, &fours, &widest, &mixed}) w->Start();
    for (int frame = 1; frame <= 100; ++frame) {
        for (World* w : {&usual, &fours, &widest, &mixed}) {
            w->Events(frame);
            w->game.Step(1);
        }
        if (frame == 3) {
            EXPECT_EQ(TweenLaneProbe::Playing(usual.tweens()), 0);
            EXPECT_GT(TweenLaneProbe::Playing(fours.tweens()), 250);
            EXPECT_GT(TweenLaneProbe::Playing(widest.tweens()), 250);
            EXPECT_GT(TweenLaneProbe::Playing(mixed.tweens()), 250);
            const std::array<long, 3> runs = TweenLaneProbe::Runs(mixed.tweens());
            EXPECT_GT(runs[0], 0) << "forwards";
            EXPECT_GT(runs[1], 0) << "backwards";
            EXPECT_GT(runs[2], 0) << "neither";
        }
        if (frame % 3 == 0) continue;
        for (World* lane : {&fours, &widest, &mixed}) {
            const char* way = lane == &fours    ? "four at a time"
                              : lane == &widest ? "widest"
                                                : "widest, mixed";
            for (size_t i = 0; i < lane->objects.size(); ++i) {
                const Transform& a = lane->objects[i]->transform();
                const Transform& b = usual.objects[i]->transform();
                const Vec3 wa = a.position(), wb = b.position(), la = a.localPosition(),
                           lb = b.localPosition();
                ASSERT_TRUE(wa == wb && la == lb) << way << ": object " << i << " at frame " << frame;
            }
            ASSERT_EQ(lane->log, usual.log) << way << " at frame " << frame;
            ASSERT_EQ(lane->tweens().tweenCount(), usual.tweens().tweenCount())
                << way << " at frame " << frame;
        }
    }
    EXPECT_EQ(usual.log.size(), 6u);  // every callback above fired
}

}  // namespace
}  // namespace hive
