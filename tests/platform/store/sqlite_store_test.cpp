// The SQLite store on the disk: crashes, bad files, places it cannot write, where it lives.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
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

// Runs SQL on a file the way another program would, outside the store.
void RunSql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    // An ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    // SQLite sets the message only on failure, hence the guard against streaming a null pointer.
    // The sqlite3_free below accepts null.
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// An integer as committed to the file, read the way another program would.
int64_t CommittedInt(const std::string& path, const std::string& key) {
    sqlite3* db = nullptr;
    // Stays -1 when the file does not open, the table is missing or the key has no row. The tests
    // expect positive numbers, so a failure cannot pass for a value.
    int64_t value = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT ivalue FROM kv WHERE key = ?1", -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW) value = sqlite3_column_int64(st, 0);
        }
        // The statement must be finalized before the close, since sqlite3_close refuses a
        // connection with open statements. A null statement from a failed prepare is accepted.
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return value;
}

// The files that a store moved aside next to its save.
std::vector<std::string> AsideFiles(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        // rfind with position 0 is a prefix test. Names with -wal or -shm are left out so that a
        // save moved together with its journal files counts once.
        if (name.rfind("save.db.corrupt-", 0) == 0 && name.find("-wal") == std::string::npos &&
            name.find("-shm") == std::string::npos)
            out.push_back(entry.path().string());
    }
    return out;
}

// Runs body in a child process and returns its exit status; the child never returns.
int InChild(const std::function<int()>& body) {
    // The child works on a copy of the memory, so its failed EXPECTs would not reach the parent.
    // Bodies therefore report through their return value, with 0 for success.
    const pid_t pid = fork();
    // _exit skips the destructors of objects inherited from the test and does not flush inherited
    // stdio buffers a second time.
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal gives 128 plus its number, as in a shell: SIGKILL, 9, gives 137,
    // which stays apart from the small codes the bodies return.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class SqliteStoreTest : public ::testing::Test {
  protected:
    void SetUp() override { Log::StartCapture(); }
    void TearDown() override { Log::StopCapture(); }
    // Tests compare this with an exact number, so a message repeated in each frame fails as surely
    // as a missing one.
    int Errors() const { return Log::CountContaining("", LogLevel::Error); }

    TempDir _dir;
    // Initialized from _dir, so it has to be declared after it.
    std::string _path = _dir.Path("save.db");
};

TEST_F(SqliteStoreTest, AKilledRunKeepsExactlyTheFramesItCommitted) {
    {
        // Closed before the fork below, because an SQLite connection must not be carried into a
        // child process.
        auto store = OpenSqliteStore(_path);
        store->SetInt("Level", 2);
        store->SetString("0", "older entry");
    }
    const int status = InChild([&] {
        auto store = OpenSqliteStore(_path);
        // This wipe and the three writes after it form one committed frame, so either all four
        // reach the file or none does.
        store->DeleteAll();
        store->SetInt("Honey", 200);
        store->SetString("0", "entry");
        store->SetInt("actionNumber", 1);
        store->Commit();
        // The frame the process dies in: none of it may reach the file.
        store->SetInt("Honey", 999);
        store->SetString("1", "half an entry");
        store->DeleteKey("0");
        store->DeleteAll();
        store.release();  // no destructor, no commit: as if the process were killed
        return 0;
    });
    ASSERT_EQ(status, 0);
    // Opening after the child's death has to recover the committed frame from the journal. Honey
    // must be 200, not 999, and "0" must hold "entry" despite the uncommitted deletes, while Level
    // stays gone because its delete was committed.
    auto store = OpenSqliteStore(_path);
    EXPECT_FALSE(store->InMemoryOnly());
    EXPECT_FALSE(store->HasKey("Level"));
    EXPECT_EQ(store->GetInt("Honey"), 200);
    EXPECT_EQ(store->GetString("0"), "entry");
    EXPECT_EQ(store->GetInt("actionNumber"), 1);
    EXPECT_FALSE(store->HasKey("1"));
    EXPECT_EQ(Errors(), 0);
}

