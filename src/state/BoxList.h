#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/json/Json.h"
#include "clock/ServerTime.h"

namespace hero {

// The account's box slots ("listMemberSlot").
class BoxList {
public:
    class BoxMember {
    public:
        int64_t memberUID = 0;
        int32_t slotNo = 0;
        int32_t slotState = 0; // a BOX_SLOT_STATE_* code of the box table
        int32_t boxType = 0;
        ServerTime openableTime = ServerTime::Base();

        BoxMember() = default;
        explicit BoxMember(const JsonValue& json);
        // The hub marks an opening box ready when its time has come.
        void SetStateComplete();
    };

    static constexpr const char* ANSWER_KEY = "listMemberSlot";

    static BoxList& Instance();
    static void ResetInstance();
    BoxList() = default;
    BoxList(const BoxList&) = delete;
    BoxList& operator=(const BoxList&) = delete;

    std::vector<BoxMember> BoxSlot;
    std::unordered_map<int, BoxMember*> BoxMap;

    std::optional<std::string> InitList(const JsonValue& array);
    BoxMember* GetSlot(int slotNo);

private:
    static std::unique_ptr<BoxList> _instance;
};

} // namespace hero
