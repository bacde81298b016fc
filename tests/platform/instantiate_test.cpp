/*
 * Tests copying an object tree from a template, and what references do when their targets are
 * destroyed. Holder ties the names in the scene text to its members through Reflect, covering
 * plain values, an enum, references and lists. The scene's template refers to itself, to its child
 * and to an object outside, so the tests can follow each sort of reference into a copy.
 */
#include <gtest/gtest.h>

#include "support/test_game.h"

namespace hive {
namespace {

enum class Flavour { Plain = 0, Clover = 1, Heather = 2 };
}  // namespace
}  // namespace hive
// Stands outside the namespaces and so names the type in full, ahead of its use in Holder. It lets
// scene text say "Heather" instead of a number.
HIVE_ENUM(hive::Flavour, Plain, Clover, Heather)

namespace hive {
namespace {

class Holder : public Component {
    HIVE_COMPONENT(Holder)
  public:
    void Reflect(FieldVisitor& v) override {
        v("_count", _count);
        v("_speed", _speed);
        v("_label", _label);
        v("_flavour", _flavour);
        v("_inside", _inside);
        v("_outside", _outside);
        v("_others", _others);
        v("_offsets", _offsets);
    }
    int32_t _count = 0;
    float _speed = 0;
    std::string _label;
    Flavour _flavour = Flavour::Plain;
    Ref<GameObject> _inside;
    Ref<Holder> _outside;
    // In scene text a reference is a path: "." is the holder's own object, "/World" starts at the
    // root, and "Wing:Holder" also names the component type. For a component reference, the path
    // of an object is enough.
    std::vector<Ref<Holder>> _others;
    std::vector<Vec3> _offsets;
};
HIVE_REGISTER_COMPONENT(Holder);

const char* kScene = R"({ "objects": [
  { "name": "World", "components": [ { "type": "Holder" } ] },
  { "name": "Template", "active": false,
    "components": [ { "type": "Holder", "_count": 3, "_speed": 1.5, "_label": "hive", "_flavour": "Heather",
                      "_inside": "Wing", "_outside": "/World", "_others": [".", "Wing:Holder", "/World"],
                      "_offsets": [[1, 2, 3]] } ],
    "children": [ { "name": "Wing", "position": [0, 1, 0], "components": [ { "type": "Holder" } ] } ] }
] })";

TEST(Instantiate, CopiesFieldsAndRemapsReferencesInsideTheTree) {
    TestGame game;
    ASSERT_TRUE(game.LoadJson(kScene));
    GameObject* tmpl = game.Find("Template");
    GameObject* copy = game.engine().Instantiate(*tmpl);
    ASSERT_NE(copy, tmpl);
    EXPECT_FALSE(copy->activeSelf());  // a copy keeps the template's own active flag

    auto* h = copy->GetComponent<Holder>();
    auto* wingCopy = &copy->transform().GetChild(0)->gameObject();
    EXPECT_EQ(h->_count, 3);
    EXPECT_FLOAT_EQ(h->_speed, 1.5f);
    EXPECT_EQ(h->_label, "hive");
    EXPECT_EQ(h->_flavour, Flavour::Heather);
    EXPECT_EQ(h->_inside.get(), wingCopy);                    // inside: remapped
    EXPECT_EQ(h->_outside.get(), game.Get<Holder>("World"));  // outside: kept
    ASSERT_EQ(h->_others.size(), 3u);
    // The template's "." meant the template. In the copy it must mean the copy, or changes made
    // through it would reach back into the template.
    EXPECT_EQ(h->_others[0].get(), h);
    EXPECT_EQ(h->_others[1].get(), wingCopy->GetComponent<Holder>());
    EXPECT_EQ(h->_others[2].get(), game.Get<Holder>("World"));
    EXPECT_EQ(h->_offsets, std::vector<Vec3>{Vec3(1, 2, 3)});
    EXPECT_EQ(wingCopy->transform().localPosition(), Vec3(0, 1, 0));
}

TEST(Instantiate, RefsTurnNullOnceTheTargetIsDestroyed) {
    TestGame game;
    ASSERT_TRUE(game.LoadJson(kScene));
    Ref<Holder> world(game.Get<Holder>("World"));
    Ref<GameObject> wing(game.Find("Wing"));
    ASSERT_TRUE(world);
    game.engine().Destroy(game.Find("World"));
    EXPECT_TRUE(world);  // still answers until the end of the frame
    game.Step();
    EXPECT_FALSE(world);
    EXPECT_EQ(world.get(), nullptr);
    EXPECT_TRUE(wing);
    // A new object in the freed slot is not reachable through the old reference.
    GameObject* fresh = game.engine().CreateObject("Fresh");
    EXPECT_NE(Ref<GameObject>(fresh), Ref<GameObject>(nullptr));
    // If the reference stored nothing but a slot, creating the new object could bring it back to
    // life with the wrong target.
    EXPECT_FALSE(world);
}

TEST(Instantiate, ComponentDestroyLeavesTheObject) {
    TestGame game;
    ASSERT_TRUE(game.LoadJson(kScene));
    Ref<Holder> h(game.Get<Holder>("World"));
    // Given a component instead of an object, Destroy removes just that one, and here too the step
    // has to finish before the reference turns null.
    game.engine().Destroy(h.get());
    game.Step();
    EXPECT_FALSE(h);
    ASSERT_NE(game.Find("World"), nullptr);
    EXPECT_TRUE(game.Find("World")->components().empty());
}

}  // namespace
}  // namespace hive
