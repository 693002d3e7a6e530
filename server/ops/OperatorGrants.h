#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace heroserver {

class GameService;

// What an operator gives a player (positive amounts) or takes back (negative), with who and why.
// Gifts reach the player the game's own way, as gift mails; a take-back is taken from the account
// at once (never below zero). Items have no gift mail, so they are added to the account directly.
struct OperatorGrant {
    std::int64_t memberUID = 0;
    std::int64_t gold = 0;
    std::int64_t gems = 0;
    std::int64_t stones = 0;
    int itemID = 0;
    int itemAmount = 0;
    int equipID = 0; // a costume piece given as a gift mail
    std::string by;
    std::string why;
};

// Queues a grant in the store of `dataDir` (the command line's side); a running server applies it
// within a second, a stopped one when it next starts. Refused for an unknown account.
bool QueueOperatorGrant(const std::string& dataDir, const OperatorGrant& grant, std::int64_t* id, std::string* error);

// Applies every queued grant not yet applied, each once, in the same transaction that marks it
// applied, with one log line each. Returns how many were applied.
int ApplyOperatorGrants(GameService& service, const std::string& dataDir);

// The stored account of `memberUID` as indented JSON, read from its own connection.
bool ShowAccount(const std::string& dataDir, std::int64_t memberUID, std::string* out, std::string* error);

} // namespace heroserver
