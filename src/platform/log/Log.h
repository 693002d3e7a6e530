#pragma once
#include <string>
#include <string_view>

namespace hero {

enum class LogLevel { Debug = 0, Info = 1, Warn = 2, Error = 3, Off = 4 };

// Plain text lines to stderr and, once a file is set, to that file. Thread-safe.
// Never pass request or answer bodies, keys, receipts or tokens.
class Log {
public:
    static void SetLevel(LogLevel level);
    static LogLevel GetLevel();
    // Parses "debug", "info", "warn", "error", "off" (any case); nullopt-like false on unknown text.
    static bool ParseLevel(std::string_view text, LogLevel& out);
    // Opens (appends to) the log file; an empty path closes it. Returns false when it cannot be opened.
    static bool SetFile(const std::string& path);
    // Keeps lines off stderr (tools that print to stdout/stderr themselves).
    static void SetStderr(bool enabled);

    static void Write(LogLevel level, std::string_view line);
    static void Debug(std::string_view line) { Write(LogLevel::Debug, line); }
    static void Info(std::string_view line) { Write(LogLevel::Info, line); }
    static void Warn(std::string_view line) { Write(LogLevel::Warn, line); }
    static void Error(std::string_view line) { Write(LogLevel::Error, line); }
};

} // namespace hero
