/*
 * Keeps a small progress record per account and rolls the equipment shop, holding both in memory
 * and mirroring them to a file. LoadFile picks the account's path, decodes the file and rolls a
 * new shop when no offers result. A roll fills the grade pools if they are empty, draws distinct
 * pieces, sets the renewal time and saves. The encoder and decoder rely on the same field order,
 * so they have to change together. SaveFile refuses to write while the path is empty, so LoadFile
 * comes first.
 */
#include "state/LocalData.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "platform/engine/Random.h"
#include "platform/engine/SettingsStore.h"
#include "platform/log/Log.h"
#include "clock/ServerClock.h"
#include "platform/process/ProcessState.h"
#include "tables/CacheFile.h"
#include "tables/ConfigDB.h"
#include "tables/mDB.h"

namespace hero {

std::unique_ptr<LocalData> LocalData::_instance;

LocalData& LocalData::Instance() {
    if (!_instance)
        _instance = std::make_unique<LocalData>();
    return *_instance;
}

// References obtained from Instance() dangle after this. The next Instance() call builds a fresh
// object with no path, while the static PlayerAttack hook stays installed.
void LocalData::ResetInstance() { _instance.reset(); }

std::string LocalData::FilePathFor(int64_t memberUID) {
    return mDB::DataFolder() + "/" + FILE_NAME_PREFIX + std::to_string(memberUID) + ".dat";
}

// FileSavePath and the grade pools are left alone, as they are not part of the saved record.
void LocalData::ResetRecord() {
    SuperPowerProgress = 0;
    TrainingProgress = 0;
    ShopEquipList.Clear();
    ShopEquipRefreshTime = ServerTime::MinValue();
}

void LocalData::LoadFile(int64_t memberUID) {
    std::string path = FilePathFor(memberUID);
    // Reloading the same account keeps the values in memory if its file is missing; only a changed
    // path clears them first.
    if (path != FileSavePath)
        ResetRecord();
    FileSavePath = path;
    CacheFile::LoadResult file = CacheFile::Load(FileSavePath);
    // A missing file is the normal first run, so it is not logged and simply leads to the roll
    // below.
    if (file.status != CacheFile::Status::Missing) {
        std::string error = file.error;
        // The payload is decoded only if the read succeeded; otherwise the text from CacheFile is
        // the one logged.
        if (file.status != CacheFile::Status::Loaded || !LoadDataFromStream(file.payload, &error)) {
            Log::Warn("LocalData: save file " + FileSavePath + " is damaged (" + error + "); treated as missing");
            // A failed decode changes no field, so on a reload of the same account the old values
            // would survive without this. It also empties the offers, which triggers the roll
            // below.
            ResetRecord();
        }
    }
    if (ShopEquipList.Empty())
        SetShopEquipList();
}

std::optional<std::string> LocalData::SaveFile() {
    if (FileSavePath.empty()) {
        Log::Warn("LocalData: not saved, no account save file is open yet");
        return std::string("LocalData: no save file is open yet");
    }
    // A failed write leaves the values in memory untouched, so a later call can try again.
    if (auto error = CacheFile::Save(FileSavePath, GetDataStream())) {
        Log::Error("LocalData: " + *error);
        return "LocalData: " + *error;
    }
    return std::nullopt;
}

// Works in two passes: the sizes are summed first, then the buffer is allocated once and filled in
// the same order. Eight offers take 20 + 8 * 8 = 84 bytes.
Bytes LocalData::EncodeRecord(const SaveRecord& record) {
    int size = bytestream::Size(0, record.superPower);
    size = bytestream::Size(size, record.training);
    size = bytestream::Size(size, record.refreshMillis);
    // Makes room for the offer count, which is written as an int32 after the renewal time.
    size = bytestream::Size(size, int32_t(0));
    for (const auto& offer : record.offers)
        size = bytestream::Size(bytestream::Size(size, offer.first), offer.second);
    Bytes bytes(static_cast<size_t>(size));
    int seek = bytestream::Write(bytes, record.superPower, 0);
    seek = bytestream::Write(bytes, record.training, seek);
    seek = bytestream::Write(bytes, record.refreshMillis, seek);
    seek = bytestream::Write(bytes, static_cast<int32_t>(record.offers.size()), seek);
    for (const auto& offer : record.offers) {
        seek = bytestream::Write(bytes, offer.first, seek);
        seek = bytestream::Write(bytes, offer.second, seek);
    }
    return bytes;
}

std::optional<LocalData::SaveRecord> LocalData::DecodeRecord(const Bytes& data, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<SaveRecord> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    ByteReader r(data);
    SaveRecord record;
    record.superPower = r.Float();
    record.training = r.Float();
    record.refreshMillis = r.Double();
    int32_t count = r.Int();
    // One check after the four header reads covers them all, and it has to come before count is
    // used.
    if (!r.Ok())
        return fail("record shorter than its 20-byte header");
    // A negative count would become a huge number in the size_t cast below.
    if (count < 0)
        return fail("negative offer count");
    // Bounds the reserve and the loop by the bytes really present. Dividing avoids overflow in
    // count * 8: with 64 bytes left, a count of 8 passes and 9 fails. Surplus bytes at the end are
    // accepted.
    if (static_cast<size_t>(count) > r.Remaining() / RECORD_OFFER_SIZE)
        return fail("offer count larger than the record");
    record.offers.reserve(static_cast<size_t>(count));
    std::unordered_set<int32_t> seen;
    for (int32_t i = 0; i < count; ++i) {
        int32_t id = r.Int();
        int32_t level = r.Int();
        // Offers are keyed by equipment id in ShopEquipList, so an id may occur only once.
        if (!seen.insert(id).second)
            return fail("equipment " + std::to_string(id) + " offered twice");
        record.offers.emplace_back(id, level);
    }
    return record;
}

Bytes LocalData::GetDataStream() const {
    SaveRecord record;
    record.superPower = SuperPowerProgress;
    record.training = TrainingProgress;
    record.refreshMillis = static_cast<double>(ShopEquipRefreshTime.ToMillis());
    for (const auto& [id, member] : ShopEquipList)
        record.offers.emplace_back(id, member.level);
    return EncodeRecord(record);
}

bool LocalData::LoadDataFromStream(const Bytes& _data, std::string* error) {
    // Decoding goes into a local record, so nothing is overwritten until the whole input has
    // passed.
    std::optional<SaveRecord> record = DecodeRecord(_data, error);
    if (!record)
        return false;
    SuperPowerProgress = record->superPower;
    TrainingProgress = record->training;
    // Casting NaN or an out-of-range double to int64_t is undefined, so those cases are settled
    // before the cast. The limit 9.2e18 lies just inside the int64_t range of about 9.22e18.
    double ms = record->refreshMillis;
    if (std::isnan(ms))
        ShopEquipRefreshTime = ServerTime::MinValue();
    else if (ms >= 9.2e18)
        ShopEquipRefreshTime = ServerTime::MaxValue();
    else if (ms <= -9.2e18)
        ShopEquipRefreshTime = ServerTime::MinValue();
    else
        ShopEquipRefreshTime = ServerTime::FromMillis(static_cast<int64_t>(ms));
    ShopEquipList.Clear();
    for (const auto& [id, level] : record->offers)
        ShopEquipList.Add(id, EquipList::EquipMember(-1, id, level));
    // The result is not passed on: true means the record was applied, even if this write failed.
    SaveFile();
    return true;
}

void LocalData::AddSuperPowerProgress() {
    float max = static_cast<float>(ConfigDB::Instance().GetConfigInt(ConfigDB::CONFIG_SUPERPOWER_MAX));
    // A missing or zero maximum fills the gauge at once (100 / 0 is infinite).
    float step = max == 0.f ? 100.f : 100.f / max;
    // A maximum of 40 adds 2.5 per call, so 40 calls fill an empty gauge. Only memory changes
    // here; the file follows with the next SaveFile.
    SuperPowerProgress = std::clamp(SuperPowerProgress + step, 0.f, 100.f);
}

// True before the first build, when the map has no keys, and also when each grade's pool came out
// empty.
bool LocalData::PoolsEmpty() const {
    for (const auto& [grade, pool] : ShopEquipEntryGrade)
        if (!pool.empty())
            return false;
    return true;
}

void LocalData::SetShopEquipEntry() {
    ShopEquipEntryGrade.clear();
    // Indexing creates the key, so each grade has a pool even if no row lands in it.
    for (int g = GRADE_MIN; g <= GRADE_MAX; ++g)
        ShopEquipEntryGrade[g];
    for (const auto& [id, row] : EquipDB::Instance().Equips) {
        if (row.equipID == 0 || row.isShopAllow != ConfigDB::AVAILABLE)
            continue;
        if (row.equipGrade < GRADE_MIN || row.equipGrade > GRADE_MAX)
            continue;
        // The pair holds a copy of the row, so later table changes reach the shop only when the
        // pools are rebuilt.
        ShopEquipEntryGrade[row.equipGrade].emplace_back(row.equipID, row);
    }
}

int LocalData::RollGrade(int64_t attack, int f) {
    // Cumulative chances in percent of grade >= 2, >= 3, >= 4 and 5, by the hero's attack.
    struct Odds {
        int atLeast2, atLeast3, atLeast4, grade5;
    };
    // For attack 150 the row is {35, 15, 10, 2}: f of 98 and up gives grade 5, 90 to 97 grade 4,
    // 85 to 89 grade 3, 65 to 84 grade 2, and the rest grade 1.
    Odds odds = attack < 30    ? Odds{35, 5, 0, 0}
                : attack < 60  ? Odds{40, 10, 5, 0}
                : attack < 120 ? Odds{40, 12, 5, 1}
                : attack < 200 ? Odds{35, 15, 10, 2}
                               : Odds{30, 20, 15, 5};
    // The chances are cumulative, so the highest grade must be tested first. A chance of 0 puts
    // the threshold at 100, which a draw of at most 99 never reaches.
    if (f >= 100 - odds.grade5)
        return 5;
    if (f >= 100 - odds.atLeast4)
        return 4;
    if (f >= 100 - odds.atLeast3)
        return 3;
    if (f >= 100 - odds.atLeast2)
        return 2;
    return 1;
}

void LocalData::SetShopEquipList() {
    // Pools are reused between rolls and built again only while they hold nothing.
    if (PoolsEmpty())
        SetShopEquipEntry();
    ShopEquipList.Clear();
    const int64_t attack = PlayerAttack ? PlayerAttack() : 0;
    // The pieces of a grade not offered yet in this roll.
    auto candidates = [&](int grade) {
        std::vector<int> ids;
        auto pool = ShopEquipEntryGrade.find(grade);
        if (pool == ShopEquipEntryGrade.end())
            return ids;
        for (const ShopEntry& entry : pool->second)
            if (!ShopEquipList.Contains(entry.first))
                ids.push_back(entry.first);
        return ids;
    };
    for (int i = 0; i < SHOP_EQUIP_COUNT; ++i) {
        // The upper bound is exclusive, which gives the 0 to 99 that RollGrade expects.
        int grade = RollGrade(attack, Random::Range(0, 100));
        std::vector<int> ids = candidates(grade);
        // A short pool falls back to the nearest grade with pieces left (the lower one first).
        for (int d = 1; ids.empty() && d <= GRADE_MAX - GRADE_MIN; ++d) {
            // An exhausted grade 3 is replaced by trying 2, 4, 1 and then 5.
            if (grade - d >= GRADE_MIN)
                ids = candidates(grade - d);
            if (ids.empty() && grade + d <= GRADE_MAX)
                ids = candidates(grade + d);
        }
        // By now all five grades have been tried, so further rounds would find nothing either.
        if (ids.empty())
            break;
        // Uniform over the pieces not offered yet: the same odds as redrawing until a new one
        // comes up, without the unbounded loop.
        int id = ids[static_cast<size_t>(Random::Range(0, static_cast<int>(ids.size())))];
        // Adding the piece before the next round is what keeps candidates() from returning it
        // again.
        ShopEquipList.Add(id, EquipList::EquipMember(-1, id, 1));
    }
    if (static_cast<int>(ShopEquipList.Size()) < SHOP_EQUIP_COUNT)
        Log::Warn("LocalData: the equipment table allows only " + std::to_string(ShopEquipList.Size()) +
                  " shop offers");
    // The renewal time must be set before saving, or the file would keep the old one with the new
    // offers.
    SetShopEquipRefreshTime();
    SaveFile();
}

void LocalData::SetShopEquipRefreshTime() {
    // The setting is in milliseconds: 3600000 puts the renewal 3600 seconds ahead. A NaN or
    // infinite value counts as 0, which makes it due immediately.
    double ms = ConfigDB::Instance().GetConfigFloat(ConfigDB::CONFIG_ID_SHOP_REFRESH);
    if (!std::isfinite(ms))
        ms = 0;
    ShopEquipRefreshTime = GetServerNow().AddSeconds(ms / 1000.0);
}

float LocalData::GetShopEquipRefreshLeftTime() const {
    return static_cast<float>(ShopEquipRefreshTime.SecondsFrom(GetServerNow()));
}

bool LocalData::SetShopEquipSold(int equipID) {
    // Overwriting in place keeps the sold id in the list, so the offer count stays the same.
    // Nothing is saved here; the caller needs SaveFile to make the sale last.
    EquipList::EquipMember* offer = ShopEquipList.Find(equipID);
    if (!offer)
        return false;
    *offer = EquipList::EquipMember(-1, equipID, SOLD_LEVEL);
    return true;
}

// This counter lives in the settings store under one key, so it is shared by the accounts on the
// device and ResetRecord does not touch it.
void LocalData::AddPlayCountForRate() { SettingsStore::SetInt(PLAY_COUNT_KEY, GetPlayCountForRate() + 1); }

int LocalData::GetPlayCountForRate() const { return SettingsStore::GetInt(PLAY_COUNT_KEY, 0); }

namespace {
// Built during static initialisation, it registers ResetInstance for the State phase.
const ResetHook resetHook{ResetPhase::State, &LocalData::ResetInstance};
} // namespace

} // namespace hero
