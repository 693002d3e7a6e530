// The settings file. It is either read, every value trimmed and on one line, or refused with a
// message; reading it never depends on anything but its bytes.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "platform/settings/AppSettings.h"

using namespace hero;

namespace {
// Set once by LLVMFuzzerInitialize and overwritten by each input; the process id in the name keeps
// parallel fuzzing processes from sharing a file.
std::string g_path;

bool Trimmed(const std::string& v) {
    // The empty case comes first because front() and back() need a character. The casts matter
    // too, since isspace is undefined for a negative char.
    return v.empty() || (!std::isspace(static_cast<unsigned char>(v.front())) &&
                         !std::isspace(static_cast<unsigned char>(v.back())));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every input rewrites the file, so a memory file system is preferred to the disk where there
    // is one.
    std::filesystem::path dir = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    g_path = (dir / ("hero-fuzz-settings-" + std::to_string(getpid()) + ".conf")).string();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        // The inner scope closes the stream, so all bytes are flushed before Parse opens the file.
        std::ofstream out(g_path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const std::vector<std::string> args = {"hero", "--config", g_path};
    AppSettings first;
    bool ok = first.Parse(args, {});
    if (!ok) {
        FUZZ_CHECK(!first.error().empty(), "a refused file without a message");
        return 0;
    }
    for (const char* key : {AppSettings::DATA_DIR, AppSettings::GAME_URL, AppSettings::GAME_TEST_URL,
                            AppSettings::BATTLE_ADDR, AppSettings::CRYPTO_KEY, AppSettings::DEVICE_ID,
                            AppSettings::LOG_LEVEL}) {
        std::optional<std::string> v = first.Find(key);
        if (!v)
            continue;
        FUZZ_CHECK(v->find('\n') == std::string::npos, "value of %s spans lines", key);
        FUZZ_CHECK(Trimmed(*v), "value of %s is not trimmed", key);
    }
    // A fresh object, so nothing kept by the first can hide a difference.
    AppSettings second;
    FUZZ_CHECK(second.Parse(args, {}), "the same file read twice gave different verdicts");
    // The optionals are compared whole, so a key missing from both counts as equal.
    for (const char* key : {AppSettings::DATA_DIR, AppSettings::CRYPTO_KEY, AppSettings::GAME_URL})
        FUZZ_CHECK(first.Find(key) == second.Find(key), "the same file read twice gave different values");
    return 0;
}
