#include "app/Scenes.h"

#include "battle/scene/ADScene.h"
#include "hub/MainScene.h"
#include "title/TitleScenes.h"
#include "title/TutorialScene.h"

namespace hero {

void RegisterScenes() {
    MainScene::Register();
    RegisterTitleScenes();
    TutorialScene::Register();
    ADScene::Register();
}

} // namespace hero
