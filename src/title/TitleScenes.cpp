#include "title/TitleScenes.h"

#include "platform/engine/SceneManager.h"
#include "title/StandInScene.h"
#include "title/TitleScene.h"

namespace hero {

void RegisterTitleScenes() {
    SceneManager::Register(TitleScene::SCENE_NAME, [](Node& root) { TitleScene::Build(root); });
    for (const char* name : {StandInScene::MAIN_SCENE, StandInScene::TUTORIAL_SCENE})
        if (!SceneManager::IsRegistered(name)) {
            std::string scene = name;
            SceneManager::Register(scene, [scene](Node& root) { StandInScene::Build(root, scene); });
        }
}

} // namespace hero
