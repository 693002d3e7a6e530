#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/json/Json.h"
#include "protocol/AnswerSections.h"

namespace hero {

class mDB;

// Connects the rules tables and the player collections to the answer dispatch: the version list
// of every request, the table sections and the collection sections. Call once at start-up.
void InstallGameData();

// The ten tables in "dataNo" order (constructing each on first use, which loads its cache file).
std::vector<mDB*> GameDataTables();
std::vector<DataVersion> GameDataVersions();
// Applies the table sections present, in table order; the first failure ends it.
std::optional<std::string> ApplyGameDataTables(const JsonValue& answer);
// Rebuilds the collections present, in the answer's collection order; the first failure ends it.
std::optional<std::string> ApplyGameDataCollections(const JsonValue& answer);

// Drops every table, collection and the local save from memory (tests; a restart).
void ResetGameData();

} // namespace hero
