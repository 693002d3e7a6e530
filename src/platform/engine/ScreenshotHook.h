#pragma once
#include <functional>
#include <string>

namespace hero {

// Renders the engine's current tree into a PNG file. A rendering backend registers it (the engine
// itself draws nothing); the app and the scripted runner call it. Returns false and fills `error`
// on failure.
class ScreenshotHook {
public:
    using Fn = std::function<bool(const std::string& pngPath, std::string& error)>;
    static void Set(Fn fn);
    static const Fn& Get();
    // Calls the hook; false with an explaining error when none is registered.
    static bool Take(const std::string& pngPath, std::string& error);
};

} // namespace hero
