/*
 * Draws the engine's tree onto an in-memory surface with a software renderer and saves the pixels
 * as a PNG. The first successful setup stores surface, renderer and drawer in one static canvas,
 * which later shots reuse until Release empties it. Register routes the engine's screenshot hook
 * to RenderToPng on the global engine.
 */
#include "platform/backend/sdl/SdlScreenshot.h"

#include <SDL.h>
#include <SDL_image.h>

#include <memory>

#include "platform/backend/sdl/SdlFontCache.h"
#include "platform/backend/sdl/SdlRenderer.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenshotHook.h"

namespace hero {
namespace {

struct Offscreen {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<SdlRenderer> drawer;

    // Order matters: the drawer's textures belong to the renderer, and the renderer draws on the
    // surface, so each goes before what it depends on.
    ~Offscreen() {
        drawer.reset();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
    }
};

std::unique_ptr<Offscreen>& Canvas() {
    static std::unique_ptr<Offscreen> canvas;
    return canvas;
}

} // namespace

bool SdlScreenshot::RenderToPng(Engine& engine, const std::string& pngPath, std::string& error) {
    auto& canvas = Canvas();
    if (!canvas) {
        auto c = std::make_unique<Offscreen>();
        c->surface = SDL_CreateRGBSurfaceWithFormat(0, SdlRenderer::LOGICAL_WIDTH, SdlRenderer::LOGICAL_HEIGHT, 32,
                                                    SDL_PIXELFORMAT_ARGB8888);
        if (c->surface) c->renderer = SDL_CreateSoftwareRenderer(c->surface);
        // Also catches a failed surface, since the renderer is then still null. The half-built
        // canvas is freed on return and the static stays empty, so the next shot tries again.
        if (!c->renderer) {
            error = std::string("screenshot: cannot create a software renderer: ") + SDL_GetError();
            return false;
        }
        c->drawer = std::make_unique<SdlRenderer>(c->renderer, SdlFontCache::Instance(), c->surface);
        canvas = std::move(c);
    }
    canvas->drawer->Draw(engine);
    // SDL may still hold queued draw commands; they must reach the surface before its pixels are
    // read.
    SDL_RenderFlush(canvas->renderer);

    // The picture is opaque; RGB keeps the file free of a meaningless alpha channel.
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(canvas->surface, SDL_PIXELFORMAT_RGB24, 0);
    if (!rgb) {
        error = std::string("screenshot: cannot convert the frame: ") + SDL_GetError();
        return false;
    }
    const bool ok = IMG_SavePNG(rgb, pngPath.c_str()) == 0;
    SDL_FreeSurface(rgb);
    if (!ok) {
        error = "screenshot: cannot write " + pngPath + ": " + IMG_GetError();
        return false;
    }
    return true;
}

void SdlScreenshot::Register() {
    ScreenshotHook::Set([](const std::string& path, std::string& error) {
        return RenderToPng(Engine::Get(), path, error);
    });
}

void SdlScreenshot::Release() { Canvas().reset(); }

} // namespace hero
