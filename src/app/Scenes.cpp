#include "app/Scenes.h"

#include "hub/MainScene.h"
#include "title/TitleScenes.h"
#include "title/TutorialScene.h"

namespace hero {

void RegisterScenes() {
    MainScene::Register();
    RegisterTitleScenes();
    TutorialScene::Register();
}

} // namespace hero
