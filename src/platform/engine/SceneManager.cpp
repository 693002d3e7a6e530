/*
 * Keeps a table of named scene builders and swaps the active scene on request. LoadScene and
 * LoadSceneAsync check the name and pass it to RequestSceneLoad, which holds one pending change at
 * a time. ApplySceneChange later carries it out, at once or after a counted wait, through
 * LoadSceneNow, which empties the root and runs the builder.
 */
#include "platform/engine/SceneManager.h"

#include <algorithm>

#include "platform/engine/EngineState.h"
#include "platform/engine/RunnerEvents.h"

namespace hero {

// Scene changes are requested at any time and applied by the frame, after routines, so no
// handler of the old scene runs on a destroyed tree.
void Engine::RequestSceneLoad(const std::string& name, std::shared_ptr<AsyncOperation> op) {
    // A newer request, plain or background, retires the waiting one; marking it done as well as
    // invalid lets code that polls isDone stop waiting.
    if (s_->pendingAsync && s_->pendingAsync != op) {
        s_->pendingAsync->valid = false;
        s_->pendingAsync->isDone = true;
    }
    s_->pendingAsync = op;
    s_->asyncFrames = 0;
    s_->pendingScene = op ? std::string() : name;
}

void Engine::ApplySceneChange() {
    State& s = *s_;
    if (auto op = s.pendingAsync) {
        ++s.asyncFrames;
        int frames = std::max(1, SceneManager::ASYNC_LOAD_FRAMES);
        // With 3 frames progress reads 0.3, 0.6, 0.9, then stays at 0.9 until allowSceneActivation
        // is set.
        op->progress = std::min(0.9f, 0.9f * static_cast<float>(s.asyncFrames) / static_cast<float>(frames));
        if (s.asyncFrames >= frames && op->allowSceneActivation) {
            // Cleared before the builder runs, so a load requested from inside the builder stays
            // queued for a later call.
            s.pendingAsync.reset();
            LoadSceneNow(op->sceneName);
            op->progress = 1.f;
            op->isDone = true;
        }
        return;
    }
    if (!s.pendingScene.empty()) {
        std::string name = std::move(s.pendingScene);
        s.pendingScene.clear();
        LoadSceneNow(name);
    }
}

void Engine::LoadSceneNow(const std::string& name) {
    State& s = *s_;
    auto it = s.scenes.find(name);
    if (it == s.scenes.end()) {
        Log::Error("LoadScene: no scene named '" + name + "'");
        return;
    }
    s.sceneRoot->DestroyChildren();
    FreePending();
    s.activeScene = name;
    ++s.scenesLoaded;
    // Runs a copy, because the builder may register its own name again and so replace the stored
    // function during the call.
    SceneManager::Builder builder = it->second;
    Guarded("scene builder", [&] { builder(*s.sceneRoot); });
    Log::Info("scene loaded: " + name);
    RunnerEvents::SceneLoaded(name);
}

// ---- scenes ----

void SceneManager::Register(const std::string& name, Builder builder) { Engine::Get().s_->scenes[name] = std::move(builder); }

bool SceneManager::IsRegistered(const std::string& name) { return Engine::Get().s_->scenes.count(name) > 0; }

std::vector<std::string> SceneManager::RegisteredNames() {
    std::vector<std::string> out;
    for (const auto& [k, v] : Engine::Get().s_->scenes)
        out.push_back(k);
    return out;
}

void SceneManager::LoadScene(const std::string& name) {
    if (!IsRegistered(name)) {
        Log::Error("LoadScene: no scene named '" + name + "'");
        return;
    }
    Engine::Get().RequestSceneLoad(name, nullptr);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
    auto op = std::make_shared<AsyncOperation>();
    op->sceneName = name;
    if (!IsRegistered(name)) {
        Log::Error("LoadSceneAsync: no scene named '" + name + "'");
        op->valid = false;
        op->isDone = true;
        return op;
    }
    Engine::Get().RequestSceneLoad(name, op);
    return op;
}

const std::string& SceneManager::GetActiveSceneName() { return Engine::Get().activeSceneName(); }

} // namespace hero
