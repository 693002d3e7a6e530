/*
 * Holds the shared equipment table and turns its rows into icons, body part frames, stat labels
 * and random looks. Instance() builds the table on first use, by default from the cache file, and
 * the constructor then fills the stat names and icons. Equipment icons and body part frames go
 * through sprite caches, with one substitute tried when a picture is missing. GetRandomLook()
 * draws from pools it builds out of the rows on demand. ResetInstance() destroys the table, so
 * references taken from it must not be kept past a reset.
 */
#include "tables/EquipDB.h"

#include <cstdlib>

#include "platform/engine/Random.h"
#include "platform/engine/Resources.h"
#include "platform/process/ProcessState.h"

namespace hero {

std::unique_ptr<EquipDB> EquipDB::_instance;

EquipDB& EquipDB::Instance() {
    if (!_instance)
        _instance = std::make_unique<EquipDB>();
    return *_instance;
}

void EquipDB::ResetInstance() { _instance.reset(); }

EquipDB::EquipDB(TableLoad load) : TableDB(DATA_VERSION, FILE_NAME) {
    if (load == TableLoad::FromCacheFile)
        LoadFile();
    // Defence and evasion use icons 3 and 2.
    static const struct {
        int stat;
        const char* name;
        const char* icon;
    } stats[] = {
        {EQUIP_STAT_ATK, "공격력", "UI/Common/stat_icon_1"},
        {EQUIP_STAT_DEF, "저항력", "UI/Common/stat_icon_3"},
        {EQUIP_STAT_EVA, "회피율", "UI/Common/stat_icon_2"},
        {EQUIP_STAT_CRI_RATE, "치명타율", "UI/Common/stat_icon_4"},
        {EQUIP_STAT_CRI_ATK, "치명타량", "UI/Common/stat_icon_5"},
        {EQUIP_STAT_SP, "슈퍼파워", "UI/Common/stat_icon_6"},
    };
    for (const auto& s : stats) {
        EquipStatIcons.Load(s.stat, s.icon);
        EquipStatNames[s.stat] = s.name;
    }
}

// During construction inside Instance(), _instance is still null, so a call made from there does
// not reach the callback; neither does one on a separately built table.
void EquipDB::AfterInitDB() {
    // The shop's candidate pools follow the table the singleton holds.
    if (this == _instance.get() && onRowsReplaced)
        onRowsReplaced();
}

const Sprite* EquipDB::LoadIcon(int _id) {
    return EquipImgs.LoadFound(_id, "Hero/Equips/" + std::to_string(_id));
}

const Sprite* EquipDB::GetEquipImg(int _id) {
    const EquipInfo* row = Equips.Find(_id);
    if (!row)
        return nullptr;
    if (const Sprite* sprite = LoadIcon(_id))
        return sprite;
    // Only four kinds have a substitute: a hair piece without an icon shows icon 8, provided row 8
    // exists. Skin, shirts and pants give null.
    int fallback = 0;
    switch (row->equipType) {
    case EQUIP_TYPE_HAIR: fallback = 8; break;
    case EQUIP_TYPE_FACE: fallback = 6; break;
    case EQUIP_TYPE_HEAD: fallback = 2; break;
    case EQUIP_TYPE_DECO: fallback = 4; break;
    default: return nullptr;
    }
    // One fallback only: the fallback piece's own missing icon is not looked up again.
    if (!Equips.Contains(fallback))
        return nullptr;
    return LoadIcon(fallback);
}

// The sign of the id is dropped: shirts with id -3 and frame 5 give "Hero/Body/shirts_3_5". Skin
// has no frame in its path, so every frame of one skin names the same picture.
std::string EquipDB::EquipAnimationPath(int _type, int _id, int _ani) {
    // 64-bit so the smallest int has an absolute value too.
    std::string number = std::to_string(std::llabs(static_cast<long long>(_id)));
    std::string frame = std::to_string(_ani);
    switch (_type) {
    case EQUIP_TYPE_ATKS: return "Hero/Arms/attack_" + number + "_" + frame;
    case EQUIP_TYPE_SKIN: return "Hero/Head/head_" + number;
    case EQUIP_TYPE_SHIRTS: return "Hero/Body/shirts_" + number + "_" + frame;
    case EQUIP_TYPE_PANTS: return "Hero/Body/pants_" + number + "_" + frame;
    default: return {};
    }
}

const Sprite* EquipDB::GetEquipAnimation(int _type, int _id, int _ani) {
    auto& cache = _type == EQUIP_TYPE_ATKS ? EquipAniAtks
                  : _type == EQUIP_TYPE_SKIN ? EquipAniSkins
                  : _type == EQUIP_TYPE_PANTS ? EquipAniPants
                                              : EquipAniShirts;
    auto& frames = cache[_id];
    if (auto cached = frames.Find(_ani))
        return *cached;
    std::string path = EquipAnimationPath(_type, _id, _ani);
    if (path.empty())
        return nullptr;
    if (const Sprite* sprite = frames.LoadFound(_ani, path))
        return sprite;
    // Id -1 is itself the fallback, so stopping here limits the recursion to one step.
    if (_id == -1)
        return nullptr;
    return GetEquipAnimation(_type, -1, _ani);
}

const std::string& EquipDB::GetStatName(int _stat) const {
    // The result is a reference, so an unknown stat needs a string that outlives the call.
    static const std::string none;
    auto it = EquipStatNames.find(_stat);
    return it == EquipStatNames.end() ? none : it->second;
}

const Sprite* EquipDB::GetStatIcon(int _stat) const {
    return EquipStatIcons.Find(_stat).value_or(nullptr);
}

EquipDB::RandomLook EquipDB::GetRandomLook() {
    // A filled face pool marks all four row pools as built, and later calls then skip the scan of
    // Equips.
    if (FaceList.empty()) {
        // Rebuilt from scratch, so an empty face pool does not grow the others on every call.
        HairList.clear();
        HatList.clear();
        DecoList.clear();
        for (const auto& [id, row] : Equips) {
            switch (row.equipType) {
            case EQUIP_TYPE_HAIR: HairList.push_back(row.equipID); break;
            case EQUIP_TYPE_FACE: FaceList.push_back(row.equipID); break;
            case EQUIP_TYPE_HEAD: HatList.push_back(row.equipID); break;
            case EQUIP_TYPE_DECO: DecoList.push_back(row.equipID); break;
            default: break;
            }
        }
        // The extra -1 makes "no piece" a possible draw: four hair rows give a pool of five
        // entries. Faces get no such entry, so a face is -1 only when the table has none.
        HairList.push_back(-1);
        HatList.push_back(-1);
        DecoList.push_back(-1);
    }
    if (ColorList.empty())
        for (int i = 1; i <= COLOR_COUNT; ++i)
            ColorList.push_back(-i);
    auto draw = [](const std::vector<int>& pool) {
        // An empty pool would leave Range without a valid index.
        if (pool.empty())
            return -1;
        return pool[static_cast<size_t>(Random::Range(0, static_cast<int>(pool.size())))];
    };
    RandomLook look;
    look.skin = draw(ColorList);
    look.body = draw(ColorList);
    look.leg = draw(ColorList);
    look.face = draw(FaceList);
    look.hair = draw(HairList);
    look.hat = draw(HatList);
    look.deco = draw(DecoList);
    return look;
}

namespace {
const ResetHook resetHook{ResetPhase::Tables, &EquipDB::ResetInstance};
} // namespace

} // namespace hero
