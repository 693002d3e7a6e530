/*
 * Merges settings from a file, the environment and the command line into one list of key and value
 * pairs, weakest source first, and looks a key up from the back so the strongest source wins. The
 * table of known keys, filled by the constructor and Register, decides which flags and file lines
 * Parse accepts and what Usage prints, so extra keys must be registered before Parse. Keys are
 * normalised both when stored and when looked up. Parse discards earlier values, including those
 * from Set, so overrides belong after it.
 */
#include "platform/settings/AppSettings.h"

#include "platform/process/ProcessState.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

// POSIX has programs declare this themselves: a null-terminated array of "NAME=value" strings.
extern char** environ;

namespace hero {
namespace {

// A function-local static is built on first use, so code running during static initialisation can
// reach it too. Holding a pointer lets ResetInstance drop the object and Instance build another.
std::unique_ptr<AppSettings>& Slot() {
    static std::unique_ptr<AppSettings> s;
    return s;
}

std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    // The cast matters: isspace is undefined for negative char values. Text that is all spaces
    // ends with b == e and gives an empty string.
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return std::string(s.substr(b, e - b));
}

// "Data_Dir" and "data-dir" name the same key.
std::string NormalKey(std::string_view k) {
    std::string out;
    // Dots fold as well, so "Battle.Port" becomes "battle-port".
    for (char c : k)
        out += c == '_' || c == '.' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// NormalKey serves here for its lower-casing, so "YES" and "On" count. Other text, the empty
// string included, is false.
bool IsTrue(const std::string& v) {
    std::string l = NormalKey(v);
    return l == "1" || l == "true" || l == "yes" || l == "on";
}

} // namespace

AppSettings& AppSettings::Instance() {
    if (!Slot())
        Slot() = std::make_unique<AppSettings>();
    return *Slot();
}

// References taken from Instance dangle after this. The next Instance call starts with the
// constructor's keys and no values until Parse runs again.
void AppSettings::ResetInstance() { Slot().reset(); }

AppSettings::AppSettings() {
    Register({DATA_DIR, "folder for saves, caches and the log (and the settings, unless --config-dir)"});
    Register({CONFIG_DIR, "folder for the player's settings: sound options, the window's size and place"});
    Register({GAME_URL, "encrypted game endpoint; empty starts the embedded local server"});
    Register({GAME_TEST_URL, "plain-JSON test endpoint: when set, every request goes there unencrypted"});
    Register({BATTLE_ADDR, "battle server address host:port; empty: the game server's host"});
    Register({"battle-port", "battle server port on the game server's host when battle-addr is empty (default 8749)"});
    // A key on the command line would show in process lists: file or environment only.
    Register({CRYPTO_KEY, "cipher key (HERO_CRYPTO_KEY)", false, true});
    Register({DEVICE_ID, "device id override"});
    Register({LOG_LEVEL, "debug, info, warn, error or off"});
    Register({CONFIG, "settings file of key=value lines"});
    Register({"help", "show this help", true, false, true});
}

void AppSettings::Register(const KeyInfo& info) {
    KeyInfo k = info;
    k.key = NormalKey(info.key);
    // Registering a key again replaces its entry in place, so it keeps its position in the help
    // text and the table holds no duplicates.
    for (auto& existing : known_)
        if (existing.key == k.key) {
            existing = k;
            return;
        }
    known_.push_back(k);
}

bool AppSettings::IsKnown(const std::string& key) const {
    std::string k = NormalKey(key);
    return std::any_of(known_.begin(), known_.end(), [&](const KeyInfo& i) { return i.key == k; });
}

// The inverse of the mapping in Parse: "game-url" gives "HERO_GAME_URL", which Parse turns back
// into "game-url".
std::string AppSettings::EnvName(const std::string& key) {
    std::string out = "HERO_";
    for (char c : NormalKey(key))
        out += c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool AppSettings::Parse(int argc, const char* const* argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    std::vector<std::pair<std::string, std::string>> env;
    for (char** e = environ; e && *e; ++e) {
        std::string_view kv(*e);
        if (kv.rfind("HERO_", 0) != 0)
            continue;
        // Splits at the first '=', since a value may contain more of them.
        size_t eq = kv.find('=');
        if (eq != std::string_view::npos)
            env.emplace_back(std::string(kv.substr(0, eq)), std::string(kv.substr(eq + 1)));
    }
    return Parse(args, env);
}

// Stops at the first problem, returning false with the reason in error_. A bad flag leaves the
// previous values in place; a bad settings file is found after they were cleared, so none remain,
// not even this call's flags.
bool AppSettings::Parse(const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& env) {
    error_.clear();
    positional_.clear();
    std::vector<std::pair<std::string, std::string>> fileValues, envValues, flagValues;

    // Flags first (they name the settings file), applied last.
    bool flagsDone = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (flagsDone || a.size() < 2 || a[0] != '-' || a == "-") {
            positional_.push_back(a);
            continue;
        }
        if (a == "--") {
            flagsDone = true;
            continue;
        }
        if (a == "-h") {
            flagValues.emplace_back("help", "true");
            continue;
        }
        if (a.rfind("--", 0) != 0) {
            error_ = "unknown flag " + a + " (try --help)";
            return false;
        }
        std::string body = a.substr(2);
        std::string key, value;
        bool hasValue = false;
        // "--config=a=b" gives the value "a=b". "--config=" gives an empty value but still sets
        // hasValue, so the next argument is not consumed.
        if (size_t eq = body.find('='); eq != std::string::npos) {
            key = NormalKey(body.substr(0, eq));
            value = body.substr(eq + 1);
            hasValue = true;
        } else {
            key = NormalKey(body);
        }
        auto info = std::find_if(known_.begin(), known_.end(), [&](const KeyInfo& k) { return k.key == key; });
        // After "tool" the tool's own flags belong to the tool; the app's flags still apply.
        if (info == known_.end() && !positional_.empty() && positional_[0] == "tool") {
            // A separate value of this flag has no dash and follows as a positional on the next
            // turn, so the tool sees its arguments in their order.
            positional_.push_back(a);
            continue;
        }
        if (info == known_.end() || !info->isFlag) {
            error_ = info == known_.end() ? "unknown flag --" + key + " (try --help)"
                                          : "--" + key + " cannot be given on the command line; use " + EnvName(key);
            return false;
        }
        if (!hasValue) {
            if (info->boolean) {
                value = "true";
            } else if (i + 1 < args.size()) {
                // Takes the next argument whatever it looks like, even with a leading dash, and
                // skips it in the loop.
                value = args[++i];
            } else {
                error_ = "flag --" + key + " needs a value";
                return false;
            }
        }
        flagValues.emplace_back(key, value);
    }

    // Names are not checked against the known keys here, so an unrelated HERO_ variable does not
    // stop the start.
    for (const auto& [name, value] : env)
        if (name.rfind("HERO_", 0) == 0)
            envValues.emplace_back(NormalKey(name.substr(5)), value);

    std::string configPath;
    for (const auto& [k, v] : envValues)
        if (k == CONFIG)
            configPath = v;
    // Runs after the environment so the flag wins. An empty flag value clears the path, and then
    // no file is read.
    for (const auto& [k, v] : flagValues)
        if (k == CONFIG)
            configPath = v;

    values_.clear();
    if (!configPath.empty()) {
        std::ifstream in(configPath);
        if (!in) {
            error_ = "settings file " + configPath + " cannot be read";
            return false;
        }
        std::string line;
        int lineNo = 0;
        while (std::getline(in, line)) {
            ++lineNo;
            std::string t = Trim(line);
            // '#' starts a comment only at the beginning of a line; after a value it is part of
            // the value.
            if (t.empty() || t[0] == '#')
                continue;
            size_t eq = t.find('=');
            // A line without '=' gets an empty key, so it fails with the same message as "=value".
            std::string key = eq == std::string::npos ? std::string() : Trim(t.substr(0, eq));
            if (key.empty()) {
                error_ = "settings file " + configPath + " line " + std::to_string(lineNo) + ": expected key=value";
                return false;
            }
            // A misspelt key would otherwise be ignored without a word.
            if (!IsKnown(key)) {
                error_ = "settings file " + configPath + " line " + std::to_string(lineNo) + ": unknown setting '" +
                         key + "' (try --help)";
                return false;
            }
            fileValues.emplace_back(NormalKey(key), Trim(t.substr(eq + 1)));
        }
        // getline stops alike at the end of the file and on a read error; bad() tells them apart.
        if (in.bad()) {
            error_ = "settings file " + configPath + " cannot be read";
            return false;
        }
    }
    // This order is the precedence. With battle-port 1 in the file, 2 in the environment and 3 as
    // a flag, all three are stored and Find returns 3.
    for (auto* layer : {&fileValues, &envValues, &flagValues})
        for (auto& kv : *layer)
            values_.push_back(kv);
    return true;
}

std::optional<std::string> AppSettings::Find(const std::string& key) const {
    std::string k = NormalKey(key);
    for (auto it = values_.rbegin(); it != values_.rend(); ++it)
        if (it->first == k)
            return it->second;
    return std::nullopt;
}

// The fallback covers only an absent key; a key set to empty text returns that empty text.
std::string AppSettings::Get(const std::string& key, const std::string& fallback) const {
    auto v = Find(key);
    return v ? *v : fallback;
}

bool AppSettings::GetBool(const std::string& key, bool fallback) const {
    auto v = Find(key);
    // A value that is set but not recognised reads as false, even when the fallback is true.
    return v ? IsTrue(*v) : fallback;
}

int AppSettings::GetInt(const std::string& key, int fallback) const {
    auto v = Find(key);
    if (!v)
        return fallback;
    try {
        size_t used = 0;
        int n = std::stoi(*v, &used);
        // The whole text must be a number: for "8749x" used is 4 and the size 5, so the fallback
        // is returned. Empty, non-numeric and out-of-range text makes stoi throw and ends the same
        // way.
        return used == v->size() ? n : fallback;
    } catch (...) {
        return fallback;
    }
}

// Appending is enough to override, because Find searches from the back.
void AppSettings::Set(const std::string& key, const std::string& value) { values_.emplace_back(NormalKey(key), value); }

std::string AppSettings::DataDir() const {
    // Empty counts as unset here, unlike in Get, so the search moves on to the environment's
    // folders and at last to a folder relative to the working directory.
    if (auto v = Find(DATA_DIR); v && !v->empty())
        return *v;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::string(xdg) + "/hero";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/hero";
    return "hero-data";
}

std::string AppSettings::ConfigDir() const {
    if (auto v = Find(CONFIG_DIR); v && !v->empty())
        return *v;
    // Setting only the data folder moves the player's settings there too, ahead of the XDG and
    // home locations.
    if (auto v = Find(DATA_DIR); v && !v->empty())
        return *v;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return std::string(xdg) + "/hero";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.config/hero";
    return DataDir();
}

std::string AppSettings::CryptoKey() const {
    auto v = Find(CRYPTO_KEY);
    return v && !v->empty() ? *v : std::string(DEFAULT_CRYPTO_KEY);
}

std::string AppSettings::Usage() const {
    std::ostringstream out;
    out << "usage: hero [flags]\n       hero tool <verb> [args]\n\nflags:\n";
    for (const KeyInfo& k : known_) {
        if (!k.isFlag)
            continue;
        std::string flag = "--" + k.key + (k.boolean ? "" : " VALUE");
        out << "  " << flag;
        // Pads to column 26: "--battle-port VALUE" has 19 characters and gets 7 spaces.
        for (size_t pad = flag.size(); pad < 26; ++pad)
            out << ' ';
        out << k.help << "\n";
    }
    out << "\nEvery setting can also come from the environment (HERO_<KEY>, e.g. HERO_GAME_URL) or from\n"
           "the settings file (--config FILE, lines key=value); flags win over the environment, which\n"
           "wins over the file.\n";
    return out.str();
}

namespace {
// Configuration is the last phase, so resets in earlier phases can still read settings;
// ResetScope::KeepConfiguration skips it.
const ResetHook resetHook{ResetPhase::Configuration, &AppSettings::ResetInstance};
} // namespace

} // namespace hero
