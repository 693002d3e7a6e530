#include "app/Scenes.h"

#include "app/PlaceholderScene.h"
#include "platform/engine/SceneManager.h"

namespace hero {

void RegisterScenes() {
    // The real scenes register after this and replace the placeholder title.
    SceneManager::Register("TitleScene", [](Node& root) { PlaceholderScene::Build(root); });
}

} // namespace hero
