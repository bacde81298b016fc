// The SQLite store under the faults a phone meets: a save held past the exit, a small disk,
// damaged bytes in the header or in a row, another save's journal, two copies of the game.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/store/key_value_store.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace hive {
namespace {

namespace fs = std::filesystem;

using test::ReadBytes;
using test::WriteBytes;

int InChild(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int64_t CommittedInt(const std::string& path, const std::string& key) {
    sqlite3* db = nullptr;
    int64_t value = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT ivalue FROM kv WHERE key = ?1", -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW) value = sqlite3_column_int64(st, 0);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return value;
}

// Files whose name holds `part`, the journal and index that go with a moved file not counted.
int CountFiles(const std::string& dir, const std::string& part) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        const bool companion = name.size() > 4 && (name.compare(name.size() - 4, 4, "-wal") == 0 ||
                                                   name.compare(name.size() - 4, 4, "-shm") == 0);
        if (name.find(part) != std::string::npos && !companion) ++n;
    }
    return n;
}

class SqliteFaultTest : public ::testing::Test {
  protected:
    void SetUp() override { Log::StartCapture(); }
    void TearDown() override { Log::StopCapture(); }

    // A save whose last good copy holds level 2 and 500 honey, and whose file holds 600 honey
    // and a log entry written since.
    void SaveWithAGoodCopy() {
        auto store = OpenSqliteStore(_path);
        store->SetInt("Level", 2);
        store->SetInt("Honey", 500);
        store->Commit();
        store->KeepGoodCopy();
        store->SetInt("Honey", 600);
        store->SetString("0", "connection Beehive_1-FlowerZone_1");
        store->Commit();
    }

    TempDir _dir;
    std::string _path = _dir.Path("save.db");
};

TEST_F(SqliteFaultTest, ALockHeldPastTheExitIsWaitedForABoundedTimeAndTheLossIsToldNotHidden) {
    auto store = OpenSqliteStore(_path);
    store->SetInt("Honey", 31);
    store->Commit();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(_path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    store->SetInt("Honey", 3095);
    store->Commit();
    EXPECT_FALSE(store->Saved());
    EXPECT_EQ(store->NotSavingReason(), "another program holds the save file");

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(store->CommitAtExit(0.4));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(350));
    EXPECT_LT(waited, std::chrono::seconds(3));
    EXPECT_FALSE(store->Saved());

    // The other program lets go while the game still tries: what waited is written.
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(store->CommitAtExit(0.4));
    EXPECT_TRUE(store->Saved());
    EXPECT_EQ(store->NotSavingReason(), "");
    EXPECT_EQ(CommittedInt(_path, "Honey"), 3095);
}

