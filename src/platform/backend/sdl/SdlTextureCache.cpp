/*
 * Loads image files as textures for one renderer and, if that renderer is software, keeps copies
 * already resampled and tinted for the size drawn. Load takes a worker's result if Prefetch queued
 * the file, else decodes on the calling thread, and stores the outcome either way. GetScaled
 * counts the frames in which a size is drawn, makes a copy once it recurs and the frame's limits
 * allow, and Evict trims the oldest. NextFrame must run once per frame, since it drives that
 * counting and resets the limits. The workers touch only the pool's own data, behind its mutex.
 */
#include "platform/backend/sdl/SdlTextureCache.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "platform/engine/Sprite.h"
#include "platform/log/Log.h"

namespace hero {

// Mixes in the same fields that equality compares. A field hashed but not compared would let equal
// keys land in different buckets and break lookups.
size_t SdlTextureCache::ScaledKeyHash::operator()(const ScaledKey& k) const {
    size_t h = std::hash<std::string>{}(k.file);
    for (int v : {k.sx, k.sy, k.sw, k.sh, k.w, k.h}) h = h * 1000003u ^ static_cast<size_t>(v);
    h = h * 1000003u ^ k.tint;
    return h;
}

namespace {

// Bounds of the pixels with any alpha, and whether all of them are fully opaque (ARGB8888).
void MeasureCoverage(SDL_Surface* s, int bounds[4], bool& opaque) {
    // The bounds start inside out, so the first visible pixel sets all four. If x1 is still -1 at
    // the end, nothing is visible and the result is an empty rectangle.
    int x0 = s->w, y0 = s->h, x1 = -1, y1 = -1;
    opaque = true;
    if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            const Uint32 a = row[x] >> 24;
            // Tested before transparent pixels are skipped, so one of those also clears the flag:
            // opaque speaks for the whole surface, not just for the bounds.
            if (a != 255) opaque = false;
            if (a == 0) continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    if (x1 < 0) {
        bounds[0] = bounds[1] = bounds[2] = bounds[3] = 0;
        return;
    }
    bounds[0] = x0;
    bounds[1] = y0;
    // The last column and row are inclusive, hence the + 1: visible columns 3 to 7 in row 2 give
    // {3, 2, 5, 1}.
    bounds[2] = x1 - x0 + 1;
    bounds[3] = y1 - y0 + 1;
}

bool HasPartialAlpha(SDL_Surface* s) {
    if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
    bool partial = false;
    for (int y = 0; y < s->h && !partial; ++y) {
        const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            const Uint32 a = row[x] >> 24;
            if (a != 0 && a != 255) {
                partial = true;
                // Leaves only the inner loop; the outer condition ends the scan. Returning from
                // here would skip the unlock.
                break;
            }
        }
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    return partial;
}

// A file decoded into one 32-bit layout for every sprite (so resampling works on any of them),
// with its coverage; or the reason it could not be. Safe on any thread.
struct DecodedFile {
    // Owned by whoever holds the struct, which has no destructor: it must be freed or passed on.
    // Null means that error holds the reason.
    SDL_Surface* surface = nullptr;
    int bounds[4] = {0, 0, 0, 0};
    bool opaque = false;
    std::string error;
};

DecodedFile DecodeFile(const std::string& file) {
    DecodedFile out;
    SDL_Surface* loaded = IMG_Load(file.c_str());
    if (!loaded) {
        // The message is built here because SDL keeps its error text per thread, and the result
        // may be reported on another one.
        out.error = "sprite: cannot decode " + file + ": " + IMG_GetError();
        return out;
    }
    out.surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!out.surface) {
        out.error = "sprite: cannot convert " + file + ": " + SDL_GetError();
        return out;
    }
    MeasureCoverage(out.surface, out.bounds, out.opaque);
    return out;
}

} // namespace

