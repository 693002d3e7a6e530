#pragma once
#include <memory>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Node.h"

namespace hero {

// A non-owning handle to a behaviour for callbacks that may run after their screen is gone
// (request answers, service callbacks, delayed calls kept elsewhere). Get() is null once the
// behaviour or its node was destroyed (from the moment it is marked, not only once freed).
//
//     auto self = BehaviourRef(this);
//     NetworkManager::Instance().RequestX([self](const JsonValue&) {
//         if (auto* t = self.Get()) t->Redraw();
//     }, ...);
template <class T>
class BehaviourRef {
public:
    BehaviourRef() = default;
    BehaviourRef(T* behaviour)
        : ptr_(behaviour), life_(behaviour ? static_cast<const Behaviour*>(behaviour)->GetLifetime()
                                           : std::weak_ptr<void>{}) {}

    T* Get() const {
        if (!ptr_ || life_.expired())
            return nullptr;
        const Behaviour* b = ptr_;
        if (b->IsDestroyed() || !b->node || b->node->IsDestroyed())
            return nullptr;
        return ptr_;
    }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    // True when this handle was made for that behaviour (alive or not).
    bool Refers(const T* behaviour) const { return ptr_ == behaviour && !life_.expired(); }
    void Reset() { *this = BehaviourRef(); }

private:
    T* ptr_ = nullptr;
    std::weak_ptr<void> life_;
};

template <class T>
BehaviourRef(T*) -> BehaviourRef<T>;

} // namespace hero
