#include "app/Scenes.h"

#include "battle/scene/ADScene.h"
#include "battle/scene/BattelScene.h"
#include "battle/scene/BossBattle.h"
#include "hub/MainScene.h"
#include "title/TitleScenes.h"
#include "title/TutorialScene.h"

namespace hero {

void RegisterScenes() {
    MainScene::Register();
    BattelScene::Register();
    BossBattle::Register();
    RegisterTitleScenes();
    TutorialScene::Register();
    ADScene::Register();
}

} // namespace hero
