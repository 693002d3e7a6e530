/*
 * Holds the data behind the frame loop: the two node trees, behaviours, scheduled calls, routines,
 * hooks, the pending scene change and the pointer state. Game code is meant to run through
 * Guarded, which turns an exception into a log line. Component pointers that outlive a frame are
 * stored as ComponentRef and looked up again at each use, because the component may have been
 * freed since.
 */
#pragma once
// The engine's private state, shared by the source files the engine is split into (Engine.cpp,
// SceneManager.cpp, Camera.cpp). Not for use outside the engine.
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/AsyncOperation.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/engine/Routine.h"
#include "platform/engine/SceneManager.h"
#include "platform/log/Log.h"

namespace hero {

// Runs game code so that nothing it throws leaves the frame.
template <class F>
void Guarded(const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::Error(std::string(what) + " failed: " + e.what());
    } catch (...) {
        Log::Error(std::string(what) + " failed with an unknown exception");
    }
}

// A component pointer kept across frames, checked before use.
struct ComponentRef {
    NodeRef node;
    Component* component = nullptr;

    ComponentRef() = default;
    // A null component gives an empty reference, which Get resolves to null.
    explicit ComponentRef(Component* c) : node(c ? c->node : nullptr), component(c) {}
    // Resolves the node first, then searches its components for the stored address. The pointer is
    // only compared until a match is found, so a freed component is never dereferenced. A
    // component marked destroyed but still attached also gives null.
    Component* Get() const {
        Node* n = node.Get();
        if (!n || !component)
            return nullptr;
        for (const auto& c : n->components())
            if (c.get() == component)
                return c->IsDestroyed() ? nullptr : component;
        return nullptr;
    }
};

struct Engine::State {
    struct InvokeEntry {
        uint64_t id;
        Behaviour* owner;
        std::string name;
        double due;
        float repeat;
        std::function<void()> fn;
        bool cancelled;
    };
    struct RoutineEntry {
        uint64_t id;
        Behaviour* owner;
        Routine::Handle handle;
        bool stopped;
    };

    std::unique_ptr<Node> sceneRoot;
    std::unique_ptr<Node> persistentRoot;
    Backend* backend = nullptr;

    std::vector<Behaviour*> behaviours;
    bool behavioursHoles = false;
    std::vector<InvokeEntry> invokes;
    uint64_t nextInvokeId = 1;
    std::vector<RoutineEntry> routines;
    uint64_t nextRoutineId = 1;
    bool inRoutinePhase = false;
    std::vector<std::pair<HookId, std::function<void()>>> hooks;
    HookId nextHookId = 1;

    // Weak entries: queueing a node does not keep its shared cell alive, so an entry can expire
    // before it is processed.
    std::vector<std::weak_ptr<Node*>> pendingNodes;
    std::vector<ComponentRef> pendingComponents;

    std::map<std::string, SceneManager::Builder> scenes;
    std::string pendingScene;
    std::shared_ptr<AsyncOperation> pendingAsync;
    int asyncFrames = 0;
    std::string activeScene;
    uint64_t scenesLoaded = 0;

    // These three are references rather than raw pointers, so a widget destroyed while focused,
    // pressed or dragged resolves to null.
    ComponentRef focused;
    ComponentRef press;
    ComponentRef drag;
    bool pressing = false;
    bool dragging = false;
    bool clickCancelled = false;
    Vector2 pressPos{};
    Vector2 lastPos{};

    Camera mainCamera;
    Camera uiCamera;
    double fixedAccumulator = 0.0;
    uint64_t frame = 0;
};

} // namespace hero
