#include "services/ServiceClock.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"

namespace hero {

namespace {

Routine Delay(float seconds, std::function<void()> fn) {
    if (seconds > 0.f)
        co_await WaitForSecondsRealtime{seconds};
    else
        co_await NextFrame{};
    fn();
}

} // namespace

ServiceClock& ServiceClock::Get() {
    static NodeRef holder;
    if (Node* n = holder.Get())
        if (auto* clock = n->GetComponent<ServiceClock>())
            return *clock;
    Node* n = Node::Create(NODE_NAME, Engine::Get().persistentRoot());
    holder = NodeRef(n);
    return *n->AddComponent<ServiceClock>();
}

void ServiceClock::After(float seconds, std::function<void()> fn) {
    Get().StartRoutine(Delay(seconds, std::move(fn)));
}

} // namespace hero
