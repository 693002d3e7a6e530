/*
 * Answers questions about the machine: a lasting id, the model, the system and its language. The
 * id comes from the first source that has one, in the order override, environment, memory, file;
 * if none does, a new one is drawn and written to the file. The other answers are read afresh at
 * each call and fall back to a fixed text when the system gives nothing.
 */
#include "platform/engine/Device.h"

#include "platform/settings/TempPath.h"

#include <sys/utsname.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/engine/Application.h"
#include "platform/log/Log.h"

namespace hero {
namespace {

// Empty means no override, so setting an empty id lifts it.
std::string gOverride;
std::string gCachedId;

// The casts matter: isspace is undefined for a negative char, which bytes of UTF-8 text can be.
std::string Trim(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.pop_back();
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
        ++i;
    return s.substr(i);
}

// Each draw gives four bits, so 32 digits carry 128 bits. The result passes IsUsableId when it is
// read back.
std::string NewId() {
    std::random_device rd;
    std::ostringstream out;
    static const char* HEX = "0123456789abcdef";
    for (int i = 0; i < 32; ++i)
        out << HEX[rd() & 0xF];
    return out.str();
}

} // namespace

std::string Device::deviceUniqueIdentifier() {
    if (!gOverride.empty())
        return gOverride;
    // Returned as it stands, neither checked by IsUsableId nor cached.
    if (const char* env = std::getenv("HERO_DEVICE_ID"); env && *env)
        return env;
    if (!gCachedId.empty())
        return gCachedId;
    const std::string& dir = Application::persistentDataPath();
    std::string file = dir.empty() ? std::string() : dir + "/device_id";
    if (!file.empty()) {
        std::ifstream in(file);
        std::string id;
        if (in && std::getline(in, id) && Device::IsUsableId(Trim(id))) {
            gCachedId = Trim(id);
            return gCachedId;
        }
    }
    gCachedId = NewId();
    if (!file.empty()) {
        // Written beside the target and then renamed, so a crash midway leaves no half-written id.
        // Closing first lets a failed flush show in `out`.
        std::string tmp = TempPath::For(file);
        std::ofstream out(tmp, std::ios::trunc);
        out << gCachedId << "\n";
        out.close();
        if (!out || std::rename(tmp.c_str(), file.c_str()) != 0)
            Log::Warn("device id could not be kept in " + file + "; a new one is made next start");
    }
    return gCachedId;
}

std::string Device::deviceModel() {
    std::ifstream in("/sys/devices/virtual/dmi/id/product_name");
    std::string model;
    if (in && std::getline(in, model) && !Trim(model).empty())
        return Trim(model);
    return "Desktop";
}

std::string Device::operatingSystem() {
    utsname u{};
    if (uname(&u) != 0)
        return "Linux";
    return std::string(u.sysname) + " " + u.release + " (" + u.machine + ")";
}

std::string Device::LanguageNameFromLocale(const std::string& locale) {
    std::string code;
    // The code ends at the first non-letter: "ko_KR.UTF-8" gives "ko", and "C.UTF-8" gives "c",
    // which counts as English.
    for (char c : locale) {
        if (!std::isalpha(static_cast<unsigned char>(c)))
            break;
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    static const std::pair<const char*, const char*> NAMES[] = {
        {"ko", "Korean"},   {"en", "English"},  {"ja", "Japanese"}, {"zh", "Chinese"},  {"de", "German"},
        {"fr", "French"},   {"es", "Spanish"},  {"it", "Italian"},  {"pt", "Portuguese"}, {"ru", "Russian"},
        {"nl", "Dutch"},    {"sv", "Swedish"},  {"pl", "Polish"},   {"tr", "Turkish"},  {"th", "Thai"},
        {"vi", "Vietnamese"}, {"id", "Indonesian"}, {"ar", "Arabic"}, {"hi", "Hindi"},  {"fi", "Finnish"},
        {"da", "Danish"},   {"no", "Norwegian"}, {"nb", "Norwegian"}, {"cs", "Czech"},  {"el", "Greek"},
        {"he", "Hebrew"},   {"hu", "Hungarian"}, {"uk", "Ukrainian"}, {"ro", "Romanian"},
    };
    if (code == "c" || code == "posix")
        return "English";
    for (const auto& [c, n] : NAMES)
        if (code == c)
            return n;
    return "Unknown";
}

std::string Device::systemLanguage() {
    // The POSIX order: LC_ALL overrides LC_MESSAGES, which overrides LANG. An empty variable
    // counts as unset.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(var); v && *v)
            return LanguageNameFromLocale(v);
    return "English";
}

void Device::SetDeviceIdOverride(const std::string& id) { gOverride = id; }

void Device::Reset() {
    gOverride.clear();
    gCachedId.clear();
}

bool Device::IsUsableId(const std::string& id) {
    if (id.empty() || id.size() > 128)
        return false;
    for (unsigned char c : id)
        if (!std::isalnum(c) && c != '-' && c != '_')
            return false;
    return true;
}

} // namespace hero
