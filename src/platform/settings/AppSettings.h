#pragma once
#include <optional>
#include <string>
#include <vector>

namespace hero {

// Application settings from three sources, later ones winning: a settings file ("key=value"
// lines, '#' comments; chosen with --config or HERO_CONFIG), environment variables HERO_<KEY>
// (key upper-cased, '-' and '.' as '_'), and command-line flags --key=value / --key value.
//
// Keys use lower-case with dashes, as the flags do: "data-dir", "game-url", "game-test-url",
// "battle-addr", "crypto-key", "device-id", "log-level", "config". Other layers add their own keys
// with Register before Parse, so their flags are known.
class AppSettings {
public:
    struct KeyInfo {
        std::string key;
        std::string help;
        bool isFlag = true;   // accepted on the command line
        bool secret = false;  // never printed (Describe shows "(set)")
        bool boolean = false; // a flag without a value ("--headless")
    };

    // Keys every build knows.
    static constexpr const char* DATA_DIR = "data-dir";
    static constexpr const char* GAME_URL = "game-url";
    static constexpr const char* GAME_TEST_URL = "game-test-url";
    static constexpr const char* BATTLE_ADDR = "battle-addr";
    static constexpr const char* CRYPTO_KEY = "crypto-key";
    static constexpr const char* DEVICE_ID = "device-id";
    static constexpr const char* LOG_LEVEL = "log-level";
    static constexpr const char* CONFIG = "config";
    static constexpr const char* CONFIG_DIR = "config-dir";
    static constexpr const char* DEFAULT_CRYPTO_KEY = "Basket-Printer:9";

    // The process-wide settings (what Get reads).
    static AppSettings& Instance();
    static void ResetInstance();

    AppSettings();

    // Makes a key known (idempotent). Unknown flags make Parse fail.
    void Register(const KeyInfo& info);
    bool IsKnown(const std::string& key) const;

    // Reads the file (if any), the environment and argv (argv[0] skipped). Arguments that are not
    // flags ("tool", verbs, file names) are kept in positional(). On failure returns false and
    // error() names the problem (unknown flag, missing value, unreadable or malformed file, a key
    // in the file that no layer registered).
    bool Parse(int argc, const char* const* argv);
    // The same from an explicit environment lookup (tests).
    bool Parse(const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& env);
    const std::string& error() const { return error_; }
    const std::vector<std::string>& positional() const { return positional_; }

    // Value of a key, or `fallback` when no source set it.
    std::string Get(const std::string& key, const std::string& fallback = "") const;
    std::optional<std::string> Find(const std::string& key) const;
    bool GetBool(const std::string& key, bool fallback = false) const;
    int GetInt(const std::string& key, int fallback) const;
    bool Has(const std::string& key) const { return Find(key).has_value(); }
    // Sets a value as if given last (tests and the app's own defaults).
    void Set(const std::string& key, const std::string& value);

    // The data folder: data-dir, else $XDG_DATA_HOME/hero, else ~/.local/share/hero.
    std::string DataDir() const;
    // The folder of the player's settings (sound options, the window's place): config-dir, else
    // the data folder when data-dir is given (one folder holds a whole test or portable run),
    // else $XDG_CONFIG_HOME/hero, else ~/.config/hero.
    std::string ConfigDir() const;
    // The cipher key: crypto-key, else DEFAULT_CRYPTO_KEY.
    std::string CryptoKey() const;

    // "HERO_GAME_URL" for "game-url".
    static std::string EnvName(const std::string& key);
    // Help text of the known flags.
    std::string Usage() const;

private:
    bool ReadFile(const std::string& path);
    std::vector<KeyInfo> known_;
    std::vector<std::pair<std::string, std::string>> values_;
    std::vector<std::string> positional_;
    std::string error_;
};

} // namespace hero
