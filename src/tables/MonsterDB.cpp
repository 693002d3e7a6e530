#include "tables/MonsterDB.h"

#include "platform/process/ProcessState.h"

namespace hero {

std::unique_ptr<MonsterDB> MonsterDB::_instance;

MonsterDB& MonsterDB::Instance() {
    if (!_instance)
        _instance = std::make_unique<MonsterDB>();
    return *_instance;
}

void MonsterDB::ResetInstance() { _instance.reset(); }

MonsterDB::MonsterDB(TableLoad load) : mDB(DATA_VERSION, FILE_NAME) {
    if (load == TableLoad::FromCacheFile)
        LoadFile();
}

std::optional<std::string> MonsterDB::InitDB(const JsonValue& _json) {
    OrderedMap<int64_t, MonsterMember> rows;
    auto failure = ForEachJsonRow(_json, JSON_KEY, [&](const JsonValue& e, std::string& id) {
        MonsterMember r;
        r.monsterUID = e.GetLong("monsterUID");
        r.monsterType = e.GetText("monsterType");
        r.monsterName = e.GetText("monsterName");
        r.monsterSpeak = e["monsterSpeak"].ToString();
        r.monsterDesc = e.GetText("monsterDesc");
        r.monsterAttackDelay = e.GetFloat("monsterAttackDelay");
        id = std::to_string(r.monsterUID);
        int64_t key = r.monsterUID;
        return rows.Add(key, std::move(r));
    });
    if (failure)
        return failure;
    Monsters = std::move(rows);
    Version = VersionAt(_json, DataVersion);
    return SaveFile();
}

bool MonsterDB::LoadDataFromStream(const Bytes& _data, std::string* error) {
    OrderedMap<int64_t, MonsterMember> rows;
    int version = -1;
    if (!ReadPayload<MonsterMember>(_data, version, [&](MonsterMember&& row) {
            int64_t id = row.monsterUID;
            return rows.Add(id, std::move(row));
        }, error, [&](size_t n) { rows.Reserve(n); }))
        return false;
    Monsters = std::move(rows);
    Version = version;
    return true;
}

std::optional<Bytes> MonsterDB::GetDataStream() const {
    return BuildPayload<MonsterMember>(Version, Monsters, Monsters.Size());
}

namespace {
const ResetHook resetHook{ResetPhase::Tables, &MonsterDB::ResetInstance};
} // namespace

} // namespace hero
