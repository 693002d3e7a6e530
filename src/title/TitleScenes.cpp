/*
 * Gives SceneManager the builder that puts the title screen on a scene root.
 */
#include "title/TitleScenes.h"

#include "platform/engine/SceneManager.h"
#include "title/TitleScene.h"

namespace hero {

void RegisterTitleScenes() {
    SceneManager::Register(TitleScene::SCENE_NAME, [](Node& root) { TitleScene::Build(root); });
}

} // namespace hero
