/*
 * Filters lines by level and writes them to stderr and an optional file. The level and the stderr
 * switch are atomics, so a line below the level is dropped without taking the lock; gMutex guards
 * gFile and keeps the lines of different threads from mixing.
 */
#include "platform/log/Log.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace hero {
namespace {

std::mutex gMutex;
std::atomic<int> gLevel{static_cast<int>(LogLevel::Info)};
std::atomic<bool> gStderr{true};
FILE* gFile = nullptr;

const char* LevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warn: return "warn";
    case LogLevel::Error: return "error";
    default: return "off";
    }
}

} // namespace

void Log::SetLevel(LogLevel level) { gLevel = static_cast<int>(level); }
LogLevel Log::GetLevel() { return static_cast<LogLevel>(gLevel.load()); }
void Log::SetStderr(bool enabled) { gStderr = enabled; }

// On unknown text out keeps its old value. "warning" is accepted beside the names LevelName gives.
bool Log::ParseLevel(std::string_view text, LogLevel& out) {
    std::string t(text);
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::tolower(c); });
    static constexpr LogLevel all[] = {LogLevel::Debug, LogLevel::Info, LogLevel::Warn, LogLevel::Error, LogLevel::Off};
    for (LogLevel l : all) {
        if (t == LevelName(l)) {
            out = l;
            return true;
        }
    }
    if (t == "warning") {
        out = LogLevel::Warn;
        return true;
    }
    return false;
}

bool Log::SetFile(const std::string& path) {
    std::lock_guard lock(gMutex);
    // The old file is closed before the new one is opened, so a failed open leaves file logging
    // off.
    if (gFile) {
        std::fclose(gFile);
        gFile = nullptr;
    }
    if (path.empty())
        return true;
    gFile = std::fopen(path.c_str(), "a");
    return gFile != nullptr;
}

void Log::Write(LogLevel level, std::string_view line) {
    // A threshold of Off (4) stops even Error (3). The second test is needed for a line written at
    // level Off itself, as 4 < 4 is false.
    if (static_cast<int>(level) < gLevel.load() || level == LogLevel::Off)
        return;
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    std::lock_guard lock(gMutex);
    // The precision in %.*s is needed because a string_view need not end in a null character.
    if (gStderr)
        std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(line.size()), line.data());
    if (gFile) {
        std::fprintf(gFile, "%s [%s] %.*s\n", stamp, LevelName(level), static_cast<int>(line.size()), line.data());
        // Flushing each line hands it to the system at once, so a later crash of the process does
        // not lose it.
        std::fflush(gFile);
    }
}

} // namespace hero
