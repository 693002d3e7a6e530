/*
 * Runs the game one frame at a time over two node trees, the scene's and the persistent one. Step
 * advances the clocks, polls the backend, routes input, runs delayed calls, behaviours and
 * routines, applies a scene change, frees what was marked and then renders. Behaviours, invokes,
 * routines and hooks are kept in lists in the shared State. Callbacks may add to these lists while
 * they are walked, so the loops go by index up to a count taken beforehand, and removal only marks
 * an entry for a later sweep. Text is measured by the backend, or by a fixed estimate without one.
 */
#include "platform/engine/Engine.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <map>

#include "platform/engine/Application.h"
#include "platform/engine/AsyncOperation.h"
#include "platform/engine/BackKeyDispatcher.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Device.h"
#include "platform/engine/EngineState.h"
#include "platform/engine/Graphic.h"
#include "platform/engine/Input.h"
#include "platform/engine/InputField.h"
#include "platform/engine/Node.h"
#include "platform/engine/PointerHandler.h"
#include "platform/engine/RectMask.h"
#include "platform/engine/Resources.h"
#include "platform/engine/RunnerEvents.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/SettingsStore.h"
#include "platform/engine/Time.h"
#include "platform/log/Log.h"
#include "platform/process/ProcessState.h"
#include "platform/text/Utf8.h"

