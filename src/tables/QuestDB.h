/*
 * Defines the quest table: its row layout, its storage and the constants that describe both to the
 * TableDB base. Rows sit in an insertion-ordered map keyed by questID, and Fields lists their
 * columns for a visitor. GetQuest() returns a reference into that map's entry vector, so it must
 * not be kept while rows are added or replaced.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "tables/OrderedMap.h"
#include "tables/TableDB.h"

namespace hero {

// Quests by id: kind, sub-kind, goal, texts and reward.
class QuestDB : public TableDB<QuestDB> {
    friend class TableDB<QuestDB>;

public:
    struct QuestMember {
        int32_t questID = 0;
        int32_t questType = 0;
        int32_t questSubType = 0;
        int32_t questGoal = 0;
        // Texts: one space when missing or empty, else the value's JSON text (quotes kept).
        std::string questName;
        std::string questDesc1;
        std::string questDesc2;
        std::string questDesc3;
        int32_t rewardType = 0;
        int32_t rewardAmount = 0;
        int32_t rewardReserveInt = 0;
        float rewardReserveFloat = 0;

        std::string GetRewardName() const { return {}; }

        // R is deduced, so this one list serves both a const row and a row being filled. Each
        // string is the column's external name and must stay paired with its member.
        template <class R, class V>
        static void Fields(R& r, V& v) {
            v("questID", r.questID);
            v("questType", r.questType);
            v("questSubType", r.questSubType);
            v("questGoal", r.questGoal);
            v("questName", r.questName, JsonSpaceOrText{});
            v("questDesc1", r.questDesc1, JsonSpaceOrText{});
            v("questDesc2", r.questDesc2, JsonSpaceOrText{});
            v("questDesc3", r.questDesc3, JsonSpaceOrText{});
            v("rewardType", r.rewardType);
            v("rewardAmount", r.rewardAmount);
            v("rewardReserveInt", r.rewardReserveInt);
            v("rewardReserveFloat", r.rewardReserveFloat);
        }
    };

    static constexpr int DATA_VERSION = 4;
    static constexpr const char* FILE_NAME = "QuestDB.dat";
    static constexpr const char* JSON_KEY = "questDB";

    static QuestDB& Instance();
    static void ResetInstance();
    explicit QuestDB(TableLoad load = TableLoad::FromCacheFile);

    OrderedMap<int, QuestMember> Quests;
    // ROWS and KEY must come after Quests and QuestMember, because an in-class initializer like
    // this sees only members already declared.
    static constexpr auto ROWS = &QuestDB::Quests;
    static constexpr auto KEY = &QuestMember::questID;

    const char* TableName() const override { return "QuestDB"; }

    // The row of an id, or a zeroed row when the table lacks it.
    const QuestMember& GetQuest(int questID) const { return Quests.Get(questID); }

private:
    static std::unique_ptr<QuestDB> _instance;
};

} // namespace hero
