#include "app/FramePacer.h"

#include <algorithm>
#include <thread>

#include "battle/TcpManager.h"
#include "battle/scene/BossBattle.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/engine/SceneManager.h"
#include "protocol/NetworkHandler.h"

namespace hero {
namespace {

std::function<double()>& WindowFrameSeconds() {
    static std::function<double()> seconds;
    return seconds;
}

bool RequestInFlight() {
    Node* node = Engine::Get().FindObject(NetworkHandler::NODE_NAME, true);
    NetworkHandler* handler = node ? node->GetComponent<NetworkHandler>() : nullptr;
    return handler && handler->isOnRequest();
}

} // namespace

void FramePacer::SetWindowFrameSeconds(std::function<double()> seconds) { WindowFrameSeconds() = std::move(seconds); }

void FramePacer::Wait(float frameSeconds) {
    // The boss fight's clock is the device clock: stepped ahead of it, a script would see the
    // fight last hundreds of frames longer than its game time says.
    const bool realClockScene = SceneManager::GetActiveSceneName() == BossBattle::SCENE_NAME;
    bool pace = pacing == Pacing::RealTime ||
                (pacing == Pacing::WhileWaitingOnNetwork &&
                 (RequestInFlight() || TcpManager::IsConnectionOpen() || realClockScene));
    if (!pace) {
        next = {};
        return;
    }
    auto now = std::chrono::steady_clock::now();
    if (next > now)
        std::this_thread::sleep_until(next);
    else
        next = now;  // fell behind: no burst to catch up
    double slot = frameSeconds;
    if (const auto& window = WindowFrameSeconds())
        slot = std::max(slot, window());
    next += std::chrono::microseconds(static_cast<long long>(slot * 1e6));
}

} // namespace hero
