#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/scene_loader.h"
#include "support/test_game.h"

namespace hive {
namespace {

enum class Shade { Light = 0, Dark = 1 };
}
}  // namespace hive
// The macro stands at global scope with a qualified name, which is why the namespaces are closed
// and reopened around it. The names listed are the strings accepted in JSON and shown in the error
// message.
HIVE_ENUM(hive::Shade, Light, Dark)

namespace hive {
namespace {

class Sample : public Component {
    HIVE_COMPONENT(Sample)
  public:
    void Reflect(FieldVisitor& v) override {
        // kRequired makes a missing "_cost" an error. The fields without it keep their initial
        // values when the key is absent, so most cases below can give "_cost" alone.
        v("_cost", _cost, kRequired);
        v("_ratio", _ratio);
        v("_on", _on);
        v("_shade", _shade);
        v("_tint", _tint);
        v("_target", _target);
        v("_points", _points);
    }
    int32_t _cost = 0;
    float _ratio = 0;
    bool _on = false;
    Shade _shade = Shade::Light;
    Color _tint;
    Ref<Sample> _target;
    std::vector<Vec3> _points;
};
HIVE_REGISTER_COMPONENT(Sample);

std::string Scene(const std::string& component) {
    // The component always lands at /objects/0/components/0, the path the expected messages rely
    // on. "Empty" is there as a reference target that exists but has no Sample.
    return R"({"objects": [{"name": "Node", "components": [)" + component + R"(]}, {"name": "Empty"}]})";
}

std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// A scene of one chain of objects, each the only child of the one before.
std::string Nested(int depth) {
    std::string doc = R"({"objects": [)";
    for (int i = 0; i < depth; ++i) doc += i == 0 ? R"({"name": "N")" : R"(, "children": [{"name": "N")";
    // The first closing brace ends the innermost object, which has no children; the others also
    // close a children array. Nested(2) gives {"objects": [{"name": "N", "children": [{"name":
    // "N"}]}]}.
    for (int i = 0; i < depth; ++i) doc += i == 0 ? "}" : "]}";
    return doc + "]}";
}

TEST(SceneData, ObjectsNestedUpToTheLimitLoad) {
    TestGame game;
    // 64 is the deepest chain accepted. The cases further down refuse 65, so the two tests hold
    // the limit from both sides.
    ASSERT_TRUE(game.LoadJson(Nested(64)));
    EXPECT_NE(game.Find("N"), nullptr);
}

TEST(SceneData, GoodDocumentLoadsEveryFieldKind) {
    TestGame game;
    // "_ratio" is written as an integer to show that a float field takes one. The target "." means
    // the object that holds the component, so the reference comes back to this same Sample.
    ASSERT_TRUE(
        game.LoadJson(Scene(R"({"type": "Sample", "_cost": 7, "_ratio": 2, "_on": true, "_shade": "Dark",
        "_tint": "#FF800080", "_target": ".", "_points": [[1, 2, 3], [4, 5, 6]]})")));
    auto* s = game.Get<Sample>("Node");
    EXPECT_EQ(s->_cost, 7);
    EXPECT_FLOAT_EQ(s->_ratio, 2.0f);
    EXPECT_TRUE(s->_on);
    EXPECT_EQ(s->_shade, Shade::Dark);
    // Green is the second pair of hex digits in #FF800080, and 80 is 128.
    EXPECT_FLOAT_EQ(s->_tint.g, 128 / 255.0f);
    EXPECT_EQ(s->_target.get(), s);
    EXPECT_EQ(s->_points.size(), 2u);
}

TEST(SceneData, MalformedDocumentsGiveOneLineWithTheFaultAndItsPlace) {
    struct Case {
        std::string doc;
        // The start of the expected line, made of the document's name, the path to the fault and
        // the reason. The rest of the line is free to vary, as with the parser's own details.
        std::string message;
    };
    // Several numbers are chosen to catch silent narrowing. 3000000000 is above the int32 maximum
    // of 2147483647; 18446744073709551615 would wrap to -1; 4294967297 is 2^32 + 1 and would wrap
    // to 1, a valid Shade. 1e39 fits a double but not a float, whose maximum is about 3.4e38. In
    // the nested cases the path has 64 "/children/0" parts after the root object, so it points at
    // the 65th level. The chain of 20000 stops at that same place.
    const std::vector<Case> cases = {
        {R"({"objects": [)", "test: /: invalid JSON: parse error"},
        {R"([1, 2])", "test: /: expected an object with \"objects\""},
        {R"({"objects": {}})", "test: /objects: expected an array"},
        {R"({"objects": [], "extra": 1})", "test: /extra: unknown key"},
        {R"({"objects": [{"position": [0, 0, 0]}]})", "test: /objects/0/name: expected a non-empty string"},
        {R"({"objects": [{"name": "A", "position": [0, 0]}]})",
         "test: /objects/0/position: expected an array of 3 numbers"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
         "test: /objects/0/components/0/type: unknown component type \"Nope\""},
        {Scene(R"({"type": "Sample"})"), "test: /objects/0/components/0/_cost: missing required field"},
        {Scene(R"({"type": "Sample", "_cost": 1.5})"),
         "test: /objects/0/components/0/_cost: expected an integer"},
        {Scene(R"({"type": "Sample", "_cost": 3000000000})"),
         "test: /objects/0/components/0/_cost: integer out of range"},
        {Scene(R"({"type": "Sample", "_cost": 1, "_ratio": "x"})"),
         "test: /objects/0/components/0/_ratio: expected a number"},
        {Scene(R"({"type": "Sample", "_cost": 1, "_on": 1})"),
         "test: /objects/0/components/0/_on: expected true or false"},
        {Scene(R"({"type": "Sample", "_cost": 1, "_shade": "Pink"})"),
         "test: /objects/0/components/0/_shade: expected a Shade (Light, Dark)"},
        {Scene(R"({"type": "Sample", "_cost": 1, "_tint": "#12"})"),
         "test: /objects/0/components/0/_tint: expected a colour"},
        {Scene(R"({"type": "Sample", "_cost": 1, "_target": "/Missing"})"),
         "test: /objects/0/components/0/_target: no object at \"/Missing\""},
        {Scene(R"({"type": "Sample", "_cost": 1, "_target": "/Empty"})"),
         "test: /objects/0/components/0/_target: object \"Empty\" has no component Sample"},
        {Scene(R"({"type": "Sample", "_cost": 1, "_points": [[1, 2, 3], [1]]})"),
         "test: /objects/0/components/0/_points/1: expected an array of 3 numbers"},
        {Scene(R"({"type": "Sample", "_cost": 1, "_typo": 1})"),
         "test: /objects/0/components/0/_typo: unknown field"},
        // Numbers beyond a double stop the parse; beyond a float or an int32, the field.
        {Scene(R"({"type": "Sample", "_cost": 1, "_ratio": 1e400})"),
         "test: /: invalid JSON: number overflow"},
        {R"({"objects": [{"name": "A", "position": [0, -1e999, 0]}]})",
         "test: /: invalid JSON: number overflow"},
        {Scene(R"({"type": "Sample", "_cost": 1, "_ratio": 1e39})"),
         "test: /objects/0/components/0/_ratio: number out of range"},
        {R"({"objects": [{"name": "A", "position": [0, 1e300, 0]}]})",
         "test: /objects/0/position: expected an array of 3 numbers"},
        {R"({"objects": [{"name": "A", "scale": -1e300}]})", "test: /objects/0/scale: expected a number"},
        {Scene(R"({"type": "Sample", "_cost": 1, "_points": [[1, 2, 1e100]]})"),
         "test: /objects/0/components/0/_points/0: expected an array of 3 numbers"},
        {Scene(R"({"type": "Sample", "_cost": 18446744073709551615})"),
         "test: /objects/0/components/0/_cost: integer out of range"},
        {Scene(R"({"type": "Sample", "_cost": 1, "_shade": 4294967297})"),
         "test: /objects/0/components/0/_shade: expected a Shade"},
        // Nesting deep enough to overflow a recursive loader is refused at a fixed depth.
        {Nested(65),
         "test: /objects/0" + Repeat("/children/0", 64) + ": objects are nested more than 64 deep"},
        {Nested(20000),
         "test: /objects/0" + Repeat("/children/0", 64) + ": objects are nested more than 64 deep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doc);
        // A new game for each case, so that no scene from an earlier one can affect the check for
        // an active scene.
        TestGame game;
        Log::StartCapture();
        EXPECT_FALSE(game.engine().LoadSceneFromJson(c.doc, "test"));
        auto lines = Log::StopCapture();
        // Loading stops at the first fault, so one bad document gives one line and not a trail of
        // follow-on errors.
        ASSERT_EQ(lines.size(), 1u);
        // rfind with position 0 can match at the start alone, which makes this a prefix test.
        EXPECT_EQ(lines[0].text.rfind(c.message, 0), 0u) << lines[0].text;
        // A failed load must not leave a partly built scene active.
        EXPECT_EQ(game.engine().activeScene(), nullptr);
    }
}

TEST(SceneData, AFailedLoadKeepsTheRunningScene) {
    TestGame game;
    ASSERT_TRUE(game.LoadJson(Scene(R"({"type": "Sample", "_cost": 1})")));
    Log::StartCapture();
    EXPECT_FALSE(game.engine().LoadSceneFromJson(R"({"objects": 3})"));
    Log::StopCapture();
    // The old scene may be torn down only once the new document has proved good; "Node" comes from
    // the first load.
    ASSERT_NE(game.Find("Node"), nullptr);
}

TEST(SceneData, BuildOrderComesFromTheDataFolder) {
    const std::string dir = testing::TempDir() + "/hive_build_order";
    std::filesystem::create_directories(dir + "/scenes");
    // The position in this list is the build index: "first" is 0 and "second" is 1. The files are
    // written before the game is made, so that it can find them.
    std::ofstream(dir + "/scenes/build.json") << R"({"scenes": ["first", "second"]})";
    std::ofstream(dir + "/scenes/first.json") << R"({"objects": [{"name": "One"}]})";
    std::ofstream(dir + "/scenes/second.json") << R"({"objects": [{"name": "Two"}]})";
    EngineOptions options;
    options.dataDir = dir;
    TestGame game(std::move(options));
    EXPECT_EQ(game.engine().sceneCount(), 2);
    ASSERT_TRUE(game.LoadBuildIndex(0));
    EXPECT_EQ(game.engine().activeSceneName(), "first");
    // LoadScene just asks for the switch, so code in the current frame still sees the old objects
    // until Step has run.
    game.engine().LoadScene(1);
    EXPECT_NE(game.Find("One"), nullptr);  // switches at the end of the frame
    game.Step();
    EXPECT_EQ(game.engine().activeSceneBuildIndex(), 1);
    EXPECT_EQ(game.Find("One"), nullptr);
    EXPECT_NE(game.Find("Two"), nullptr);
    Log::StartCapture();
    // With two scenes, index 5 is out of range: the call returns false and logs one line.
    EXPECT_FALSE(game.engine().LoadSceneNow(5));
    EXPECT_EQ(Log::StopCapture().size(), 1u);
}

// A scene kept built is copied for every load after the first: the copies are the file's
// objects, a reference from one root into another lands in the copy, and a copy's changes
// never reach the next one.
TEST(SceneData, AKeptSceneLoadsAgainAsItsFileWithReferencesBetweenRootsInTheCopy) {
    const std::string dir = testing::TempDir() + "/hive_kept_scene";
    std::filesystem::create_directories(dir + "/scenes");
    std::ofstream(dir + "/scenes/build.json") << R"({"scenes": ["kept"]})";
    std::ofstream(dir + "/scenes/kept.json") << R"({"objects": [
        {"name": "Node", "components": [{"type": "Sample", "_cost": 3, "_target": "/Other:Sample"}]},
        {"name": "Other", "components": [{"type": "Sample", "_cost": 4}]}]})";
    EngineOptions options;
    options.dataDir = dir;
    TestGame game(std::move(options));
    game.engine().KeepScenesBuilt(
        true, [](nlohmann::json& doc) { doc["objects"][1]["components"][0]["_cost"] = 5; });
    for (int load = 0; load < 3; ++load) {
        ASSERT_TRUE(game.LoadBuildIndex(0)) << load;
        Sample* node = game.Find("Node")->GetComponent<Sample>();
        Sample* other = game.Find("Other")->GetComponent<Sample>();
        EXPECT_EQ(node->_cost, 3) << load;
        EXPECT_EQ(other->_cost, 5) << "the edit is applied once, before building";
        EXPECT_EQ(node->_target.get(), other) << load;
        node->_cost = 99;  // a change in play
    }
}

}  // namespace
}  // namespace hive
