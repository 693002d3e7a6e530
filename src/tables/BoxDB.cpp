#include "tables/BoxDB.h"

#include <cstdlib>

#include "platform/engine/Resources.h"
#include "platform/process/ProcessState.h"

namespace hero {

std::unique_ptr<BoxDB> BoxDB::_instance;

BoxDB& BoxDB::Instance() {
    if (!_instance)
        _instance = std::make_unique<BoxDB>();
    return *_instance;
}

void BoxDB::ResetInstance() { _instance.reset(); }

BoxDB::BoxDB(TableLoad load) : TableDB(DATA_VERSION, FILE_NAME) {
    if (load == TableLoad::FromCacheFile)
        LoadFile();
}

const Sprite* BoxDB::GetBoxImg(int _type) {
    if (_type == 0)
        _type = 1;
    if (auto cached = BoxImgs.Find(_type))
        return *cached;
    // Asking for k loads both pictures of k: the closed one under k, the open one under -k.
    std::string kind = std::to_string(std::llabs(static_cast<long long>(_type)));
    std::string closedPath = "UI/Box/box_" + kind + "_1", openPath = "UI/Box/box_" + kind + "_2";
    const Sprite* closed = Resources::LoadSprite(closedPath);
    const Sprite* open = Resources::LoadSprite(openPath);
    if (_type > 0) {
        BoxImgs.Put(_type, closed, closedPath);
        BoxImgs.Put(-_type, open, openPath);
        return closed;
    }
    // Asked for the open picture first: -k is still the open one.
    BoxImgs.Put(_type, open, openPath);
    if (_type != INT32_MIN)
        BoxImgs.Put(-_type, closed, closedPath);
    return open;
}

std::string BoxDB::GetBoxName(int _type) {
    switch (_type) {
    case BOX_TYPE_1: return "낡은 상자";
    case BOX_TYPE_2: return "일반 상자";
    case BOX_TYPE_3: return "슈퍼 상자";
    case BOX_TYPE_4: return "하이퍼 상자";
    default: return {};
    }
}

namespace {
const ResetHook resetHook{ResetPhase::Tables, &BoxDB::ResetInstance};
} // namespace

} // namespace hero
