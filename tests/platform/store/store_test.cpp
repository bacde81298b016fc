/*
 * Runs one contract test over both back ends of the key-value store, in memory and SQLite, then
 * tests what only a file can show: what survives a close, a killed process, a foreign file at the
 * path and a path that cannot be written. Each test begins in an emptied folder of its own. What
 * reached the disk is judged by opening the same path again once the first store is gone.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "platform/log.h"
#include "platform/store/key_value_store.h"

// g++ 12 wrongly warns of overlapping copies in "text" + std::string once it inlines them at
// -O2 and above (its bug 105329); the copies are sound.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

namespace hive {
namespace {

namespace fs = std::filesystem;

// The process id keeps test processes running side by side apart. Calling again with the same name
// in one process wipes what the first call left there, so a test that reopens a file must keep the
// path and not ask for the folder again.
std::string FreshDir(const std::string& name) {
    const std::string dir = testing::TempDir() + "/hive_store_" + name + "_" + std::to_string(getpid());
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Lets floats be compared by representation: -0.0f == 0.0f holds, yet their bits differ, so a lost
// sign shows up only here.
uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

class Backends : public ::testing::TestWithParam<const char*> {
  protected:
    // Any parameter other than "memory" opens the SQLite store.
    std::unique_ptr<KeyValueStore> Open() {
        if (std::string(GetParam()) == "memory") return MakeMemoryStore();
        return OpenSqliteStore(_dir + "/save.db");
    }
    std::string _dir = FreshDir(GetParam());
};

TEST_P(Backends, EveryOperationBehavesAlike) {
    auto s = Open();
    const std::string odd[] = {"", "0", "Robert'); DROP TABLE kv;--", "Blüte_🐝", "FlowerZone_14"};
    // Absent keys read as defaults of every type.
    EXPECT_FALSE(s->HasKey("Honey"));
    EXPECT_EQ(s->GetInt("Honey"), 0);
    EXPECT_EQ(s->GetFloat("Honey"), 0.0f);
    EXPECT_EQ(s->GetString("Honey"), "");
    // A key holds one type; reading another type gives the default; setting replaces the type.
    s->SetInt("Honey", 175);
    EXPECT_EQ(s->GetInt("Honey"), 175);
    // No conversion takes place: the stored 175 does not read as 175.0f.
    EXPECT_EQ(s->GetFloat("Honey"), 0.0f);
    EXPECT_EQ(s->GetString("Honey"), "");
    s->SetString("Honey", "True");
    EXPECT_EQ(s->GetInt("Honey"), 0);
    EXPECT_EQ(s->GetString("Honey"), "True");
    // All keys are written before any is read back, so two keys that the store confused would show
    // as a wrong value. The quote in the third would end a string literal early if keys were
    // pasted into SQL text.
    for (const std::string& k : odd) s->SetString(k, k + "!");
    for (const std::string& k : odd) EXPECT_EQ(s->GetString(k), k + "!") << k;
    s->SetFloat("ConnectionKoeff", 1.0609f);
    s->DeleteKey("Honey");
    EXPECT_FALSE(s->HasKey("Honey"));
    s->Commit();
    EXPECT_TRUE(s->HasKey("ConnectionKoeff"));
    s->DeleteAll();
    EXPECT_FALSE(s->HasKey("ConnectionKoeff"));
    EXPECT_FALSE(s->HasKey("0"));
    s->SetInt("Level", 2);  // the store keeps working after a wipe
    EXPECT_EQ(s->GetInt("Level"), 2);
}

INSTANTIATE_TEST_SUITE_P(Store, Backends, ::testing::Values("memory", "sqlite"));

TEST(SqliteStore, ValuesSurviveAReopenBitForBit) {
    const std::string path = FreshDir("reopen") + "/save.db";
    const float floats[] = {1.03f * 1.03f,
                            -0.0f,
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    {
        auto s = OpenSqliteStore(path);
        EXPECT_FALSE(s->InMemoryOnly());
        // The count 6 here and in the loop after the reopen must match the length of floats.
        for (int i = 0; i < 6; ++i) s->SetFloat("f" + std::to_string(i), floats[i]);
        s->SetInt("min", std::numeric_limits<int32_t>::min());
        s->SetInt("max", std::numeric_limits<int32_t>::max());
        s->SetString("0", "connection Beehive_1 FlowerZone_1");
        s->SetString("gone", "x");
        s->Commit();
        // Deleted after the commit that stored it, so the key is gone on reopening only if closing
        // the store commits too.
        s->DeleteKey("gone");
    }  // closing commits the rest
    auto s = OpenSqliteStore(path);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Bits(s->GetFloat("f" + std::to_string(i))), Bits(floats[i])) << i;
    EXPECT_EQ(s->GetInt("min"), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(s->GetInt("max"), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(s->GetString("0"), "connection Beehive_1 FlowerZone_1");
    EXPECT_FALSE(s->HasKey("gone"));
}

TEST(SqliteStore, AKilledProcessLeavesTheLastCommittedFrame) {
    const std::string path = FreshDir("killed") + "/save.db";
    // Forked before any store is open, as an SQLite connection must not be carried across a fork;
    // the child opens its own.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto s = OpenSqliteStore(path);
        s->SetInt("actionNumber", 2);
        s->SetString("0", "first");
        s->SetString("1", "second");
        s->Commit();  // end of a frame
        s->SetInt("actionNumber", 3);
        s->SetString("2", "torn");
        // Leaving the block normally would close the store and commit actionNumber 3. It also
        // keeps the child from running on into the parent's checks.
        _exit(0);  // no destructor, no commit
    }
    int status = 0;
    // The parent opens the file only after the child has ended, so it reads what the child left
    // behind.
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    auto s = OpenSqliteStore(path);
    EXPECT_EQ(s->GetInt("actionNumber"), 2);
    EXPECT_EQ(s->GetString("1"), "second");
    EXPECT_FALSE(s->HasKey("2"));
}

TEST(SqliteStore, AFileThatIsNotOursIsMovedAsideAndAFreshStoreStarts) {
    for (const char* kind : {"garbage", "other program"}) {
        SCOPED_TRACE(kind);
        const std::string dir = FreshDir(kind[0] == 'g' ? "garbage" : "foreign");
        const std::string path = dir + "/save.db";
        // Garbage goes first, so it has been checked even when the second round is skipped for
        // want of the sqlite3 shell.
        if (kind[0] == 'g') {
            std::ofstream(path) << "this is not a database, just some bytes that went wrong";
        } else {
            auto other = OpenSqliteStore(dir + "/tmp.db");  // make a valid SQLite file of another schema
            other.reset();
            fs::remove(dir + "/tmp.db");
            std::string cmd = "sqlite3 '" + path + "' 'CREATE TABLE songs(title TEXT);' 2>/dev/null";
            if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "sqlite3 shell missing";
        }
        // Capture begins after the setup, so only messages from opening the bad file are counted.
        Log::StartCapture();
        auto s = OpenSqliteStore(path);
        const int messages = Log::CountContaining("moved to", LogLevel::Error);
        Log::StopCapture();
        EXPECT_EQ(messages, 1);
        EXPECT_FALSE(s->InMemoryOnly());
        s->SetInt("Level", 1);
        s->Commit();
        int aside = 0;
        for (auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().rfind("save.db.corrupt-", 0) == 0) ++aside;
        EXPECT_EQ(aside, 1);
    }
}

TEST(SqliteStore, AnUnwritableLocationKeepsTheGameInMemoryAndSaysSoOnce) {
    const std::string dir = FreshDir("unwritable");
    std::ofstream(dir + "/file") << "x";
    Log::StartCapture();
    // Unlike a folder without write permission, this path fails for root as well.
    auto s = OpenSqliteStore(dir + "/file/save.db");  // a folder that is a file: no one can write there
    s->SetInt("Honey", 200);
    s->Commit();
    s->SetInt("Honey", 201);
    // The second commit would bring a second line if the store reported every failed commit.
    s->Commit();
    const auto lines = Log::StopCapture();
    EXPECT_TRUE(s->InMemoryOnly());
    EXPECT_EQ(s->GetInt("Honey"), 201);
    // Stops the test here on a mismatch, since lines[0] is read next.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("in memory"), std::string::npos);
}

}  // namespace
}  // namespace hive
