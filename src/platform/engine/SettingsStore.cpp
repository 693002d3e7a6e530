/*
 * Holds integer settings in one in-memory map, backed by a text file. Each public read or change
 * first calls Load, which reads the file once and then does nothing until Unload. Changes go to
 * the map first and then through Save, which rewrites the whole file.
 */
#include "platform/engine/SettingsStore.h"

#include "platform/settings/TempPath.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/engine/Application.h"
#include "platform/log/Log.h"

namespace hero {
namespace {

struct Store {
    bool loaded = false;
    std::map<std::string, int> values;
};

Store& S() {
    static Store s;
    return s;
}

// Keys are written as they are, so they must not break the line format.
bool ValidKey(const std::string& key) {
    if (key.empty())
        return false;
    // ParseFile splits at the first '=', so a key "a=b" with value 1 would come back as key "a"
    // with the text "b=1", which is no number, and the whole file would be rejected.
    for (unsigned char c : key)
        if (c == '=' || c == '\n' || c == '\r' || c < 0x20)
            return false;
    return true;
}

// One bad line fails the whole text, though `out` may already hold earlier entries. Blank lines
// and CRLF endings are accepted, and a repeated key keeps its last value.
bool ParseFile(const std::string& text, std::map<std::string, int>& out) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0)
            return false;
        std::string key = line.substr(0, eq);
        const char* b = line.data() + eq + 1;
        const char* e = line.data() + line.size();
        int v = 0;
        auto r = std::from_chars(b, e, v);
        // from_chars stops at the first character it can't use: for "12x" it yields 12 but r.ptr
        // is short of the end, so the line is refused, as are an empty value and one too large for
        // int.
        if (r.ec != std::errc() || r.ptr != e || b == e)
            return false;
        out[key] = v;
    }
    return true;
}

void Load() {
    Store& s = S();
    if (s.loaded)
        return;
    // Set before reading, so a missing or damaged file also counts as loaded and isn't tried again
    // on each access.
    s.loaded = true;
    s.values.clear();
    std::string path = SettingsStore::FilePath();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // Settings kept beside the saves by an earlier version are read once; the next change
        // writes them to their own folder.
        const std::string& data = Application::persistentDataPath();
        if (data.empty() || data == Application::settingsPath())
            return; // no file yet
        path = data + "/settings.txt";
        in.open(path, std::ios::binary);
        if (!in)
            return;
        Log::Info("settings store: taking over " + path);
    }
    std::ostringstream buf;
    buf << in.rdbuf();
    // Parsed into a separate map so that entries read before a bad line never reach the store.
    std::map<std::string, int> parsed;
    if (!ParseFile(buf.str(), parsed)) {
        Log::Warn("settings store " + path + " is damaged; starting with empty settings");
        return;
    }
    s.values = std::move(parsed);
}

} // namespace

std::string SettingsStore::FilePath() {
    const std::string& dir = Application::settingsPath();
    return (dir.empty() ? std::string(".") : dir) + "/settings.txt";
}

int SettingsStore::GetInt(const std::string& key, int defaultValue) {
    Load();
    auto it = S().values.find(key);
    return it == S().values.end() ? defaultValue : it->second;
}

void SettingsStore::SetInt(const std::string& key, int value) {
    if (!ValidKey(key)) {
        Log::Warn("settings store: unusable key ignored");
        return;
    }
    Load();
    auto it = S().values.find(key);
    // An unchanged value costs no disk write.
    if (it != S().values.end() && it->second == value)
        return;
    S().values[key] = value;
    Save();
}

bool SettingsStore::HasKey(const std::string& key) {
    Load();
    return S().values.count(key) > 0;
}

void SettingsStore::DeleteKey(const std::string& key) {
    Load();
    if (S().values.erase(key))
        Save();
}

// Leaves an empty file instead of removing it; without one, the next Load would fall back to the
// older file in the data folder.
void SettingsStore::DeleteAll() {
    Load();
    S().values.clear();
    Save();
}

bool SettingsStore::Save() {
    // Without this, saving before first use would overwrite the file with an empty map.
    Load();
    std::string path = FilePath();
    std::string tmp = TempPath::For(path);
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        Log::Error("settings store: cannot write " + tmp + ": " + std::strerror(errno));
        return false;
    }
    bool ok = true;
    for (const auto& [k, v] : S().values)
        ok = ok && std::fprintf(f, "%s=%d\n", k.c_str(), v) > 0;
    // The call stands before `ok` so that it runs even after a failed write; the same order below
    // makes sure the file is closed.
    ok = (std::fflush(f) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        Log::Error("settings store: cannot save " + path);
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

void SettingsStore::Unload() {
    S().loaded = false;
    S().values.clear();
}

} // namespace hero