namespace hero {
namespace {

// An owner counts as gone from the moment it or its node is marked, although its memory lasts
// until FreePending. An inactive or disabled owner is not gone.
bool OwnerGone(const Behaviour* b) { return !b || b->IsDestroyed() || !b->node || b->node->IsDestroyed(); }

PointerHandler* HandlerOf(Component* c) { return c ? dynamic_cast<PointerHandler*>(c) : nullptr; }

// A handler need not be a Behaviour; for one that is not, only the node's active state counts.
bool HandlerUsable(Component* c) {
    auto* b = dynamic_cast<Behaviour*>(c);
    return b ? b->isActiveAndEnabled() : (c && c->node && c->node->activeInHierarchy());
}

// The nearest pointer handler at or above `n` (optionally one that wants drags, or the wheel).
Component* FindHandler(Node* n, bool wantDrag, bool wantScroll = false) {
    // The first match on the nearest node wins. Unusable handlers are passed over and the climb
    // goes on, so a press on a plain child reaches the handler above it.
    for (; n; n = n->parent()) {
        for (const auto& c : n->components()) {
            if (c->IsDestroyed())
                continue;
            PointerHandler* h = HandlerOf(c.get());
            if (h && HandlerUsable(c.get()) && (!wantDrag || h->WantsDrag()) && (!wantScroll || h->WantsScroll()))
                return c.get();
        }
    }
    return nullptr;
}

} // namespace

// A root has no parent to take its size or active state from, so both are set here: a 720 by 1280
// rectangle with its pivot at the origin. `isRoot_` makes MarkForDestroy refuse it.
std::unique_ptr<Node> Engine::MakeRoot(const char* name) {
    std::unique_ptr<Node> root(new Node(name));
    root->isRoot_ = true;
    root->activeInHierarchy_ = true;
    root->anchorMin = root->anchorMax = {0.f, 0.f};
    root->pivot = {0.f, 0.f};
    root->sizeDelta = {Camera::SCREEN_WIDTH, Camera::SCREEN_HEIGHT};
    return root;
}

Engine& Engine::Get() {
    static Engine engine;
    return engine;
}

Engine::Engine() : s_(std::make_unique<State>()) {
    s_->sceneRoot = MakeRoot("SceneRoot");
    s_->persistentRoot = MakeRoot("DontDestroyOnLoad");
}

Engine::~Engine() { Teardown(); }

// Destroys every node with its hooks, while the registries still exist (behaviours unregister
// in their destructors).
void Engine::Teardown() {
    for (Node* root : {s_->sceneRoot.get(), s_->persistentRoot.get()})
        if (root)
            root->DestroyChildren();
    FreePending();
    // FreePending destroys only the frames of stopped routines; this takes the rest. Null handles
    // are passed over because destroying one is undefined.
    for (auto& r : s_->routines)
        if (r.handle)
            r.handle.destroy();
    s_->routines.clear();
    s_->invokes.clear();
    s_->hooks.clear();
    s_->sceneRoot.reset();
    s_->persistentRoot.reset();
}

// The Engine object stays, so references from Get() remain valid, but its State is replaced. Node
// and camera pointers die with the old State, and the backend has to be installed again.
void Engine::Reset() {
    Engine& e = Get();
    e.Teardown();
    e.s_ = std::make_unique<State>();
    e.s_->sceneRoot = MakeRoot("SceneRoot");
    e.s_->persistentRoot = MakeRoot("DontDestroyOnLoad");
    Time::Reset();
    Input::Reset();
    Application::Reset();
    RunnerEvents::Reset();
    Resources::ClearCache();
    SettingsStore::Unload();
    Device::Reset();
    BackKeyDispatcher::Reset();
}

// The backend is held as a bare pointer, so the caller keeps it alive until another or null is
// set. A keep-awake wish made earlier is passed on here.
void Engine::SetBackend(Backend* backend) {
    s_->backend = backend;
    if (backend)
        backend->SetKeepAwake(Application::keepAwake());
}
Backend* Engine::backend() const { return s_->backend; }
uint64_t Engine::frameCount() const { return s_->frame; }
Node* Engine::sceneRoot() { return s_->sceneRoot.get(); }
Node* Engine::persistentRoot() { return s_->persistentRoot.get(); }
const std::string& Engine::activeSceneName() const { return s_->activeScene; }
uint64_t Engine::scenesLoaded() const { return s_->scenesLoaded; }
bool Engine::inRoutinePhase() const { return s_->inRoutinePhase; }

std::vector<Node*> Engine::GetRenderRoots() {
    std::vector<Node*> out;
    for (Node* root : {s_->sceneRoot.get(), s_->persistentRoot.get()})
        for (const auto& c : root->children())
            if (!c->IsDestroyed())
                out.push_back(c.get());
    // The sort is stable: with equal sortingOrder, scene nodes stay before persistent ones and
    // siblings keep their order. Raycast walks the same list and lets the last hit win, so the
    // topmost drawn node gets the pointer.
    std::stable_sort(out.begin(), out.end(), [](Node* a, Node* b) { return a->sortingOrder < b->sortingOrder; });
    return out;
}

Node* Engine::FindObject(const std::string& name, bool includeInactive) {
    std::vector<Node*> queue;
    for (Node* root : {s_->sceneRoot.get(), s_->persistentRoot.get()})
        queue.push_back(root);
    // Breadth first, so the match nearest the roots wins, and the scene comes before the
    // persistent tree at equal depth. The roots' own names are not compared. An inactive node
    // hides its whole subtree unless includeInactive is set.
    for (size_t i = 0; i < queue.size(); ++i) {
        for (const auto& c : queue[i]->children()) {
            Node* n = c.get();
            if (n->IsDestroyed() || (!includeInactive && !n->activeInHierarchy()))
                continue;
            if (n->name == name)
                return n;
            queue.push_back(n);
        }
    }
    return nullptr;
}

Engine::HookId Engine::AddPreFrameHook(std::function<void()> hook) {
    HookId id = s_->nextHookId++;
    s_->hooks.emplace_back(id, std::move(hook));
    return id;
}

void Engine::RemovePreFrameHook(HookId id) {
    // The slot is only emptied, since Step may be walking the list; Step erases it after its loop.
    for (auto& h : s_->hooks)
        if (h.first == id)
            h.second = nullptr;
}

InputField* Engine::focusedInput() const { return static_cast<InputField*>(s_->focused.Get()); }

void Engine::SetFocusedInput(InputField* field) { s_->focused = ComponentRef(field); }

// A rough width per character: 0.3 of the font size for a space, 0.5 for other ASCII, 1.0 for the
// rest, and 5% more for bold. "Hi you" at size 20 is five letters of 10 and a space of 6, so 56,
// or 58.8 in bold.
float Engine::DefaultMeasureText(std::string_view utf8, int fontSize, FontStyle style) {
    float w = 0.f;
    for (char32_t ch : utf8::CodePoints(utf8)) {
        if (ch == ' ')
            w += 0.3f * fontSize;
        else if (ch < 0x80)
            w += ch == '\n' ? 0.f : 0.5f * fontSize;
        else
            w += 1.0f * fontSize;
    }
    if (style == FontStyle::Bold || style == FontStyle::BoldItalic)
        w *= 1.05f;
    return w;
}

bool Backend::CanDrawCharacter(char32_t codePoint) { return !utf8::IsPictograph(codePoint); }

namespace {

using MeasureFn = std::function<float(std::string_view, int, FontStyle)>;

// Returns the widest line and the summed line heights. With the default measure at size 20, "abc
// def" in a width of 50 places 30 and 6, then finds 66 too wide and breaks: the result is 36 wide
// and, at spacing 1, 48 high. A word ends with its run, so a line can also break where the style
// changes.
Vector2 LayoutBlock(const std::vector<TextRun>& runs, float wrapWidth, int baseSize, float lineSpacing,
                    const MeasureFn& MeasureText, const std::function<float(int)>& LineHeight) {
    // Greedy wrap at spaces; a word wider than the line breaks between characters.
    auto styleOf = [](const TextRun& r) {
        return r.bold ? (r.italic ? FontStyle::BoldItalic : FontStyle::Bold) : (r.italic ? FontStyle::Italic : FontStyle::Normal);
    };
    float widest = 0.f, height = 0.f, line = 0.f;
    int lineSize = 0;
    bool lineHasText = false;
    auto endLine = [&] {
        widest = std::max(widest, line);
        // The largest font on a line sets its height; baseSize stands in when nothing set one.
        height += LineHeight(lineSize > 0 ? lineSize : baseSize) * lineSpacing;
        line = 0.f;
        lineSize = 0;
        lineHasText = false;
    };
    bool any = false;
    for (const TextRun& run : runs) {
        const FontStyle style = styleOf(run);
        std::string word;
        auto place = [&](std::string_view piece, bool isSpace) {
            if (piece.empty())
                return;
            const float w = MeasureText(piece, run.fontSize, style);
            // The half unit absorbs rounding, so text given exactly its measured width does not
            // wrap. Asking for lineHasText keeps a wide first piece from leaving an empty line
            // above it.
            if (wrapWidth > 0.f && lineHasText && line + w > wrapWidth + 0.5f) {
                if (isSpace)
                    return; // a space at the break is not drawn
                endLine();
            }
            // At size 20 with the default measure, "abcdef" in a width of 35 fits three letters of
            // 10; the fourth would reach 40, so it starts a new line. The last line stays open for
            // the words that follow.
            if (wrapWidth > 0.f && w > wrapWidth + 0.5f && !isSpace) {
                for (char32_t c : utf8::CodePoints(piece)) {
                    std::string one;
                    utf8::Append(one, c);
                    const float cw = MeasureText(one, run.fontSize, style);
                    if (lineHasText && line + cw > wrapWidth + 0.5f)
                        endLine();
                    line += cw;
                    lineSize = std::max(lineSize, run.fontSize);
                    lineHasText = true;
                }
                return;
            }
            line += w;
            lineSize = std::max(lineSize, run.fontSize);
            lineHasText = true;
        };
        // Going byte by byte is sound here: in UTF-8 no byte of a longer character equals a space
        // or a newline.
        for (char ch : run.text) {
            any = true;
            if (ch == '\n') {
                place(word, false);
                word.clear();
                // Gives a blank line the height of the run its newline belongs to.
                lineSize = std::max(lineSize, run.fontSize);
                endLine();
            } else if (ch == ' ') {
                place(word, false);
                word.clear();
                place(" ", true);
            } else {
                word += ch;
            }
        }
        place(word, false);
    }
    // Closes the last line. Text ending in a newline so gets one more line of baseSize height,
    // while runs without a character measure 0 by 0.
    if (any)
        endLine();
    return {widest, height};
}

} // namespace

Vector2 Backend::MeasureTextBlock(const std::vector<TextRun>& runs, float wrapWidth, int baseSize, float lineSpacing) {
    // Both measures go through the virtual methods, so a backend that overrides only those gets
    // matching block sizes.
    return LayoutBlock(
        runs, wrapWidth, baseSize, lineSpacing,
        [this](std::string_view t, int size, FontStyle style) { return MeasureText(t, size, style); },
        [this](int size) { return LineHeight(size); });
}

bool Engine::CanDrawText(std::string_view text) {
    for (char32_t c : utf8::CodePoints(text)) {
        // Without a backend this is the same test as the default CanDrawCharacter. Empty text
        // counts as drawable.
        bool drawable = s_->backend ? s_->backend->CanDrawCharacter(c) : !utf8::IsPictograph(c);
        if (!drawable)
            return false;
    }
    return true;
}

float Engine::MeasureText(std::string_view utf8, int fontSize, FontStyle style) {
    if (s_->backend)
        return s_->backend->MeasureText(utf8, fontSize, style);
    return DefaultMeasureText(utf8, fontSize, style);
}

Vector2 Engine::MeasureTextBlock(const std::vector<TextRun>& runs, float wrapWidth, int baseSize, float lineSpacing) {
    if (s_->backend)
        return s_->backend->MeasureTextBlock(runs, wrapWidth, baseSize, lineSpacing);
    return LayoutBlock(runs, wrapWidth, baseSize, lineSpacing, &Engine::DefaultMeasureText,
                       [](int size) { return static_cast<float>(size) * 1.2f; });
}

float Engine::LineHeight(int fontSize) {
    if (s_->backend)
        return s_->backend->LineHeight(fontSize);
    // The same factor as the default Backend::LineHeight and the fallback in MeasureTextBlock;
    // they must change together or line and block heights disagree.
    return static_cast<float>(fontSize) * 1.2f;
}

// ---- registries ----

void Engine::RegisterBehaviour(Behaviour* b) {
    // The behaviour remembers its slot, so unregistering needs no search.
    b->registryIndex_ = s_->behaviours.size();
    s_->behaviours.push_back(b);
}

void Engine::UnregisterBehaviour(Behaviour* b) {
    if (!s_)
        return;
    // A hole is left instead of erasing, so the indices of running loops and of other behaviours
    // stay right until CompactRegistries. A second call does nothing, because the index is then
    // out of range.
    size_t i = b->registryIndex_;
    if (i < s_->behaviours.size() && s_->behaviours[i] == b) {
        s_->behaviours[i] = nullptr;
        s_->behavioursHoles = true;
    }
    b->registryIndex_ = static_cast<size_t>(-1);
}

void Engine::ScheduleInvoke(Behaviour* owner, const std::string& name, float delay, float repeatRate,
                            std::function<void()> fn) {
    if (!fn)
        return;
    // The due time is in scaled game time, so a timeScale of 0 holds the call back. A negative
    // delay counts as 0, and a repeatRate of 0 or less means a single call.
    s_->invokes.push_back({s_->nextInvokeId++, owner, name, Time::time + std::max(0.f, delay), repeatRate, std::move(fn), false});
}

void Engine::CancelInvokes(const Behaviour* owner, const std::string* name) {
    if (!s_)
        return;
    // A null name matches every call of the owner. Entries are only marked, because RunInvokes may
    // be in the middle of the list.
    for (auto& e : s_->invokes)
        if (e.owner == owner && (!name || e.name == *name))
            e.cancelled = true;
}

bool Engine::HasInvoke(const Behaviour* owner, const std::string* name) const {
    // A single call is marked cancelled before it runs, so it no longer counts inside its own
    // callback; a repeating one still does.
    for (const auto& e : s_->invokes)
        if (!e.cancelled && e.owner == owner && (!name || e.name == *name))
            return true;
    return false;
}

RoutineHandle Engine::AddRoutine(Behaviour* owner, Routine routine) {
    uint64_t id = s_->nextRoutineId++;
    // From here the registry owns the coroutine frame, and FreePending or Teardown destroys it.
    // The entry is added before Begin, so code run in the first stretch can already find it.
    Routine::Handle h = routine.Release();
    s_->routines.push_back({id, owner, h, false});
    // Stays true if Begin is left without a result, so a routine that fails in its first stretch
    // is stopped.
    bool finished = true;
    Guarded("routine", [&] { finished = Routine::Begin(h); });
    if (finished)
        StopRoutine(owner, RoutineHandle{id});
    return RoutineHandle{id};
}

void Engine::StopRoutine(const Behaviour* owner, RoutineHandle handle) {
    // Frames are destroyed later, never here: the routine being stopped may be the one running.
    for (auto& r : s_->routines)
        if (r.id == handle.id && r.owner == owner)
            r.stopped = true;
}

void Engine::StopRoutines(const Behaviour* owner) {
    if (!s_)
        return;
    for (auto& r : s_->routines)
        if (r.owner == owner)
            r.stopped = true;
}

bool Engine::HasRoutine(const Behaviour* owner, RoutineHandle handle) const {
    for (const auto& r : s_->routines)
        if (r.id == handle.id && r.owner == owner)
            return !r.stopped;
    return false;
}

void Engine::MarkForDestroy(Node* node) {
    if (!node || node->IsDestroyed())
        return;
    if (node->isRoot_) {
        Log::Warn("Destroy: a scene root cannot be destroyed");
        return;
    }
    // Focus is dropped before marking, so RouteText cannot type into a field of a subtree that is
    // going away.
    if (InputField* f = focusedInput(); f && (f->node == node || f->node->IsChildOf(node)))
        s_->focused = {};
    node->MarkDestroyed();
    // A weak handle, because the node may be freed with a parent before its own turn comes.
    s_->pendingNodes.push_back(node->GetLifetime());
}

void Engine::MarkForDestroy(Component* component) {
    if (!component || component->destroyed)
        return;
    component->destroyed = true;
    // Calls and routines end at once; OnDisable and OnDestroy wait for FreePending.
    if (auto* b = dynamic_cast<Behaviour*>(component)) {
        CancelInvokes(b, nullptr);
        StopRoutines(b);
    }
    ComponentRef ref;
    ref.node = NodeRef(component->node);
    ref.component = component;
    s_->pendingComponents.push_back(ref);
}

// ---- the frame ----

void Engine::Step(float dt) {
    State& s = *s_;
    // Written as a negation so that NaN, like a negative step, becomes 0.
    if (!(dt >= 0.f))
        dt = 0.f;
    // Long frames are cut for game time but not for realtimeSinceStartup. With a limit of 0.1 and
    // a timeScale of 0.5, a dt of 0.4 adds 0.1 unscaled, 0.05 scaled and 0.4 real seconds.
    float unscaled = std::min(dt, Time::maximumDeltaTime);
    float scale = std::max(0.f, Time::timeScale);
    Time::unscaledDeltaTime = unscaled;
    Time::deltaTime = unscaled * scale;
    Time::time += Time::deltaTime;
    Time::unscaledTime += unscaled;
    Time::realtimeSinceStartup += dt;
    ++s.frame;
    Time::frameCount = s.frame;

    Input::BeginFrame();
    if (s.backend)
        Guarded("input", [&] { s.backend->PollEvents(); });
    bool focused = true;
    if (Application::TakeFocusChange(focused))
        DeliverFocus(focused);

    // The count is taken first, so a hook added now first runs in the next frame.
    for (size_t i = 0, n = s.hooks.size(); i < n; ++i) {
        if (!s.hooks[i].second)
            continue;
        auto hook = s.hooks[i].second; // a hook may remove itself or add others
        Guarded("pre-frame hook", hook);
    }
    std::erase_if(s.hooks, [](const auto& h) { return !h.second; });

    RoutePointer();
    RouteText();

    // A behaviour attached by an input callback or a delayed call can still get Start and Update
    // in this frame. One attached during the Start pass lies past its count and waits for the
    // next.
    RunInvokes();
    RunBehaviours(0); // Start
    RunFixedSteps();
    if (Input::GetBackDown())
        Guarded("back key", [] { BackKeyDispatcher::Dispatch(); });
    RunBehaviours(1); // Update
    RunBehaviours(2); // LateUpdate
    RunRoutines();
    ApplySceneChange();
    // Freeing comes before rendering, so nodes marked this frame are not drawn. Compacting shifts
    // indices, so it runs here, outside the loops over the behaviour list.
    FreePending();
    CompactRegistries();

    if (s.backend)
        Guarded("render", [&] { s.backend->Render(*this); });
}

void Engine::DeliverFocus(bool focused) {
    auto& list = s_->behaviours;
    for (size_t i = 0, n = list.size(); i < n; ++i) {
        Behaviour* b = list[i];
        if (b && b->isActiveAndEnabled())
            Guarded("OnFocusChanged", [&] { b->OnFocusChanged(focused); });
    }
}

void Engine::RoutePointer() {
    State& s = *s_;
    Vector2 pos = Input::mousePosition();
    // Built anew for each call: `delta` is measured from lastPos as it stands then, which is why
    // lastPos moves on only after the drag calls.
    auto event = [&]() {
        PointerEvent e;
        e.position = pos;
        e.pressPosition = s.pressPos;
        e.delta = pos - s.lastPos;
        return e;
    };
    if (Input::GetMouseButtonDown(0)) {
        Node* hit = Raycast(pos);
        Component* handler = hit ? FindHandler(hit, false) : nullptr;
        // Press and drag look for their targets separately, so a clickable item can take the press
        // while a container above it takes the drag.
        Component* dragger = hit ? FindHandler(hit, true) : nullptr;
        // A press anywhere but on the focused field ends its edit.
        if (InputField* f = focusedInput(); f && f != handler)
            Guarded("input field", [&] { f->DeactivateInputField(); });
        s.press = ComponentRef(handler);
        s.drag = ComponentRef(dragger);
        s.pressing = true;
        s.dragging = false;
        s.clickCancelled = false;
        s.pressPos = pos;
        s.lastPos = pos;
        if (PointerHandler* h = HandlerOf(handler))
            Guarded("pointer down", [&] { h->OnPointerDown(event()); });
    }
    if (s.pressing && Input::GetMouseButton(0) && !(pos == s.lastPos)) {
        Component* dragger = s.drag.Get();
        if (!s.dragging && dragger && (pos - s.pressPos).Length() > PointerHandler::DRAG_THRESHOLD) {
            s.dragging = true;
            // A drag taken by another component cancels the click of the pressed one. A component
            // that handles both itself still gets its click.
            if (dragger != s.press.Get())
                s.clickCancelled = true;
            Guarded("begin drag", [&] { HandlerOf(dragger)->OnBeginDrag(event()); });
        }
        // Fetched again, because OnBeginDrag may have destroyed the target.
        if (s.dragging && (dragger = s.drag.Get()))
            Guarded("drag", [&] { HandlerOf(dragger)->OnDrag(event()); });
        s.lastPos = pos;
    }
    if (Vector2 wheel = Input::mouseScrollDelta(); !(wheel == Vector2{})) {
        // Goes to whatever lies under the pointer, as a drag starting there would.
        Node* hit = Raycast(pos);
        if (Component* c = hit ? FindHandler(hit, false, true) : nullptr)
            Guarded("scroll", [&] { HandlerOf(c)->OnScroll(event(), wheel); });
    }
    if (s.pressing && Input::GetMouseButtonUp(0)) {
        s.pressing = false;
        Component* pressed = s.press.Get();
        if (PointerHandler* h = HandlerOf(pressed)) {
            Guarded("pointer up", [&] { h->OnPointerUp(event()); });
            // OnPointerUp may have destroyed the target, so it is checked again. The click needs
            // the release to hit the pressed node or something below it, wherever the pointer went
            // in between.
            if (!s.clickCancelled && s.press.Get()) {
                Node* hit = Raycast(pos);
                bool over = false;
                for (Node* n = hit; n && !over; n = n->parent())
                    over = n == pressed->node;
                if (over && HandlerUsable(pressed))
                    Guarded("click", [&] { h->OnPointerClick(event()); });
            }
        }
        if (s.dragging)
            if (Component* d = s.drag.Get())
                Guarded("end drag", [&] { HandlerOf(d)->OnEndDrag(event()); });
        s.dragging = false;
        s.press = {};
        s.drag = {};
    }
}

void Engine::RouteText() {
    InputField* f = focusedInput();
    if (!f)
        return;
    // The order matters: text typed in the same frame as Return is in the field before Submit.
    Guarded("input field", [&] {
        if (!Input::inputString().empty())
            f->AppendText(Input::inputString());
        if (Input::GetKeyDown(KeyCode::Backspace))
            f->Backspace();
        if (Input::GetKeyDown(KeyCode::Return))
            f->Submit();
    });
}

void Engine::RunInvokes() {
    State& s = *s_;
    // Due calls of the snapshot, earliest first; calls scheduled meanwhile wait for the next frame.
    std::vector<std::pair<double, uint64_t>> due;
    for (const auto& e : s.invokes)
        if (!e.cancelled && Time::time + 1e-5 >= e.due)
            due.emplace_back(e.due, e.id);
    // Equal due times fall back to the id, which is the order of scheduling.
    std::sort(due.begin(), due.end());
    for (const auto& d : due) {
        // Looked up by id each time, since an earlier callback may have grown the list or
        // cancelled this call.
        auto it = std::find_if(s.invokes.begin(), s.invokes.end(), [&](const auto& e) { return e.id == d.second; });
        if (it == s.invokes.end() || it->cancelled)
            continue;
        if (OwnerGone(it->owner)) {
            it->cancelled = true;
            continue;
        }
        // Copied, because the callback may schedule more and move the list's storage.
        std::function<void()> fn = it->fn;
        if (it->repeat > 0.f)
            it->due += it->repeat;
        else
            it->cancelled = true;
        Guarded("invoke", fn);
    }
    std::erase_if(s.invokes, [](const auto& e) { return e.cancelled; });
}

void Engine::RunBehaviours(int phase) {
    auto& list = s_->behaviours;
    float dt = Time::deltaTime;
    for (size_t i = 0, n = list.size(); i < n; ++i) {
        Behaviour* b = list[i];
        if (!b || !b->isActiveAndEnabled())
            continue;
        if (phase == 0) {
            if (!b->started_) {
                // Set before the call, so a Start that fails is not tried again.
                b->started_ = true;
                Guarded("Start", [&] { b->Start(); });
            }
        } else if (b->started_) {
            if (phase == 1)
                Guarded("Update", [&] { b->Update(dt); });
            else
                Guarded("LateUpdate", [&] { b->LateUpdate(dt); });
        }
    }
}

void Engine::RunFixedSteps() {
    State& s = *s_;
    if (Time::fixedDeltaTime <= 0.f)
        return;
    // The remainder carries over: with a fixed step of 0.02, a delta of 0.05 runs two steps and
    // leaves 0.01 for the next frame.
    s.fixedAccumulator += Time::deltaTime;
    // Bounded so a long frame cannot snowball into ever more steps.
    constexpr int MAX_STEPS = 8;
    int steps = 0;
    while (s.fixedAccumulator + 1e-6 >= Time::fixedDeltaTime && steps < MAX_STEPS) {
        s.fixedAccumulator -= Time::fixedDeltaTime;
        Time::fixedTime += Time::fixedDeltaTime;
        ++steps;
        float fdt = Time::fixedDeltaTime;
        auto& list = s.behaviours;
        for (size_t i = 0, n = list.size(); i < n; ++i) {
            Behaviour* b = list[i];
            if (b && b->started_ && b->isActiveAndEnabled())
                Guarded("FixedUpdate", [&] { b->FixedUpdate(fdt); });
        }
    }
    // A backlog of more than one step is dropped after the eighth. With a step of 0.02 and a delta
    // of 0.3, eight steps use 0.16 and the remaining 0.14 is cleared.
    if (steps == MAX_STEPS && s.fixedAccumulator > Time::fixedDeltaTime)
        s.fixedAccumulator = 0.0;
}

void Engine::RunRoutines() {
    State& s = *s_;
    // While this is set, FreePending leaves coroutine frames alone, as one of them may be running.
    s.inRoutinePhase = true;
    for (size_t i = 0, n = s.routines.size(); i < n; ++i) {
        if (s.routines[i].stopped)
            continue;
        if (OwnerGone(s.routines[i].owner)) {
            s.routines[i].stopped = true;
            continue;
        }
        // Handle and id are copied, because the routine may start others and move the list. Those
        // started meanwhile already ran to their first wait and are ticked from the next frame on.
        Routine::Handle h = s.routines[i].handle;
        uint64_t id = s.routines[i].id;
        bool finished = true;
        Guarded("routine", [&] { finished = Routine::Tick(h); });
        if (finished)
            for (auto& r : s.routines)
                if (r.id == id)
                    r.stopped = true;
    }
    s.inRoutinePhase = false;
}

void Engine::CallDestroyHooks(Node& x) {
    // A node's own hooks run before those of its children, while the whole subtree is still in
    // memory. The size is read again each turn, since a hook may add components.
    for (size_t i = 0; i < x.components().size(); ++i) {
        auto* b = dynamic_cast<Behaviour*>(x.components()[i].get());
        if (!b)
            continue;
        CancelInvokes(b, nullptr);
        StopRoutines(b);
        // Cleared before the call, so each OnEnable is matched by a single OnDisable.
        if (b->enabledCalled_) {
            b->enabledCalled_ = false;
            Guarded("OnDisable", [&] { b->OnDisable(); });
        }
        Guarded("OnDestroy", [&] { b->OnDestroy(); });
    }
    for (size_t i = 0; i < x.children().size(); ++i)
        CallDestroyHooks(*x.children()[i]);
}

void Engine::FreePending() {
    State& s = *s_;
    // OnDestroy may destroy more; a few rounds settle it.
    for (int round = 0; round < 16 && (!s.pendingNodes.empty() || !s.pendingComponents.empty()); ++round) {
        // The list is moved out, so anything a hook marks lands in the emptied one and is handled
        // in the next round.
        auto comps = std::move(s.pendingComponents);
        s.pendingComponents.clear();
        for (auto& ref : comps) {
            Node* n = ref.node.Get();
            if (!n)
                continue; // freed with its node
            auto& list = n->components_;
            auto it = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == ref.component; });
            if (it == list.end())
                continue;
            if (auto* b = dynamic_cast<Behaviour*>(ref.component)) {
                if (b->enabledCalled_) {
                    b->enabledCalled_ = false;
                    Guarded("OnDisable", [&] { b->OnDisable(); });
                }
                Guarded("OnDestroy", [&] { b->OnDestroy(); });
            }
            // Searched again, since the hooks may have changed the component list and left the
            // iterator stale.
            it = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == ref.component; });
            if (it != list.end()) {
                // Taken out of the list before it dies, so its destructor does not run while the
                // list is being edited.
                std::unique_ptr<Component> owned = std::move(*it);
                list.erase(it);
                owned.reset();
            }
        }
        auto nodes = std::move(s.pendingNodes);
        s.pendingNodes.clear();
        for (auto& w : nodes) {
            auto life = w.lock();
            if (!life)
                continue;
            Node* n = *life;
            // Let go of here, or this reference would keep the handle from expiring and the check
            // after the hooks could not tell that the node is gone.
            life.reset();
            CallDestroyHooks(*n);
            if (w.expired())
                continue;
            if (Node* p = n->parent_) {
                std::unique_ptr<Node> owned = p->DetachChild(n);
                owned.reset();
            }
        }
    }
    // Stopped routines' frames go now, outside any routine.
    if (!s.inRoutinePhase) {
        for (auto& r : s.routines)
            if (r.stopped && r.handle) {
                Routine::Handle h = r.handle;
                // Emptied before destroy, so the entry no longer points at the frame while the
                // frame's locals are being destroyed.
                r.handle = {};
                h.destroy();
            }
        std::erase_if(s.routines, [](const auto& r) { return !r.handle; });
    }
}

void Engine::CompactRegistries() {
    State& s = *s_;
    if (!s.behavioursHoles)
        return;
    // Erasing keeps the order, so behaviours go on running in the order they registered. The
    // indices are then renumbered, because UnregisterBehaviour finds its slot by them.
    std::erase(s.behaviours, nullptr);
    for (size_t i = 0; i < s.behaviours.size(); ++i)
        s.behaviours[i]->registryIndex_ = i;
    s.behavioursHoles = false;
}

namespace {
// Built during static initialisation, so Reset is tied to the Scenes phase without a call from the
// engine's own code.
const ResetHook resetHook{ResetPhase::Scenes, &Engine::Reset};
} // namespace

} // namespace hero
