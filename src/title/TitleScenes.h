#pragma once

namespace hero {

// Registers "TitleScene" with the scene manager. The scenes it leads to ("TutorialScene",
// "MainScene") are registered by the program beside it.
void RegisterTitleScenes();

} // namespace hero
