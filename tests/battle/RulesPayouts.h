#pragma once
#include <string>

#include "server/battle/BattlePayouts.h"
#include "server/game/RulesData.h"

namespace herotest {

// The payouts of the sample rules tables, as hero-server gives them to its battle server.
inline heroserver::BattlePayouts SamplePayouts() {
    heroserver::RulesData rules;
    std::string error;
    if (!rules.Load(std::string(HERO_SOURCE_DIR) + "/server/data", &error))
        return {};
    return rules.battlePayouts;
}

} // namespace herotest
