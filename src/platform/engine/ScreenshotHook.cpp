/*
 * Holds one process-wide screenshot function and forwards Take to it; setting another replaces it,
 * and an empty one makes Take fail with a message.
 */
#include "platform/engine/ScreenshotHook.h"

namespace hero {
namespace {
ScreenshotHook::Fn& Hook() {
    static ScreenshotHook::Fn fn;
    return fn;
}
} // namespace

void ScreenshotHook::Set(Fn fn) { Hook() = std::move(fn); }
const ScreenshotHook::Fn& ScreenshotHook::Get() { return Hook(); }

bool ScreenshotHook::Take(const std::string& pngPath, std::string& error) {
    if (!Hook()) {
        error = "no renderer is available for screenshots";
        return false;
    }
    return Hook()(pngPath, error);
}

} // namespace hero