// Workers decoding queued files; the owner takes each result once.
class SdlTextureCache::DecodePool {
public:
    DecodePool() {
        const unsigned hw = std::thread::hardware_concurrency();
        // One core is left for the caller, with one to four workers: 8 cores give 4, 3 give 2, and
        // an unknown count of 0 gives 1.
        const unsigned n = std::clamp(hw > 1 ? hw - 1 : 1u, 1u, 4u);
        for (unsigned i = 0; i < n; ++i) workers.emplace_back([this] { Work(); });
    }
    ~DecodePool() {
        {
            // Set under the lock so that a worker between testing its condition and falling asleep
            // cannot miss the wake-up.
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        // A worker in the middle of a decode still stores its result, so the leftovers can be
        // freed only after all have joined. Files still queued are dropped undecoded.
        for (std::thread& t : workers) t.join();
        for (auto& [file, d] : done)
            if (d.surface) SDL_FreeSurface(d.surface);
    }
    // False when the file is already queued, on its way or waiting to be taken.
    bool Add(const std::string& file) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!known.insert(file).second) return false;
        queue.push_back(file);
        wake.notify_one();
        return true;
    }
    // The file's result if it was ever added (waiting for it, decoding queued ones meanwhile);
    // false when it was not.
    bool Take(const std::string& file, DecodedFile& out) {
        std::unique_lock<std::mutex> lock(mutex);
        // No result is on its way for an unknown file, so waiting would never end; the caller
        // decodes it instead.
        if (!known.count(file)) return false;
        for (;;) {
            if (auto it = done.find(file); it != done.end()) {
                out = std::move(it->second);
                done.erase(it);
                // Forgetting the name lets the same file be queued again later, for instance after
                // Clear.
                known.erase(file);
                return true;
            }
            // Takes the wanted file itself if no worker has started it. If one has, another queued
            // file is decoded meanwhile, and the thread sleeps only when the queue is empty.
            auto queued = std::find(queue.begin(), queue.end(), file);
            if (queued == queue.end() && !queue.empty()) queued = queue.begin(); // help with another
            if (queued == queue.end()) {
                // Needs no condition of its own, since the loop looks into done again after each
                // wake-up. The lock is held from that look until the wait begins, so no result
                // slips through in between.
                finished.wait(lock);
                continue;
            }
            const std::string next = *queued;
            queue.erase(queued);
            lock.unlock();
            DecodedFile d = DecodeFile(next);
            lock.lock();
            // Stored without waking anyone, which holds as long as a single thread calls Take.
            done.emplace(next, std::move(d));
        }
    }

private:
    void Work() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stopping || !queue.empty(); });
            // Checked before the queue, so shutdown does not wait for the files still in it.
            if (stopping) return;
            const std::string file = std::move(queue.front());
            queue.pop_front();
            // Decoding runs unlocked; otherwise the workers would take turns and Add would block
            // for a whole file.
            lock.unlock();
            DecodedFile d = DecodeFile(file);
            lock.lock();
            done.emplace(file, std::move(d));
            finished.notify_all();
        }
    }
    // Guards queue, done, known and stopping. The workers vector is touched only by the
    // constructor and destructor.
    std::mutex mutex;
    std::condition_variable wake, finished;
    std::deque<std::string> queue;
    std::unordered_map<std::string, DecodedFile> done;
    // Holds a file from Add until Take, whether it is queued, being decoded or done. This is what
    // keeps a file from being decoded twice.
    std::unordered_set<std::string> known;
    std::vector<std::thread> workers;
    bool stopping = false;
};

SdlTextureCache::SdlTextureCache(SDL_Renderer* r) : renderer(r) {
    SDL_RendererInfo info{};
    // Decides whether decoded pixels are kept and copies made at all. A null renderer or a failed
    // query leaves it false.
    software = r && SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

SdlTextureCache::~SdlTextureCache() {
    // Joins the workers and frees results nobody took. Clear then destroys textures, so the
    // renderer must outlive this cache.
    pool.reset();
    Clear();
}

void SdlTextureCache::Prefetch(const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        // Files that failed earlier are in textures too, so they are not tried again. The pool,
        // and with it the threads, starts only when there is a file to decode.
        if (file.empty() || textures.count(file)) continue;
        if (!pool) pool = std::make_unique<DecodePool>();
        pool->Add(file);
    }
}

// Makes all textures and surfaces handed out before invalid. Failed files are forgotten as well
// and will be tried again; decodes under way in the pool are left alone.
void SdlTextureCache::Clear() {
    for (auto& [file, d] : textures) {
        if (d.texture) SDL_DestroyTexture(d.texture);
        if (d.surface) SDL_FreeSurface(d.surface);
    }
    textures.clear();
    ClearCopies();
}

void SdlTextureCache::ClearCopies() {
    for (auto& [key, e] : scaled) {
        if (e.texture) SDL_DestroyTexture(e.texture);
        if (e.surface) SDL_FreeSurface(e.surface);
    }
    scaled.clear();
    lru.clear();
    bytes = 0;
}

void SdlTextureCache::SetBlitCopies(bool on) {
    on = on && software;
    if (on == blit) return;
    // Existing copies are of the other kind, and their useOriginal marks were set for the other
    // mode, so neither may survive the switch.
    ClearCopies();
    blit = on;
}

SDL_Texture* SdlTextureCache::Get(const Sprite& sprite) { return GetFile(sprite.file); }

SDL_Texture* SdlTextureCache::GetFile(const std::string& file) {
    if (file.empty()) return nullptr;
    return Load(file).texture;
}

