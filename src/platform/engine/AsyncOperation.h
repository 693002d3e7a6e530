#pragma once
#include <string>

namespace hero {

// A scene loading in the background. progress rises to 0.9 while loading; with
// allowSceneActivation false it stays there. Once allowed, the scene replaces the current one at
// the end of that frame and progress becomes 1 and isDone true.
class AsyncOperation {
public:
    std::string sceneName;
    float progress = 0.f;
    bool isDone = false;
    bool allowSceneActivation = true;
    // False when the scene name is not registered (isDone is true at once then).
    bool valid = true;
};

} // namespace hero
