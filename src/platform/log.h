#pragma once
// The debug log: one line per message on standard error, and a capture that tests
// read to check that a warning was given once (or not at all).
#include <sstream>
#include <string>
#include <vector>

namespace hive {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

class Log {
public:
    static void Write(LogLevel level, const std::string& message);
    static void Debug(const std::string& m) { Write(LogLevel::Debug, m); }
    static void Info(const std::string& m) { Write(LogLevel::Info, m); }
    static void Warn(const std::string& m) { Write(LogLevel::Warning, m); }
    static void Error(const std::string& m) { Write(LogLevel::Error, m); }

    // Lines below this level are not printed (they are still captured).
    static void SetLevel(LogLevel level);
    static LogLevel Level();

    // Tests: every line written from now on is kept (level and text) until StopCapture.
    struct Line {
        LogLevel level;
        std::string text;
    };
    static void StartCapture();
    static std::vector<Line> StopCapture();
    static const std::vector<Line>& Captured();
    static int CountContaining(const std::string& fragment, LogLevel atLeast = LogLevel::Debug);
};

// Builds a message from pieces without <format>: Str("zone ", name, " has ", n).
template <class... Args>
std::string Str(const Args&... args) {
    std::ostringstream out;
    (out << ... << args);
    return out.str();
}

}  // namespace hive
