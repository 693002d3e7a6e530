// The settings store, device facts, resources and the random source.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "EngineFixture.h"
#include "platform/engine/Device.h"
#include "platform/engine/Random.h"
#include "platform/engine/Resources.h"
#include "platform/engine/SettingsStore.h"

namespace hero::test {
namespace {

namespace fs = std::filesystem;

class StorageTest : public EngineFixture {
protected:
    // Write and Read go round the store, so a test can plant a file and compare exact bytes.
    // Binary mode keeps line ends and zero bytes as given.
    void Write(const fs::path& p, const std::string& bytes) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(StorageTest, SettingsSurviveARestart) {
    EXPECT_FALSE(SettingsStore::HasKey("BGM"));
    EXPECT_EQ(SettingsStore::GetInt("BGM", 1), 1);
    SettingsStore::SetInt("BGM", 0);
    SettingsStore::SetInt("Effect", 1);
    SettingsStore::SetInt("PlayCount", -7);
    SettingsStore::SetInt("Gone", 3);
    // Save is not called anywhere in this test, so the sets and this removal must reach the file
    // without it.
    SettingsStore::DeleteKey("Gone");

    SettingsStore::Unload(); // as after a restart
    EXPECT_EQ(SettingsStore::GetInt("BGM", 1), 0);
    EXPECT_EQ(SettingsStore::GetInt("Effect"), 1);
    EXPECT_EQ(SettingsStore::GetInt("PlayCount"), -7);
    EXPECT_FALSE(SettingsStore::HasKey("Gone"));
    // Written whole through a temporary file, which does not stay behind.
    EXPECT_FALSE(fs::exists(SettingsStore::FilePath() + ".tmp"));
    EXPECT_EQ(Read(SettingsStore::FilePath()), "BGM=0\nEffect=1\nPlayCount=-7\n");

    // A key that would break the line format is refused.
    SettingsStore::SetInt("a=b", 1);
    SettingsStore::SetInt("line\nbreak", 1);
    SettingsStore::Unload();
    EXPECT_FALSE(SettingsStore::HasKey("a=b"));
    EXPECT_EQ(SettingsStore::GetInt("BGM", 1), 0);
}

TEST_F(StorageTest, DamagedSettingsFileReadsAsEmpty) {
    // One bad line discards everything: the first text has a valid BGM=1, yet the key must be
    // gone. The others hold a word for a number, a number too large for an int, an empty key and
    // control bytes. The last needs its explicit length of 8, or the string would end at the zero
    // byte and leave a valid "BGM=1".
    const std::string damaged[] = {
        "BGM=1\ngarbage line\n",
        "BGM=one\n",
        "BGM=99999999999999999999\n",
        "=5\n",
        std::string("BGM=1\0\x01\x02", 8),
    };
    for (const std::string& text : damaged) {
        SCOPED_TRACE(text);
        Write(SettingsStore::FilePath(), text);
        SettingsStore::Unload();
        EXPECT_FALSE(SettingsStore::HasKey("BGM"));
        EXPECT_EQ(SettingsStore::GetInt("BGM", 42), 42);
        // The next change rewrites a sound file.
        SettingsStore::SetInt("Effect", 0);
        // Dropping the values in memory makes the next read come from the rewritten file.
        SettingsStore::Unload();
        EXPECT_EQ(SettingsStore::GetInt("Effect", 1), 0);
    }
}

TEST_F(StorageTest, UnwritableFolderIsReportedNotFatal) {
    // Neither folder exists, and the failing Save at the end shows that the store does not create
    // them.
    Application::SetPersistentDataPath((dataDir / "missing" / "deeper").string());
    SettingsStore::Unload();
    SettingsStore::SetInt("BGM", 1); // logged; the value stays in memory
    EXPECT_EQ(SettingsStore::GetInt("BGM"), 1);
    EXPECT_FALSE(SettingsStore::Save());
}

TEST_F(StorageTest, DeviceIdIsMadeOnceAndKept) {
    ::unsetenv("HERO_DEVICE_ID");
    // The variable is cleared first because it wins over the kept id, as the "from-env" check
    // below shows.
    std::string first = Device::deviceUniqueIdentifier();
    EXPECT_EQ(first.size(), 32u);
    Device::Reset(); // forget the cached copy: read back from the data folder
    EXPECT_EQ(Device::deviceUniqueIdentifier(), first);
    EXPECT_EQ(Read(dataDir / "device_id"), first + "\n");
    Device::SetDeviceIdOverride("tester-1");
    EXPECT_EQ(Device::deviceUniqueIdentifier(), "tester-1");
    // The override has to be lifted before the environment's id can show.
    Device::SetDeviceIdOverride("");
    ::setenv("HERO_DEVICE_ID", "from-env", 1);
    EXPECT_EQ(Device::deviceUniqueIdentifier(), "from-env");
    ::unsetenv("HERO_DEVICE_ID");
    // A damaged id file gives way to a new id.
    Write(dataDir / "device_id", "../../etc\n");
    // Without this the id cached in memory could hide the damaged file.
    Device::Reset();
    std::string fresh = Device::deviceUniqueIdentifier();
    EXPECT_NE(fresh, first);
    EXPECT_EQ(fresh.size(), 32u);
    EXPECT_FALSE(Device::operatingSystem().empty());
    EXPECT_FALSE(Device::deviceModel().empty());
}

TEST_F(StorageTest, SystemLanguageNames) {
    // The encoding after the dot is optional. C and POSIX name no language and count as English,
    // while a code that is not known gives "Unknown" rather than a guess.
    const std::pair<const char*, const char*> cases[] = {
        {"ko_KR.UTF-8", "Korean"}, {"en_US.UTF-8", "English"}, {"ja_JP", "Japanese"},
        {"C", "English"},         {"POSIX", "English"},      {"xx_YY", "Unknown"}, {"", "Unknown"},
    };
    for (const auto& [locale, name] : cases)
        EXPECT_EQ(Device::LanguageNameFromLocale(locale), name) << locale;
}

TEST_F(StorageTest, ResourcesLoadLazilyAndRefuseEscapes) {
    fs::path root = dataDir / "assets";
    // A minimal PNG header: signature, IHDR length and type, width 3, height 5.
    std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x03\0\0\0\x05\x08\x06\0\0\0", 29);
    // The file stops after the header and has no pixel data, so a sprite that loads with the right
    // size got it from the header alone.
    Write(root / "UI/Common/icon_gold.png", png);
    Write(root / "UI/broken.png", "not a png");
    const char wav[] = "RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x80\x3e\0\0\x02\0\x10\0data\x80\x3e\0\0";
    // The size less one drops the literal's closing zero but keeps those inside. No samples follow
    // the header, so the clip's length has to be worked out from the header's numbers.
    Write(root / "Sound/beep.wav", std::string(wav, sizeof wav - 1));
    // A valid picture just outside the assets root. The refusals below are then due to the path,
    // not to a missing or broken file.
    Write(dataDir / "secret.png", png);
    Resources::SetAssetsRoot(root.string());

    const Sprite* s = Resources::LoadSprite("UI/Common/icon_gold");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width, 3);
    EXPECT_EQ(s->height, 5);
    EXPECT_FLOAT_EQ(s->rect.height, 5.f);
    // The same pointer comes back, so a second load does not make a second sprite.
    EXPECT_EQ(Resources::LoadSprite("UI/Common/icon_gold"), s); // cached
    EXPECT_EQ(Resources::LoadSprite("UI/Common/missing"), nullptr);
    EXPECT_EQ(Resources::LoadSprite("UI/broken"), nullptr);
    EXPECT_EQ(Resources::LoadSprite("../secret"), nullptr);
    // From UI, two steps up lead past the root to the same picture as "../secret". The check after
    // it tries the absolute path.
    EXPECT_EQ(Resources::LoadSprite("UI/../../secret"), nullptr);
    EXPECT_EQ(Resources::LoadSprite((dataDir / "secret").string()), nullptr);