// The browser keeps the save on a file system in memory and copies the folder out between
// frames: with the journal in memory the file alone holds every commit, and a save an earlier
// build left with a log beside it (killed before any checkpoint) keeps what that log held.
TEST_F(SqliteStoreTest, AJournalInMemoryLeavesTheFileAloneAsTheWholeSave) {
    const int status = InChild([&] {
        auto store = OpenSqliteStore(_path);
        store->SetInt("Honey", 120);
        store->Commit();
        store.release();  // killed: the commit lives only in the log
        return 0;
    });
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(fs::exists(_path + "-wal"));
    {
        auto store = OpenSqliteStore(_path, StoreJournal::Memory);
        EXPECT_FALSE(store->InMemoryOnly());
        EXPECT_EQ(store->GetInt("Honey"), 120);
        for (int i = 0; i < 50; ++i) {
            store->SetInt("Honey", 200 + i);
            store->Commit();
        }
        EXPECT_FALSE(fs::exists(_path + "-wal"));
        EXPECT_FALSE(fs::exists(_path + "-journal"));
        // A copy of the file taken now, with nothing beside it, is the save as committed.
        const std::string copy = _dir.Path("copy.db");
        WriteBytes(copy, ReadBytes(_path));
        EXPECT_EQ(CommittedInt(copy, "Honey"), 249);
        // Fifty commits of one key leave the file at the size of its pages, not of its history.
        EXPECT_LE(fs::file_size(_path), 16u * 1024u);
    }
    EXPECT_EQ(OpenSqliteStore(_path)->GetInt("Honey"), 249);
    EXPECT_EQ(Errors(), 0);

    // A new save in memory starts small: its copy is what every flush writes.
    const std::string fresh = _dir.Path("fresh.db");
    {
        auto store = OpenSqliteStore(fresh, StoreJournal::Memory);
        store->SetInt("Honey", 1);
        store->SetString("0", "connect Beehive_1 FlowerZone_1");
        store->Commit();
    }
    EXPECT_LE(fs::file_size(fresh), 4u * 1024u);
    EXPECT_EQ(OpenSqliteStore(fresh)->GetString("0"), "connect Beehive_1 FlowerZone_1");
}

TEST_F(SqliteStoreTest, AFrameWithoutChangesWritesNothing) {
    auto store = OpenSqliteStore(_path);
    store->SetInt("Honey", 175);
    store->Commit();
    const std::string wal = _path + "-wal";
    // Measured while the store is open, since SQLite normally removes the journal when the last
    // connection closes.
    const auto size = fs::file_size(wal);
    const auto stamp = fs::last_write_time(wal);
    for (int frame = 0; frame < 5; ++frame) store->Commit();
    EXPECT_EQ(fs::file_size(wal), size);
    // Size alone is not enough: SQLite can write over the start of an existing journal without
    // making it longer.
    EXPECT_EQ(fs::last_write_time(wal), stamp);
    store->SetInt("Honey", 180);
    store->Commit();
    // Shows that real changes do land in this file, without which the two comparisons above would
    // prove nothing.
    EXPECT_GT(fs::file_size(wal), size);
}

// Files that are not a store of ours: each is kept, byte for byte, beside a fresh store.
struct BadFile {
    // Also used as the test name, so it has to be unique and made of letters and digits.
    const char* name;
    // Leaves the bad file at path with no store or connection still open on it.
    std::function<void(const std::string& path)> make;
};

void MakeDamagedStore(const std::string& path) {
    {
        auto store = OpenSqliteStore(path);
        // 400 values of 40 bytes are 16,000 bytes before keys and overhead, enough to pass the
        // three pages, 12,288 bytes, asserted below.
        for (int i = 0; i < 400; ++i) store->SetString(std::to_string(i), std::string(40, 'e'));
    }
    // Closing folds the journal into the file; now wreck the table's first page.
    std::string bytes = ReadBytes(path);
    ASSERT_GT(bytes.size(), 3 * 4096u);
    // Overwrites bytes 4096 to 8191, the second page. The first page, with the file header and the
    // schema, stays whole, so the file still looks like a store and the damage shows when the rows
    // are read.
    std::fill(bytes.begin() + 4096, bytes.begin() + 2 * 4096, '\xAB');
    WriteBytes(path, bytes);
}

