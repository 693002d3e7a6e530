#pragma once
#include <map>
#include <string>

#include "server/game/GameService.h"

namespace heroserver {

using HandlerTable = std::map<std::string, GameService::HandlerInfo>;

// Each adds its requests to the table under their "requestProtocol" names.
void RegisterAccountHandlers(HandlerTable& table);  // login, profile, tables, training, ranking, coupons
void RegisterEquipHandlers(HandlerTable& table);    // equipment, shop purchases and refresh
void RegisterSlotHandlers(HandlerTable& table);     // box slots, bonus and fire slots, free gifts, upgrades
void RegisterProgressHandlers(HandlerTable& table); // quests, bosses, mail, store billing

} // namespace heroserver
