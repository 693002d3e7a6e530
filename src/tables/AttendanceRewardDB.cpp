/*
 * Creates the attendance reward table on first use, filling it from its cache file by default, and
 * registers a hook that drops it in the tables phase of a reset.
 */
#include "tables/AttendanceRewardDB.h"

#include "platform/process/ProcessState.h"

namespace hero {

std::unique_ptr<AttendanceRewardDB> AttendanceRewardDB::_instance;

AttendanceRewardDB& AttendanceRewardDB::Instance() {
    if (!_instance)
        _instance = std::make_unique<AttendanceRewardDB>();
    return *_instance;
}

// References obtained from Instance dangle after this call.
void AttendanceRewardDB::ResetInstance() { _instance.reset(); }

AttendanceRewardDB::AttendanceRewardDB(TableLoad load) : TableDB(DATA_VERSION, FILE_NAME) {
    if (load == TableLoad::FromCacheFile)
        LoadFile();
}

namespace {
const ResetHook resetHook{ResetPhase::Tables, &AttendanceRewardDB::ResetInstance};
} // namespace

} // namespace hero
