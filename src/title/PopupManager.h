#pragma once
// The message popup moved to the screen kit; this include keeps older includes building.
#include "kit/PopupManager.h"
