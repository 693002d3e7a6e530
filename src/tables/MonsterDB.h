#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "tables/OrderedMap.h"
#include "tables/TableDB.h"

namespace hero {

// Monsters of the multiplayer and boss battles.
class MonsterDB : public TableDB<MonsterDB> {
    friend class TableDB<MonsterDB>;

public:
    struct MonsterMember {
        int64_t monsterUID = 0;
        std::string monsterType;
        std::string monsterName;
        // The JSON text of the row's "monsterSpeak" value (empty when absent).
        std::string monsterSpeak;
        std::string monsterDesc;
        float monsterAttackDelay = 0; // seconds

        template <class R, class V>
        static void Fields(R& r, V& v) {
            v("monsterUID", r.monsterUID);
            v("monsterType", r.monsterType);
            v("monsterName", r.monsterName);
            v("monsterSpeak", r.monsterSpeak, JsonRawText{});
            v("monsterDesc", r.monsterDesc);
            v("monsterAttackDelay", r.monsterAttackDelay);
        }
    };

    static constexpr int DATA_VERSION = 5;
    static constexpr const char* FILE_NAME = "MonsterDB.dat";
    static constexpr const char* JSON_KEY = "monsterDB";

    static MonsterDB& Instance();
    static void ResetInstance();
    explicit MonsterDB(TableLoad load = TableLoad::FromCacheFile);

    OrderedMap<int64_t, MonsterMember> Monsters;
    static constexpr auto ROWS = &MonsterDB::Monsters;
    static constexpr auto KEY = &MonsterMember::monsterUID;

    const char* TableName() const override { return "MonsterDB"; }

    // The row of an id, or a zeroed row when the table lacks it.
    const MonsterMember& GetMonster(int64_t monsterUID) const { return Monsters.Get(monsterUID); }
    void LogAll() const {}

private:
    static std::unique_ptr<MonsterDB> _instance;
};

} // namespace hero
