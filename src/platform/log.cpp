/*
 * Sends log messages to stderr and, while capturing, keeps them in memory to be read or counted.
 * The level, the capture flag and the lines are file-wide state shared by the Log functions.
 * StrBuilder is separate from that state: it gathers values of mixed types into one string through
 * a stream it owns.
 */
#include "platform/log.h"

#include <cstdio>
#include <sstream>

namespace hive {
namespace {
LogLevel g_level = LogLevel::Info;
bool g_capturing = false;
std::vector<Log::Line> g_lines;

const char* Prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "log";
}
}  // namespace

void Log::Write(LogLevel level, const std::string& message) {
    // Kept before the level test, so a capture also holds messages too low to be printed, such as
    // Debug lines at the default Info level.
    if (g_capturing) g_lines.push_back({level, message});
    if (level < g_level) return;
    std::fprintf(stderr, "hive-isles: %s: %s\n", Prefix(level), message.c_str());
}

namespace detail {
StrBuilder::StrBuilder() : _out(new std::ostringstream()) {}
StrBuilder::~StrBuilder() {
    delete _out;
}
void StrBuilder::Put(std::string_view text) {
    *_out << text;
}
void StrBuilder::Put(char c) {
    *_out << c;
}
void StrBuilder::Put(bool b) {
    *_out << b;
}
void StrBuilder::Put(int v) {
    *_out << v;
}
void StrBuilder::Put(unsigned v) {
    *_out << v;
}
void StrBuilder::Put(long v) {
    *_out << v;
}
void StrBuilder::Put(unsigned long v) {
    *_out << v;
}
void StrBuilder::Put(long long v) {
    *_out << v;
}
void StrBuilder::Put(unsigned long long v) {
    *_out << v;
}
void StrBuilder::Put(double v) {
    *_out << v;
}
void StrBuilder::Put(const void* p) {
    *_out << p;
}
// A manipulator stays in force for later values: after std::hex, 255 is written as ff.
void StrBuilder::Put(std::ios_base& (*manipulator)(std::ios_base&)) {
    *_out << manipulator;
}
std::string StrBuilder::Take() {
    return _out->str();
}
}  // namespace detail

void Log::SetLevel(LogLevel level) {
    g_level = level;
}
LogLevel Log::Level() {
    return g_level;
}

void Log::StartCapture() {
    // A new capture starts empty, discarding lines that an earlier one left behind.
    g_lines.clear();
    g_capturing = true;
}

std::vector<Log::Line> Log::StopCapture() {
    g_capturing = false;
    std::vector<Line> out;
    // The swap hands the lines over and empties the shared list, so Captured and CountContaining
    // find nothing after this.
    out.swap(g_lines);
    return out;
}

const std::vector<Log::Line>& Log::Captured() {
    return g_lines;
}

int Log::CountContaining(const std::string& fragment, LogLevel atLeast) {
    int n = 0;
    for (const Line& l : g_lines)
        if (l.level >= atLeast && l.text.find(fragment) != std::string::npos) ++n;
    return n;
}

}  // namespace hive
