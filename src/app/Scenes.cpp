/*
 * Calls each scene's own registration function, and one shared function for the title scenes.
 */
#include "app/Scenes.h"

#include "battle/scene/BattelScene.h"
#include "battle/scene/BossBattle.h"
#include "hub/MainScene.h"
#include "title/TitleScenes.h"

namespace hero {

void RegisterScenes() {
    MainScene::Register();
    BattelScene::Register();
    BossBattle::Register();
    RegisterTitleScenes();
}

} // namespace hero
