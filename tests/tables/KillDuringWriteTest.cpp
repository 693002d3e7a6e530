// Processes killed (SIGKILL) at random points while they rewrite a table cache file or the local
// save. After every kill the file must load whole or be missing, never damaged, and hold at least
// the last version the writer acknowledged: what was acknowledged is never lost.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <thread>

#include "state/LocalData.h"
#include "tables/CacheFile.h"

namespace hero::test {
namespace {

namespace fs = std::filesystem;

// A payload that says which version it is and can tell when any of its bytes changed.
struct Kind {
    const char* name;
    std::function<Bytes(uint32_t)> make;
    // The version a loaded payload holds, or -1 when it is not one of ours intact.
    std::function<int64_t(const Bytes&)> version;
};

void PrintTo(const Kind& k, std::ostream* os) { *os << k.name; }

Bytes TablePayload(uint32_t v) {
    // Large enough that a write takes a while, so kills land inside writes.
    Bytes b(256 * 1024);
    std::mt19937 rng(v);
    for (auto& x : b)
        x = static_cast<uint8_t>(rng());
    std::memcpy(b.data(), &v, sizeof v);
    return b;
}

int64_t TableVersion(const Bytes& b) {
    if (b.size() != 256 * 1024)
        return -1;
    uint32_t v = 0;
    std::memcpy(&v, b.data(), sizeof v);
    return TablePayload(v) == b ? int64_t(v) : -1;
}

Bytes SavePayload(uint32_t v) {
    LocalData::SaveRecord r;
    r.superPower = float(v % 100);
    r.training = 1.5f;
    r.refreshMillis = double(v);
    for (int i = 0; i < 2000; ++i)
        r.offers.push_back({i, int32_t(v)}); // equipment ids are unique in a save
    return LocalData::EncodeRecord(r);
}

int64_t SaveVersion(const Bytes& b) {
    std::optional<LocalData::SaveRecord> r = LocalData::DecodeRecord(b);
    if (!r)
        return -1;
    const auto v = static_cast<uint32_t>(r->refreshMillis);
    return SavePayload(v) == b ? int64_t(v) : -1;
}

class KillDuringWrite : public ::testing::TestWithParam<Kind> {};

TEST_P(KillDuringWrite, TheFileLoadsWholeWithEveryAcknowledgedWrite) {
    const Kind& kind = GetParam();
    fs::path dir = fs::temp_directory_path() / ("hero_kill_" + std::to_string(::getpid()) + "_" + kind.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / "file.dat").string();
    std::mt19937 rng(11);
    uint32_t next = 1;
    int kills = 0, survived = 0;
    constexpr int KILLS = 30;
    for (int k = 0; k < KILLS; ++k) {
        int ack[2];
        ASSERT_EQ(::pipe(ack), 0);
        const uint32_t first = next;
        pid_t pid = ::fork();
        if (pid == 0) {
            ::close(ack[0]);
            for (uint32_t v = first;; ++v) {
                if (CacheFile::Save(path, kind.make(v)))
                    ::_exit(3);
                if (::write(ack[1], &v, sizeof v) != sizeof v)
                    ::_exit(4);
            }
        }
        ::close(ack[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + rng() % 40000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << status;
        ++kills;
        // Every acknowledgement that made it into the pipe before the kill.
        int64_t acked = int64_t(first) - 1;
        uint32_t v = 0;
        while (::read(ack[0], &v, sizeof v) == sizeof v)
            acked = v;
        ::close(ack[0]);

        CacheFile::LoadResult loaded = CacheFile::Load(path);
        ASSERT_NE(loaded.status, CacheFile::Status::Damaged) << "kill " << k << ": " << loaded.error;
        int64_t held = 0;
        if (loaded.status == CacheFile::Status::Loaded) {
            held = kind.version(loaded.payload);
            ASSERT_GE(held, 0) << "kill " << k << ": the payload is not a version written whole";
        }
        // At least the acknowledged write; at most the one in flight when the kill came.
        EXPECT_GE(held, acked) << "kill " << k << ": an acknowledged write was lost";
        EXPECT_LE(held, acked + 1) << "kill " << k;
        survived += held >= acked;
        next = static_cast<uint32_t>(std::max<int64_t>(held, acked) + 1);
    }
    std::printf("%s: %d of %d kills survived, %u versions written\n", kind.name, survived, kills, next - 1);
    EXPECT_GT(next, 2u) << "no writes finished between the kills; the test proved nothing";
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Files, KillDuringWrite,
                         ::testing::Values(Kind{"TableCache", TablePayload, TableVersion},
                                           Kind{"LocalSave", SavePayload, SaveVersion}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace hero::test
