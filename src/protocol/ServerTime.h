#pragma once
// The server clock lives below the player state; this keeps the older include path working.
#include "clock/ServerTime.h"
