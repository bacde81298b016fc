// The state report of --state-json: what it says about an island in play, and the program
// writing it after its last frame.
#include "app/state_report.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "autoplay/scripted_drag.h"
#include "flowers/flower_box.h"
#include "progress/user_data.h"
#include "support/temp_dir.h"
#include "support/test_game.h"

namespace hive {
namespace {

// One report object is read twice, with the zone bought and then cleared, so it has to follow an
// island that changes under it.
TEST(StateReport, SaysWhereThePlayerStandsOnTheFirstIsland) {
    TestGame game;
    StateReport report(game.engine());
    game.store().SetInt("Saved", 1);  // past the tutorial, which holds back the other hives
    ASSERT_TRUE(game.LoadBuildIndex(0));
    game.StepSeconds(1.5);
    const Vec3 hive = game.Find("Beehive_1")->transform().position();
    const Vec3 zone = game.Find("FlowerZone_1")->transform().position();
    ScriptedDrag()
        .Press(hive)
        .MoveTo(hive)
        .MoveTo((hive + zone) * 0.5f)
        .MoveTo(zone)
        .Hold(2)
        .Release()
        .Run(game.engine());

    const nlohmann::json j = nlohmann::json::parse(report.Json());
    EXPECT_EQ(j["level"], 1);
    EXPECT_EQ(j["scene"], 0);
    EXPECT_EQ(j["honey"], UserData::Honey);
    EXPECT_LT(UserData::Honey, 175) << "the connection was paid for";
    EXPECT_EQ(j["keys"], 0);
    // The hive is looked for at the front of the list and the zone at the back, so the test also
    // holds if the drag links them through a node in between, as two connections instead of one.
    ASSERT_GE(j["connections"].size(), 1u);
    EXPECT_EQ(j["connections"][0][0], "Beehive_1");
    EXPECT_EQ(j["connections"].back()[1], "FlowerZone_1");
    EXPECT_EQ(j["zones"]["FlowerZone_1"]["state"], "bought");
    EXPECT_EQ(j["zones"]["FlowerZone_1"]["pieces"],
              game.Get<FlowerBox>("FlowerZone_1")->FlowerPiecesNumber());
    EXPECT_EQ(j["zones"]["FlowerZone_14"]["state"], "locked");
    EXPECT_EQ(j["hives"]["Beehive_1"]["level"], 1);

    // A zone gone by clearing is still reported, with the count it was cleared at.
    FlowerBox* first = game.Get<FlowerBox>("FlowerZone_1");
    while (game.Get<FlowerBox>("FlowerZone_1") && !first->IsMined()) first->PickResource();
    // The loop above looks the box up by name before it reads first, so the pointer is not used
    // once the component is gone. The step gives the clearing a frame to finish before the second
    // report.
    game.Step();
    const nlohmann::json after = nlohmann::json::parse(report.Json());
    // The whole object is compared, so a cleared zone must report these two fields and no others.
    EXPECT_EQ(after["zones"]["FlowerZone_1"], (nlohmann::json{{"state", "cleared"}, {"pieces", 0}}));
    EXPECT_EQ(after["hives"]["FlowerZone_1"]["level"], 1) << "the cleared zone's hive";
    bool buyable = false;
    for (const auto& [name, z] : after["zones"].items()) buyable = buyable || z["state"] == "buyable";
    EXPECT_TRUE(buyable) << "a neighbour of the cleared zone opens: " << after["zones"].dump();
}

// Runs the program through the shell and returns what it printed, stderr included, so that error
// messages can be searched too. args is not quoted, so a path in it must hold no spaces. code gets
// the exit status, or -1 when the pipe could not be opened.
std::string RunProgramText(const std::string& args, int& code) {
    FILE* p = popen((std::string(HIVE_BINARY) + " " + args + " 2>&1").c_str(), "r");
    std::string text;
    char buf[512];
    while (p && fgets(buf, sizeof buf, p)) text += buf;
    code = p ? WEXITSTATUS(pclose(p)) : -1;
    return text;
}

TEST(StateReport, TheProgramWritesItAfterTheLastFrameOrSaysWhyNot) {
    TempDir dir;
    int code = 0;
    std::string out = RunProgramText(
        "--headless --frames 5 --save " + dir.Path("save.db") + " --state-json " + dir.Path("state.json"),
        code);
    ASSERT_EQ(code, 0) << out;
    std::ifstream in(dir.Path("state.json"));
    std::stringstream text;
    text << in.rdbuf();
    const nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
    ASSERT_TRUE(j.is_object()) << text.str();
    for (const char* key : {"level", "scene", "honey", "keys", "connections", "zones", "hives"})
        EXPECT_TRUE(j.contains(key)) << key;
    EXPECT_EQ(j["saved"], true);
    EXPECT_EQ(j["zones"]["FlowerZone_1"]["state"], "bought");

    out = RunProgramText(
        "--headless --frames 1 --save " + dir.Path("save.db") + " --state-json " + dir.Path("no/such/x.json"),
        code);
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find("cannot write the state report"), std::string::npos) << out;
    out = RunProgramText("--help", code);
    EXPECT_NE(out.find("--state-json FILE"), std::string::npos);
}

}  // namespace
}  // namespace hive
