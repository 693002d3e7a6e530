/*
 * Holds the box slots in one lazily created instance. InitList fills the vector and a map of
 * pointers into it, and GetSlot looks slots up through that map.
 */
#include "state/BoxList.h"

#include "platform/process/ProcessState.h"
#include "state/ListRebuild.h"
#include "tables/BoxDB.h"

namespace hero {

std::unique_ptr<BoxList> BoxList::_instance;

BoxList& BoxList::Instance() {
    if (!_instance)
        _instance = std::make_unique<BoxList>();
    return *_instance;
}

void BoxList::ResetInstance() { _instance.reset(); }

BoxList::BoxMember::BoxMember(const JsonValue& json)
    : memberUID(json.GetLong("memberUID")),
      slotNo(json.GetInt("slotNo")),
      slotState(json.GetInt("slotState")),
      boxType(json.GetInt("boxType")),
      openableTime(ServerTime::FromMillis(json.GetLong("openableTime"))) {}

void BoxList::BoxMember::SetStateComplete() { slotState = BoxDB::BOX_SLOT_STATE_READY_OPEN; }

// Two boxes with the same slotNo make the rebuild fail and keep the old slots. Adding to or
// erasing from BoxSlot directly can leave BoxMap with dangling pointers.
std::optional<std::string> BoxList::InitList(const JsonValue& array) {
    return ListRebuild::Build(array, ANSWER_KEY, BoxSlot, BoxMap, [](const BoxMember& m) { return m.slotNo; });
}

BoxList::BoxMember* BoxList::GetSlot(int slotNo) {
    auto it = BoxMap.find(slotNo);
    return it == BoxMap.end() ? nullptr : it->second;
}

namespace {
const ResetHook resetHook{ResetPhase::State, &BoxList::ResetInstance};
} // namespace

} // namespace hero
