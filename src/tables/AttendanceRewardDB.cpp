#include "tables/AttendanceRewardDB.h"

#include "platform/process/ProcessState.h"

namespace hero {

std::unique_ptr<AttendanceRewardDB> AttendanceRewardDB::_instance;

AttendanceRewardDB& AttendanceRewardDB::Instance() {
    if (!_instance)
        _instance = std::make_unique<AttendanceRewardDB>();
    return *_instance;
}

void AttendanceRewardDB::ResetInstance() { _instance.reset(); }

AttendanceRewardDB::AttendanceRewardDB(TableLoad load) : mDB(DATA_VERSION, FILE_NAME) {
    if (load == TableLoad::FromCacheFile)
        LoadFile();
}

std::optional<std::string> AttendanceRewardDB::InitDB(const JsonValue& _json) {
    OrderedMap<int, RewardMember> rows;
    auto failure = ForEachJsonRow(_json, JSON_KEY, [&](const JsonValue& e, std::string& id) {
        RewardMember r;
        r.attendance = e.GetInt("attendance");
        r.giftType = e.GetInt("giftType");
        r.amount = e.GetInt("amount");
        r.reserveInt = e.GetInt("reserveInt");
        r.reserveLong = e.GetLong("reserveLong");
        r.reserveString = SpaceOrJsonText(e["reserveString"]);
        id = std::to_string(r.attendance);
        int key = r.attendance;
        return rows.Add(key, std::move(r));
    });
    if (failure)
        return failure;
    Rewards = std::move(rows);
    Version = VersionAt(_json, DataVersion);
    return SaveFile();
}

bool AttendanceRewardDB::LoadDataFromStream(const Bytes& _data, std::string* error) {
    OrderedMap<int, RewardMember> rows;
    int version = -1;
    if (!ReadPayload<RewardMember>(_data, version, [&](RewardMember&& row) {
            int id = row.attendance;
            return rows.Add(id, std::move(row));
        }, error, [&](size_t n) { rows.Reserve(n); }))
        return false;
    Rewards = std::move(rows);
    Version = version;
    return true;
}

std::optional<Bytes> AttendanceRewardDB::GetDataStream() const {
    return BuildPayload<RewardMember>(Version, Rewards, Rewards.Size());
}

namespace {
const ResetHook resetHook{ResetPhase::Tables, &AttendanceRewardDB::ResetInstance};
} // namespace

} // namespace hero
