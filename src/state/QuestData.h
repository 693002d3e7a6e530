#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/json/Json.h"
#include "tables/SpriteCache.h"

namespace hero {

struct Sprite;

// The current quest as the server last sent it ("memberQuest"). Accessors read the object on
// every call; all but isEmpty() need a current quest (they read 0 / empty otherwise).
class QuestData {
public:
    static constexpr int QUEST_TYPE_BATTLE = 1;
    static constexpr int QUEST_TYPE_RANK_FIRST = 2;
    static constexpr int QUEST_TYPE_TRAINING = 3;
    static constexpr int QUEST_TYPE_GET_BUFF = 4;
    static constexpr int QUEST_TYPE_GET_ITEM = 5;
    static constexpr int QUEST_TYPE_GET_EQUIP_D = 6;

    static constexpr int QUEST_STORY_TYPE_MAIN = 0;
    static constexpr int QUEST_STORY_TYPE_INSTANT = 1;

    static constexpr int QUEST_STATE_NOT_STARTED = 0;
    static constexpr int QUEST_STATE_PROGRESS = 1;
    static constexpr int QUEST_STATE_COMPLETED = 2;
    static constexpr int QUEST_STATE_REWARED = 3;

    static constexpr int QUEST_CLIENT_TYPE_RANDOM = 0;
    static constexpr int QUEST_CLIENT_TYPE_INSTRUCTOR = 1;
    static constexpr int QUEST_CLIENT_TYPE_DOCTOR = 2;
    static constexpr int QUEST_CLIENT_TYPE_OPERATOR = 4;
    static constexpr int QUEST_CLIENT_TYPE_HQ = 5;

    // The "memberQuest" object, or none.
    std::optional<JsonValue> mData;

    // The -1 marker clears the quest; an object becomes the quest. Returns false (and changes
    // nothing) for anything else.
    bool SetData(const JsonValue& memberQuest);
    void Clear() { mData.reset(); }

    bool isEmpty() const { return !mData.has_value(); }

    int QuestID() const;
    // The questType of the quest table row of QuestID(); defined beside the quest table.
    int QuestType() const;
    int Progress() const;
    int ProgressMax() const;
    std::string QuestTitle() const;
    std::string QuestDesc() const;
    std::string QuestMessageBefore() const;
    std::string QuestMessageAfter() const;
    int64_t RewardMoney() const;
    int64_t RewardCash() const;
    int64_t RewardAP() const;
    int RewardEquipID() const;
    int RewardItemID() const;
    int State() const;
    // The quest's dialogue ("script"); absent without a quest.
    JsonValue Scripts() const;
    // The script's "clientInfo" object.
    JsonValue ClientInfo() const;

    // Client portrait "UI/NPC/npc_{n}", loaded once per number (misses are cached too).
    static const Sprite* GetClinetimg(int _type);
    // Kept by resource path, so an engine resource reset leaves no dangling picture behind.
    static SpriteCache<int>& ClientImgs();

    // Dresses a hero figure as the quest's client when the client is a random hero (client
    // type 0); other clients are shown by portrait. Figure needs
    // SetCharacter(skin, body, leg, face, hair, hat, deco).
    template <class Figure>
    void SetClientCharacter(Figure& _character) const {
        JsonValue info = ClientInfo();
        if (!info.IsObject() || info.GetInt("clientType") != QUEST_CLIENT_TYPE_RANDOM)
            return;
        _character.SetCharacter(info.GetInt("skinID"), info.GetInt("shirtsID"), info.GetInt("pantsID"),
                                info.GetInt("faceID"), info.GetInt("hairID"), info.GetInt("headID"),
                                info.GetInt("decoID"));
    }

private:
    JsonValue Field(const char* key) const;
};

} // namespace hero
