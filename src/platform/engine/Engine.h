#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Backend.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Vector2.h"

namespace hero {

class Behaviour;
class Component;
class InputField;
class Node;
class AsyncOperation;

// The frame loop and the owner of the scene tree. One engine per process (Get); tests call
// Reset between cases. Main thread only: other threads hand work over through a queue that a
// pre-frame hook drains.
//
// Step(dt) runs, in this order:
//   1. clocks (Time), input (the backend's PollEvents), focus changes (OnFocusChanged);
//   2. pre-frame hooks (e.g. the battle client draining its hand-over queue), so a tap is
//      routed against the state the network has already changed this frame;
//   3. pointer routing to widgets (press, click, drag) and typed text into the focused field;
//   4. due invokes (a snapshot: calls scheduled meanwhile wait for the next frame);
//   5. Start of behaviours not yet started; fixed steps (FixedUpdate, Rigidbody2D);
//   6. Update, then LateUpdate;
//   7. routines (a snapshot, as invokes);
//   8. scene changes, then freeing of destroyed nodes and components;
//   9. Render through the backend.
// Nothing thrown by game code crosses a frame: hooks, behaviours, invokes and routines are each
// guarded, and a failure is logged.
class Engine {
public:
    static Engine& Get();
    // Destroys every node (scene and persistent), scheduled call, routine, hook, cached
    // resource and registered scene, and resets Time, Input, Application and RunnerEvents state.
    // The backend is detached. The persistent data path and assets root are kept.
    static void Reset();

    ~Engine();

    void SetBackend(Backend* backend);
    Backend* backend() const;

    void Step(float dt);
    uint64_t frameCount() const;

    // The 720x1280 canvas of the active scene, and the one for objects that survive scene changes.
    Node* sceneRoot();
    Node* persistentRoot();
    // Top-level objects in draw order: both roots' children, stable-sorted by sortingOrder
    // (scene ones first on ties).
    std::vector<Node*> GetRenderRoots();
    // The first active, live node of that name in the scene or the persistent root (breadth first).
    Node* FindObject(const std::string& name, bool includeInactive = false);
    // The topmost active raycast target under a screen point, or null.
    Node* Raycast(Vector2 screenPoint);

    using HookId = uint64_t;
    HookId AddPreFrameHook(std::function<void()> hook);
    void RemovePreFrameHook(HookId id);

    // The input field that receives typed text (null for none).
    InputField* focusedInput() const;
    void SetFocusedInput(InputField* field);

    // Text width through the backend, or the deterministic metric without one:
    // ASCII 0.5 x size (space 0.3 x size), other characters 1.0 x size; bold adds 5%.
    float MeasureText(std::string_view utf8, int fontSize, FontStyle style);
    float LineHeight(int fontSize);
    // Size of runs laid out as the backend draws them (see Backend::MeasureTextBlock).
    Vector2 MeasureTextBlock(const std::vector<TextRun>& runs, float wrapWidth, int baseSize, float lineSpacing);
    // True when every character of the text has a glyph in the UI font (see Backend).
    bool CanDrawText(std::string_view utf8);
    static float DefaultMeasureText(std::string_view utf8, int fontSize, FontStyle style);

    // ---- used by the engine's own parts (Node, Behaviour, SceneManager, widgets) ----
    void RegisterBehaviour(Behaviour* b);
    void UnregisterBehaviour(Behaviour* b);
    void ScheduleInvoke(Behaviour* owner, const std::string& name, float delay, float repeatRate, std::function<void()> fn);
    void CancelInvokes(const Behaviour* owner, const std::string* name);
    bool HasInvoke(const Behaviour* owner, const std::string* name) const;
    RoutineHandle AddRoutine(Behaviour* owner, Routine routine);
    void StopRoutine(const Behaviour* owner, RoutineHandle handle);
    void StopRoutines(const Behaviour* owner);
    bool HasRoutine(const Behaviour* owner, RoutineHandle handle) const;
    void MarkForDestroy(Node* node);
    void MarkForDestroy(Component* component);
    void RequestSceneLoad(const std::string& name, std::shared_ptr<AsyncOperation> op);
    const std::string& activeSceneName() const;
    // Scenes built since the engine started (a renderer warms what a new one will draw).
    uint64_t scenesLoaded() const;
    // True inside the routine phase: a routine started now waits for the next frame.
    bool inRoutinePhase() const;

private:
    friend class Camera;
    friend class SceneManager;
    Engine();
    struct State;
    static std::unique_ptr<Node> MakeRoot(const char* name);
    void Teardown();
    void DeliverFocus(bool focused);
    void RoutePointer();
    void RouteText();
    void RunInvokes();
    void RunBehaviours(int phase);
    void RunFixedSteps();
    void RunRoutines();
    void ApplySceneChange();
    void LoadSceneNow(const std::string& name);
    void FreePending();
    void CallDestroyHooks(Node& node);
    void CompactRegistries();
    std::unique_ptr<State> s_;
};

} // namespace hero
