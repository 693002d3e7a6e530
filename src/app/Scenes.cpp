#include "app/Scenes.h"

#include "title/TitleScenes.h"

namespace hero {

void RegisterScenes() { RegisterTitleScenes(); }

} // namespace hero
