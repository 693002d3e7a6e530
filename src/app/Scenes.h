#pragma once

namespace hero {

// Registers every scene the game can load by name. The first scene loaded is "TitleScene".
void RegisterScenes();

} // namespace hero