// The reference stays valid while other files are added, because an unordered_map does not move
// its elements; Clear ends it.
SdlTextureCache::Decoded& SdlTextureCache::Load(const std::string& file) {
    if (auto it = textures.find(file); it != textures.end()) return it->second;
    Decoded d;
    DecodedFile decoded;
    if (!pool || !pool->Take(file, decoded)) decoded = DecodeFile(file);
    if (SDL_Surface* surface = decoded.surface) {
        d.texture = SDL_CreateTextureFromSurface(renderer, surface);
        if (d.texture) SDL_SetTextureBlendMode(d.texture, SDL_BLENDMODE_BLEND);
        else Log::Warn("sprite: cannot make a texture of " + file + ": " + SDL_GetError());
        // The entry takes over the surface only if the texture exists too, so code that finds
        // d.surface set can rely on d.texture. Otherwise it is freed, as the texture has its own
        // copy of the pixels.
        if (software && d.texture) {
            d.surface = surface;
            std::copy(decoded.bounds, decoded.bounds + 4, d.bounds);
            d.opaque = decoded.opaque;
        } else {
            SDL_FreeSurface(surface);
        }
    } else {
        Log::Warn(decoded.error);
    }
    return textures.emplace(file, d).first->second;
}

SdlTextureCache::Copy SdlTextureCache::GetScaled(const std::string& file, const int src[4], int w, int h,
                                                 const uint8_t tint[4]) {
    if (!software || file.empty() || w <= 0 || h <= 0 || w > 4096 || h > 4096) return {};
    // The tint comes as r, g, b, a and is packed with alpha on top: {255, 128, 0, 255} becomes
    // 0xFFFF8000, and no tint is 0xFFFFFFFF.
    const uint32_t packed = (uint32_t{tint[3]} << 24) | (uint32_t{tint[0]} << 16) | (uint32_t{tint[1]} << 8) | tint[2];
    // A texture drawn 1:1 untinted is already a plain copy; an encoded surface still beats it.
    if (!blit && src[2] == w && src[3] == h && packed == 0xFFFFFFFFu) return {};
    ScaledKey key{file, src[0], src[1], src[2], src[3], w, h, packed};
    auto it = scaled.find(key);
    if (it == scaled.end()) {
        // The entry is made at first sight, long before any copy, because it has to count the
        // frames. Map and list must hold the same keys.
        it = scaled.emplace(key, ScaledEntry{}).first;
        lru.push_front(key);
        it->second.lru = lru.begin();
        it->second.firstSeen = frame;
    }
    ScaledEntry& e = it->second;
    if (e.lastSeen != frame) {
        // Drawn on frames 10 and 130, a size counts 2; on 10 and 131 it starts again at 1. Further
        // draws in the same frame do not count.
        e.framesSeen = frame - e.lastSeen <= SCALED_RECUR_FRAMES ? e.framesSeen + 1 : 1;
        e.lastSeen = frame;
        // Moves the node without invalidating e.lru and keeps the list ordered by lastSeen, which
        // Evict relies on.
        lru.splice(lru.begin(), lru, e.lru);
    }
    if (e.texture || e.surface || e.useOriginal) return {e.texture, e.surface};
    if (e.framesSeen < SCALED_MIN_FRAMES || madeThisFrame >= SCALED_NEW_PER_FRAME || makingMs >= SCALED_MS_PER_FRAME) {
        // Trims here too, so that sizes which never get a copy are still forgotten.
        Evict();
        return {};
    }

    Decoded& d = Load(file);
    if (!d.surface) return {};
    const auto started = std::chrono::steady_clock::now();
    // Adds the elapsed time on each return below, failed ones included. Loading the file came
    // before and is not charged. The limit is tested only beforehand, so the last copy may overrun
    // it.
    struct Spent {
        std::chrono::steady_clock::time_point from;
        double& into;
        ~Spent() { into += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count(); }
    } spent{started, makingMs};
    SDL_Rect area{src[0], src[1], src[2], src[3]};
    SDL_Rect whole{0, 0, d.surface->w, d.surface->h};
    SDL_Rect clipped;
    // The area must lie wholly inside the picture, since a clipped blit would no longer match the
    // requested size. In a picture 100 wide, x 90 with width 20 is cut to 10 and gets no copy.
    if (!SDL_IntersectRect(&area, &whole, &clipped) || clipped.w != area.w || clipped.h != area.h) return {};
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return {};
    SDL_Rect target{0, 0, w, h};
    SDL_Texture* tex = nullptr;
    // Resampled as the renderer would have resampled the original, so the picture stays the same.
    SDL_ScaleMode mode = SDL_ScaleModeNearest;
    SDL_GetTextureScaleMode(d.texture, &mode);
    // Alpha is copied rather than blended into the empty target, which would darken
    // half-transparent pixels.
    SDL_SetSurfaceBlendMode(d.surface, SDL_BLENDMODE_NONE);
    bool stretched = false;
    if (src[2] == w && src[3] == h) stretched = SDL_BlitSurface(d.surface, &area, out, &target) == 0;
    else if (mode == SDL_ScaleModeNearest) stretched = SDL_BlitScaled(d.surface, &area, out, &target) == 0;
    else stretched = SDL_SoftStretchLinear(d.surface, &area, out, &target) == 0;
    if (stretched && packed != 0xFFFFFFFFu) {
        // Tinting per pixel once here spares the slow modulating blit on every frame.
        if (SDL_MUSTLOCK(out)) SDL_LockSurface(out);
        for (int y = 0; y < h; ++y) {
            Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(out->pixels) + y * out->pitch);
            for (int x = 0; x < w; ++x) {
                const Uint32 p = row[x];
                // Adding 127 rounds to the nearest value: 200 with a tint of 128 gives 25727 / 255
                // = 100, and 255 with 255 stays 255.
                const Uint32 a = ((p >> 24) * tint[3] + 127) / 255, r = (((p >> 16) & 255) * tint[0] + 127) / 255,
                             g = (((p >> 8) & 255) * tint[1] + 127) / 255, b = ((p & 255) * tint[2] + 127) / 255;
                row[x] = (a << 24) | (r << 16) | (g << 8) | b;
            }
        }
        if (SDL_MUSTLOCK(out)) SDL_UnlockSurface(out);
    }
    // Counted before the result is checked, so a failed attempt also uses up one of the frame's
    // places.
    ++madeThisFrame;
    if (!stretched) {
        SDL_FreeSurface(out);
        return {};
    }
    // SDL blends half-transparent pixels of an encoded surface a shade differently, so only
    // copies without any are encoded: the picture stays exactly what the renderer draws.
    const bool partial = blit && HasPartialAlpha(out);
    if (partial && src[2] == w && src[3] == h && packed == 0xFFFFFFFFu) {
        SDL_FreeSurface(out);
        e.useOriginal = true; // a texture copy would be the original again
        return {};
    }
    if (blit && !partial) {
        // Encoded on its first blit, for the target's format; the raw pixels are freed then.
        SDL_SetSurfaceBlendMode(out, SDL_BLENDMODE_BLEND);
        SDL_SetSurfaceRLE(out, 1);
        e.surface = out;
    } else {
        tex = SDL_CreateTextureFromSurface(renderer, out);
        if (tex) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        // The texture has its own copy of the pixels, so the surface goes whether or not that
        // worked.
        SDL_FreeSurface(out);
        if (!tex) return {};
        e.texture = tex;
    }
    // An encoded surface is charged at its raw size as well. Evict must subtract by the same
    // formula: a 256 x 256 copy counts 262144 bytes, and 384 of them fill the budget.
    bytes += static_cast<size_t>(w) * static_cast<size_t>(h) * 4u;
    Evict();
    // The budget may have taken the copy just made.
    auto kept = scaled.find(key);
    // Looked up again by key because Evict may have erased the entry that e refers to.
    return kept != scaled.end() ? Copy{kept->second.texture, kept->second.surface} : Copy{};
}

