#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/test_game.h"

namespace hive {
namespace {

std::vector<std::string> g_calls;
// Lets a scenario act in the middle of a frame, from inside a component's Update. The callback may
// capture the test's game by reference, so it is set back to null before that game goes away.
std::function<void(Component*)> g_onUpdate;

// Records every hook it receives as "<object>.<hook>".
class Recorder : public Component {
    HIVE_COMPONENT(Recorder)
  public:
    void OnCreate() override { Log("OnCreate"); }
    void OnEnable() override { Log("OnEnable"); }
    void Start() override { Log("Start"); }
    void Update() override {
        // Logged before the callback runs, so anything the callback causes appears after this
        // entry.
        Log("Update");
        if (g_onUpdate) g_onUpdate(this);
    }
    void LateUpdate() override { Log("LateUpdate"); }
    void OnDisable() override { Log("OnDisable"); }
    void OnDestroy() override { Log("OnDestroy"); }
    void Reflect(FieldVisitor& v) override { v("_tag", _tag); }
    std::string _tag;

  private:
    // Reads the name at the time of the call, so renaming an object changes its later entries
    // only.
    void Log(const char* hook) { g_calls.push_back(name() + "." + hook); }
};
HIVE_REGISTER_COMPONENT(Recorder);

// Runs before every default-order component.
class EarlyRecorder : public Recorder {
    HIVE_COMPONENT(EarlyRecorder)
  public:
    // B comes last in the scene yet starts and updates first because of this value. Create and
    // enable hooks ignore it and follow the hierarchy.
    static constexpr int kExecutionOrder = -100;
};
HIVE_REGISTER_COMPONENT(EarlyRecorder);

const char* kScene = R"({ "objects": [
  { "name": "A", "components": [ { "type": "Recorder" } ],
    "children": [ { "name": "A1", "components": [ { "type": "Recorder" } ] },
                  { "name": "Off", "active": false, "components": [ { "type": "Recorder" } ] } ] },
  { "name": "B", "components": [ { "type": "EarlyRecorder" } ] }
] })";

struct Scenario {
    const char* name;
    std::function<void(TestGame&)> act;
    std::vector<std::string> expected;
};

class LifeCycle : public ::testing::TestWithParam<Scenario> {};

TEST_P(LifeCycle, HooksRunInOrder) {
    TestGame game;
    g_calls.clear();
    g_onUpdate = nullptr;
    ASSERT_TRUE(game.LoadJson(kScene));
    game.Step();  // first frame: Starts (early first), then Updates
    // Drops the calls of loading and of the first frame, so that only what the action causes is
    // compared.
    g_calls.clear();
    GetParam().act(game);
    EXPECT_EQ(g_calls, GetParam().expected);
    g_onUpdate = nullptr;
}