// In a child of its own mount namespace, the save's folder becomes a small disk.
bool MountSmallDisk(const std::string& dir, const char* size) {
    return unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("tmpfs", dir.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
}
constexpr int kCannotMount = 77;

TEST_F(SqliteFaultTest, ASmallDiskHoldsAWholeGameAndSavingComesBackWhenSpaceIsFreed) {
    const int status = InChild([&] {
        if (!MountSmallDisk(_dir.path(), "3m")) return kCannotMount;
        Log::StartCapture();
        auto store = OpenSqliteStore(_path);
        if (store->InMemoryOnly()) return 10;
        // Three islands as the game writes them: a counter after nearly every piece taken, an
        // entry with the balances after every purchase, a wipe at every island change.
        uintmax_t largestJournal = 0;
        for (int island = 1; island <= 3; ++island) {
            store->DeleteAll();
            store->SetInt("Level", island);
            for (int action = 0; action < 400; ++action) {
                store->SetString(std::to_string(action), "connection Beehive_" + std::to_string(action) +
                                                             "-FlowerZone_" + std::to_string(action % 18));
                store->SetInt("actionNumber", action + 1);
                store->SetInt("Honey", 175 + action * 13);
                store->Commit();
                for (int piece = 0; piece < 20; ++piece) {
                    store->SetInt("FlowerZone_" + std::to_string(piece % 18), 600 - action - piece);
                    store->Commit();
                }
                if (!store->Saved()) return 11;
                std::error_code ec;
                largestJournal = std::max(largestJournal, fs::file_size(_path + "-wal", ec));
            }
            store->KeepGoodCopy();
        }
        if (largestJournal > 1024 * 1024) return 12;
        // The disk fills up with something else: the game goes on, not saving, and says so.
        {
            std::ofstream ballast(_dir.Path("ballast"), std::ios::binary);
            const std::string block(64 * 1024, 'x');
            while (ballast.write(block.data(), block.size())) {
            }
        }
        // More than the journal's kept size, so that it must grow.
        for (int i = 0; i < 300; ++i) store->SetString("big" + std::to_string(i), std::string(4096, 'b'));
        store->SetInt("Honey", 7);
        store->Commit();
        if (store->Saved() || store->NotSavingReason() != "the disk is full") return 13;
        // Space is back: the next attempt, a moment later, writes everything that waited.
        fs::remove(_dir.Path("ballast"));
        usleep(1100 * 1000);
        store->SetInt("Keys", 4);
        store->Commit();
        if (!store->Saved()) return 14;
        if (Log::CountContaining("is written again", LogLevel::Info) != 1) return 15;
        store.reset();
        auto again = OpenSqliteStore(_path);
        if (again->GetInt("Honey") != 7 || again->GetInt("Keys") != 4 || again->GetInt("Level") != 3)
            return 16;
        return again->GetString("big299").size() == 4096 ? 0 : 17;
    });
    if (status == kCannotMount) GTEST_SKIP() << "no private tmpfs can be mounted here";
    EXPECT_EQ(status, 0);
}

// Damage to the file, each kind put right from the last good copy.
struct Damage {
    const char* name;
    std::function<void(std::string& bytes)> apply;
};

void PrintTo(const Damage& d, std::ostream* os) {
    *os << d.name;
}

void SetBigEndian(std::string& bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xff);
}

const Damage kDamage[] = {
    // SQLite says "unsupported file format" and reads nothing.
    {"SchemaFormatInTheHeader", [](std::string& b) { SetBigEndian(b, 44, 0xffffffffu); }},
    // The header names a format of a newer build, though our own format wrote the rows.
    {"FormatVersionInTheHeader", [](std::string& b) { SetBigEndian(b, 60, 2); }},
    {"ApplicationIdInTheHeader", [](std::string& b) { b[70] = static_cast<char>(b[70] ^ 0x10); }},
    // A value's byte: SQLite's own checks pass, the row checksum does not.
    {"AByteOfARow",
     [](std::string& b) {
         const size_t at = b.find("FlowerZone_1");
         ASSERT_NE(at, std::string::npos);
         b[at + 11] = '7';
     }},
};

class SqliteDamageTest : public SqliteFaultTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(SqliteDamageTest, IsMovedAsideAndTheLastGoodCopyTakesItsPlace) {
    SaveWithAGoodCopy();
    std::string bytes = ReadBytes(_path);
    ASSERT_FALSE(fs::exists(_path + "-wal"));  // a clean exit leaves everything in the file
    GetParam().apply(bytes);
    WriteBytes(_path, bytes);