// Pages that SQLite reads without complaint, but a key out of order: a write of that key lands
// beside the old row instead of over it, and the old row reads back on the next start.
void MakeRowsOutOfOrder(const std::string& path) {
    {
        auto store = OpenSqliteStore(path);
        // The three keys are in sorted order, so Zaved is the last of them.
        store->SetInt("Honey", 100);
        store->SetInt("Keys", 5);
        store->SetInt("Zaved", 1);
    }
    std::string bytes = ReadBytes(path);
    const size_t at = bytes.find("Zaved");
    ASSERT_NE(at, std::string::npos);
    // A second copy of the text would be left unpatched and the file would be broken in some other
    // way than intended.
    ASSERT_EQ(bytes.find("Zaved", at + 1), std::string::npos);
    // The replacement has the same length, so no offset or record size changes. Aaved sorts before
    // Honey but still lies after Keys, which breaks the order and nothing else.
    bytes.replace(at, 5, "Aaved");
    WriteBytes(path, bytes);
}

// The rows range from files that are not databases, through databases of other programs, to stores
// of ours with broken contents. CutShortHeader passes its length of 19 because the text holds
// NULs: 15 characters, three escaped bytes and the literal's closing NUL, well short of SQLite's
// 100-byte header.
const BadFile kBadFiles[] = {
    {"Text", [](const std::string& p) { WriteBytes(p, std::string(3000, 'x') + "not a save\n"); }},
    {"CutShortHeader",
     [](const std::string& p) { WriteBytes(p, std::string("SQLite format 3\0\x10\0", 19)); }},
    {"OtherProgramsTables",
     [](const std::string& p) {
         RunSql(p, "CREATE TABLE users(name TEXT); INSERT INTO users VALUES('ada');");
     }},
    {"OtherProgramsKvTable",
     [](const std::string& p) {
         RunSql(p,
                "CREATE TABLE kv(key TEXT PRIMARY KEY, type INTEGER, ivalue INTEGER, svalue TEXT);"
                "INSERT INTO kv VALUES('Honey', 0, 5, NULL);");
     }},
    {"OtherProgramsApplicationId", [](const std::string& p) { RunSql(p, "PRAGMA application_id=1234;"); }},
    {"OurIdWithoutOurTable",
     [](const std::string& p) {
         RunSql(p, "CREATE TABLE t(x); PRAGMA application_id=1212765765; PRAGMA user_version=1;");
     }},
    {"DamagedStore", MakeDamagedStore},
    {"RowsOutOfOrder", MakeRowsOutOfOrder},
};

void PrintTo(const BadFile& f, std::ostream* os) {
    *os << f.name;
}

// Adds a parameter to the plain fixture, so these tests share its log capture, _dir and _path.
class SqliteBadFileTest : public SqliteStoreTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(SqliteBadFileTest, IsMovedAsideWithOneMessageAndAFreshStoreStarts) {
    GetParam().make(_path);
    // Taken before a store touches the file, to be compared with the copy moved aside.
    const std::string original = ReadBytes(_path);
    // Catches a maker that failed, since its own ASSERTs do not stop this test and a missing file
    // would read as empty.
    ASSERT_FALSE(original.empty());
    {
        auto store = OpenSqliteStore(_path);
        EXPECT_FALSE(store->InMemoryOnly());
        // RowsOutOfOrder holds Honey as 100 and OtherProgramsKvTable as 5, so a store that
        // salvaged rows would fail here. DamagedStore does the same for the key "0" below.
        EXPECT_FALSE(store->HasKey("Honey"));
        EXPECT_FALSE(store->HasKey("0"));  // nothing of the bad file leaks into the new one
        store->SetInt("Honey", 300);
    }
    // Counted after the store has closed, so saving to the fresh file must not have added a second
    // message.
    EXPECT_EQ(Errors(), 1);
    EXPECT_EQ(Log::CountContaining("moved to " + _path + ".corrupt-", LogLevel::Error), 1);
    const std::vector<std::string> aside = AsideFiles(_dir.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadBytes(aside[0]), original);

