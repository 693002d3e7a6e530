/*
 * Checks how settings are gathered from command-line arguments, an environment and a config file,
 * which source wins, and which folders hold data and config. The first group hands Parse its
 * environment as a list of pairs and writes real config files into a temporary folder, so the
 * process's own variables play no part in the pairs it passes. The folder test passes an empty
 * list and changes the real HOME and XDG variables instead, so it holds a SavedEnv for its whole
 * length to put them back. A fresh AppSettings is made for each case, and Parse has to run before
 * the values are read.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/settings/AppSettings.h"

namespace hero::test {
namespace {

namespace fs = std::filesystem;
using Env = std::vector<std::pair<std::string, std::string>>;

class AppSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's files.
        // Tests within one process share the path, so TearDown has to empty it between them.
        dir = fs::temp_directory_path() / ("hero_settings_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // A second call with the same name overwrites the first file. The bad-input table needs two
    // files at once, both written before its loop starts, so one of them gets its own name.
    std::string File(const std::string& text, const char* name = "hero.conf") {
        fs::path p = dir / name;
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the path is handed to Parse.
        std::ofstream(p) << text;
        return p.string();
    }
    fs::path dir;
};

TEST_F(AppSettingsTest, FlagsWinOverEnvironmentWhichWinsOverTheFile) {
    // The spaces around game-url and the underscore in battle_addr must both be accepted, as Parse
    // is expected to succeed. The key is allowed here although it is refused as a flag.
    std::string conf = File("# comment\n game-url = http://file\nbattle_addr=1.1.1.1:8749\nlog-level=debug\ncrypto-key=FileKey\n");
    AppSettings s;
    // game-url is given in all three places, battle-addr in two and log-level only in the file, so
    // each step of the precedence shows in one result. The flags also use both spellings, "--name
    // value" and "--name=value".
    ASSERT_TRUE(s.Parse({"--config", conf, "--game-url=http://flag", "--data-dir", "/tmp/x"},
                        {{"HERO_GAME_URL", "http://env"}, {"HERO_BATTLE_ADDR", "2.2.2.2:8749"}, {"HERO_GAME_TEST_URL", "http://t"}}))
        << s.error();
    EXPECT_EQ(s.Get(AppSettings::GAME_URL), "http://flag");
    EXPECT_EQ(s.Get(AppSettings::BATTLE_ADDR), "2.2.2.2:8749");
    EXPECT_EQ(s.Get(AppSettings::GAME_TEST_URL), "http://t");
    EXPECT_EQ(s.Get(AppSettings::LOG_LEVEL), "debug");
    EXPECT_EQ(s.DataDir(), "/tmp/x");
    EXPECT_EQ(s.CryptoKey(), "FileKey");
    EXPECT_EQ(s.Get("unset", "fallback"), "fallback");
}

TEST_F(AppSettingsTest, DefaultsAndKeysOfOtherLayers) {
    AppSettings s;
    // Register comes before Parse because a flag nobody has registered is an error, as "--bogus"
    // shows below.
    s.Register({"ad-outcome", "rewarded video result"});
    ASSERT_TRUE(s.Parse({"--ad-outcome", "fail", "tool", "verb"}, {{"HERO_BILLING_OUTCOME", "cancel"}}));
    EXPECT_EQ(s.Get("ad-outcome"), "fail");
    EXPECT_EQ(s.Get("billing-outcome"), "cancel"); // any HERO_ variable is readable
    EXPECT_EQ(s.positional(), (std::vector<std::string>{"tool", "verb"}));
    EXPECT_EQ(s.CryptoKey(), AppSettings::DEFAULT_CRYPTO_KEY);
    EXPECT_EQ(AppSettings::EnvName("game-test-url"), "HERO_GAME_TEST_URL");
}

TEST_F(AppSettingsTest, BadInputIsNamed) {
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    };
    std::string malformed = File("game-url=http://x\nthis line has no equals sign\n");
    const Case cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"-x"}, "-x"},
        {{"--game-url"}, "needs a value"},
        {{"--crypto-key=secret"}, "HERO_CRYPTO_KEY"}, // kept off the command line
        {{"--config", (dir / "missing.conf").string()}, "cannot be read"},
        {{"--config", malformed}, "line 2"},
        {{"--config", File("battle-addr=1.2.3.4\nbattle-adr=1.2.3.4\n", "typo.conf")}, "unknown setting 'battle-adr'"},
    };
    for (const Case& c : cases) {
        AppSettings s;
        EXPECT_FALSE(s.Parse(c.args, {}));
        EXPECT_NE(s.error().find(c.mentions), std::string::npos) << s.error();
        // This runs for every case but bites on the crypto-key one: its message has to name the
        // variable to use without repeating the value that was passed.
        EXPECT_EQ(s.error().find("secret"), std::string::npos) << "no secret in messages";
    }
}

} // namespace
} // namespace hero::test

namespace hero {
namespace {

// The environment as the test found it, back after the test.
class SavedEnv {
public:
    explicit SavedEnv(std::vector<std::string> names) {
        // The value is copied at once, because a later setenv may invalidate the pointer getenv
        // returned. An unset variable is kept as nullopt, so it is not restored as an empty one.
        for (auto& n : names) {
            const char* v = std::getenv(n.c_str());
            saved_.push_back({n, v ? std::optional<std::string>(v) : std::nullopt});
        }
    }
    ~SavedEnv() {
        for (auto& [n, v] : saved_) {
            if (v)
                setenv(n.c_str(), v->c_str(), 1);
            else
                unsetenv(n.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(AppSettingsFolders, SettingsFolderFollowsTheDesktopsConventions) {
    SavedEnv keep({"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"});
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* xdgData;
        const char* xdgConfig;
        const char* home;
        const char* dataDir;
        const char* configDir;
    };
    const Case cases[] = {
        {"a fresh HOME", {}, nullptr, nullptr, "/home/p", "/home/p/.local/share/hero", "/home/p/.config/hero"},
        {"the XDG folders", {}, "/x/data", "/x/conf", "/home/p", "/x/data/hero", "/x/conf/hero"},
        {"an empty XDG variable counts as unset", {}, "", "", "/home/p", "/home/p/.local/share/hero",
         "/home/p/.config/hero"},
        {"--data-dir keeps a run in one folder", {"--data-dir", "/d"}, "/x/data", "/x/conf", "/home/p", "/d", "/d"},
        {"--config-dir wins", {"--data-dir", "/d", "--config-dir", "/c"}, nullptr, nullptr, "/home/p", "/d", "/c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A null pointer removes the variable while "" leaves it set but empty, two cases the
        // table tells apart. All three are set for every row, so nothing carries over from the row
        // before.
        auto set = [](const char* name, const char* v) { v ? setenv(name, v, 1) : unsetenv(name); };
        set("XDG_DATA_HOME", c.xdgData);
        set("XDG_CONFIG_HOME", c.xdgConfig);
        set("HOME", c.home);
        AppSettings s;
        ASSERT_TRUE(s.Parse(c.args, {})) << s.error();
        EXPECT_EQ(s.DataDir(), c.dataDir);
        EXPECT_EQ(s.ConfigDir(), c.configDir);
    }
}

} // namespace
} // namespace hero
