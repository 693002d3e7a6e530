#pragma once
#include <chrono>
#include <functional>

#include "clock/ServerTime.h"

namespace hero {

// The client's copy of the game server's clock: the device's local time corrected by the offset
// taken from the last answer that carried a usable server time. It sits below the player state so
// the profile, the collections and the local save can run their countdowns without reaching up
// into the protocol layer, which sets the offset.
class ServerClock {
public:
    static ServerClock& Instance();
    // Back to a zero offset and the real device clock (tests; a restart).
    static void ResetInstance();

    // Server time minus device local time.
    std::chrono::milliseconds ServerTimeDepth{0};
    // The device's local time source (tests replace it); empty falls back to the real clock.
    std::function<ServerTime()> localClock = [] { return ServerTime::LocalNow(); };

    ServerTime LocalNow() const { return localClock ? localClock() : ServerTime::LocalNow(); }
    ServerTime GetServerNow() const { return LocalNow() + ServerTimeDepth; }
    // Takes the offset from a server time read now.
    void SetServerTime(ServerTime serverNow) { ServerTimeDepth = serverNow - LocalNow(); }
};

// Shorthand for the countdowns of the player state.
inline ServerTime GetServerNow() { return ServerClock::Instance().GetServerNow(); }

} // namespace hero
