#pragma once
#include "platform/engine/Behaviour.h"
#include "platform/engine/BehaviourRef.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"

namespace hero {

// Base of the services that outlive scenes (sound, billing, the effect pool, the stand-in
// services' clock): the first one made becomes the service and moves to the persistent root; a
// later copy (one built into another scene) removes its node at once. T names its node with a
// static NODE_NAME.
//
//     class SoundManager : public PersistentService<SoundManager> {
//     public:
//         static constexpr const char* NODE_NAME = "SoundManager";
//     protected:
//         void Awake() override { if (!ClaimService()) return; /* set up */ }
//     };
//     SoundManager::Ensure().PlayBGM(...);
template <class T>
class PersistentService : public Behaviour {
public:
    // The live service, or null (an engine reset or a destroyed node ends it).
    static inline T* Instance = nullptr;

    // The live service or null; never creates one.
    static T* Current() { return Live().Get(); }
    // The live service, made on a new node under the persistent root when there is none.
    static T& Ensure() {
        if (T* t = Current())
            return *t;
        Instance = nullptr;
        Node* n = Node::Create(T::NODE_NAME, Engine::Get().persistentRoot());
        return *n->template AddComponent<T>();
    }

protected:
    PersistentService() = default;

    // Call first in an overriding Awake. True when this became the service; false for a later
    // copy, whose node is already marked for destruction.
    bool ClaimService() {
        T* self = static_cast<T*>(this);
        T* live = Current();
        if (live && live != self) {
            Node::Destroy(node);
            return false;
        }
        Live() = BehaviourRef<T>(self);
        Instance = self;
        Node::DontDestroyOnLoad(node);
        return true;
    }
    // Call in an overriding OnDestroy.
    void ReleaseService() {
        if (Instance == static_cast<T*>(this)) {
            Instance = nullptr;
            Live().Reset();
        }
    }

    void Awake() override { ClaimService(); }
    void OnDestroy() override { ReleaseService(); }

private:
    static BehaviourRef<T>& Live() {
        static BehaviourRef<T> live;
        return live;
    }
};

} // namespace hero
