#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/bytes/ByteStream.h"

namespace hero {

// Writes table cache files on a thread of its own, so applying an answer never waits for the
// disk. Each file is written whole and atomically (CacheFile::WriteAtomic). Writes of one file
// land in the order they were queued, and a file queued again before its earlier write began is
// written once, with the newest bytes, so an older write can never replace a newer one. Loading
// a file waits for its queued write; the process exit waits for all of them.
class CacheWriter {
public:
    static CacheWriter& Instance();

    CacheWriter() = default;
    ~CacheWriter(); // finishes every queued write, then stops the thread
    CacheWriter(const CacheWriter&) = delete;
    CacheWriter& operator=(const CacheWriter&) = delete;

    // Queues the whole file's bytes for path.
    void Queue(const std::string& path, Bytes file);
    // Waits until no write of path is queued or running; returns the error of its last write
    // (nullopt when it succeeded or there was none).
    std::optional<std::string> Wait(const std::string& path);
    // Waits until every queued write is done.
    void Flush();
    // Writes finished since the writer started (failed ones included).
    uint64_t Completed() const;

private:
    void Run();

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::map<std::string, Bytes> queued;     // newest bytes per file
    std::deque<std::string> order;           // files in the order first queued
    std::string running;                     // file being written, empty when none
    std::map<std::string, std::optional<std::string>> lastError;
    uint64_t completed = 0;
    bool stopping = false;
    std::thread worker;
};

} // namespace hero