    // The fresh file must itself pass as a good store: a second start finds 300 and logs no
    // further error.
    auto store = OpenSqliteStore(_path);
    EXPECT_FALSE(store->InMemoryOnly());
    EXPECT_EQ(store->GetInt("Honey"), 300);
    EXPECT_EQ(Errors(), 1);
}

INSTANTIATE_TEST_SUITE_P(Files, SqliteBadFileTest, ::testing::ValuesIn(kBadFiles),
                         [](const ::testing::TestParamInfo<BadFile>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(SqliteStoreTest, TwoBadFilesInOneSecondAreBothKept) {
    WriteBytes(_path, "first bad file");
    // The returned store is a temporary that dies at the end of the statement, so its file is
    // closed before the next line overwrites it.
    OpenSqliteStore(_path);
    WriteBytes(_path, "second bad file");
    OpenSqliteStore(_path);
    std::vector<std::string> contents;
    for (const std::string& f : AsideFiles(_dir.path())) contents.push_back(ReadBytes(f));
    // Directory order is unspecified, so the contents are sorted before the comparison.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first bad file", "second bad file"}));
}

TEST_F(SqliteStoreTest, ASaveHeldByAnotherRunIsNeverMovedAside) {
    {
        auto store = OpenSqliteStore(_path);
        store->SetInt("Honey", 250);
    }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(_path.c_str(), &other), SQLITE_OK);
    // In WAL mode BEGIN EXCLUSIVE alone still lets others read. The exclusive locking mode keeps
    // them out too, so the store cannot even load the save.
    ASSERT_EQ(
        sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr),
        SQLITE_OK);
    {
        auto store = OpenSqliteStore(_path);  // waits for the lock, then gives up
        // A busy file is not a bad one: the store must fall back to memory and leave the save
        // where it lies.
        EXPECT_TRUE(store->InMemoryOnly());
        store->SetInt("Honey", 1);
    }
    // Releases the lock before the last open below, which must find 250 and not the 1 that was set
    // in memory.
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(AsideFiles(_dir.path()).empty());
    EXPECT_EQ(Errors(), 1);
    EXPECT_EQ(OpenSqliteStore(_path)->GetInt("Honey"), 250);
}

TEST_F(SqliteStoreTest, AnEmptyFileBecomesAStoreQuietly) {
    // SQLite treats a file of zero bytes as a new, empty database, so there is nothing to keep
    // aside.
    WriteBytes(_path, "");
    auto store = OpenSqliteStore(_path);
    EXPECT_FALSE(store->InMemoryOnly());
    EXPECT_TRUE(AsideFiles(_dir.path()).empty());
    EXPECT_EQ(Errors(), 0);
}

TEST_F(SqliteStoreTest, ASaveOfANewerBuildIsLeftUntouchedAndTheRunStaysInMemory) {
    // Carries the same application id as OurIdWithoutOurTable but user_version 2 instead of 1,
    // plus one more column.
    RunSql(_path,
           "CREATE TABLE kv(key TEXT PRIMARY KEY, type INTEGER, ivalue INTEGER, svalue TEXT, extra BLOB);"
           "INSERT INTO kv VALUES('Honey', 0, 5, NULL, NULL);"
           "PRAGMA application_id=1212765765; PRAGMA user_version=2;");
    const std::string original = ReadBytes(_path);
    {
        auto store = OpenSqliteStore(_path);
        EXPECT_TRUE(store->InMemoryOnly());
        // Changes must still work for the length of the run, even though the commit may not touch
        // the file.
        store->SetInt("Honey", 9);
        store->Commit();
        EXPECT_EQ(store->GetInt("Honey"), 9);
    }
    // Compared after the store is destroyed, so its closing commit is covered as well.
    EXPECT_EQ(ReadBytes(_path), original);
    EXPECT_TRUE(AsideFiles(_dir.path()).empty());
    EXPECT_EQ(Log::CountContaining("newer version", LogLevel::Error), 1);
    EXPECT_EQ(Errors(), 1);
}

