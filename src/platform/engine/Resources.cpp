/*
 * Turns relative resource names into files below the assets root and hands out sprites, audio
 * clips and text. Each load goes through Resolve, which refuses unsuitable paths and then tries a
 * list of extensions in order. Sprites and clips are described from their file headers only and
 * kept in a shared cache, misses included, so a file added later is not noticed until the cache is
 * cleared. Text is read from disk on every call.
 */
#include "platform/engine/Resources.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <sys/stat.h>

#include "platform/log/Log.h"

namespace hero {
namespace {

std::string DefaultRoot() {
#ifdef HERO_SOURCE_DIR
    return std::string(HERO_SOURCE_DIR) + "/assets";
#else
    return "assets";
#endif
}

struct Cache {
    std::string root = DefaultRoot();
    std::map<std::string, std::unique_ptr<Sprite>> sprites;   // null entry = known missing
    std::map<std::string, std::unique_ptr<AudioClip>> clips;
};

// The cache is built on first use, so loads work even during the initialisation of other statics.
Cache& C() {
    static Cache c;
    return c;
}

bool IsFile(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Resource paths are relative names inside the assets root.
bool SafePath(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos || path.find('\0') != std::string::npos)
        return false;
    // Compares whole path parts, so "UI/../x" is refused while a name such as "a..b" passes.
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part == "..")
            return false;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return true;
}

uint32_t Be32(const unsigned char* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
uint32_t Le32(const unsigned char* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

bool ReadPngSize(const std::string& file, int& w, int& h) {
    std::ifstream in(file, std::ios::binary);
    unsigned char head[24];
    // 24 bytes reach just past the size: an 8-byte signature, the first chunk's length and type,
    // then width and height. A shorter file fails here.
    if (!in.read(reinterpret_cast<char*>(head), sizeof head))
        return false;
    static const unsigned char SIG[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (std::memcmp(head, SIG, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0)
        return false;
    uint32_t uw = Be32(head + 16), uh = Be32(head + 20);
    // The upper limit also keeps both casts to int in range.
    if (uw == 0 || uh == 0 || uw > 16384 || uh > 16384)
        return false;
    w = static_cast<int>(uw);
    h = static_cast<int>(uh);
    return true;
}

// Seconds of a PCM WAV file from its header; 0 when it cannot tell.
float WavLength(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char riff[12];
    if (!in.read(reinterpret_cast<char*>(riff), 12) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return 0.f;
    uint32_t byteRate = 0;
    // Chunks may come in any number before the sound data, so the walk is capped at 64 headers and
    // then gives up with 0.
    for (int guard = 0; guard < 64; ++guard) {
        unsigned char chunk[8];
        if (!in.read(reinterpret_cast<char*>(chunk), 8))
            return 0.f;
        uint32_t size = Le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char fmt[16];
            if (size < 16 || !in.read(reinterpret_cast<char*>(fmt), 16))
                return 0.f;
            byteRate = Le32(fmt + 8);
            // Skips what is left of a longer format chunk plus the pad byte that follows an odd
            // size. A size of 18 skips 2 more bytes.
            in.seekg(size - 16 + (size & 1), std::ios::cur);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // Data bytes over bytes per second: 176400 / 88200 gives 2 seconds. If no format chunk
            // came first, the rate is still 0 and so is the result.
            return byteRate ? static_cast<float>(size) / static_cast<float>(byteRate) : 0.f;
        } else {
            in.seekg(size + (size & 1), std::ios::cur);
        }
    }
    return 0.f;
}

} // namespace

std::string Resources::Resolve(const std::string& path, const char* const* extensions, int count) {
    if (!SafePath(path))
        return {};
    std::string base = C().root + "/" + path;
    // The order of the extensions is the priority; the first regular file wins and directories are
    // passed over.
    for (int i = 0; i < count; ++i) {
        std::string f = base + extensions[i];
        if (IsFile(f))
            return f;
    }
    return {};
}

const Sprite* Resources::LoadSprite(const std::string& path) {
    auto& cache = C().sprites;
    if (auto it = cache.find(path); it != cache.end())
        return it->second.get();
    // The empty extension lets a path that already ends in ".png" work too.
    static const char* const EXT[] = {".png", ""};
    std::string file = Resolve(path, EXT, 2);
    std::unique_ptr<Sprite> sprite;
    int w = 0, h = 0;
    if (!file.empty() && ReadPngSize(file, w, h)) {
        sprite = std::make_unique<Sprite>();
        sprite->path = path;
        sprite->file = file;
        sprite->width = w;
        sprite->height = h;
        sprite->rect = {0.f, 0.f, static_cast<float>(w), static_cast<float>(h)};
    } else if (!file.empty()) {
        Log::Warn("sprite " + path + " is not a readable PNG");
    }
    const Sprite* out = sprite.get();
    // Moving the unique_ptr leaves the sprite where it is, so the pointer taken above stays good.
    // A missing or unreadable file stores null, which also keeps the warning from repeating on
    // each request.
    cache[path] = std::move(sprite);
    return out;
}

const AudioClip* Resources::LoadAudioClip(const std::string& path) {
    auto& cache = C().clips;
    if (auto it = cache.find(path); it != cache.end())
        return it->second.get();
    static const char* const EXT[] = {".wav", ".ogg"};
    std::string file = Resolve(path, EXT, 2);
    std::unique_ptr<AudioClip> clip;
    if (!file.empty()) {
        clip = std::make_unique<AudioClip>();
        clip->path = path;
        clip->file = file;
        // Only WAV headers are measured; an .ogg clip keeps the default length.
        if (file.size() > 4 && file.compare(file.size() - 4, 4, ".wav") == 0)
            clip->length = WavLength(file);
    }
    const AudioClip* out = clip.get();
    cache[path] = std::move(clip);
    return out;
}

std::optional<std::string> Resources::LoadText(const std::string& path) {
    static const char* const EXT[] = {"", ".txt", ".json", ".bytes"};
    std::string file = Resolve(path, EXT, 4);
    if (file.empty())
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream buf;
    buf << in.rdbuf();
    // A file that could not be opened leaves the stream failed without end of file and gives
    // nullopt, whereas an empty file gives an empty string.
    if (!in && !in.eof())
        return std::nullopt;
    return buf.str();
}

void Resources::SetAssetsRoot(const std::string& root) {
    C().root = root;
    // Cached entries belong to the old root. Clearing them also ends every sprite and clip pointer
    // handed out so far.
    ClearCache();
}

const std::string& Resources::assetsRoot() { return C().root; }

void Resources::ClearCache() {
    C().sprites.clear();
    C().clips.clear();
}

} // namespace hero
