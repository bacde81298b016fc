#pragma once
// The debug log: one line per message on standard error, and a capture that tests
// read to check that a warning was given once (or not at all).
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>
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

namespace detail {
// Str's pieces go to a string stream that lives in log.cpp, so that messages read as a
// stream writes them (std::hex included) without <sstream> in every unit.
class StrBuilder {
  public:
    StrBuilder();
    ~StrBuilder();
    StrBuilder(const StrBuilder&) = delete;
    StrBuilder& operator=(const StrBuilder&) = delete;

    void Put(std::string_view text);
    void Put(char c);
    void Put(bool b);
    void Put(int v);
    void Put(unsigned v);
    void Put(long v);
    void Put(unsigned long v);
    void Put(long long v);
    void Put(unsigned long long v);
    void Put(double v);
    void Put(const void* p);
    void Put(std::ios_base& (*manipulator)(std::ios_base&));
    std::string Take();

  private:
    std::ostringstream* _out;
};

template <class T>
void AppendOne(StrBuilder& b, const T& v) {
    if constexpr (std::is_same_v<T, char> || std::is_same_v<T, signed char> ||
                  std::is_same_v<T, unsigned char>) {
        b.Put(static_cast<char>(v));
    } else if constexpr (std::is_same_v<T, bool> || std::is_floating_point_v<T>) {
        b.Put(v);
    } else if constexpr (std::is_integral_v<T>) {
        if constexpr (sizeof(T) < sizeof(int)) {
            b.Put(static_cast<int>(v));
        } else {
            b.Put(v);
        }
    } else if constexpr (std::is_enum_v<T>) {
        AppendOne(b, static_cast<std::underlying_type_t<T>>(v));
    } else if constexpr (std::is_function_v<T>) {
        b.Put(&v);
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        b.Put(std::string_view(v));
    } else {
        static_assert(std::is_pointer_v<T>, "Str takes text, numbers, enums, pointers and stream flags");
        b.Put(static_cast<const void*>(v));
    }
}
}  // namespace detail

// Builds a message from pieces without <format>: Str("zone ", name, " has ", n).
template <class... Args>
std::string Str(const Args&... args) {
    detail::StrBuilder b;
    (detail::AppendOne(b, args), ...);
    return b.Take();
}

}  // namespace hive
