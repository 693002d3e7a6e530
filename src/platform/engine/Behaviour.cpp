/*
 * Connects a script to the engine: it registers on attach, turns node activity and the enabled
 * flag into paired OnEnable and OnDisable calls, and forwards timed calls and routines with itself
 * as the owner. enabledCalled_ is the shared record of which hook came last, and attach, node
 * changes and SetEnabled all consult it. The destructor withdraws everything held under this
 * owner.
 */
#include "platform/engine/Behaviour.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/log/Log.h"

namespace hero {

// The engine is given this object's raw pointer for invokes, routines and registration, so all
// three must be withdrawn before the memory goes.
Behaviour::~Behaviour() {
    Engine& engine = Engine::Get();
    engine.CancelInvokes(this, nullptr);
    engine.StopRoutines(this);
    engine.UnregisterBehaviour(this);
}

std::weak_ptr<void> Behaviour::GetLifetime() const {
    // Only this member keeps the token alive; callers get a weak pointer, which expires when the
    // behaviour is freed.
    if (!lifetime_)
        lifetime_ = std::make_shared<char>(0);
    return lifetime_;
}

void Behaviour::OnAttached() {
    Engine::Get().RegisterBehaviour(this);
    Awake();
    // Awake may have destroyed or disabled this behaviour or deactivated its node. It may also
    // have toggled the enabled flag and so had OnEnable delivered already.
    if (!IsDestroyed() && node->activeInHierarchy() && enabled_ && !enabledCalled_) {
        enabledCalled_ = true;
        OnEnable();
    }
}

void Behaviour::OnActiveChanged(bool active) {
    if (active && enabled_ && !enabledCalled_) {
        // Set before the hook runs, so a change of state made inside OnEnable sees the right
        // record and gets its matching OnDisable.
        enabledCalled_ = true;
        OnEnable();
    } else if (!active) {
        // Routines belong to an active object; they end with its deactivation.
        StopAllRoutines();
        if (enabledCalled_) {
            enabledCalled_ = false;
            OnDisable();
        }
    }
}

void Behaviour::SetEnabled(bool value) {
    if (enabled_ == value)
        return;
    enabled_ = value;
    // On an inactive node only the flag changes; OnActiveChanged delivers OnEnable once the node
    // becomes active.
    if (!node || !node->activeInHierarchy())
        return;
    if (value && !enabledCalled_) {
        enabledCalled_ = true;
        OnEnable();
    } else if (!value && enabledCalled_) {
        enabledCalled_ = false;
        OnDisable();
    }
}

bool Behaviour::isActiveAndEnabled() const {
    return enabled_ && !IsDestroyed() && node && !node->IsDestroyed() && node->activeInHierarchy();
}

void Behaviour::Invoke(const std::string& name, float delay, std::function<void()> fn) {
    Engine::Get().ScheduleInvoke(this, name, delay, 0.f, std::move(fn));
}

void Behaviour::InvokeRepeating(const std::string& name, float delay, float repeatRate, std::function<void()> fn) {
    if (repeatRate <= 0.f) {
        Log::Warn("InvokeRepeating '" + name + "': the repeat rate must be above 0; calling once");
        // A rate of 0 is what Invoke passes for a single call, so a negative rate is brought to
        // the same value.
        repeatRate = 0.f;
    }
    Engine::Get().ScheduleInvoke(this, name, delay, repeatRate, std::move(fn));
}

void Behaviour::CancelInvoke(const std::string& name) { Engine::Get().CancelInvokes(this, &name); }
void Behaviour::CancelInvoke() { Engine::Get().CancelInvokes(this, nullptr); }
bool Behaviour::IsInvoking(const std::string& name) const { return Engine::Get().HasInvoke(this, &name); }
bool Behaviour::IsInvoking() const { return Engine::Get().HasInvoke(this, nullptr); }

RoutineHandle Behaviour::StartRoutine(Routine routine) {
    if (!routine.Valid())
        return {};
    if (IsDestroyed() || !node || node->IsDestroyed() || !node->activeInHierarchy()) {
        Log::Warn("StartRoutine: '" + (node ? node->name : std::string("?")) + "' is inactive; the routine does not run");
        return {};
    }
    return Engine::Get().AddRoutine(this, std::move(routine));
}

void Behaviour::StopRoutine(RoutineHandle handle) { Engine::Get().StopRoutine(this, handle); }
void Behaviour::StopAllRoutines() { Engine::Get().StopRoutines(this); }
bool Behaviour::IsRoutineRunning(RoutineHandle handle) const { return Engine::Get().HasRoutine(this, handle); }

} // namespace hero
