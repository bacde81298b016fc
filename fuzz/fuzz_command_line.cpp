// The command line: the input is split at NUL bytes into arguments. Parsing must give a
// command line or one error message, never a crash.
#include <string>
#include <vector>

#include "app/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args;
    std::string arg;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(arg);
            arg.clear();
        } else {
            arg += static_cast<char>(data[i]);
        }
    }
    if (size > 0) args.push_back(arg);
    hive::CommandLine cl;
    std::string error;
    const bool ok = hive::ParseCommandLine(args, cl, error);
    // Every refusal says what was wrong; an accepted line keeps its values in their ranges.
    if (!ok && error.empty()) __builtin_trap();
    if (ok && (cl.frames < -1 || cl.width < 0 || cl.height < 0 || (cl.width == 0) != (cl.height == 0)))
        __builtin_trap();
    return 0;
}