std::vector<Scenario> Scenarios() {
    return {
        {"SceneLoad",
         [](TestGame& g) {
             g_calls.clear();
             // Loading over a live scene takes the old one down first: all disables, then all
             // destroys, children before parents, and only then the first create. Off is inactive
             // and was never created, so it gets no hook in either scene.
             g.LoadJson(kScene);
             g.Step();
         },
         {"A1.OnDisable", "A.OnDisable",  "B.OnDisable",  "A1.OnDestroy", "A.OnDestroy", "B.OnDestroy",
          "A.OnCreate",   "A1.OnCreate",  "B.OnCreate",   "A.OnEnable",   "A1.OnEnable", "B.OnEnable",
          "B.Start",      "A.Start",      "A1.Start",     "B.Update",     "A.Update",    "A1.Update",
          "B.LateUpdate", "A.LateUpdate", "A1.LateUpdate"}},
        {"InstantiateActiveRunsCreateEnableInsideTheCall",
         [](TestGame& g) {
             // The copy still carries the name A1 during this call, so its create and enable are
             // logged under that name. Start waits for the step and is logged as C.
             GameObject* copy = g.engine().Instantiate(*g.Find("A1"), &g.Find("B")->transform());
             g_calls.push_back("returned");
             copy->SetName("C");
             g.Step();
         },
         {"A1.OnCreate", "A1.OnEnable", "returned", "C.Start", "B.Update", "A.Update", "A1.Update",
          "C.Update", "B.LateUpdate", "A.LateUpdate", "A1.LateUpdate", "C.LateUpdate"}},
        {"InstantiateInactiveRunsNothingUntilActivated",
         [](TestGame& g) {
             GameObject* copy = g.engine().Instantiate(*g.Find("Off"));
             // Splits the list in two: no entry may come before it, which shows that copying alone
             // ran no hook.
             g_calls.push_back("copied");
             copy->SetActive(true);
         },
         {"copied", "Off.OnCreate", "Off.OnEnable"}},
        {"DeactivateAndActivateParent",
         [](TestGame& g) {
             // Switching an object off and on disables and enables it without creating it again.
             // The parent goes before its child here, while in a destroy the child goes first.
             g.Find("A")->SetActive(false);
             g.Find("A")->SetActive(true);
         },
         {"A.OnDisable", "A1.OnDisable", "A.OnEnable", "A1.OnEnable"}},
        {"ActivatingAChildFirstCreatesIt",
         [](TestGame& g) { g.Find("Off")->SetActive(true); },
         {"Off.OnCreate", "Off.OnEnable"}},
        {"DestroyNowWaitsForTheEndOfTheFrameChildrenFirst",
         [](TestGame& g) {
             g.engine().Destroy(g.Find("A"));
             g_calls.push_back("asked");
             g.Step();
         },
         {"asked", "B.Update", "A.Update", "A1.Update", "B.LateUpdate", "A.LateUpdate", "A1.LateUpdate",
          "A1.OnDisable", "A.OnDisable", "A1.OnDestroy", "A.OnDestroy"}},
        {"DestroyChildAndParentInOneFrame",
         [](TestGame& g) {
             // The child is asked for by itself and again as part of its parent, yet its hooks
             // must run once and still before the parent's.
             g.engine().Destroy(g.Find("A1"));
             g.engine().Destroy(g.Find("A"));
             g.engine().Destroy(g.Find("A1"));  // asked twice: still destroyed once
             g.Step();
             g_calls.push_back(g.Find("A") ? "A kept" : "A gone");
         },
         {"B.Update", "A.Update", "A1.Update", "B.LateUpdate", "A.LateUpdate", "A1.LateUpdate",
          "A1.OnDisable", "A.OnDisable", "A1.OnDestroy", "A.OnDestroy", "A gone"}},
        {"DestroyWithADelay",
         [](TestGame& g) {
             // B therefore still updates in frames 1 to 3 and goes after the LateUpdates of the
             // third; the fourth frame has entries from A and A1 alone.
             g.engine().Destroy(g.Find("B"), 0.05f);  // three frames at 1/60 s
             for (int i = 0; i < 4; ++i) {
                 g.Step();
                 g_calls.push_back("frame");
             }
         },
         {"B.Update",      "A.Update",      "A1.Update",     "B.LateUpdate", "A.LateUpdate", "A1.LateUpdate",
          "frame",         "B.Update",      "A.Update",      "A1.Update",    "B.LateUpdate", "A.LateUpdate",
          "A1.LateUpdate", "frame",         "B.Update",      "A.Update",     "A1.Update",    "B.LateUpdate",
          "A.LateUpdate",  "A1.LateUpdate", "B.OnDisable",   "B.OnDestroy",  "frame",        "A.Update",
          "A1.Update",     "A.LateUpdate",  "A1.LateUpdate", "frame"}},
        {"DestroyDuringUpdateLetsTheFrameFinish",
         [](TestGame& g) {
             g_onUpdate = [&g](Component* c) {
                 // B updates before A1 because of its execution order, so A1 is already marked
                 // when its turn comes and still gets its Update and LateUpdate.
                 if (c->name() == "B") g.engine().Destroy(g.Find("A1"));
             };
             g.Step();
             // By the next step A1 is gone, so the callback must not look it up and destroy it
             // again.
             g_onUpdate = nullptr;
             g.Step();
         },
         {"B.Update", "A.Update", "A1.Update", "B.LateUpdate", "A.LateUpdate", "A1.LateUpdate",
          "A1.OnDisable", "A1.OnDestroy", "B.Update", "A.Update", "B.LateUpdate", "A.LateUpdate"}},
        {"AddComponentAtRunTime",
         [](TestGame& g) {
             // B now holds two recorders that log the same name. The early one updates before A
             // and the added one, in default order, after A1, so "B.Update" appears twice in the
             // frame.
             g.Find("B")->AddComponent<Recorder>();
             g_calls.push_back("added");
             g.Step();
         },
         {"B.OnCreate", "B.OnEnable", "added", "B.Start", "B.Update", "A.Update", "A1.Update", "B.Update",
          "B.LateUpdate", "A.LateUpdate", "A1.LateUpdate", "B.LateUpdate"}},
        {"DisabledComponentGetsNoUpdateAndNoSecondStart",
         [](TestGame& g) {
             auto* r = g.Find("A")->GetComponent<Recorder>();
             // Takes effect at once, before the step. Disabling a component leaves its object
             // active, so the child A1 goes on updating, unlike when A itself is switched off.
             r->SetEnabled(false);
             g.Step();
             r->SetEnabled(true);
         },
         {"A.OnDisable", "B.Update", "A1.Update", "B.LateUpdate", "A1.LateUpdate", "A.OnEnable"}},
    };
}

