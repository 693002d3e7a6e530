#include "tables/QuestDB.h"

#include "platform/process/ProcessState.h"

namespace hero {

std::unique_ptr<QuestDB> QuestDB::_instance;

QuestDB& QuestDB::Instance() {
    if (!_instance)
        _instance = std::make_unique<QuestDB>();
    return *_instance;
}

void QuestDB::ResetInstance() { _instance.reset(); }

QuestDB::QuestDB(TableLoad load) : mDB(DATA_VERSION, FILE_NAME) {
    if (load == TableLoad::FromCacheFile)
        LoadFile();
}

std::optional<std::string> QuestDB::InitDB(const JsonValue& _json) {
    OrderedMap<int, QuestMember> rows;
    auto failure = ForEachJsonRow(_json, JSON_KEY, [&](const JsonValue& e, std::string& id) {
        QuestMember r;
        r.questID = e.GetInt("questID");
        r.questType = e.GetInt("questType");
        r.questSubType = e.GetInt("questSubType");
        r.questGoal = e.GetInt("questGoal");
        r.questName = SpaceOrJsonText(e["questName"]);
        r.questDesc1 = SpaceOrJsonText(e["questDesc1"]);
        r.questDesc2 = SpaceOrJsonText(e["questDesc2"]);
        r.questDesc3 = SpaceOrJsonText(e["questDesc3"]);
        r.rewardType = e.GetInt("rewardType");
        r.rewardAmount = e.GetInt("rewardAmount");
        r.rewardReserveInt = e.GetInt("rewardReserveInt");
        r.rewardReserveFloat = e.GetFloat("rewardReserveFloat");
        id = std::to_string(r.questID);
        return rows.Add(r.questID, std::move(r));
    });
    if (failure)
        return failure;
    Quests = std::move(rows);
    Version = VersionAt(_json, DataVersion);
    return SaveFile();
}

bool QuestDB::LoadDataFromStream(const Bytes& _data, std::string* error) {
    OrderedMap<int, QuestMember> rows;
    int version = -1;
    if (!ReadPayload<QuestMember>(_data, version, [&](QuestMember&& row) {
            int id = row.questID;
            return rows.Add(id, std::move(row));
        }, error, [&](size_t n) { rows.Reserve(n); }))
        return false;
    Quests = std::move(rows);
    Version = version;
    return true;
}

std::optional<Bytes> QuestDB::GetDataStream() const {
    return BuildPayload<QuestMember>(Version, Quests, Quests.Size());
}

namespace {
const ResetHook resetHook{ResetPhase::Tables, &QuestDB::ResetInstance};
} // namespace

} // namespace hero
