#include "app/Scenes.h"

#include "battle/scene/BattelScene.h"
#include "hub/MainScene.h"
#include "title/TitleScenes.h"

namespace hero {

void RegisterScenes() {
    MainScene::Register();
    BattelScene::Register();
    RegisterTitleScenes();
}

} // namespace hero
