#pragma once
#include "platform/engine/Behaviour.h"

namespace hero {

// A marker on sprites that face the camera; a flat screen needs nothing more.
class BillboardSprite : public Behaviour {};

} // namespace hero
