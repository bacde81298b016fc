#include "platform/log.h"

#include <cstdio>

namespace hive {
namespace {
LogLevel g_level = LogLevel::Info;
bool g_capturing = false;
std::vector<Log::Line> g_lines;

const char* Prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "log";
}
}  // namespace

void Log::Write(LogLevel level, const std::string& message) {
    if (g_capturing) g_lines.push_back({level, message});
    if (level < g_level) return;
    std::fprintf(stderr, "hive-isles: %s: %s\n", Prefix(level), message.c_str());
}

void Log::SetLevel(LogLevel level) { g_level = level; }
LogLevel Log::Level() { return g_level; }

void Log::StartCapture() {
    g_lines.clear();
    g_capturing = true;
}

std::vector<Log::Line> Log::StopCapture() {
    g_capturing = false;
    std::vector<Line> out;
    out.swap(g_lines);
    return out;
}

const std::vector<Log::Line>& Log::Captured() { return g_lines; }

int Log::CountContaining(const std::string& fragment, LogLevel atLeast) {
    int n = 0;
    for (const Line& l : g_lines)
        if (l.level >= atLeast && l.text.find(fragment) != std::string::npos) ++n;
    return n;
}

}  // namespace hive
