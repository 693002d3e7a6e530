#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace hero {

struct Sprite;

// Textures of sprite files for one renderer, decoded on first draw and kept by file name.
// A file that cannot be decoded is remembered as missing so it is reported once, not every frame.
//
// For a software renderer it also keeps copies resampled to the size they are drawn at: a 1:1
// copy is a plain row blit, while a scaled one resamples every pixel of every frame.
class SdlTextureCache {
public:
    // Bytes of resampled copies kept before the least recently drawn ones go.
    static constexpr size_t SCALED_BUDGET_BYTES = 96u << 20;
    // New resampled copies made per frame at most; the rest draw scaled until a later frame.
    static constexpr int SCALED_NEW_PER_FRAME = 24;
    // Time a frame may spend making copies; the rest wait for later frames (a scene's second
    // frame would otherwise make all of them at once).
    static constexpr double SCALED_MS_PER_FRAME = 2.0;
    // Copies are only made for sizes drawn on two frames within SCALED_RECUR_FRAMES of each
    // other: a size held, or one an animation comes back to (each bullet grows through the
    // sizes the last one did, a breathing boss returns to its sizes every breath).
    static constexpr int SCALED_MIN_FRAMES = 2;
    static constexpr uint64_t SCALED_RECUR_FRAMES = 120;

    // A resampled copy: a texture, or (when copies are blitted straight onto the target) a
    // run-length encoded surface, which skips transparent runs and copies opaque ones instead
    // of blending every pixel.
    struct Copy {
        SDL_Texture* texture = nullptr;
        SDL_Surface* surface = nullptr;
        explicit operator bool() const { return texture || surface; }
    };

    explicit SdlTextureCache(SDL_Renderer* renderer);
    ~SdlTextureCache();
    SdlTextureCache(const SdlTextureCache&) = delete;
    SdlTextureCache& operator=(const SdlTextureCache&) = delete;

    // Starts decoding these files on worker threads (those not decoded or on their way yet), so
    // that a scene's first frame finds them ready or waits only for the slowest. A draw that
    // needs one still on its way waits for it, decoding others meanwhile.
    void Prefetch(const std::vector<std::string>& files);
    // Files decoded so far on this thread and on the workers (tests, benchmarks).
    size_t decodedCount() const { return textures.size(); }

    // nullptr when the sprite has no file or it does not decode.
    SDL_Texture* Get(const Sprite& sprite);
    SDL_Texture* GetFile(const std::string& file);
    // The area (x, y, w, h in texture pixels) of `file` resampled to exactly w x h output pixels
    // with the tint (r, g, b, a; 255 each is none) multiplied in, or none when no such copy is
    // kept (yet); the caller then draws the original scaled and tinted.
    Copy GetScaled(const std::string& file, const int srcRect[4], int w, int h, const uint8_t tint[4]);
    // Copies become surfaces for the caller to blit itself (software renderer only). Drops the
    // copies made so far.
    void SetBlitCopies(bool on);
    bool blitCopies() const { return blit; }
    // What of a whole sprite file is worth drawing (software renderer only): the bounds of its
    // non-transparent pixels, and whether every pixel is opaque so it can be copied unblended.
    // False when unknown.
    bool Coverage(const std::string& file, int bounds[4], bool& opaque);
    // The decoded pixels of `file` (ARGB8888, software renderer only), or none.
    SDL_Surface* Pixels(const std::string& file);
    // Call once per drawn frame.
    void NextFrame() {
        ++frame;
        madeThisFrame = 0;
        makingMs = 0.0;
    }
    void Clear();

    size_t scaledBytes() const { return bytes; }
    size_t scaledCount() const { return scaled.size(); }

private:
    struct Decoded {
        SDL_Texture* texture = nullptr;
        SDL_Surface* surface = nullptr; // kept only when resampled copies are made
        int bounds[4] = {0, 0, 0, 0};   // non-transparent pixels
        bool opaque = false;
    };
    struct ScaledKey {
        std::string file;
        int sx, sy, sw, sh, w, h;
        uint32_t tint;
        bool operator==(const ScaledKey&) const = default;
    };
    struct ScaledKeyHash {
        size_t operator()(const ScaledKey& k) const;
    };
    struct ScaledEntry {
        SDL_Texture* texture = nullptr;
        SDL_Surface* surface = nullptr;
        bool useOriginal = false;
        uint64_t firstSeen = 0;
        uint64_t lastSeen = 0;
        int framesSeen = 0;
        std::list<ScaledKey>::iterator lru;
    };
    Decoded& Load(const std::string& file);
    class DecodePool;
    std::unique_ptr<DecodePool> pool;
    void Evict();
    void ClearCopies();

    SDL_Renderer* renderer;
    bool software = false;
    bool blit = false;
    std::unordered_map<std::string, Decoded> textures;
    std::unordered_map<ScaledKey, ScaledEntry, ScaledKeyHash> scaled;
    std::list<ScaledKey> lru; // front: most recently drawn
    size_t bytes = 0;
    uint64_t frame = 0;
    int madeThisFrame = 0;
    double makingMs = 0.0;
};

} // namespace hero
