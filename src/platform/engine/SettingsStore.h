#pragma once
#include <string>

namespace hero {

// Key-value settings store with integer values, kept in "settings.txt" in the settings folder
// (Application::settingsPath) as "key=value" lines. Loaded lazily on first use; every change is written at once,
// atomically (temporary file + rename). A damaged file is read as empty, with one log line.
class SettingsStore {
public:
    static int GetInt(const std::string& key, int defaultValue = 0);
    static void SetInt(const std::string& key, int value);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    // Writes the store now; returns false (and logs) when the file cannot be written.
    static bool Save();
    // Forgets the in-memory copy so the next use reads the file again (a restart, in tests).
    static void Unload();
    static std::string FilePath();
};

} // namespace hero
