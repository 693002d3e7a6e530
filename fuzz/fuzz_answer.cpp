// The answer dispatch: Base64, the cipher on the default key, JSON, then every section applied to
// the player state. Whatever the bytes, exactly one of the request's three handlers hears of it.
// The first byte chooses whether the rest is sent through the cipher first (a well-formed body
// around a fuzzed JSON text) or handed over as the raw body.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "platform/log/Log.h"
#include "platform/settings/AppSettings.h"
#include "protocol/Crypto.h"
#include "protocol/NetworkManager.h"

using namespace hero;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Answers may carry tables, which are cached on disk: keep them out of the player's folder,
    // and in memory where there is a memory file system (every table answer writes its cache).
    std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string dir = (base / ("hero-fuzz-answer-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    static std::string g_dir = dir;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(g_dir, ec);
    });
    AppSettings::Instance().Set(AppSettings::DATA_DIR, dir);
    Log::SetStderr(false);
    Log::SetLevel(LogLevel::Error);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) {
        std::optional<std::string> sealed = Crypto::AesEncrypt(text);
        if (!sealed)
            return 0; // only an empty text does not encrypt
        text = *sealed;
    }
    NetworkManager::ResetInstance();
    NetworkManager& net = NetworkManager::Instance();
    net.SetServerBase("http://127.0.0.1:9");
    int success = 0, error = 0, fail = 0;
    net.OnProtocolSuccessCB = [&](const JsonValue&) { ++success; };
    net.OnProtocolErrorCB = [&](int, const std::string&) { ++error; };
    net.OnProtocolFailCB = [&](const std::string&) { ++fail; };
    net.OnProtocolSuccess(text, {});
    FUZZ_CHECK(success + error + fail == 1, "success %d, error %d, fail %d", success, error, fail);
    return 0;
}
