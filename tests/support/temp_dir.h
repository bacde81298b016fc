#pragma once
// A fresh directory under /tmp for one test, removed with everything in it afterwards:
// where tests put their SQLite saves.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace hive {

class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "hive-test-XXXXXX").string();
        if (mkdtemp(pattern.data())) _path = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        if (!_path.empty()) std::filesystem::remove_all(_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return _path; }
    std::string Path(const std::string& name) const { return _path + "/" + name; }

  private:
    std::string _path;
};

}  // namespace hive