    {
        auto store = OpenSqliteStore(_path);
        EXPECT_FALSE(store->InMemoryOnly());
        EXPECT_EQ(store->GetInt("Level"), 2);
        EXPECT_EQ(store->GetInt("Honey"), 500);
        EXPECT_FALSE(store->HasKey("0"));
        store->SetInt("Keys", 3);
    }
    EXPECT_EQ(Log::CountContaining("the last good copy, taken ", LogLevel::Error), 1);
    EXPECT_EQ(Log::CountContaining(" ago at level 2, was put in its place", LogLevel::Error), 1);
    EXPECT_EQ(Log::CountContaining("", LogLevel::Error), 1);
    EXPECT_EQ(CountFiles(_dir.path(), "save.db.corrupt-"), 1);
    // The next session plays on the restored save, from the file.
    auto store = OpenSqliteStore(_path);
    EXPECT_EQ(store->GetInt("Keys"), 3);
    EXPECT_EQ(Log::CountContaining("", LogLevel::Error), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SqliteDamageTest, ::testing::ValuesIn(kDamage),
                         [](const ::testing::TestParamInfo<Damage>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(SqliteFaultTest, ADamagedRowWithoutAGoodCopyStartsAFreshSaveAndSaysSo) {
    SaveWithAGoodCopy();
    fs::remove(_path + ".last-good");
    std::string bytes = ReadBytes(_path);
    bytes[bytes.find("Beehive_1")] = 'C';
    WriteBytes(_path, bytes);
    auto store = OpenSqliteStore(_path);
    EXPECT_FALSE(store->InMemoryOnly());
    EXPECT_FALSE(store->HasKey("Honey"));
    EXPECT_EQ(Log::CountContaining("rows do not match their checksum", LogLevel::Error), 1);
    EXPECT_EQ(Log::CountContaining("a new save was started", LogLevel::Error), 1);
}

TEST_F(SqliteFaultTest, AJournalOfAnotherSaveIsSetAsideNotReplayed) {
    const std::string otherPath = _dir.Path("other.db");
    {
        auto store = OpenSqliteStore(_path);
        store->SetInt("Honey", 31);
        store->SetString("0", "bought FlowerZone_1");
    }
    // Another save's run was killed after a commit: its frame is only in its journal.
    ASSERT_EQ(InChild([&] {
                  auto store = OpenSqliteStore(otherPath);
                  store->SetInt("Honey", 999);
                  store->Commit();
                  store->SetString("0", "upgraded Beehive_9");
                  store->Commit();
                  store.release();
                  return 0;
              }),
              0);
    ASSERT_GT(fs::file_size(otherPath + "-wal"), 0u);
    fs::copy_file(otherPath + "-wal", _path + "-wal");
    {
        auto store = OpenSqliteStore(_path);
        EXPECT_FALSE(store->InMemoryOnly());
        EXPECT_EQ(store->GetInt("Honey"), 31);
        EXPECT_EQ(store->GetString("0"), "bought FlowerZone_1");
    }
    EXPECT_EQ(Log::CountContaining("belongs to another save", LogLevel::Error), 1);
    EXPECT_EQ(CountFiles(_dir.path(), "save.db-wal.foreign-"), 1);
    EXPECT_EQ(CountFiles(_dir.path(), "corrupt"), 0);
    EXPECT_EQ(CommittedInt(_path, "Honey"), 31);
    // Its own journal, after its own killed run, is replayed as ever.
    ASSERT_EQ(InChild([&] {
                  auto store = OpenSqliteStore(_path);
                  store->SetInt("Honey", 32);
                  store->Commit();
                  store.release();
                  return 0;
              }),
              0);
    EXPECT_EQ(OpenSqliteStore(_path)->GetInt("Honey"), 32);
    EXPECT_EQ(Log::CountContaining("", LogLevel::Error), 1);
}

TEST_F(SqliteFaultTest, TwoCopiesStartedTogetherOnANewSaveLeaveOnePlayingAndRefuseTheOther) {
    for (int trial = 0; trial < 10; ++trial) {
        const std::string path = _dir.Path("new" + std::to_string(trial) + ".db");
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        std::vector<pid_t> children;
        for (int copy = 0; copy < 2; ++copy) {
            const pid_t pid = fork();
            if (pid == 0) {
                close(go[1]);
                char c;
                if (read(go[0], &c, 1) != 0) _exit(20);  // both start when the pipe closes
                std::string inUse;
                auto store = OpenSqliteStore(path, StoreJournal::Wal, &inUse);
                if (!store) _exit(inUse.find("another copy of the game") != std::string::npos ? 3 : 21);
                if (store->InMemoryOnly()) _exit(22);
                store->SetInt("Honey", 100 + copy);
                store->Commit();
                usleep(200 * 1000);  // still playing while the other starts
                store->SetInt("Keys", copy);
                store.reset();
                _exit(0);
            }
            children.push_back(pid);
        }
        close(go[0]);
        close(go[1]);
        std::vector<int> codes;
        for (pid_t pid : children) {
            int status = 0;
            waitpid(pid, &status, 0);
            codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        }
        std::sort(codes.begin(), codes.end());
        EXPECT_EQ(codes, (std::vector<int>{0, 3})) << "trial " << trial;
        const int64_t honey = CommittedInt(path, "Honey");
        EXPECT_EQ(CommittedInt(path, "Keys"), honey - 100) << "trial " << trial;
    }
    EXPECT_EQ(CountFiles(_dir.path(), "corrupt"), 0);
}

}  // namespace
}  // namespace hive
