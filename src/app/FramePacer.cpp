#include "app/FramePacer.h"

#include <thread>

#include "battle/TcpManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "protocol/NetworkHandler.h"

namespace hero {
namespace {

bool RequestInFlight() {
    Node* node = Engine::Get().FindObject(NetworkHandler::NODE_NAME, true);
    NetworkHandler* handler = node ? node->GetComponent<NetworkHandler>() : nullptr;
    return handler && handler->isOnRequest();
}

} // namespace

void FramePacer::Wait(float frameSeconds) {
    bool pace = pacing == Pacing::RealTime ||
                (pacing == Pacing::WhileWaitingOnNetwork && (RequestInFlight() || TcpManager::IsConnectionOpen()));
    if (!pace) {
        next = {};
        return;
    }
    auto now = std::chrono::steady_clock::now();
    if (next > now)
        std::this_thread::sleep_until(next);
    else
        next = now;  // fell behind: no burst to catch up
    next += std::chrono::microseconds(static_cast<long long>(frameSeconds * 1e6));
}

} // namespace hero