    const AudioClip* clip = Resources::LoadAudioClip("Sound/beep");
    ASSERT_NE(clip, nullptr);
    EXPECT_NEAR(clip->length, 1.0f, 1e-4); // 16000 bytes at 16000 bytes per second
    EXPECT_EQ(Resources::LoadAudioClip("Sound/none"), nullptr);
}

TEST_F(StorageTest, SeededRandomRepeatsAndStaysInRange) {
    Random::InitState(1234);
    std::vector<int> a;
    for (int i = 0; i < 50; ++i)
        a.push_back(Random::Range(0, 10));
    // Seeding again must restart the sequence, so the same 50 draws come out in the same order.
    Random::InitState(1234);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(Random::Range(0, 10), a[static_cast<size_t>(i)]);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int v = Random::Range(-3, 3);
        ASSERT_GE(v, -3);
        ASSERT_LT(v, 3); // the maximum is exclusive
        seen.insert(v);
        // The f suffixes pick the float overload, where the maximum itself is allowed, unlike in
        // the integer one.
        float f = Random::Range(1.5f, 2.5f);
        ASSERT_GE(f, 1.5f);
        ASSERT_LE(f, 2.5f);
        float u = Random::Value();
        ASSERT_GE(u, 0.f);
        ASSERT_LE(u, 1.f);
    }
    // The values -3 to 2 make six, and over 2000 draws each of them must turn up at least once.
    EXPECT_EQ(seen.size(), 6u);
    // An empty or reversed range gives back its first argument, so callers need not check the
    // bounds beforehand.
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::Range(5, 2), 5);
}

} // namespace
} // namespace hero::test

namespace hero::test {
namespace {

TEST_F(StorageTest, SettingsKeptBesideTheSavesAreTakenOverByTheirOwnFolder) {
    const fs::path config = dataDir / "config";
    fs::create_directories(config);
    Write(dataDir / "settings.txt", "BGM=0\nPlayCount=5\n");
    Application::SetSettingsPath(config.string());
    // Values already in memory were read under the old path. Unloading forces a fresh read after
    // each change of folder or file.
    SettingsStore::Unload();
    // The path names the new folder although no file is there yet. The reads that follow therefore
    // get their values from the old file in the data folder.
    EXPECT_EQ(SettingsStore::FilePath(), (config / "settings.txt").string());
    EXPECT_EQ(SettingsStore::GetInt("BGM", 1), 0) << "an earlier version's settings are not lost";
    EXPECT_EQ(SettingsStore::GetInt("PlayCount"), 5);
    SettingsStore::SetInt("Effect", 0);
    // The first change writes the values taken over as well as the new one. Effect was set last
    // but stands between the others, so lines are ordered by key, not by when they were set.
    EXPECT_EQ(Read(config / "settings.txt"), "BGM=0\nEffect=0\nPlayCount=5\n");
    // From now on the settings folder's file is the one read.
    Write(dataDir / "settings.txt", "BGM=1\n");
    SettingsStore::Unload();
    // The old file now says 1, so reading 0 shows that it is no longer consulted once the new
    // folder has its own file.
    EXPECT_EQ(SettingsStore::GetInt("BGM", 1), 0);
    Application::SetSettingsPath("");
    SettingsStore::Unload();
    EXPECT_EQ(SettingsStore::FilePath(), (dataDir / "settings.txt").string()) << "unset: the data folder";
}

} // namespace
} // namespace hero::test
