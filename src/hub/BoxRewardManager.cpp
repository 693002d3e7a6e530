/*
 * Presents a box reward: the box opens, sparks fly to places on a board, and each place is filled
 * when its spark lands. SetReward stores the amounts and starts the box animation, and a delayed
 * ShowReward draws the places and launches the sparks. RewardTypes, EffectPos and filled_ run in
 * parallel, one entry per shown reward, and _slot_active_count counts the filled ones; the exit
 * button appears when that count is complete. A tap or the back key fills the rest at once.
 * Collect has to gather the places and sparks before a reward can be drawn on the board.
 */
#include "hub/BoxRewardManager.h"

#include <algorithm>

#include "hub/BoxSlotRules.h"
#include "kit/NumberFormat.h"
#include "hub/MainScene.h"
#include "hub/QuestPopup.h"
#include "kit/ScreenJobs.h"
#include "platform/process/ProcessState.h"
#include "platform/engine/Button.h"
#include "platform/engine/Image.h"
#include "platform/engine/Input.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/Sprite.h"
#include "platform/engine/UINode.h"
#include "presentation/UIProductMoveEffect.h"
#include "protocol/NetworkManager.h"
#include "services/SoundManager.h"
#include "state/EquipList.h"
#include "state/UserDatas.h"
#include "tables/BoxDB.h"
#include "tables/ConfigDB.h"
#include "tables/EquipDB.h"
#include "tables/ItemDB.h"

