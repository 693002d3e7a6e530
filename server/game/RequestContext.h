#pragma once
#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "server/game/RulesData.h"
#include "server/store/Account.h"
#include "server/store/AccountStore.h"

namespace heroserver {

class GameService;

// Answer sections a handler asks for; the answer lists them in the client's order.
enum Section : unsigned {
    SECTION_MEMBER = 1u << 0,
    SECTION_EQUIP = 1u << 1,
    SECTION_MAIL = 1u << 2,
    SECTION_SLOT = 1u << 3,
    SECTION_ITEM = 1u << 4,
    SECTION_BUFF = 1u << 5,
    SECTION_BOSS = 1u << 6,
    SECTION_UPGRADE = 1u << 7,
    SECTION_TICKER = 1u << 8,
    SECTION_QUEST = 1u << 9,
    SECTION_ALL = (1u << 10) - 1,
};

// What a request handler works with. A handler either fills the answer (sections, extra keys,
// message) or calls Refuse; a refusal rolls the transaction back.
struct RequestContext {
    RequestContext(const nlohmann::json& request_, GameService& service_, const RulesData& rules_, AccountStore& store_,
                   std::mt19937_64& rng_, std::int64_t now_, nlohmann::ordered_json& extra_)
        : request(request_), service(service_), rules(rules_), store(store_), rng(rng_), now(now_), extra(extra_) {}

    const nlohmann::json& request;
    GameService& service;
    const RulesData& rules;
    AccountStore& store;
    std::mt19937_64& rng;
    std::int64_t now;
    Account* account = nullptr;      // set for every request that names a memberUID
    std::optional<Account> loaded;   // the storage behind `account`
    nlohmann::ordered_json& extra;   // handler-specific answer keys, in order
    unsigned sections = 0;
    bool sendTables[RulesData::TABLE_COUNT] = {};
    bool sendVersions = false;
    int resultCode = 1;
    std::string resultMessage;
    bool refused = false;
    bool sendDownloadUrl = false;
    bool mayCreateAccount = true;  // false: the caller's address made too many accounts lately
    bool createdAccount = false;
    bool creationRefused = false;

    void Refuse(const std::string& message, int code = 0) {
        refused = true;
        resultCode = code;
        resultMessage = message;
    }
    // Reads a request number / text; a missing or mistyped key refuses the request. Numbers
    // must be whole and in the key's range (32-bit ids and codes, bounded amounts, account and
    // order numbers up to 2^53), so handlers may add and multiply them without overflow.
    bool Int(const char* key, std::int64_t* out);
    // A whole number within [min, max] (a float only when it has no fraction).
    static bool WholeNumber(const nlohmann::json& value, std::int64_t min, std::int64_t max, std::int64_t* out);
    bool Text(const char* key, std::string* out);
    // Reads an optional key without refusing.
    std::int64_t IntOr(const char* key, std::int64_t fallback) const;
    std::string TextOr(const char* key, const std::string& fallback) const;
};

// Player-facing texts shared by several handlers.
namespace msg {
inline constexpr const char* BAD_REQUEST = "잘못된 요청입니다.";
inline constexpr const char* NOT_ENOUGH_GOLD = "골드가 부족합니다.";
inline constexpr const char* NOT_ENOUGH_CASH = "보석이 부족합니다.";
inline constexpr const char* NOT_ENOUGH_AP = "강화석이 부족합니다.";
inline constexpr const char* MAX_LEVEL = "이미 최대 레벨입니다.";
inline constexpr const char* ACCOUNT_MISMATCH = "계정 정보가 올바르지 않습니다. 다시 로그인해주세요.";
inline constexpr const char* UNKNOWN_PROTOCOL = "알 수 없는 요청입니다.";
inline constexpr const char* SERVER_ERROR = "서버 오류가 발생했습니다. 잠시 후 다시 시도해주세요.";
inline constexpr const char* NOT_OWNED = "보유하지 않은 장비입니다.";
inline constexpr const char* TOO_MANY_ACCOUNTS = "이 주소에서 새 계정을 너무 많이 만들었습니다. 잠시 후 다시 시도해주세요.";
inline constexpr const char* TOO_MANY_LOGINS = "접속 요청이 너무 많습니다. 잠시 후 다시 시도해주세요.";
} // namespace msg

} // namespace heroserver
