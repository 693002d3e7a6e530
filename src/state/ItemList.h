/*
 * Declares the item stacks as a vector that owns the members and a map that finds them by id. The
 * two are filled together by InitList, and lookups go through GetItem.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/json/Json.h"

namespace hero {

// The account's owned item stacks ("listMemberItem").
class ItemList {
public:
    class ItemMember {
    public:
        int64_t memberUID = 0;
        int32_t itemID = 0;
        int32_t amount = 0;

        ItemMember() = default;
        explicit ItemMember(const JsonValue& json);
        ItemMember(int64_t memberUID, int32_t itemID, int32_t amount)
            : memberUID(memberUID), itemID(itemID), amount(amount) {}
        ItemMember(const ItemMember& other) = default;
        ItemMember& operator=(const ItemMember& other) = default;
    };

    static constexpr const char* ANSWER_KEY = "listMemberItem";

    static ItemList& Instance();
    static void ResetInstance();
    ItemList() = default;
    // A copied map would still point into the source's vector, so copying is ruled out.
    ItemList(const ItemList&) = delete;
    ItemList& operator=(const ItemList&) = delete;

    std::vector<ItemMember> Items;
    // Points into Items without owning anything; growing or erasing from that vector alone can
    // leave these pointers dangling.
    std::unordered_map<int, ItemMember*> ItemMap;

    std::optional<std::string> InitList(const JsonValue& array);
    const ItemMember* GetItem(int itemID) const;

private:
    static std::unique_ptr<ItemList> _instance;
};

} // namespace hero
