#include "app/data_dir.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace hive {

namespace fs = std::filesystem;

namespace {

bool HoldsData(const fs::path& dir) {
    std::error_code ec;
    return fs::is_regular_file(dir / "scenes" / "build.json", ec);
}

// The running program's own file; empty where the system does not say.
fs::path ProgramFile() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self;
}

bool SameFolder(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

}  // namespace

std::string FindDataDir(std::string& whyNot) {
    const fs::path program = ProgramFile();
    std::vector<fs::path> looked;
    if (!program.empty()) {
        const fs::path folder = program.parent_path();
        for (const fs::path& candidate : {folder / HIVE_DATA_FROM_BINDIR, folder / "data"}) {
            const fs::path dir = candidate.lexically_normal();
            if (HoldsData(dir)) return dir.string();
            looked.push_back(dir);
        }
        if (SameFolder(folder, HIVE_BUILD_DIR) && HoldsData(HIVE_DATA_DIR)) return HIVE_DATA_DIR;
    } else if (HoldsData(HIVE_DATA_DIR)) {
        return HIVE_DATA_DIR;  // no way to know where we are: the folder the build was made for
    }
    whyNot = "cannot find the game's data (scenes/build.json)";
    for (size_t i = 0; i < looked.size(); ++i) whyNot += (i == 0 ? " in " : " or ") + looked[i].string();
    return "";
}

}  // namespace hive
