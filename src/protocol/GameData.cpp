/*
 * Joins the rules tables and player collections to the request and answer cycle through three
 * hooks. Before a request the version hook lists what the client holds; after an answer the table
 * hook runs, then the collection hook, each passing over sections that are not usable arrays. The
 * singletons are looked up at each call, so the hooks keep working after ResetGameData has dropped
 * the instances.
 */
#include "protocol/GameData.h"

#include "protocol/AnswerSections.h"
#include "state/BossList.h"
#include "state/BoxList.h"
#include "state/BuffList.h"
#include "state/EquipList.h"
#include "state/ItemList.h"
#include "state/LocalData.h"
#include "state/MailList.h"
#include "state/TickerList.h"
#include "state/UpgradeList.h"
#include "tables/AttendanceRewardDB.h"
#include "tables/BoxDB.h"
#include "tables/CacheWriter.h"
#include "tables/ConfigDB.h"
#include "tables/EquipDB.h"
#include "tables/ItemDB.h"
#include "tables/MonsterDB.h"
#include "tables/QuestDB.h"
#include "tables/RankRewardDB.h"
#include "tables/ShopDB.h"
#include "tables/TickerDB.h"
#include "tables/UpgradeDB.h"
#include "tables/mDB.h"

namespace hero {

std::vector<mDB*> GameDataTables() {
    return {&ConfigDB::Instance(), &EquipDB::Instance(),  &ShopDB::Instance(), &AttendanceRewardDB::Instance(),
            &QuestDB::Instance(),  &MonsterDB::Instance(), &BoxDB::Instance(), &ItemDB::Instance(),
            &UpgradeDB::Instance(), &RankRewardDB::Instance()};
}

// Read afresh for each request, so a table updated by one answer reports its new version in the
// next. The table's DataVersion counts from 0 and the protocol's number from 1: a table with 0 is
// sent as dataNo 1.
std::vector<DataVersion> GameDataVersions() {
    std::vector<DataVersion> versions;
    for (mDB* table : GameDataTables())
        versions.push_back(DataVersion{table->DataVersion + 1, table->Version});
    return versions;
}

std::optional<std::string> ApplyGameDataTables(const JsonValue& answer) {
    for (mDB* table : GameDataTables()) {
        // A section left out of the answer means no change: the table keeps its rows.
        if (!AnswerSectionUsable(answer, table->JsonKey(), JsonValue::Type::Array))
            continue;
        // InitDB gets the whole answer and finds its own section, whereas a collection below is
        // handed just its array. Tables done before a failure keep their new rows; nothing is
        // rolled back.
        if (auto error = table->InitDB(answer))
            return error;
    }
    return std::nullopt;
}

std::optional<std::string> ApplyGameDataCollections(const JsonValue& answer) {
    struct Section {
        const char* key;
        // The lambdas below capture nothing, so they convert to this plain function pointer and
        // the static list holds no instance.
        std::optional<std::string> (*apply)(const JsonValue&);
    };
    static const Section sections[] = {
        {EquipList::ANSWER_KEY, [](const JsonValue& v) { return EquipList::Instance().InitList(v); }},
        {MailList::ANSWER_KEY, [](const JsonValue& v) { return MailList::Instance().InitList(v); }},
        {BoxList::ANSWER_KEY, [](const JsonValue& v) { return BoxList::Instance().InitList(v); }},
        {ItemList::ANSWER_KEY, [](const JsonValue& v) { return ItemList::Instance().InitList(v); }},
        {BuffList::ANSWER_KEY, [](const JsonValue& v) { return BuffList::Instance().InitList(v); }},
        {BossList::ANSWER_KEY, [](const JsonValue& v) { return BossList::Instance().InitList(v); }},
        {UpgradeList::ANSWER_KEY, [](const JsonValue& v) { return UpgradeList::Instance().InitList(v); }},
        {TickerList::ANSWER_KEY, [](const JsonValue& v) { return TickerList::Instance().InitList(v); }},
    };
    for (const Section& section : sections) {
        if (!AnswerSectionUsable(answer, section.key, JsonValue::Type::Array))
            continue;
        // As with the tables, a failure leaves the earlier collections rebuilt and the later ones
        // untouched.
        if (auto error = section.apply(answer[section.key]))
            return error;
    }
    return std::nullopt;
}

// Stores the functions and not their results; no table is constructed here.
void InstallGameData() {
    AnswerSections& sections = GetAnswerSections();
    sections.dataVersions = GameDataVersions;
    sections.applyTables = ApplyGameDataTables;
    sections.applyCollections = ApplyGameDataCollections;
}

void ResetGameData() {
    // The tables' files are final before anything reads them again.
    CacheWriter::Instance().Flush();
    ConfigDB::ResetInstance();
    EquipDB::ResetInstance();
    ShopDB::ResetInstance();
    AttendanceRewardDB::ResetInstance();
    QuestDB::ResetInstance();
    MonsterDB::ResetInstance();
    BoxDB::ResetInstance();
    ItemDB::ResetInstance();
    UpgradeDB::ResetInstance();
    RankRewardDB::ResetInstance();
    // TickerDB is not among the versioned tables of GameDataTables, so it has to be named here
    // separately. A table added to that list needs its own line here too.
    TickerDB::ResetInstance();
    EquipList::ResetInstance();
    ItemList::ResetInstance();
    UpgradeList::ResetInstance();
    BoxList::ResetInstance();
    BuffList::ResetInstance();
    MailList::ResetInstance();
    BossList::ResetInstance();
    TickerList::ResetInstance();
    LocalData::ResetInstance();
}

} // namespace hero
