/*
 * Manages the lifetime of the shared monster table: the first Instance() call builds it from the
 * cache file, and after ResetInstance() the next call builds a new one.
 */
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

MonsterDB::MonsterDB(TableLoad load) : TableDB(DATA_VERSION, FILE_NAME) {
    if (load == TableLoad::FromCacheFile)
        LoadFile();
}

namespace {
const ResetHook resetHook{ResetPhase::Tables, &MonsterDB::ResetInstance};
} // namespace

} // namespace hero
