#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"

namespace hero {

// Base of game scripts. Hooks run on the main thread inside Engine::Step:
// Awake (on attach), OnEnable/OnDisable (active-in-hierarchy or `enabled` flips), Start (once,
// before the first Update), FixedUpdate(fixed step), Update(dt), LateUpdate(dt),
// OnFocusChanged(application focus), OnDestroy (when freed at the end of the frame).
class Behaviour : public Component {
public:
    ~Behaviour() override;

    // Disabled behaviours get no Start/Update calls; their invokes and routines keep running.
    void SetEnabled(bool value);
    bool enabled() const { return enabled_; }
    // Enabled and on an active node.
    bool isActiveAndEnabled() const;

    // Calls `fn` once after `delay` seconds of scaled game time, under `name`.
    void Invoke(const std::string& name, float delay, std::function<void()> fn);
    // Calls `fn` after `delay`, then every `repeatRate` seconds until cancelled.
    void InvokeRepeating(const std::string& name, float delay, float repeatRate, std::function<void()> fn);
    // Cancels every pending call of that name on this behaviour.
    void CancelInvoke(const std::string& name);
    // Cancels all pending calls of this behaviour.
    void CancelInvoke();
    bool IsInvoking(const std::string& name) const;
    bool IsInvoking() const;

    // Starts a routine owned by this behaviour; it runs to its first wait at once. A behaviour
    // on an inactive node cannot start routines (logged, returns an empty handle). Routines end
    // when the behaviour is destroyed or its node becomes inactive.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();
    bool IsRoutineRunning(RoutineHandle handle) const;

    // Weak handle support (BehaviourRef): expires when the behaviour is freed.
    std::weak_ptr<void> GetLifetime() const;

protected:
    Behaviour() = default;
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    virtual void Update(float dt) {}
    virtual void LateUpdate(float dt) {}
    virtual void FixedUpdate(float fixedDt) {}
    virtual void OnFocusChanged(bool focused) {}
    virtual void OnDestroy() {}

private:
    friend class Engine;
    void OnAttached() override;
    void OnActiveChanged(bool active) override;
    bool enabled_ = true;
    bool started_ = false;
    bool enabledCalled_ = false; // OnEnable delivered without a matching OnDisable
    size_t registryIndex_ = static_cast<size_t>(-1);
    mutable std::shared_ptr<void> lifetime_; // made on first use
};

} // namespace hero
