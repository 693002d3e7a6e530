/*
 * Stores the current quest as raw JSON and answers each getter by looking up its key at call time.
 * SetData replaces or clears that object, and the getters go through Field, which copes with
 * having no quest. Client pictures are separate, in a cache shared by all QuestData objects.
 */
#include "state/QuestData.h"

namespace hero {

bool QuestData::SetData(const JsonValue& memberQuest) {
    if (memberQuest.IsObject()) {
        mData = memberQuest;
        return true;
    }
    // Only the number -1 clears the quest; null, text or another number is refused and the current
    // quest stays.
    if (memberQuest.IsNumber() && memberQuest.AsDouble() == -1.0) {
        mData.reset();
        return true;
    }
    return false;
}

// Without a quest this yields a default JsonValue, so the getters need no check of their own.
JsonValue QuestData::Field(const char* key) const { return mData ? (*mData)[key] : JsonValue(); }

int QuestData::QuestID() const { return Field("questID").AsInt(); }
int QuestData::Progress() const { return Field("progress").AsInt(); }
int QuestData::ProgressMax() const { return Field("questProgressMax").AsInt(); }
std::string QuestData::QuestTitle() const { return Field("questTitle").AsString().value_or(std::string()); }
std::string QuestData::QuestDesc() const { return Field("questDesc").AsString().value_or(std::string()); }
std::string QuestData::QuestMessageBefore() const { return Field("questTalkBoxBefore").AsString().value_or(std::string()); }
std::string QuestData::QuestMessageAfter() const { return Field("questTalkBoxAfter").AsString().value_or(std::string()); }
int64_t QuestData::RewardMoney() const { return Field("rewardGold").AsLong(); }
int64_t QuestData::RewardCash() const { return Field("rewardCash").AsLong(); }
int64_t QuestData::RewardAP() const { return Field("rewardAP").AsLong(); }
int QuestData::RewardEquipID() const { return Field("rewardEquipID").AsInt(); }
int QuestData::RewardItemID() const { return Field("rewardItemID").AsInt(); }
int QuestData::State() const { return Field("state").AsInt(); }
JsonValue QuestData::Scripts() const { return Field("script"); }
JsonValue QuestData::ClientInfo() const { return Scripts()["clientInfo"]; }

SpriteCache<int>& QuestData::ClientImgs() {
    // Created on the first call and kept until the program ends.
    static SpriteCache<int> images;
    return images;
}

const Sprite* QuestData::GetClinetimg(int _type) {
    // Type 4, for example, loads "UI/NPC/npc_4".
    return ClientImgs().Load(_type, "UI/NPC/npc_" + std::to_string(_type));
}

} // namespace hero
