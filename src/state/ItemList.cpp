/*
 * Holds the owned item stacks in one lazily created instance, which InitList fills and GetItem
 * searches by item id.
 */
#include "state/ItemList.h"

#include "platform/process/ProcessState.h"
#include "state/ListRebuild.h"

namespace hero {

std::unique_ptr<ItemList> ItemList::_instance;

ItemList& ItemList::Instance() {
    if (!_instance)
        _instance = std::make_unique<ItemList>();
    return *_instance;
}

void ItemList::ResetInstance() { _instance.reset(); }

ItemList::ItemMember::ItemMember(const JsonValue& json)
    : memberUID(json.GetLong("memberUID")), itemID(json.GetInt("itemID")), amount(json.GetInt("amount")) {}

// A repeated itemID is an error, not a second stack to be summed, and leaves the earlier items and
// map as they were.
std::optional<std::string> ItemList::InitList(const JsonValue& array) {
    return ListRebuild::Build(array, ANSWER_KEY, Items, ItemMap, [](const ItemMember& m) { return m.itemID; });
}

const ItemList::ItemMember* ItemList::GetItem(int itemID) const {
    auto it = ItemMap.find(itemID);
    return it == ItemMap.end() ? nullptr : it->second;
}

namespace {
const ResetHook resetHook{ResetPhase::State, &ItemList::ResetInstance};
} // namespace

} // namespace hero
