/*
 * Moves file saves onto one background thread. Queue stores the bytes under their path and starts
 * the thread on first use; Run takes the paths in order and writes them. One mutex guards the
 * shared state, and Wait and Flush sleep on idle until Run reports a finished write.
 */
#include "tables/CacheWriter.h"

#include "platform/log/Log.h"
#include "platform/process/ProcessState.h"
#include "tables/CacheFile.h"

namespace hero {

CacheWriter& CacheWriter::Instance() {
    // A function-local static: destroyed (and so drained) when the process exits normally.
    static CacheWriter writer;
    return writer;
}

CacheWriter::~CacheWriter() {
    {
        std::lock_guard lock(mutex);
        // Set under the lock, so the worker cannot miss it between testing its condition and going
        // to sleep.
        stopping = true;
    }
    wake.notify_all();
    if (worker.joinable())
        worker.join();
}

void CacheWriter::Queue(const std::string& path, Bytes file) {
    {
        std::lock_guard lock(mutex);
        // Queuing A, B, A leaves the order A, B with A's newer bytes, so each path in order has
        // exactly one entry in queued.
        if (queued.insert_or_assign(path, std::move(file)).second)
            order.push_back(path);
        if (!worker.joinable())
            worker = std::thread([this] { Run(); });
    }
    wake.notify_one();
}

std::optional<std::string> CacheWriter::Wait(const std::string& path) {
    std::unique_lock lock(mutex);
    idle.wait(lock, [&] { return running != path && queued.find(path) == queued.end(); });
    auto it = lastError.find(path);
    return it == lastError.end() ? std::nullopt : it->second;
}

void CacheWriter::Flush() {
    std::unique_lock lock(mutex);
    idle.wait(lock, [&] { return running.empty() && queued.empty(); });
}

uint64_t CacheWriter::Completed() const {
    std::lock_guard lock(mutex);
    return completed;
}

void CacheWriter::Run() {
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [&] { return stopping || !order.empty(); });
        if (order.empty())
            return; // stopping, and nothing left to write
        std::string path = std::move(order.front());
        order.pop_front();
        auto it = queued.find(path);
        Bytes bytes = std::move(it->second);
        queued.erase(it);
        // Set before unlocking: the path has already left queued, so without this Wait and Flush
        // could return during the write.
        running = path;
        lock.unlock();
        std::optional<std::string> error = CacheFile::WriteAtomic(path, bytes);
        if (error)
            Log::Error("cache file not saved: " + *error);
        lock.lock();
        lastError[path] = std::move(error);
        running.clear();
        ++completed;
        // Waiters test different conditions, one path or everything, so all must wake.
        idle.notify_all();
    }
}

namespace {
// A reset drops folders and tables; their writes land first, before anything is dropped.
void FlushForReset() { CacheWriter::Instance().Flush(); }
const ResetHook resetHook{ResetPhase::Battle, &FlushForReset};
} // namespace

} // namespace hero