namespace hero {

namespace {
// A reward handed over by a scene that never reached the hub goes with the process.
const ResetHook resetHook{ResetPhase::Scenes, [] { BoxRewardManager::RewardInfos.reset(); }};
} // namespace

namespace {

void Show(Node* n, bool on) {
    if (n)
        n->SetActive(on);
}

// Places without a UINode would get -1 and sort first.
int PlaceID(Node* n) {
    auto* u = n->GetComponent<UINode>();
    return u ? u->ID : -1;
}

// The icon box of a place: a centred icon filling it, or, for an equipment picture, the sprite
// at its own pivot scaled to fit the box.
void PlaceIcon(Image* icon, const Sprite* sprite, bool byPivot, Vector2 box) {
    Node* n = icon->node;
    icon->sprite = sprite;
    // Without a sprite the image is made transparent, so no blank square is drawn.
    icon->color = sprite ? Color::White() : Color::Clear();
    // The tile may have shown an equipment piece before, so pivot, size and position are reset
    // first; the early return below relies on that.
    n->pivot = {0.5f, 0.5f};
    n->sizeDelta = box;
    n->anchoredPosition = {0.f, 0.f};
    if (!byPivot || !sprite || sprite->width <= 0 || sprite->height <= 0)
        return;
    const float w = static_cast<float>(sprite->width), h = static_cast<float>(sprite->height);
    // The smaller ratio keeps the whole picture inside the box: 200x100 in a box of 80x80 gives
    // min(0.4, 0.8) = 0.4, so 80x40. With a pivot of (0.5, 0.2) the offset below is (0.2 - 0.5) *
    // 100 * 0.4 = -12 in y.
    const float scale = std::min(box.x / w, box.y / h);
    n->sizeDelta = {w * scale, h * scale};
    n->pivot = sprite->pivot;
    // The pivot sits where the picture's centre would, so the piece stays inside the box.
    n->anchoredPosition = {(sprite->pivot.x - 0.5f) * w * scale, (sprite->pivot.y - 0.5f) * h * scale};
}

} // namespace

void BoxRewardManager::Awake() { ClaimInstance(); }

void BoxRewardManager::OnDestroy() {
    ReleaseInstance();
}

// Rebuilds both lists from the board's children. Only children with a UINode count as places, and
// they are sorted by ID so that a drawn index means the same place whatever the child order. The
// lists hold plain pointers, so they must be collected again if the board is rebuilt.
void BoxRewardManager::Collect() {
    Slots.clear();
    Effects.clear();
    if (RewardBase) {
        for (const auto& c : RewardBase->children())
            if (c->GetComponent<UINode>())
                Slots.push_back(c.get());
        std::stable_sort(Slots.begin(), Slots.end(), [](Node* a, Node* b) { return PlaceID(a) < PlaceID(b); });
        if (Node* fx = RewardBase->Find("Effects"))
            for (const auto& c : fx->children())
                if (auto* e = c->GetComponent<UIProductMoveEffect>())
                    Effects.push_back(e);
    }
    for (UIProductMoveEffect* e : Effects)
        e->Init();
}

void BoxRewardManager::OnHubCreate() {
    if (Root)
        Root->localScale = {1.f, 1.f};
    Show(PopupBase, false);
}

bool BoxRewardManager::isOnReward() const { return PopupBase && PopupBase->activeInHierarchy(); }

// While a reward is up the key is used up even when there is nothing left to skip; it never closes
// the reward.
bool BoxRewardManager::OnBackKey() {
    if (!isOnReward())
        return false;
    SkipEffect();
    return true;
}

void BoxRewardManager::SetReward(const JsonValue& N) {
    if (!PopupBase)
        return;
    Show(Root, true);
    Show(PopupBase, true);
    RewardGold = N.GetLong("rewardGold");
    RewardCash = N.GetLong("rewardCash");
    RewardItem = N.GetInt("rewardItemID");
    RewardEquip = N.GetInt("rewardEquipID");
    RewardBoxType = N.GetInt("boxType");
    Show(RewardBase, false);
    if (BtnExit)
        Show(BtnExit->node, false);
    for (UIProductMoveEffect* e : Effects)
        Show(e->node, false);
    // Drops a ShowReward still pending from an earlier reward, which would otherwise bring up the
    // board before this box has opened.
    CancelInvoke("ShowReward");

    kit::PlayEffect(&SoundManager::EFFECT_BOX_OPEN_START);
    BoxDB& boxes = BoxDB::Instance();
    if (BoxBeforeImg)
        BoxBeforeImg->sprite = boxes.GetBoxImg(RewardBoxType);
    // Open boxes are looked up under the negated type: 3 asks for -3. Type 0 borrows -1, because
    // -0 is again 0, the key of the closed picture.
    if (BoxAfterImg)
        BoxAfterImg->sprite = boxes.GetBoxImg(-(RewardBoxType == 0 ? 1 : RewardBoxType));
    // Switching the node off and on restarts the animation, even if it was still showing from the
    // last box.
    Show(BoxAnimation, false);
    Show(BoxAnimation, true);
    Invoke("ShowReward", SHOW_REWARD_DELAY, [this] { ShowReward(); });
    // Cleared last, because N is a reference and may be the very value held here.
    RewardInfos.reset();
}

void BoxRewardManager::ShowReward() {
    kit::PlayEffect(&SoundManager::EFFECT_BOX_OPEN);
    for (UIProductMoveEffect* e : Effects)
        Show(e->node, false);
    for (Node* s : Slots)
        Show(s, false);

    // The order of these tests fixes the order on the board, and amounts of zero or less take no
    // place. If places run short, the resize below drops kinds from the end, equipment first.
    RewardTypes.clear();
    if (RewardGold > 0)
        RewardTypes.push_back(REWARD_KIND_GOLD);
    if (RewardCash > 0)
        RewardTypes.push_back(REWARD_KIND_CASH);
    if (RewardItem > 0)
        RewardTypes.push_back(REWARD_KIND_ITEM);
    if (RewardEquip > 0)
        RewardTypes.push_back(REWARD_KIND_EQUIP);
    // Distinct places from a shuffled list; a board with fewer places shows fewer rewards
    // rather than looking for a free place that does not exist.
    EffectPos = BoxSlotRules::DrawBoardPlaces(static_cast<int>(RewardTypes.size()), static_cast<int>(Slots.size()));
    RewardTypes.resize(EffectPos.size());
    filled_.assign(RewardTypes.size(), false);
    // The drawn places stand side by side in the middle of the board in the order of the kinds,
    // so one reward or four read plainly.
    const float n = static_cast<float>(EffectPos.size());
    // Offsets are counted in steps of one place width plus the gap, centred on zero: three rewards
    // stand at -1, 0 and 1 steps, two at -0.5 and 0.5, a single one at 0.
    for (size_t k = 0; k < EffectPos.size(); ++k) {
        Node* place = Slots[static_cast<size_t>(EffectPos[k])];
        place->anchoredPosition = {(static_cast<float>(k) - (n - 1.f) * 0.5f) * (place->sizeDelta.x + PLACE_GAP), 0.f};
    }

    Show(RewardBase, true);
    // Must be zero before the loop below, where a place without a spark is filled immediately and
    // counted.
    _slot_active_count = 0;
    // With no rewards nothing will ever arrive, so the exit button has to be shown here.
    if (RewardTypes.empty()) {
        if (BtnExit)
            Show(BtnExit->node, true);
        return;
    }
    // A spark can land after this node is gone; the callback tests the reference before it touches
    // `this`.
    NodeRef self(node);
    for (size_t i = 0; i < RewardTypes.size(); ++i) {
        const int index = static_cast<int>(i);
        auto arrived = [this, self, index] {
            if (!self)
                return;
            SetSlot(index);
            if (_slot_active_count >= static_cast<int>(RewardTypes.size()) && BtnExit)
                Show(BtnExit->node, true);
        };
        if (i >= Effects.size()) {
            // More rewards than particles: the place is filled without a flight.
            arrived();
            continue;
        }
        UIProductMoveEffect* e = Effects[i];
        Show(e->node, true);
        // The spark that flew there goes once its place is filled: it would sit on the tile.
        NodeRef spark(e->node);
        // The place is looked up through EffectPos, while the callback carries the index of the
        // reward; SetSlot makes the same translation again.
        e->Setup(EffectRootPos, Slots[static_cast<size_t>(EffectPos[i])], [arrived, spark] {
            if (Node* n = spark.Get())
                n->SetActive(false);
            arrived();
        });
    }
}

// Fills the place of one reward, from its spark's arrival or from SkipEffect. It may run twice for
// the same index, so everything but the counting simply repeats.
void BoxRewardManager::SetSlot(int _index) {
    if (_index < 0 || static_cast<size_t>(_index) >= RewardTypes.size() || static_cast<size_t>(_index) >= EffectPos.size())
        return;
    Node* place = Slots[static_cast<size_t>(EffectPos[static_cast<size_t>(_index)])];
    Node* iconNode = place->Find("ActiveBG/Icon");
    Image* icon = iconNode ? iconNode->GetComponent<Image>() : nullptr;
    Label* label = place->Find("Label") ? place->Find("Label")->GetComponent<Label>() : nullptr;
    Label* amount = nullptr;
    if (iconNode && iconNode->childCount() > 0)
        amount = iconNode->GetChild(0)->GetComponent<Label>();
    // The icon gets 80 % of its parent tile: a tile of 100x100 gives 80x80, which is also the size
    // used when there is no parent.
    const Vector2 box = iconNode && iconNode->parent() ? iconNode->parent()->GetSize() * 0.8f : Vector2{80.f, 80.f};
    std::string text, amountText;
    switch (RewardTypes[static_cast<size_t>(_index)]) {
    case REWARD_KIND_GOLD:
        if (icon)
            PlaceIcon(icon, ConfigDB::Instance().GetProductImg(0, 0), false, box);
        text = NumberFormat::Currency(RewardGold);
        break;
    case REWARD_KIND_CASH:
        if (icon)
            PlaceIcon(icon, ConfigDB::Instance().GetProductImg(1, 0), false, box);
        text = NumberFormat::Currency(RewardCash);
        break;
    case REWARD_KIND_ITEM: {
        const ItemDB::ItemInfo& item = ItemDB::Instance().GetItem(RewardItem);
        if (icon)
            PlaceIcon(icon, ItemDB::Instance().GetItemIcon(RewardItem), false, box);
        amountText = "+" + std::to_string(item.itemLong);
        text = item.itemName;
        break;
    }
    case REWARD_KIND_EQUIP: {
        const EquipDB::EquipInfo& equip = EquipDB::Instance().GetEquip(RewardEquip);
        if (icon)
            PlaceIcon(icon, EquipDB::Instance().GetEquipImg(RewardEquip), true, box);
        const auto& owned = EquipList::Instance().EquipsMap;
        auto it = owned.find(RewardEquip);
        // Equipment not found among the owned pieces is shown as level 1.
        const int level = it != owned.end() && it->second ? it->second->level : 1;
        text = "Lv." + std::to_string(level) + "\n" + equip.equipName;
        break;
    }
    default: break;
    }
    // Set for every kind: only items have an amount text, and the empty string wipes the "+n" of
    // an item shown here before.
    if (amount)
        amount->SetText(amountText);
    if (label)
        label->SetText(text);
    Show(place, true);
    kit::PlayEffect(&SoundManager::EFFECT_BOX_OPEN_ITEM);
    // Counts each place once. If a skip after one of three arrivals counted the first place again,
    // the total would pass 3 and no longer match the filled places.
    if (static_cast<size_t>(_index) < filled_.size() && !filled_[static_cast<size_t>(_index)]) {
        filled_[static_cast<size_t>(_index)] = true;
        ++_slot_active_count;
    }
}

// Does nothing until the board is up, so the opening of the box cannot be skipped, and nothing
// once all places are filled, so further taps do not replay the sounds.
void BoxRewardManager::SkipEffect() {
    if (!RewardBase || !RewardBase->activeSelf())
        return;
    if (_slot_active_count >= static_cast<int>(RewardTypes.size()))
        return;
    // The flights are hidden before the places are filled, so no spark is left over a finished
    // tile.
    for (UIProductMoveEffect* e : Effects)
        Show(e->node, false);
    for (size_t i = 0; i < RewardTypes.size(); ++i)
        SetSlot(static_cast<int>(i));
    if (BtnExit)
        Show(BtnExit->node, true);
}

void BoxRewardManager::Update(float) {
    if (isOnReward() && Input::GetMouseButtonDown(0))
        SkipEffect();
}

void BoxRewardManager::OnBoxRewardClose() {
    // Closing during the box animation must also cancel the delayed board, or ShowReward would
    // still run behind the closed popup.
    CancelInvoke("ShowReward");
    Show(PopupBase, false);
    // During the tutorial, closing the reward leads straight on to the quest popup.
    if (NetworkManager::Instance().UserData.isOnTutorial() && hub && hub->mQuestPopup)
        hub->mQuestPopup->SetOnQuestUI();
}

} // namespace hero
