#pragma once
#include <string>

namespace hero {

class Engine;

// Draws the engine's current tree into a 720x1280 PNG with SDL's software renderer on a plain
// surface, so it needs no display or window. The offscreen canvas and its textures are kept
// between shots.
class SdlScreenshot {
public:
    // False with a reason (the file cannot be written, no renderer) on failure.
    static bool RenderToPng(Engine& engine, const std::string& pngPath, std::string& error);
    // Makes RenderToPng the engine's ScreenshotHook.
    static void Register();
    // Frees the offscreen canvas (tests, shutdown).
    static void Release();
};

} // namespace hero
