/*
 * Keeps a trace of player progress beside the save. Each Commit renders the watched keys as one
 * line through Snapshot, appends it to the trace descriptor if it differs from the last one, and
 * only then commits the inner store. Wrap opens the descriptor and the destructor closes it, so
 * both last as long as the wrapper.
 */
#include "app/commit_trace_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "progress/store_keys.h"

namespace hive {

namespace {
// More than any island has.
constexpr int kMaxZones = 40;

void AppendJsonString(std::string& out, const std::string& s) {
    out += '"';
    // Unsigned matters: as a negative char, a byte from 0x80 up would pass the test for control
    // characters.
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}
}  // namespace

std::unique_ptr<CommitTraceStore> CommitTraceStore::Wrap(std::unique_ptr<KeyValueStore>& inner,
                                                         const std::string& tracePath, std::string& error) {
    const int fd = ::open(tracePath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write the commit trace " + tracePath + " (" + std::strerror(errno) + ")";
        return nullptr;
    }
    // The inner store is moved only after the open succeeded, which leaves the caller's pointer
    // intact on failure.
    return std::unique_ptr<CommitTraceStore>(new CommitTraceStore(std::move(inner), fd));
}

CommitTraceStore::~CommitTraceStore() {
    ::close(_fd);
}

// The key order is fixed, so equal states give equal text, which Commit's comparison relies on.
std::string CommitTraceStore::Snapshot() const {
    std::string line = "{";
    bool first = true;
    auto key = [&](const std::string& k) {
        if (!first) line += ", ";
        first = false;
        AppendJsonString(line, k);
        line += ": ";
    };
    auto integer = [&](const std::string& k) {
        if (!_inner->HasKey(k)) return;
        key(k);
        line += "[0, " + std::to_string(_inner->GetInt(k)) + "]";
    };
    auto real = [&](const std::string& k) {
        if (!_inner->HasKey(k)) return;
        key(k);
        // The bits are copied as an integer so no rounding hides a change: 1.0 is written as
        // 1065353216.
        const float f = _inner->GetFloat(k);
        uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        line += "[1, " + std::to_string(bits) + "]";
    };
    auto text = [&](const std::string& k) {
        if (!_inner->HasKey(k)) return;
        key(k);
        line += "[2, ";
        AppendJsonString(line, _inner->GetString(k));
        line += "]";
    };
    for (const char* k :
         {kLevelKey, kSessionsKey, kHoneyKey, kKeysKey, kActionNumberKey, kSavedKey, kNeedLoadKey})
        integer(k);
    real(kConnectionKoeffKey);
    text(kIsLevelFinishedKey);
    // The newest entry sits one below the action number: at 5, entry 4 is read.
    if (_inner->HasKey(kActionNumberKey)) text(ActionLogKey(_inner->GetInt(kActionNumberKey) - 1));
    for (int n = 1; n <= kMaxZones; ++n) integer("FlowerZone_" + std::to_string(n));
    line += "}\n";
    return line;
}

void CommitTraceStore::Commit() {
    std::string line = Snapshot();
    // _last starts empty and a snapshot is at least "{}", so the first commit writes a line.
    if (line != _last) {
        // Before the commit: a kill between the two leaves the save one line behind the trace.
        size_t done = 0;
        // write may take only part of the line or be interrupted by a signal, so the loop goes on
        // from the bytes already done.
        while (done < line.size()) {
            const ssize_t n = ::write(_fd, line.data() + done, line.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        _last = std::move(line);
    }
    _inner->Commit();
}

}  // namespace hive
