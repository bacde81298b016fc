// The program and its save, run as a player runs it: what it says and how it ends when its
// progress cannot be saved, and one game per save.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "app/run_setup.h"
#include "platform/store/key_value_store.h"
#include "support/temp_dir.h"

namespace hive {
namespace {

std::string RunProgram(const std::string& args, int& code) {
    FILE* p = popen((std::string(HIVE_BINARY) + " " + args + " 2>&1").c_str(), "r");
    std::string text;
    char buf[512];
    while (p && fgets(buf, sizeof buf, p)) text += buf;
    code = p ? WEXITSTATUS(pclose(p)) : -1;
    return text;
}

nlohmann::json ReadJson(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::json::parse(text.str(), nullptr, false);
}

int Lines(const std::string& text, const std::string& part) {
    int n = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) n += line.find(part) != std::string::npos;
    return n;
}

TEST(SaveAtExit, ASaveAnotherProgramHoldsEndsTheRunWithStatusThreeAndOneLineSayingWhy) {
    TempDir dir;
    const std::string save = dir.Path("save.db");
    { OpenSqliteStore(save)->SetInt("Honey", 31); }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(save.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    int code = 0;
    const std::string out =
        RunProgram("--headless --frames 30 --save " + save + " --state-json " + dir.Path("state.json"), code);
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(code, kExitNotSaved) << out;
    EXPECT_EQ(Lines(out, "progress was not saved to " + save + ": another program holds the save file"), 1)
        << out;
    const nlohmann::json state = ReadJson(dir.Path("state.json"));
    ASSERT_TRUE(state.is_object());
    EXPECT_EQ(state["saved"], false);
}

TEST(SaveAtExit, ASecondCopyOnTheSameSaveIsRefusedAtOnceAndLeavesTheSaveAlone) {
    TempDir dir;
    const std::string save = dir.Path("save.db");
    auto first = OpenSqliteStore(save);  // the first copy, still playing
    first->SetInt("Honey", 444);
    first->Commit();
    int code = 0;
    // refused before it plays: no frame is run, and it does not wait for the first copy to end
    const std::string out = RunProgram("--headless --frames 30 --save " + save, code);
    EXPECT_EQ(code, 1) << out;
    EXPECT_EQ(Lines(out, "another copy of the game is playing on the save file " + save), 1) << out;
    EXPECT_EQ(Lines(out, "frames of"), 0) << out;
    first->SetInt("Keys", 5);
    first.reset();
    auto after = OpenSqliteStore(save);
    EXPECT_EQ(after->GetInt("Honey"), 444);
    EXPECT_EQ(after->GetInt("Keys"), 5);
}

}  // namespace
}  // namespace hive
