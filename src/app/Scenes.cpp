#include "app/Scenes.h"

#include "hub/MainScene.h"
#include "title/TitleScenes.h"

namespace hero {

void RegisterScenes() {
    MainScene::Register();
    RegisterTitleScenes();
}

} // namespace hero