// Decodes the file if needed, so the first call can be slow. On false, bounds and opaque are left
// as they were.
bool SdlTextureCache::Coverage(const std::string& file, int bounds[4], bool& opaque) {
    if (!software || file.empty()) return false;
    Decoded& d = Load(file);
    if (!d.surface) return false;
    std::copy(d.bounds, d.bounds + 4, bounds);
    opaque = d.opaque;
    return true;
}

// The surface still belongs to the cache: the caller must not free it, nor keep it past Clear.
SDL_Surface* SdlTextureCache::Pixels(const std::string& file) {
    if (!software || file.empty()) return nullptr;
    return Load(file).surface;
}

void SdlTextureCache::Evict() {
    // Sizes seen once and never again (animations) are forgotten after a while, copies by budget.
    while (!lru.empty()) {
        auto it = scaled.find(lru.back());
        ScaledEntry& e = it->second;
        const bool stale = frame > e.lastSeen + 600;
        const bool made = e.texture || e.surface;
        // Goes from the oldest entry and stops at the first one worth keeping. An entry without a
        // copy, last drawn on frame 10, goes on frame 131, when its count would start again
        // anyway; one with a copy stays until frame 611 unless the budget is exceeded.
        if (!(bytes > SCALED_BUDGET_BYTES || stale || (!made && frame > e.lastSeen + SCALED_RECUR_FRAMES))) break;
        if (e.texture) SDL_DestroyTexture(e.texture);
        if (e.surface) SDL_FreeSurface(e.surface);
        // Must come before the erase, as the size is read from the key stored in the map.
        if (made) bytes -= static_cast<size_t>(it->first.w) * static_cast<size_t>(it->first.h) * 4u;
        scaled.erase(it);
        lru.pop_back();
    }
}

} // namespace hero
