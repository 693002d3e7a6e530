#pragma once
#include <functional>

#include "platform/engine/PersistentService.h"

namespace hero {

// Delivers the stand-in services' answers on later frames, as real services answer
// asynchronously. Lives on a persistent node "PlatformServices", made on first use (again after
// an engine reset). Delays are real time, so slow motion does not hold up a store or sign-in.
class ServiceClock : public PersistentService<ServiceClock> {
public:
    static constexpr const char* NODE_NAME = "PlatformServices";
    static ServiceClock& Get() { return Ensure(); }
    // Runs `fn` on the main thread after `seconds` of real time (the next frame at the earliest).
    static void After(float seconds, std::function<void()> fn);
};

} // namespace hero
