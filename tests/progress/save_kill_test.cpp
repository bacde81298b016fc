// A game killed outright (SIGKILL) at a random frame: the save file it leaves is one the game
// committed, whole, and holds the honey of every frame but at most the one it was killed in.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "autoplay/scripted_drag.h"
#include "platform/engine.h"
#include "progress/store_keys.h"
#include "progress/user_data.h"
#include "support/temp_dir.h"

namespace hive {
namespace {

struct Report {
    int32_t frame;
    int32_t honey;
};

// The child: the first island on the save file, a first connection to the flowers, then frames
// for ever, each reported (after its commit) down the pipe.
[[noreturn]] void PlayUntilKilled(const std::string& path, int out) {
    UserData::ResetForTests();
    EngineOptions options;
    options.store = OpenSqliteStore(path);
    options.store->SetInt(kSavedKey, 1);  // past the tutorial
    Engine engine(std::move(options));
    if (!engine.LoadSceneNow(0)) _exit(3);
    engine.RunFrames(90);
    const Vec3 from = engine.activeScene()->Find("Beehive_1")->transform().position();
    const Vec3 to = engine.activeScene()->Find("FlowerZone_1")->transform().position();
    ScriptedDrag()
        .Press(from)
        .MoveTo(from)
        .MoveTo((from + to) * 0.5f)
        .MoveTo(to)
        .Hold(2)
        .Release()
        .Run(engine);
    for (int32_t frame = 0;; ++frame) {
        engine.Step();
        const Report r{frame, UserData::Honey};
        if (write(out, &r, sizeof r) != static_cast<ssize_t>(sizeof r)) _exit(4);
    }
}

TEST(SaveKill, AKilledGameLeavesACommittedSaveThatLosesAtMostOneFrameOfHoney) {
    TempDir dir;
    const std::string path = dir.Path("save.db");
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));

    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        PlayUntilKilled(path, pipeFds[1]);
    }
    close(pipeFds[1]);

    // Wait for the honey to have risen after the purchase a few times, then a random while more.
    std::vector<Report> reports;
    Report r{};
    int rises = 0;
    int extra = -1;
    while (read(pipeFds[0], &r, sizeof r) == static_cast<ssize_t>(sizeof r)) {
        if (!reports.empty() && r.honey > reports.back().honey) ++rises;
        reports.push_back(r);
        if (rises >= 2 && extra < 0) extra = std::uniform_int_distribution<int>(0, 90)(random);
        if (extra == 0) break;
        if (extra > 0) --extra;
        if (reports.size() > 20000) break;  // never: the bees bring honey within seconds
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // Frames the child finished before it died are still in the pipe.
    while (read(pipeFds[0], &r, sizeof r) == static_cast<ssize_t>(sizeof r)) reports.push_back(r);
    close(pipeFds[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended on its own: " << status;
    ASSERT_GE(rises, 2) << "no honey came in";

    int32_t biggestRise = 0;
    for (size_t i = 1; i < reports.size(); ++i)
        biggestRise = std::max(biggestRise, reports[i].honey - reports[i - 1].honey);
    const int32_t lastReported = reports.back().honey;

    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find("corrupt"), std::string::npos) << entry.path();
    auto store = OpenSqliteStore(path);
    EXPECT_FALSE(store->InMemoryOnly());
    const int32_t stored = store->GetInt(kHoneyKey);
    // Every reported frame was committed; the one in progress at the kill may have been too.
    EXPECT_GE(stored, lastReported);
    EXPECT_LE(stored, lastReported + biggestRise);
    EXPECT_GE(store->GetInt(kActionNumberKey), 1);
    EXPECT_EQ(store->GetString("0").rfind("connection Beehive_1-", 0), 0u) << store->GetString("0");
}

}  // namespace
}  // namespace hive