// The scenario names become part of the test names, so they must be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(Engine, LifeCycle, ::testing::ValuesIn(Scenarios()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LifeCycle, FirstSceneLoadRunsAllCreatesThenAllEnablesInHierarchyOrder) {
    TestGame game;
    g_calls.clear();
    ASSERT_TRUE(game.LoadJson(kScene));
    // All creates come before the first enable, so an OnEnable can count on the other active
    // objects having been created. Off is missing because it is inactive.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A.OnCreate", "A1.OnCreate", "B.OnCreate", "A.OnEnable",
                                                 "A1.OnEnable", "B.OnEnable"}));
}

// Roots leave by the hundred (a pool handing out its first copies), come back, are destroyed:
// the rest keep their order, and each is still found and unlinked as one.
TEST(LifeCycle, RootsKeepTheirOrderAsManyLeaveAndReturn) {
    TestGame game;
    Engine& engine = game.engine();
    GameObject* folder = engine.CreateObject("Folder");
    std::vector<GameObject*> expected{folder};
    std::vector<GameObject*> moved;
    for (int i = 0; i < 300; ++i) {
        GameObject* g = engine.CreateObject(Str("R", i));
        if (i % 3 == 0) {
            moved.push_back(g);
        } else {
            expected.push_back(g);
        }
    }
    for (GameObject* g : moved) g->transform().SetParent(&folder->transform(), false);
    // Back to the roots: at the end, in the order they come back.
    for (size_t i = 0; i < moved.size(); i += 10) {
        moved[i]->transform().SetParent(nullptr, false);
        expected.push_back(moved[i]);
    }
    engine.DestroyImmediate(expected[5]);
    expected.erase(expected.begin() + 5);
    EXPECT_EQ(engine.activeScene()->roots(), expected);
    EXPECT_EQ(expected.back()->transform().siblingIndex(), expected.size() - 1);
    EXPECT_EQ(engine.activeScene()->FindPath("/R4"), expected[3]);
    // Leaving again after the list was read (and squeezed) still finds its own place.
    expected[1]->transform().SetParent(&folder->transform(), false);
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(engine.activeScene()->roots(), expected);
}

