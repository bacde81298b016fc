// A recording's bytes, as a player's report may bring them: reading must give a header and a
// run of records or one error line, never a crash, and never a record past a cut.
#include <cmath>
#include <string>
#include <vector>

#include "platform/replay/recording.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hive::RecordingReader reader;
    std::string error;
    if (!reader.OpenBytes(std::vector<uint8_t>(data, data + size), "fuzz.hirec", error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    hive::Record r;
    size_t records = 0;
    while (reader.Next(r)) {
        // Each record takes at least its tag byte.
        if (++records > size) __builtin_trap();
        if (r.kind == hive::RecordKind::Resized && (r.width < 0 || r.height < 0)) __builtin_trap();
        if (r.finger < 0) __builtin_trap();
    }
    return 0;
}
