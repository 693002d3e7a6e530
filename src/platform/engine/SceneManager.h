#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/AsyncOperation.h"

namespace hero {

class Node;

// Scenes by name. A builder fills the fresh scene root (the 720x1280 canvas).
class SceneManager {
public:
    using Builder = std::function<void(Node& root)>;

    // Registers (or replaces) the builder of a scene.
    static void Register(const std::string& name, Builder builder);
    static bool IsRegistered(const std::string& name);
    static std::vector<std::string> RegisteredNames();

    // Replaces the active scene at the end of the current frame: every node of the old scene is
    // destroyed (persistent ones excepted), then the builder runs. Unknown names are logged and ignored.
    static void LoadScene(const std::string& name);
    // Background load; see AsyncOperation. The last request wins.
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);

    // Name of the active scene ("" before the first load).
    static const std::string& GetActiveSceneName();
    // Frames a background load takes to reach 0.9 (at least 1).
    static constexpr int ASYNC_LOAD_FRAMES = 3;
};

} // namespace hero
