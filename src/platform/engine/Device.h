#pragma once
#include <string>

namespace hero {

// Facts about the device. The unique id is made once and kept in the data folder
// (file "device_id"); the HERO_DEVICE_ID environment variable or SetDeviceIdOverride wins.
class Device {
public:
    static std::string deviceUniqueIdentifier();
    static std::string deviceModel();
    static std::string operatingSystem();
    // English name of the system language, from LANG/LC_ALL/LC_MESSAGES ("Korean", "English", ...).
    static std::string systemLanguage();
    // Maps a locale text like "ko_KR.UTF-8" to an English language name; "Unknown" when not known.
    static std::string LanguageNameFromLocale(const std::string& locale);

    // An id kept in a file is taken only when it is 1 to 128 letters, digits, '-' or '_'.
    static bool IsUsableId(const std::string& id);

    static void SetDeviceIdOverride(const std::string& id);
    static void Reset();
};

} // namespace hero
