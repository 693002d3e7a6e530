#pragma once
#include <chrono>
#include <functional>

namespace hero {

// Decides when a headless frame may be stepped. Game time runs as fast as frames can be
// stepped, except while a request to the game server is in flight, the battle connection is
// open, or the boss fight (timed on the device clock) is on: those keep real time, and a game
// clock running ahead would meet the 30-second time-out, the battle timers, the silence limit
// and the boss clock out of step.
class FramePacer {
public:
    enum class Pacing { WhileWaitingOnNetwork, RealTime, AsFastAsPossible };

    explicit FramePacer(Pacing pacing = Pacing::WhileWaitingOnNetwork) : pacing(pacing) {}
    // Sleeps until the next frame's slot when this frame must keep to real time.
    void Wait(float frameSeconds);
    // A window's own frame length (longer while it is in the background), which frames kept
    // to real time follow when it is longer than theirs; empty for none.
    static void SetWindowFrameSeconds(std::function<double()> seconds);

private:
    Pacing pacing;
    std::chrono::steady_clock::time_point next{};
};

} // namespace hero
