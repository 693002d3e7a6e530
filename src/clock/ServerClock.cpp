#include "clock/ServerClock.h"

namespace hero {

ServerClock& ServerClock::Instance() {
    static ServerClock clock;
    return clock;
}

void ServerClock::ResetInstance() { Instance() = ServerClock{}; }

} // namespace hero