TEST_F(SqliteStoreTest, RowsItCannotReadAreSkippedAndTheRestIsKept) {
    {
        auto store = OpenSqliteStore(_path);
        store->SetInt("Honey", 250);
        store->SetString("0", "entry");
    }
    // Rows no build of ours writes, in a save of a build that kept no checksum (one that does
    // would be moved aside as damaged).
    RunSql(
        _path,
        "DROP TABLE kv_meta; INSERT INTO kv VALUES('future', 7, 1, NULL); INSERT INTO kv VALUES('huge', 0, "
        "1099511627776, NULL);");
    auto store = OpenSqliteStore(_path);
    EXPECT_FALSE(store->InMemoryOnly());
    EXPECT_EQ(store->GetInt("Honey"), 250);
    EXPECT_EQ(store->GetString("0"), "entry");
    EXPECT_FALSE(store->HasKey("future"));
    EXPECT_FALSE(store->HasKey("huge"));
    EXPECT_EQ(Log::CountContaining("2 entries", LogLevel::Warning), 1);
    EXPECT_EQ(Errors(), 0);
}

// Places where no save can be written: the game plays on from memory and says so once.
struct Unwritable {
    const char* name;
    // Prepares the place inside the given folder where needed, then returns the path to open.
    std::function<std::string(const TempDir& dir)> path;
};

// FolderIsAFile and UnderProc fail even for root, whom permission bits would not stop. SQLite
// opens ":memory:" with success, so the store has to notice for itself that nothing would be
// saved.
const Unwritable kUnwritable[] = {
    {"FolderIsAFile",
     [](const TempDir& d) {
         WriteBytes(d.Path("file"), "plain file");
         return d.Path("file/save.db");
     }},
    {"UnderProc", [](const TempDir&) { return std::string("/proc/hive-isles-no-such-dir/save.db"); }},
    {"SaveIsAFolder",
     [](const TempDir& d) {
         fs::create_directories(d.Path("save.db"));
         return d.Path("save.db");
     }},
    {"EmptyPath", [](const TempDir&) { return std::string(); }},
    {"SqliteMemoryName", [](const TempDir&) { return std::string(":memory:"); }},
};

void PrintTo(const Unwritable& u, std::ostream* os) {
    *os << u.name;
}

class SqliteUnwritableTest : public SqliteStoreTest, public ::testing::WithParamInterface<Unwritable> {};

TEST_P(SqliteUnwritableTest, PlaysOnInMemoryWithOneMessage) {
    const std::string path = GetParam().path(_dir);
    {
        auto store = OpenSqliteStore(path);
        EXPECT_TRUE(store->InMemoryOnly());
        // The message comes at opening, before the first change can be lost.
        EXPECT_EQ(Errors(), 1);
        for (int frame = 0; frame < 3; ++frame) {
            store->SetInt("Honey", 175 + frame);
            store->SetString(std::to_string(frame), "entry");
            store->Commit();
        }
        // The frames wrote 175, 176 and 177, and the last one counts.
        EXPECT_EQ(store->GetInt("Honey"), 177);
        EXPECT_EQ(store->GetString("2"), "entry");
        store->DeleteKey("2");
        EXPECT_FALSE(store->HasKey("2"));
    }
    // Neither the three commits nor the destructor may repeat the message.
    EXPECT_EQ(Errors(), 1);
    EXPECT_TRUE(AsideFiles(_dir.path()).empty());
    // Comparing with a std::string compares the text; two char pointers would compare addresses.
    // The folder must still be there and not have been moved or replaced.
    if (GetParam().name == std::string("SaveIsAFolder")) {
        EXPECT_TRUE(fs::is_directory(path));
    }
}

