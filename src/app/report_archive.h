#pragma once
// The archive of a problem report, as the window, the command line and the browser make it.
#include <cstdint>
#include <string>
#include <vector>

namespace hive {

// A tar archive built in memory (POSIX ustar: a 512-byte header a file, its bytes padded to
// 512, two empty blocks at the end). The files of a report are small.
class TarWriter {
  public:
    // False when the name does not fit the header (100 bytes).
    bool Add(const std::string& name, const std::string& contents, int64_t modifiedSeconds);
    // The archive with its end blocks.
    std::string Finish() const;

  private:
    std::string _bytes;
};

// The archive of the given files, each under its own name; files that are not there are left
// out. version.txt (the program's version, the data folder's hash, when) always goes in.
std::string BuildProblemReport(const std::vector<std::string>& paths, const std::string& dataDir);

}  // namespace hive
