#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "clock/ServerClock.h"
#include "platform/bytes/ByteStream.h"
#include "platform/engine/Application.h"
#include "platform/engine/Random.h"
#include "platform/engine/Resources.h"
#include "platform/engine/SettingsStore.h"
#include "platform/json/Json.h"
#include "platform/process/ProcessState.h"
#include "protocol/NetworkManager.h"
#include "protocol/GameData.h"
#include "tables/CacheWriter.h"

namespace hero::test {

// Each test gets its own data folder and assets root, fresh tables, collections and local save,
// a fixed server clock and a seeded random source.
class TablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ProcessState::Reset();
        char pattern[] = "/tmp/hero-tables-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        std::filesystem::create_directories(dir + "/assets");
        Application::SetPersistentDataPath(dir);
        Resources::SetAssetsRoot(dir + "/assets");
        ServerClock::Instance().localClock = [this] { return now; };
        // Made first, as the game makes it: it installs the hooks the tables call (the shop's pools).
        NetworkManager::Instance();
        Random::InitState(20240601);
    }
    void TearDown() override {
        ProcessState::Reset();
        std::filesystem::remove_all(dir);
    }

    static JsonValue Parse(const std::string& text) {
        std::string error;
        std::optional<JsonValue> v = JsonValue::Parse(text, &error);
        EXPECT_TRUE(v.has_value()) << error << " in " << text;
        return v.value_or(JsonValue());
    }
    std::string Path(const std::string& name) const { return dir + "/" + name; }
    static Bytes ReadBytes(const std::string& path) {
        CacheWriter::Instance().Flush(); // cache files are written off the calling thread
        std::ifstream in(path, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static void WriteBytes(const std::string& path, const Bytes& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // A picture the engine accepts (the PNG signature and a 1x1 header) at a resource path.
    void AddSprite(const std::string& resourcePath) const {
        std::string file = dir + "/assets/" + resourcePath + ".png";
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        const uint8_t png[24] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                 0, 0, 0, 1, 0, 0, 0, 1};
        WriteBytes(file, Bytes(png, png + 24));
    }
    // An answer's "dataVersion" array listing the ten tables with versions base+1 .. base+10.
    static std::string VersionArray(int base) {
        std::string text = "[";
        // Appended piece by piece: GCC 12 warns falsely about the inlined `"..." + std::string`.
        for (int i = 1; i <= 10; ++i) {
            text += i > 1 ? ",{\"dataNo\":" : "{\"dataNo\":";
            text += std::to_string(i);
            text += ",\"dataVersion\":";
            text += std::to_string(base + i);
            text += '}';
        }
        return text + "]";
    }

    std::string dir;
    ServerTime now = ServerTime::FromMillis(1'700'000'000'000);
};

} // namespace hero::test
