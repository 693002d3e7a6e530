/*
 * Creates the shared quest table on first use and destroys it on reset, which ends the life of any
 * row reference taken from it.
 */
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

QuestDB::QuestDB(TableLoad load) : TableDB(DATA_VERSION, FILE_NAME) {
    if (load == TableLoad::FromCacheFile)
        LoadFile();
}

namespace {
const ResetHook resetHook{ResetPhase::Tables, &QuestDB::ResetInstance};
} // namespace

} // namespace hero
