#include "app/report_archive.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>

#include "app/session_recording.h"
#include "platform/replay/recording.h"

namespace hive {

namespace {
void Octal(char* field, size_t width, uint64_t value) {
    // width - 1 digits and a terminating zero, as every tar reads them.
    std::snprintf(field, width, "%0*llo", static_cast<int>(width - 1),
                  static_cast<unsigned long long>(value));
}

bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}
}  // namespace

bool TarWriter::Add(const std::string& name, const std::string& contents, int64_t modifiedSeconds) {
    if (name.empty() || name.size() >= 100) return false;
    char header[512] = {};
    std::memcpy(header, name.data(), name.size());
    Octal(header + 100, 8, 0644);              // mode
    Octal(header + 108, 8, 0);                 // owner
    Octal(header + 116, 8, 0);                 // group
    Octal(header + 124, 12, contents.size());  // size
    Octal(header + 136, 12, static_cast<uint64_t>(modifiedSeconds < 0 ? 0 : modifiedSeconds));
    std::memset(header + 148, ' ', 8);      // the checksum counts itself as spaces
    header[156] = '0';                      // a regular file
    std::memcpy(header + 257, "ustar", 6);  // "ustar" and its zero
    std::memcpy(header + 263, "00", 2);
    unsigned sum = 0;
    for (unsigned char c : header) sum += c;
    std::snprintf(header + 148, 8, "%06o", sum);  // six digits, a zero, and the space stays
    _bytes.append(header, 512);
    _bytes += contents;
    _bytes.append((512 - contents.size() % 512) % 512, '\0');
    return true;
}

std::string TarWriter::Finish() const {
    return _bytes + std::string(1024, '\0');
}

std::string BuildProblemReport(const std::vector<std::string>& paths, const std::string& dataDir) {
    TarWriter tar;
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    std::string contents;
    for (const std::string& path : paths)
        if (ReadFile(path, contents)) tar.Add(path.substr(path.find_last_of('/') + 1), contents, now);
    std::string why;
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(dataDir.empty() ? 0 : HashDataFolder(dataDir, why)));
    char when[32] = "";
    const std::time_t t = static_cast<std::time_t>(now);
    if (std::tm* utc = std::gmtime(&t)) std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", utc);
    tar.Add("version.txt",
            std::string("hive-isles ") + HIVE_VERSION + "\ndata " + hash + "\nreported " + when +
                "\nreplay: hive-isles --replay " + kRecentRecordingName +
                " --headless --state-json state.json\n",
            now);
    return tar.Finish();
}

}  // namespace hive
