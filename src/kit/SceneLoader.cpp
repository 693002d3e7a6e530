#include "kit/SceneLoader.h"

#include <memory>

#include "platform/engine/AsyncOperation.h"
#include "platform/engine/SceneManager.h"
#include "platform/log/Log.h"

namespace hero {

Routine SceneLoader::LoadMainProcess(std::string _scene) {
    std::shared_ptr<AsyncOperation> op = SceneManager::LoadSceneAsync(_scene);
    // An unknown name is done at once and never makes progress: waiting for it would hang.
    if (!op || !op->valid) {
        Log::Error("no scene to load: " + _scene);
        co_return;
    }
    op->allowSceneActivation = false;
    while (op->progress < ACTIVATION_PROGRESS)
        co_await NextFrame{};
    op->allowSceneActivation = true;
    while (!op->isDone)
        co_await NextFrame{};
}

} // namespace hero
