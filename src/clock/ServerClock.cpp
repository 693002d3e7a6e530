/*
 * Holds the one process-wide server clock and registers a hook that resets it in the Tables phase.
 */
#include "clock/ServerClock.h"

#include "platform/process/ProcessState.h"

namespace hero {

ServerClock& ServerClock::Instance() {
    static ServerClock clock;
    return clock;
}

// Assigns in place, so references to the instance stay valid.
void ServerClock::ResetInstance() { Instance() = ServerClock{}; }

namespace {
const ResetHook resetHook{ResetPhase::Tables, &ServerClock::ResetInstance};
} // namespace

} // namespace hero
