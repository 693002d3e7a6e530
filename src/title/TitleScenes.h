#pragma once

namespace hero {

// Registers "TitleScene" with the scene manager, and a stand-in "MainScene" and "TutorialScene"
// (the player's nickname and currencies) unless those scenes are registered already.
void RegisterTitleScenes();

} // namespace hero
