#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/command_line.h"

namespace hive {
namespace {

TEST(CommandLine, FlagsAndBadValues) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        std::string error;
    };
    const Case cases[] = {
        {{"--headless", "--frames", "10", "--seed", "7", "--save", "/tmp/x.db"}, true, ""},
        {{"--frames"}, false, "--frames needs a value"},
        {{"--frames", "-1"}, false, "--frames needs a whole number"},
        {{"--frames", "12abc"}, false, "--frames needs a whole number"},
        {{"--frames", "99999999999999999999"}, false, "--frames needs a whole number"},
        {{"--seed", "-3"}, false, "--seed needs a whole number"},
        {{"--save", ""}, false, "--save needs a file path"},
        {{"--fly"}, false, "unknown option \"--fly\""},
        {{"check-data", "check-data"}, false, "unknown option \"check-data\""},
    };
    for (const Case& c : cases) {
        CommandLine cl;
        std::string error;
        EXPECT_EQ(ParseCommandLine(c.args, cl, error), c.ok) << c.args[0];
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    CommandLine cl;
    std::string error;
    ASSERT_TRUE(ParseCommandLine({"--headless", "--frames", "10", "--seed", "7"}, cl, error));
    EXPECT_TRUE(cl.headless);
    EXPECT_EQ(cl.frames, 10);
    EXPECT_EQ(*cl.seed, 7u);
}

int RunBinary(const std::string& args, std::string* out = nullptr) {
    const std::string cmd = std::string(HIVE_BINARY) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    char buf[512];
    std::string text;
    while (fgets(buf, sizeof buf, p)) text += buf;
    const int status = pclose(p);
    if (out) *out = text;
    return WEXITSTATUS(status);
}

TEST(Program, HeadlessRunLeavesAValidSaveAndBadFlagsExitWithUsage) {
    const std::string dir = testing::TempDir() + "/hive_program_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    std::string out;
    EXPECT_EQ(RunBinary("--headless --frames 10 --save " + dir + "/save.db", &out), 0) << out;
    EXPECT_NE(out.find("10 frames"), std::string::npos) << out;
    std::string check;
    FILE* p = popen(("sqlite3 " + dir + "/save.db 'PRAGMA integrity_check' 2>&1").c_str(), "r");
    char buf[128];
    while (p && fgets(buf, sizeof buf, p)) check += buf;
    if (p) pclose(p);
    EXPECT_EQ(check, "ok\n");
    EXPECT_EQ(RunBinary("--frames nine", &out), 2);
    EXPECT_NE(out.find("usage:"), std::string::npos);
    EXPECT_EQ(RunBinary("--version", &out), 0);
    EXPECT_NE(out.find("hive-isles"), std::string::npos);
}

}  // namespace
}  // namespace hive
