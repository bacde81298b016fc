// The bytes of a save file, opened by the store the way the game opens it. Whatever the file
// holds, opening must not crash, and a store that says it writes to disk must read back, on
// the next start, what it committed (a damaged file that passes for sound loses progress).
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_support.h"
#include "platform/store/key_value_store.h"

using namespace hive;
namespace fs = std::filesystem;

namespace {
std::string g_dir;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    g_dir = (fs::temp_directory_path() / ("hive-fuzz-save-" + std::to_string(getpid()))).string();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::error_code ec;
    fs::remove_all(g_dir, ec);
    fs::create_directories(g_dir);
    const std::string path = g_dir + "/save.db";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    bool onDisk = false;
    {
        auto store = OpenSqliteStore(path);
        onDisk = !store->InMemoryOnly();
        // Read what the game reads at start, then play a frame that writes.
        for (const char* key :
             {"Level", "Sessions", "Honey", "Keys", "actionNumber", "0", "1", "FlowerZone_1"}) {
            store->HasKey(key);
            store->GetInt(key);
            store->GetFloat(key);
            store->GetString(key);
        }
        store->SetInt("Honey", 4242);
        store->SetString("0", "connection A-B");
        store->DeleteKey("1");
        store->Commit();
    }
    if (onDisk) {
        auto again = OpenSqliteStore(path);
        if (again->InMemoryOnly() || again->GetInt("Honey") != 4242 ||
            again->GetString("0") != "connection A-B" || again->HasKey("1"))
            __builtin_trap();  // a committed frame did not come back
    }
    fs::remove_all(g_dir, ec);
    return 0;
}