TEST(LifeCycle, ReparentingKeepsOrResetsTheWorldPlacement) {
    TestGame game;
    GameObject* parent = game.engine().CreateObject("P");
    parent->transform().SetPosition(Vec3(10, 0, 0));
    parent->transform().SetLocalScale(Vec3(2));
    GameObject* child = game.engine().CreateObject("C");
    child->transform().SetPosition(Vec3(4, 1, 0));

    child->transform().SetParent(&parent->transform(), true);
    EXPECT_NEAR(child->transform().position().x, 4, 1e-5);
    // Keeping the world placement means undoing the parent: (4 - 10) / 2 = -3 for x, and 1 / 2 =
    // 0.5 for the scale.
    EXPECT_NEAR(child->transform().localPosition().x, -3, 1e-5);
    EXPECT_NEAR(child->transform().localScale().x, 0.5f, 1e-6);

    GameObject* other = game.engine().CreateObject("D");
    other->transform().SetLocalPosition(Vec3(1, 0, 0));
    other->transform().SetParent(&parent->transform(), false);
    // With false the local values stay and the world position changes: 10 + 1 * 2 = 12.
    EXPECT_NEAR(other->transform().position().x, 12, 1e-5);
    EXPECT_EQ(parent->transform().childCount(), 2u);
    EXPECT_EQ(parent->transform().GetChild(1), &other->transform());
}

TEST(LifeCycle, AChildFollowsItsFolderOffAndBackOntoTheOrigin) {
    // Under a folder at the origin a child's world position is its local one, read without its
    // world matrix; as soon as the folder moves, turns or scales, the child's position follows.
    TestGame game;
    GameObject* folder = game.engine().CreateObject("Folder");
    GameObject* child = game.engine().CreateObject("C", &folder->transform());
    child->transform().SetLocalPosition(Vec3(3, 4, 5));
    EXPECT_EQ(child->transform().position(), Vec3(3, 4, 5));
    folder->transform().SetPosition(Vec3(10, 0, 0));
    EXPECT_EQ(child->transform().position(), Vec3(13, 4, 5));
    folder->transform().SetPosition(Vec3(0));
    // A value left over from the folder's earlier place would still give x = 13 here.
    EXPECT_EQ(child->transform().position(), Vec3(3, 4, 5));
    folder->transform().SetLocalScale(Vec3(2));
    EXPECT_EQ(child->transform().position(), Vec3(6, 8, 10));
    folder->transform().SetLocalScale(Vec3(1));
    folder->transform().SetRotation(QuatFromEuler(Vec3(0, 90, 0)));
    const Vec3 turned = child->transform().position();
    // A quarter turn about y takes (x, z) to (z, -x), so (3, 5) becomes (5, -3). The rotation
    // rounds, hence the tolerance.
    EXPECT_NEAR(turned.x, 5, 1e-5);
    EXPECT_NEAR(turned.y, 4, 1e-5);
    EXPECT_NEAR(turned.z, -3, 1e-5);
}

TEST(LifeCycle, LookupsSeeInactiveObjectsOnlyWhenAsked) {
    TestGame game;
    ASSERT_TRUE(game.LoadJson(kScene));
    GameObject* a = game.Find("A");
    // The search includes the starting object: A and A1 make 2, and asking for inactive objects
    // adds Off as the third.
    EXPECT_EQ(a->GetComponentsInChildren<Recorder>().size(), 2u);
    EXPECT_EQ(a->GetComponentsInChildren<Recorder>(true).size(), 3u);
    // The search upwards also begins at the object itself, so A1 finds its own recorder before
    // that of A.
    EXPECT_EQ(game.Find("A1")->GetComponentInParent<Recorder>(), game.Find("A1")->GetComponent<Recorder>());
    EXPECT_EQ(game.Find("Off")->GetComponentInParent<Recorder>(true),
              game.Find("Off")->GetComponent<Recorder>());
    // B holds only an EarlyRecorder, and asking for its base type finds the same component.
    EXPECT_EQ(game.Find("B")->GetComponent<EarlyRecorder>(), game.Find("B")->GetComponent<Recorder>());
}

}  // namespace
}  // namespace hive