INSTANTIATE_TEST_SUITE_P(Places, SqliteUnwritableTest, ::testing::ValuesIn(kUnwritable),
                         [](const ::testing::TestParamInfo<Unwritable>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(SqliteStoreTest, ChangesThatCannotBeWrittenForWantOfSpaceAreWrittenOnceThereIsRoom) {
    // Only a child may shrink its own file size limit; the soft limit stands in for a full disk.
    const int status = InChild([&] {
        auto store = OpenSqliteStore(_path);
        store->SetInt("Honey", 1);
        // Creates the file and commits once while there is still room, so the later failure
        // happens during play and not at opening.
        store->Commit();
        // By default SIGXFSZ ends a process that writes past the limit. Ignored, it lets the write
        // fail with an error the store can handle.
        signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        if (getrlimit(RLIMIT_FSIZE, &old) != 0) return 10;
        rlimit full = old;
        // Lowers the soft limit alone. With the hard limit unchanged, the old value can be
        // restored below without special rights.
        full.rlim_cur = 64 * 1024;
        if (setrlimit(RLIMIT_FSIZE, &full) != 0) return 11;
        Log::StartCapture();
        // 1 MiB cannot fit under the 64 KiB limit, so the commit of this frame has to fail.
        store->SetString("big", std::string(1 << 20, 'b'));
        store->SetInt("Honey", 2);
        store->Commit();
        store->SetInt("Honey", 3);
        store->Commit();
        // A failed write must not turn the store into a memory-only one, or it would not try
        // again.
        if (store->InMemoryOnly()) return 12;
        if (store->GetInt("Honey") != 3 || store->GetString("big").size() != (1u << 20)) return 13;
        if (Log::CountContaining("cannot write the save file", LogLevel::Error) != 1) return 14;
        // Room again: the next attempt, a moment later, writes everything that waited.
        if (setrlimit(RLIMIT_FSIZE, &old) != 0) return 15;
        // Waits 1.1 seconds, long enough for the pause the store makes after a failed write to run
        // out.
        usleep(1100 * 1000);
        store->SetInt("Keys", 4);
        store->Commit();
        if (Log::CountContaining("is written again", LogLevel::Info) != 1) return 16;
        store.release();  // killed now: only what reached the file counts
        // The distinct codes from 10 to 17 tell the parent which check failed.
        return Log::CountContaining("", LogLevel::Error) == 1 ? 0 : 17;
    });
    ASSERT_EQ(status, 0);
    auto store = OpenSqliteStore(_path);
    EXPECT_FALSE(store->InMemoryOnly());
    // 3 was set while the limit held and Keys after it was lifted, so the retry must have written
    // both the waiting and the new changes.
    EXPECT_EQ(store->GetInt("Honey"), 3);
    EXPECT_EQ(store->GetInt("Keys"), 4);
    EXPECT_EQ(store->GetString("big").size(), 1u << 20);
}

TEST_F(SqliteStoreTest, ALockHeldByAnotherProgramDuringPlayDelaysTheWritesWithoutStallingAFrame) {
    auto store = OpenSqliteStore(_path);
    store->SetInt("Honey", 1);
    store->Commit();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(_path.c_str(), &other), SQLITE_OK);
    // Takes the write lock on a file the store already has open, so its commits are refused while
    // play goes on.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    for (int frame = 0; frame < 3; ++frame) {
        // Sets 2, 3 and 4 in turn; with no write getting through, the last value is the one that
        // has to reach the file.
        store->SetInt("Honey", 2 + frame);
        const auto start = std::chrono::steady_clock::now();
        store->Commit();
        // Waiting for the lock, as opening does, would take two seconds; a frame takes none.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    }
    EXPECT_FALSE(store->InMemoryOnly());
    // Three refused commits give one message, not three.
    EXPECT_EQ(Errors(), 1);
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Past the pause after the failed write, so the next commit tries again.
    usleep(1100 * 1000);
    store->SetInt("Keys", 7);
    store->Commit();
    // Read through a separate connection while the store is still open, since asking the store
    // would also show changes it had not written.
    EXPECT_EQ(CommittedInt(_path, "Honey"), 4);
    EXPECT_EQ(CommittedInt(_path, "Keys"), 7);
    EXPECT_EQ(Errors(), 1);
}

TEST_F(SqliteStoreTest, TheLastCommitAtExitWritesWhatALockHeldBack) {
    auto store = OpenSqliteStore(_path);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(_path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    store->SetInt("Honey", 9);
    // Refused because of the lock, which leaves Honey pending and starts the pause before a retry.
    store->Commit();
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The destructor has to try even during that pause, because there is no later frame to do it
    // and the 9 would be lost.
    store.reset();  // at once, without waiting for the retry
    EXPECT_EQ(OpenSqliteStore(_path)->GetInt("Honey"), 9);
}

// A save that can be read but not written where it lies is played from memory, untouched.
struct ReadOnlyPlace {
    const char* name;
    bool killedRun;  // the last run died after a commit that is only in the journal
    bool mount;      // a read-only mount rather than a folder without write permission
};

void PrintTo(const ReadOnlyPlace& p, std::ostream* os) {
    *os << p.name;
}

// In a child: the folder becomes a read-only mount of itself, seen by this process only.
bool MountReadOnly(const std::string& dir) {
    // The order matters. The process first gets its own mount table, then stops changes from
    // spreading to other processes, then binds the folder onto itself to make it a mount point.
    // Read-only needs the separate remount, because the first bind does not apply that flag. Gives
    // false at the first step that fails, for example for want of rights.
    return unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

// An exit status apart from 0 and from the failure codes 10 to 16 of the child below, so that the
// parent can skip the test instead of failing it.
constexpr int kCannotMount = 77;

class SqliteReadOnlyFolderTest : public SqliteStoreTest,
                                 public ::testing::WithParamInterface<ReadOnlyPlace> {};

TEST_P(SqliteReadOnlyFolderTest, IsLoadedAndPlayedInMemory) {
    const bool killedRun = GetParam().killedRun;
    {
        auto store = OpenSqliteStore(_path);
        store->SetInt("Honey", 250);
        store->SetString("0", "entry");
    }
    if (killedRun) {
        // The last run died after a commit: its frame is only in the journal beside the file.
        ASSERT_EQ(InChild([&] {
                      // Opened inside the child, whose release below skips the closing that would
                      // fold the journal into the file.
                      auto store = OpenSqliteStore(_path);
                      store->SetInt("Keys", 6);
                      store->Commit();
                      store.release();
                      return 0;
                  }),
                  0);
        // Without a filled journal this case would be no different from a clean exit.
        ASSERT_GT(fs::file_size(_path + "-wal"), 0u);
    }
    std::vector<std::string> before;
    for (const auto& e : fs::directory_iterator(_dir.path())) before.push_back(e.path().string());
    const std::string original = ReadBytes(_path);
    // Replaces the mode with read and execute for everyone. Execute is kept so that the files
    // inside can still be reached, and the rights for others matter because the child may change
    // to another user.
    fs::permissions(_dir.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    for (const std::string& f : before)
        fs::permissions(f, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Root writes anywhere: the folder only holds for a player without those rights.
    const int status = InChild([&] {
        // A read-only mount binds root too, and making one needs root's rights, so that branch
        // keeps them. The other branch gives them up, the group first, because after setuid the
        // process may no longer change it.
        if (GetParam().mount) {
            if (!MountReadOnly(_dir.path())) return kCannotMount;
        } else if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            return 10;
        }
        Log::StartCapture();
        auto store = OpenSqliteStore(_path);
        if (!store->InMemoryOnly()) return 11;
        if (store->GetInt("Honey") != 250 || store->GetString("0") != "entry") return 12;
        // Keys is in the journal alone, so the store must read that too, although SQLite
        // ordinarily wants a writable -shm file beside it.
        if (killedRun && store->GetInt("Keys") != 6) return 13;
        store->SetInt("Honey", 300);
        store->Commit();
        if (store->GetInt("Honey") != 300) return 14;
        // Closes the store before the counts, so a complaint from its last commit would show.
        store.reset();
        if (Log::CountContaining("", LogLevel::Error) != 1) return 15;
        return Log::CountContaining("progress is kept in memory only", LogLevel::Error) == 1 ? 0 : 16;
    });
    // Gives the owner write permission back before the skip and the checks, so the folder does not
    // stay locked however the test ends.
    fs::permissions(_dir.path(), fs::perms::owner_all, fs::perm_options::add);
    if (status == kCannotMount) GTEST_SKIP() << "no private read-only mount can be made here";
    EXPECT_EQ(status, 0);
    std::vector<std::string> after;
    for (const auto& e : fs::directory_iterator(_dir.path())) after.push_back(e.path().string());
    // The same number of entries before and after means that no journal or moved copy was left
    // behind.
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(ReadBytes(_path), original);
}

// Both ways the last run can end, in both kinds of place: the first flag is killedRun, the second
// mount.
const ReadOnlyPlace kReadOnlyPlaces[] = {
    {"FolderAfterACleanExit", false, false},
    {"FolderAfterAKilledRun", true, false},
    {"MountAfterACleanExit", false, true},
    {"MountAfterAKilledRun", true, true},
};

INSTANTIATE_TEST_SUITE_P(Places, SqliteReadOnlyFolderTest, ::testing::ValuesIn(kReadOnlyPlaces),
                         [](const ::testing::TestParamInfo<ReadOnlyPlace>& info) {
                             return std::string(info.param.name);
                         });

// Sets (or clears) an environment variable for one scope.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, std::optional<std::string> value) : _name(name) {
        // Copied into a string at once, because the pointer from getenv may not stay valid after
        // the setenv or unsetenv below.
        if (const char* old = std::getenv(name)) _old = old;
        // No value removes the variable, while an empty string sets it to empty. The path tests
        // need the two states apart.
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    // A variable that was not set before is removed again, not left empty.
    ~ScopedEnv() {
        if (_old) {
            setenv(_name, _old->c_str(), 1);
        } else {
            unsetenv(_name);
        }
    }

  private:
    // Holds the pointer without copying the name, so the name must outlive the object. The callers
    // pass literals.
    const char* _name;
    std::optional<std::string> _old;
};

TEST(DefaultSavePath, FollowsTheUsersDataDirectory) {
    struct Case {
        std::optional<std::string> xdg, home;
        std::string expected;
    };
    const Case cases[] = {
        {"/data/me", "/home/me", "/data/me/hive-isles/save.db"},
        {std::nullopt, "/home/me", "/home/me/.local/share/hive-isles/save.db"},
        {"", "/home/me", "/home/me/.local/share/hive-isles/save.db"},
        {"relative/dir", "/home/me", "/home/me/.local/share/hive-isles/save.db"},  // ignored, as XDG says
        {std::nullopt, std::nullopt, "hive-isles-save.db"},
    };
    for (const Case& c : cases) {
        // Both variables are set anew for each row and restored at the end of the pass, so no row
        // sees the values of the one before.
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg), home("HOME", c.home);
        EXPECT_EQ(DefaultSavePath(), c.expected) << "XDG_DATA_HOME=" << c.xdg.value_or("(unset)");
    }
}

TEST(DefaultSavePath, OpeningCreatesItsFolders) {
    TempDir dir;
    // Points into a folder that does not exist yet, so opening has to create both data and the
    // folder inside it.
    ScopedEnv xdg("XDG_DATA_HOME", dir.Path("data"));
    {
        auto store = OpenSqliteStore(DefaultSavePath());
        EXPECT_FALSE(store->InMemoryOnly());
        store->SetInt("Sessions", 1);
    }
    EXPECT_TRUE(fs::is_regular_file(dir.Path("data/hive-isles/save.db")));
    // The path is worked out again from the environment, so this has to run while xdg is still in
    // scope.
    EXPECT_EQ(OpenSqliteStore(DefaultSavePath())->GetInt("Sessions"), 1);
}

}  // namespace
}  // namespace hive
