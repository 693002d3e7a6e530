#pragma once
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/bytes/ByteStream.h"
#include "clock/ServerTime.h"
#include "state/EquipList.h"
#include "tables/EquipDB.h"
#include "tables/OrderedMap.h"

namespace hero {

// Client-only progress kept on the device, one file per account: the super power gauge, the
// training progress and the equipment shop's eight offers with their renewal time. Also the
// rating prompt counter in the settings store.
class LocalData {
public:
    static constexpr int SHOP_EQUIP_COUNT = 8;
    static constexpr int GRADE_MIN = 1;
    static constexpr int GRADE_MAX = 5;
    // Save record: float, float, double, int count, then count x (int id, int level).
    static constexpr int RECORD_HEADER_SIZE = 20;
    static constexpr int RECORD_OFFER_SIZE = 8;
    static constexpr int SOLD_LEVEL = -1;
    static constexpr const char* PLAY_COUNT_KEY = "PlayCount";
    static constexpr const char* FILE_NAME_PREFIX = "LocalData_";

    // The save record as stored.
    struct SaveRecord {
        float superPower = 0;
        float training = 0;
        double refreshMillis = 0; // renewal time minus the base instant
        std::vector<std::pair<int32_t, int32_t>> offers; // (equipment id, level) in draw order
    };

    using ShopEntry = std::pair<int, EquipDB::EquipInfo>;

    static LocalData& Instance();
    static void ResetInstance();
    LocalData() = default;
    LocalData(const LocalData&) = delete;
    LocalData& operator=(const LocalData&) = delete;

    float SuperPowerProgress = 0;
    float TrainingProgress = 0;
    // Equipment id -> offer (member number -1, level 1 open or -1 sold), in draw order.
    OrderedMap<int, EquipList::EquipMember> ShopEquipList;
    ServerTime ShopEquipRefreshTime = ServerTime::MinValue();
    // Grade 1..5 -> the rows the shop may offer, in table order.
    std::map<int, std::vector<ShopEntry>> ShopEquipEntryGrade;
    // Empty until the first LoadFile.
    std::string FileSavePath;

    // "{data folder}/LocalData_{memberUID}.dat".
    static std::string FilePathFor(int64_t memberUID);

    // Fixes the file from the player's memberUID, loads it if it exists and makes sure an offer
    // exists. A different account starts from a fresh record, so nothing of the previous one is
    // saved under the new name. A damaged file counts as missing, with one log line.
    void LoadFile(int64_t memberUID);
    // Writes the file atomically; an error text when there is no path yet or the write failed.
    std::optional<std::string> SaveFile();
    // Applies a save record and saves at once; false (nothing changed) when it is damaged.
    bool LoadDataFromStream(const Bytes& _data, std::string* error = nullptr);
    Bytes GetDataStream() const;
    static Bytes EncodeRecord(const SaveRecord& record);
    static std::optional<SaveRecord> DecodeRecord(const Bytes& data, std::string* error = nullptr);

    // One tap's share of the gauge: 100 / CONFIG_SUPERPOWER_MAX, clamped to 0..100.
    void AddSuperPowerProgress();

    // Rebuilds the per-grade candidate pools from the equipment table.
    void SetShopEquipEntry();
    // Rolls eight new offers (grade odds by the hero's attack), sets the renewal time and saves.
    // A grade whose pool has no piece left falls back to the nearest grade that has one; when no
    // grade has any, fewer pieces are offered.
    void SetShopEquipList();
    void SetShopEquipRefreshTime();
    // Seconds until the renewal; negative once it is due.
    float GetShopEquipRefreshLeftTime() const;
    // Marks an offered piece sold, keeping its place; false when it is not offered.
    bool SetShopEquipSold(int equipID);

    // Grade from a draw f in 0..99 and the hero's attack.
    static int RollGrade(int64_t attack, int f);
    // The hero's current attack for the offer roll. The profile is owned above this layer, so its
    // owner installs this once; unset, the roll uses attack 0.
    static inline std::function<int64_t()> PlayerAttack;

    void AddPlayCountForRate();
    int GetPlayCountForRate() const;

private:
    void ResetRecord();
    bool PoolsEmpty() const;
    static std::unique_ptr<LocalData> _instance;
};

} // namespace hero
