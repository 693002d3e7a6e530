// The shop tab's layout, between the hub's top bar and tab bar: the four page tabs on top, then
// one page at a time. Equipment: the offer card and the stat totals, the buy buttons beside the
// shopkeeper, the eight offers, the renewal row. Store: the gem packs. Bonus: the three bonus slots
// and the fire slot, the wheel, the spin buttons. Upgrades: the four account upgrades and the two
// free gifts.
#include <cmath>

#include "hub/GuideManager.h"
#include "hub/ShopPanel.h"
#include "hub/ShopRules.h"
#include "hub/ShopSupport.h"
#include "hub/UIItemInfo.h"
#include "hub/UIStateInfo.h"
#include "kit/LayoutBuilder.h"
#include "kit/ScreenJobs.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Button.h"
#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/ParticleEffect.h"
#include "platform/engine/Resources.h"
#include "platform/engine/UINode.h"
#include "presentation/ObjectSpinEffect.h"
#include "services/SoundManager.h"
#include "state/BuffList.h"

namespace hero {

namespace {

// Dark ink goes on the light buttons and bubbles, the pale tone on dark panels, and gold marks
// titles and timers.
const Color kInk = Color::FromBytes(60, 45, 35);
const Color kPale = Color::FromBytes(235, 240, 250);
const Color kGold = Color::FromBytes(255, 215, 90);

// A button whose price sits beside a currency icon: children "Icon" and "Price".
Button* PriceButton(Node* parent, const std::string& name, const std::string& sprite, const std::string& caption,
                    const std::string& icon, Vector2 pos, Vector2 size, std::function<void()> onClick) {
    // The button's own text stays empty because the caption and the price are separate labels
    // placed inside it.
    Button* b = LayoutBuilder(parent).TextButton(name, sprite, "", pos, size, 24, std::move(onClick));
    LayoutBuilder inside(b->node);
    const bool captioned = !caption.empty();
    if (captioned)
        inside.Text("Caption", caption, {0.f, size.y * 0.22f}, {size.x - 10.f, size.y * 0.45f}, 20, kInk);
    // With a caption the price row moves below the middle: on an 80 high button the caption sits
    // at 17.6 and the price at -14.4. Without one the price is centred.
    const float y = captioned ? -size.y * 0.18f : 0.f;
    // Without an icon the price also takes the middle and nearly the full width. A 220 wide button
    // gives it 204, against 160 beside an icon.
    if (!icon.empty())
        inside.Picture("Icon", icon, {-size.x * 0.28f, y}, {34.f, 34.f});
    Label* price = inside.Text("Price", "", {icon.empty() ? 0.f : 14.f, y},
                               {icon.empty() ? size.x - 16.f : size.x - 60.f, 40.f}, icon.empty() ? 26 : 28, kInk);
    price->fontStyle = FontStyle::Bold;
    return b;
}

// Returns the plain button's node, to which Build can attach a marker, and hands the "On" picture
// back through `highlight`. That picture has the button's size and repeats its text in bold, so
// showing it makes the tab look selected.
Node* TabButton(Node* parent, const std::string& name, const std::string& text, float x, std::function<void()> onClick,
                Node** highlight) {
    Button* b = LayoutBuilder(parent).TextButton(name, "UI/Common/button_gray", text, {x, 0.f}, {160.f, 66.f}, 28,
                                                 std::move(onClick));
    Image* on = LayoutBuilder(b->node).Picture("On", "UI/Common/button_yellow", {0.f, 0.f}, {160.f, 66.f}).image;
    LayoutBuilder(on->node).Text("Label", text, {0.f, 0.f}, {160.f, 66.f}, 28, kInk)->fontStyle = FontStyle::Bold;
    *highlight = on->node;
    return b->node;
}

// A small red dot that points at something to do (the guide layer shows it).
Node* Marker(Node* parent, const std::string& name, Vector2 pos) {
    Image* dot = LayoutBuilder(parent).Picture(name, "", pos, {26.f, 26.f}, Color::FromBytes(240, 60, 50)).image;
    LayoutBuilder(dot->node).Text("Label", "!", {0.f, 0.f}, {26.f, 26.f}, 20, Color::White())->fontStyle = FontStyle::Bold;
    // Starts hidden, so a marker that is not switched on stays out of sight.
    dot->node->SetActive(false);
    return dot->node;
}

// A speech bubble whose text is its first child's first child.
Node* Bubble(Node* parent, const std::string& name, Vector2 pos, Vector2 size) {
    // The inner panel leaves a margin within the bubble: 220 x 70 outside gives 196 x 50 for the
    // text. Inserting another child before "Inner" or "Text" would break the first-child rule
    // above.
    LayoutBuilder b = LayoutBuilder(parent).Picture(name, "UI/Shop/bubble", pos, size).Panel();
    LayoutBuilder inner = b.Panel("Inner", {0.f, 4.f}, {size.x - 24.f, size.y - 20.f});
    inner.Text("Text", "", {0.f, 0.f}, {size.x - 24.f, size.y - 20.f}, 20, kInk);
    return b.node();
}

// Puts a wheel label on a segment: segment k (1..8) is drawn 45(k-1) degrees counter-clockwise
// from the top, so turning the wheel by -45(k-1) brings it under the pointer.
Vector2 SegmentPos(int k, float radius) {
    // Example with radius 170: segment 1 is at (0, 170), segment 3 has an angle of 90 degrees and
    // lies at (-170, 0), and segment 5 is at the bottom, (0, -170).
    const float a = static_cast<float>(k - 1) * 45.f * 3.14159265f / 180.f;
    return {-radius * std::sin(a), radius * std::cos(a)};
}

// Entry k - 1 labels segment k and stands beside the icon buff_icon_k, so the order has to follow
// the icons. The line break puts the amount under the name.
const char* const kBuffNames[8] = {"공격력\n+5%", "공격력\n+15%", "치명타율\n+5%", "치명타율\n+15%",
                                   "훈련\n+5%",   "훈련\n+15%",   "골드\n+5%",     "골드\n+15%"};

// The spin: the wheel's holder turns four times and a bit, slowing down, and ends at rest, so
// the wheel image under it shows the result's angle.
AnimationClip SpinClip() {
    AnimationClip clip;
    clip.name = ShopPanel::BUFF_SPIN_CLIP;
    // The length appears again in the sampler's division below, and both must change together. It
    // also has to stay under SPIN_END_SOUND_SECONDS and SPIN_SECONDS, or the sound and the result
    // would come before the wheel stops.
    clip.length = 3.8f;
    clip.sample = [](Node& n, float t) {
        // Clamping keeps a time before the start or past the end on the first or last pose.
        const float u = std::min(1.f, std::max(0.f, t / 3.8f));
        // Cubic ease-out: fast at first, then slower and slower. Halfway, at 1.9 s, 1 - u is 0.5,
        // its cube is 0.125, and 1530 x 0.125 leaves 191.25 degrees to go.
        const float ease = 1.f - (1.f - u) * (1.f - u) * (1.f - u);
        // 1530 is four full turns plus 90 degrees. The rotation runs down to 0, so the holder adds
        // nothing to the image's angle at the end, which StartSpin relies on.
        n.localRotation = 1530.f * (1.f - ease);
    };
    return clip;
}

// Builds the equipment page and fills the panel's fields for it. Texts, icons and prices of the
// offers are left blank here.
void BuildEquipPage(ShopPanel* p, Node* page) {
    LayoutBuilder ui(page);
    p->ShopItemInfoRoot = UIItemInfo::Build(page, "ShopItemInfoRoot", {-180.f, 245.f}, {340.f, 330.f});
    Node* card = p->ShopItemInfoRoot->node;
    // The holder is fully transparent; it exists so that the stamp and its label can be shown or
    // hidden together through ShopItemInfoBlock.
    Image* sold = LayoutBuilder(card).Picture("IconBlock", "", {0.f, 0.f}, {300.f, 110.f}, Color::FromBytes(0, 0, 0, 0)).image;
    Image* stamp = LayoutBuilder(sold->node).Picture("Stamp", "UI/Shop/sold", {0.f, 0.f}, {240.f, 96.f}).image;
    LayoutBuilder(stamp->node).Text("Label", "판매 완료", {0.f, 0.f}, {230.f, 90.f}, 44, Color::White())->fontStyle =
        FontStyle::Bold;
    stamp->node->localRotation = 8.f;
    p->ShopItemInfoBlock = sold->node;
    sold->node->SetActive(false);
    p->ShopItemInfoState = UIStateInfo::Build(page, "ShopItemInfoState", {180.f, 245.f}, {340.f, 330.f});

    // Buy buttons under the card; a piece is sold for gold or for gems, each also after a video.
    Node* buys = ui.Panel("ShopBuyButtons", {-180.f, 30.f}, {340.f, 80.f}).node();
    // The gold pair and the gem pair occupy the same two places, so one pair at a time may be
    // visible. In a pair the left button spans -169 to -3 and the right one 3 to 169, within the
    // 340 wide panel.
    p->ShopItemBtnBuyGold = PriceButton(buys, "BtnBuyGold", "UI/Common/button_yellow", "구매", "UI/Common/icon_gold",
                                        {-86.f, 0.f}, {166.f, 80.f}, [p] { p->ShopBuyEquipGold(false); });
    p->ShopItemBtnBuyGoldDC = PriceButton(buys, "BtnBuyGoldDC", "UI/Common/button_blue", "광고 할인", "UI/Common/icon_gold",
                                          {86.f, 0.f}, {166.f, 80.f}, [p] { p->ShopBuyEquipGoldDC(); });
    p->ShopItemBtnBuyGem = PriceButton(buys, "BtnBuyGem", "UI/Common/button_yellow", "구매", "UI/Common/icon_cash",
                                       {-86.f, 0.f}, {166.f, 80.f}, [p] { p->ShopBuyEquipGem(false); });
    p->ShopItemBtnBuyGemDC = PriceButton(buys, "BtnBuyGemDC", "UI/Common/button_blue", "광고 할인", "UI/Common/icon_cash",
                                         {86.f, 0.f}, {166.f, 80.f}, [p] { p->ShopBuyEquipGemDC(); });
    // None of the four is shown until an offer decides which currency applies.
    for (Button* b : {p->ShopItemBtnBuyGold, p->ShopItemBtnBuyGoldDC, p->ShopItemBtnBuyGem, p->ShopItemBtnBuyGemDC})
        b->node->SetActive(false);

    // The shopkeeper and his two bubbles.
    ui.Picture("Shopkeeper", "UI/Shop/shopkeeper", {300.f, 20.f}, {100.f, 100.f});
    // The position in the vector is the bubble's number, so the upper one is 0 and the lower one
    // 1. Their centres are 72 apart at a height of 70, which leaves a gap of 2.
    p->ShopItemInfoMessage.push_back(Bubble(page, "ShopMessage0", {140.f, 44.f}, {220.f, 70.f}));
    p->ShopItemInfoMessage.push_back(Bubble(page, "ShopMessage1", {140.f, -28.f}, {220.f, 70.f}));

    // Eight offers in two rows, sorted by name.
    Node* grid = ui.Panel("ShopEquipList", {0.f, -230.f}, {680.f, 330.f}).node();
    for (int i = 0; i < 8; ++i) {
        // Four columns 170 apart, with i < 4 in the upper row. Offer 5, for example, has column 1
        // and lands at (-85, -90).
        const float x = -255.f + 170.f * static_cast<float>(i % 4);
        const float y = i < 4 ? 80.f : -90.f;
        // The tap handler passes the creation index, which SelectOffer takes as the index of an
        // offer node. It is right as long as ShopEquipNodes keeps the creation order.
        Button* b = LayoutBuilder(grid).TextButton("ShopEquip" + std::to_string(i), "UI/Shop/shop_list_1", "", {x, y},
                                                   {156.f, 160.f}, 20, [p, i] { p->SelectOffer(i); });
        Node* n = b->node;
        // -1 stands for no offer, as in CurrentOfferID, until the cell is given a real one.
        n->AddComponent<UINode>()->ID = -1;
        LayoutBuilder cell(n);
        // The grade frame, the equipped mark, the upgrade arrow and the sold cover start hidden;
        // they describe an offer, and the cell has none yet.
        cell.Picture("Grade5", "UI/Shop/grade5", {0.f, 0.f}, {156.f, 160.f}).image->node->SetActive(false);
        cell.Picture("ItemIcon", "", {0.f, 10.f}, {96.f, 96.f});
        cell.Picture("IconEquip", "UI/Shop/icon_equip", {-56.f, 58.f}, {34.f, 34.f}).image->node->SetActive(false);
        cell.Picture("IconUp", "UI/Shop/icon_up", {56.f, 58.f}, {34.f, 34.f}).image->node->SetActive(false);
        // Item names differ in length, so the text shrinks to fit the 150 wide field.
        cell.UserText("Name", {0.f, -58.f}, {150.f, 36.f}, 19, kInk)->shrinkToFit = true;
        // The half-transparent cover and its stamp form one subtree, so switching "Block" marks
        // the whole cell as sold.
        LayoutBuilder block = cell.Picture("Block", "", {0.f, 0.f}, {156.f, 160.f}, Color::FromBytes(20, 20, 30, 150)).Panel();
        LayoutBuilder stampCell = block.Picture("Stamp", "UI/Shop/sold", {0.f, 0.f}, {136.f, 54.f}).Panel();
        stampCell.Text("Label", "판매 완료", {0.f, 0.f}, {130.f, 50.f}, 26, Color::White())->fontStyle = FontStyle::Bold;
        block.node()->SetActive(false);
        p->ShopEquipNodes.push_back(n);
    }
    // Names compare as text. With the digits 0 to 7 this equals the creation order, which the tap
    // handlers need. From ten offers on, "ShopEquip10" would sort before "ShopEquip2" and a tap
    // would pick the wrong node.
    std::sort(p->ShopEquipNodes.begin(), p->ShopEquipNodes.end(),
              [](Node* a, Node* b) { return a->name < b->name; });
    // A child of the same grid as the cells, so it shares their coordinates. It is 10 larger than
    // a cell both ways, frames the place of offer 0 and stays hidden until it is needed.
    p->ShopEquipSelectEffect = LayoutBuilder(grid).Picture("ShopEquipSelectEffect", "UI/Character/select_frame",
                                                           {-255.f, 80.f}, {166.f, 170.f}).image->node;
    p->ShopEquipSelectEffect->SetActive(false);

    // Renewal: the countdown, a paid renewal and one after a video.
    Node* row = ui.Picture("ShopRefreshRow", "", {0.f, -450.f}, {700.f, 86.f}, Color::FromBytes(20, 30, 55, 200)).image->node;
    LayoutBuilder r(row);
    r.Text("TimerCaption", "다음 갱신", {-270.f, 14.f}, {150.f, 36.f}, 22, kPale);
    p->ShopItemLabelRefreshTime = r.Text("TimerLabel", "", {-270.f, -18.f}, {150.f, 40.f}, 32, kGold);
    // The timer is built in the row and then moved to the page itself. The row lies at y -450 and
    // the label at -18 within it, so -468 on the page keeps it in the same spot. If the row moves,
    // this position has to follow.
    p->ShopItemLabelRefreshTime->node->SetParent(page);
    p->ShopItemLabelRefreshTime->node->anchoredPosition = {-270.f, -468.f};
    Button* paid = PriceButton(row, "BtnShopRefresh", "UI/Common/button_yellow", "지금 갱신", "UI/Common/icon_cash",
                               {-20.f, 0.f}, {220.f, 76.f}, [p] { p->SetShopRefresh(); });
    // Depends on PriceButton naming its label "Price". The result is used without a check, so
    // renaming that child would break the build of the page.
    p->ShopEquipRefreshPriceLabel = paid->node->FindInChildren("Price")->GetComponent<Label>();
    LayoutBuilder(row).TextButton("BtnShopRefreshAD", "UI/Common/button_blue", "광고 보고 갱신", {220.f, 0.f},
                                  {230.f, 76.f}, 26, [p] { p->SetShopRefreshAD(); });
}

// Builds six product rows with empty names and prices, which SetShopCashItems supplies.
void BuildCashPage(ShopPanel* p, Node* page) {
    LayoutBuilder ui(page);
    ui.Text("ShopCashTitle", "보석 상점", {0.f, 360.f}, {600.f, 50.f}, 34, kPale)->fontStyle = FontStyle::Bold;
    p->ShopCashItemsRoot = ui.Panel("ShopCashItemsRoot", {0.f, -40.f}, {680.f, 720.f}).node();
    // Rows lie 120 apart from 300 down to -300. At a height of 106 that leaves 14 between them,
    // and all six fit the 720 high root.
    for (int i = 0; i < 6; ++i) {
        LayoutBuilder row = LayoutBuilder(p->ShopCashItemsRoot)
                                .Picture("ShopCashItem" + std::to_string(i), "UI/Character/panel_dark",
                                         {0.f, 300.f - 120.f * static_cast<float>(i)}, {660.f, 106.f})
                                .Panel();
        // The row's ID, its index in ShopCashItemNodes and the argument of BuyShopCash are the
        // same number, 0 to 5.
        row.node()->AddComponent<UINode>()->ID = i;
        row.Picture("Icon", "UI/Common/icon_cash", {-270.f, 0.f}, {70.f, 70.f});
        row.UserText("Name", {-60.f, 0.f}, {320.f, 60.f}, 30, kPale, TextAnchor::MiddleLeft);
        // No caption and no icon: the store's price text stands alone in the middle of the button.
        PriceButton(row.node(), "BtnBuy", "UI/Common/button_yellow", "", "", {210.f, 0.f}, {220.f, 76.f},
                    [p, i] { p->BuyShopCash(i); });
        p->ShopCashItemNodes.push_back(row.node());
    }
}

// Builds a bonus slot or, with `fire`, the fire slot. The child names are a contract with
// SetShopBuffSlotState and ShopBuffUpdate, which look up "Active/Icon", "Active/Time",
// "Active/Empty", "Buy" and the fire slot's own "Empty" by path.
void BuildBuffSlot(ShopPanel* p, Node* parent, const std::string& name, float x, bool fire, int index) {
    Image* frame = LayoutBuilder(parent).Picture(name, "UI/Character/slot_bg", {x, 0.f}, {150.f, 150.f}).image;
    Node* slot = frame->node;
    LayoutBuilder s(slot);
    // An invisible button over the whole slot makes it tappable wherever the finger lands. Its
    // image is kept and merely made transparent.
    s.TextButton("Btn", "", "", {0.f, 0.f}, {150.f, 150.f}, 20, [p, index] {
        kit::PlayEffect(&SoundManager::EFFECT_BUTTON);
        p->SetShopBuffSlot(index);
    })->node->GetComponent<Image>()->color = Color::FromBytes(0, 0, 0, 0);
    LayoutBuilder active = s.Panel("Active", {0.f, 0.f}, {150.f, 150.f});
    // The fire slot's title takes the top: its icon sits lower and smaller, clear of the title.
    if (fire)
        active.Picture("Icon", "", {0.f, 2.f}, {76.f, 76.f});
    else
        active.Picture("Icon", "", {0.f, 12.f}, {90.f, 90.f});
    active.Text("Time", "", {0.f, -52.f}, {140.f, 36.f}, 24, kGold);
    if (!fire) {
        // An open slot without a bonus shows this text, so it belongs inside "Active", which is
        // visible for open slots.
        active.Text("Empty", "비어 있음", {0.f, 0.f}, {140.f, 40.f}, 24, kPale);
        // The lock cover for slots that are not open. The fire slot gets none because it cannot be
        // locked.
        LayoutBuilder buy = s.Picture("Buy", "", {0.f, 0.f}, {150.f, 150.f}, Color::FromBytes(10, 10, 20, 170)).Panel();
        buy.Picture("Lock", "UI/Shop/lock", {0.f, 14.f}, {64.f, 64.f});
        buy.Text("Label", "잠김", {0.f, -46.f}, {140.f, 36.f}, 24, kPale);
        slot->AddComponent<UINode>()->ID = index;
        // Slots are added in index order, so ShopBuffSlots[i] matches entry i of the BuffList.
        p->ShopBuffSlots.push_back(slot);
    } else {
        // Placed directly under the slot: for fire, "Active" is hidden when nothing burns, and a
        // text inside it would vanish too.
        s.Text("Empty", "파이어 없음", {0.f, -16.f}, {140.f, 40.f}, 22, kPale);
        s.Text("Title", "파이어", {0.f, 56.f}, {140.f, 30.f}, 22, Color::FromBytes(255, 150, 60));
        p->ShopFireSlot = slot;
    }
}

void BuildBuffPage(ShopPanel* p, Node* page) {
    LayoutBuilder ui(page);
    Node* slots = ui.Panel("ShopBuffSlots", {0.f, 320.f}, {680.f, 160.f}).node();
    // The bonus slots stand at x -255, -85 and 85, and the fire slot completes the row at 255.
    for (int i = 0; i < 3; ++i)
        BuildBuffSlot(p, slots, "ShopBuffSlot" + std::to_string(i), -255.f + 170.f * static_cast<float>(i), false, i);
    BuildBuffSlot(p, slots, "ShopFireSlot", 255.f, true, ShopPanel::FIRE_SLOT);
    // The selection frame begins on slot 0, the initial value of ShopBuffCurrentSlot. It must
    // share the parent of the slots, since SetShopBuffSlot copies their anchoredPosition to it.
    Image* current = LayoutBuilder(slots).Picture("CurrnetSlot", "UI/Character/select_frame", {-255.f, 0.f}, {164.f, 164.f}).image;
    p->ShopBuffSelectEffect = current->node;

    Node* area = ui.Panel("SpinArea", {0.f, -60.f}, {520.f, 520.f}).node();
    // Two nested nodes do the turning. This outer one is animated by the spin clip, while the
    // image inside carries the idle drift or the result's angle. Merging them would make the clip
    // overwrite the result.
    Node* spin = LayoutBuilder(area).Panel("BuffSpin", {0.f, 0.f}, {470.f, 470.f}).node();
    p->ShopBuffSpinAni = spin->AddComponent<Animator>();
    p->ShopBuffSpinAni->AddClip(SpinClip());
    // Both wheel faces are loaded up front; SetShopBuffSlot then just swaps the sprite.
    p->ShopSpinImgBuff = Resources::LoadSprite("UI/Shop/spin_buff");
    p->ShopSpinImgFire = Resources::LoadSprite("UI/Shop/spin_fire");
    p->ShopBuffSpinImg = LayoutBuilder(spin).Picture("Img", "UI/Shop/spin_buff", {0.f, 0.f}, {470.f, 470.f}).image;
    LayoutBuilder wheel(p->ShopBuffSpinImg->node);
    // Two full sets of labels lie on the same image and turn with it. SetShopBuffSlot shows the
    // one that suits the selected slot.
    LayoutBuilder baseBuff = wheel.Panel("BaseBuff", {0.f, 0.f}, {470.f, 470.f});
    LayoutBuilder baseFire = wheel.Panel("BaseFire", {0.f, 0.f}, {470.f, 470.f});
    for (int k = 1; k <= 8; ++k) {
        // A label is turned by the same angle as its segment, so it reads upright once the segment
        // is under the pointer. Segment 3 is turned by 90 degrees, and a wheel at -90 brings the
        // sum to 0.
        const float turn = 45.f * static_cast<float>(k - 1);
        Image* icon = baseBuff.Picture("Buff" + std::to_string(k), "UI/Shop/buff/buff_icon_" + std::to_string(k),
                                       SegmentPos(k, 170.f), {54.f, 54.f}).image;
        icon->node->localRotation = turn;
        // The names lie at radius 106, between the icons at 170 and the central button, whose half
        // width is 60.
        Label* name = baseBuff.Text("BuffName" + std::to_string(k), kBuffNames[k - 1], SegmentPos(k, 106.f), {90.f, 56.f},
                                    18, Color::White());
        name->node->localRotation = turn;
        // The fire type is looked up per segment and not taken as k; the picture and the caption
        // use the same value, so they agree.
        const int fireType = ShopRules::FireTypeOfSegment(k);
        Image* fire = baseFire.Picture("Fire" + std::to_string(k), "UI/Shop/buff/fire_" + std::to_string(fireType),
                                       SegmentPos(k, 170.f), {54.f, 54.f}).image;
        fire->node->localRotation = turn;
        Label* fname = baseFire.Text("FireName" + std::to_string(k), "파이어\n" + std::to_string(fireType),
                                     SegmentPos(k, 106.f), {90.f, 56.f}, 18, Color::White());
        fname->node->localRotation = turn;
    }
    // The wheel starts with the bonus face, in line with the spin_buff sprite given to the image
    // above.
    baseFire.node()->SetActive(false);
    p->ShopSpinImgBaseBuff = baseBuff.node();
    p->ShopSpinImgBaseFire = baseFire.node();
    auto* effect = spin->AddComponent<ObjectSpinEffect>();
    // Two particle groups, matching the effect numbers 0 and 1 that StartSpin plays and that
    // SkipSpin and StopSpinNow stop. They hang under the area and not under the turning node, so
    // the spin does not rotate them.
    for (int g = 0; g < 2; ++g) {
        Node* group = LayoutBuilder(area).Panel("SpinParticles" + std::to_string(g), {0.f, 0.f}, {470.f, 470.f}).node();
        auto* fx = group->AddComponent<ParticleEffect>();
        // Slightly longer than the 3.8 s clip, so the particles last until the wheel has stopped.
        fx->duration = 4.f;
        effect->Targets.push_back(fx);
    }
    p->ShopBuffSpinEffect = effect;
    // Also a child of the area, so it stands still. At y 236 it sits on the rim of the wheel,
    // whose radius is 235.
    LayoutBuilder(area).Picture("Pointer", "UI/Shop/spin_pointer", {0.f, 236.f}, {60.f, 70.f});
    p->ShopBuffBtnSpinCenter = LayoutBuilder(area).TextButton("BtnSpin", "UI/Shop/spin_center", "GO!", {0.f, 0.f},
                                                              {120.f, 120.f}, 34, [p] { p->OnSpinCenter(); });
    // An invisible layer that StartSpin switches on and ShopBuffEndSpin or StopSpinNow switches
    // off. It is created filling the page and then placed under the spin area.
    LayoutBuilder block = LayoutBuilder(page).Fill("InputBlock");
    block.Dim(0.f);
    block.node()->SetParent(area);
    p->ShopBuffInputBlock = block.node();
    p->ShopBuffInputBlock->SetActive(false);

    LayoutBuilder label = LayoutBuilder(page).Picture("ShopSpinFireBonusLabel", "UI/Common/button_blue", {230.f, 200.f},
                                                      {200.f, 56.f}).Panel();
    Label* value = label.Text("Value", "", {-50.f, 0.f}, {80.f, 50.f}, 30, Color::White());
    value->fontStyle = FontStyle::Bold;
    label.Text("Caption", "% 보너스", {36.f, 0.f}, {110.f, 50.f}, 24, Color::White());
    p->ShopSpinFireBonusLabel = label.node();
    // Hidden at first because slot 0 is selected; SetShopBuffSlot shows it for the fire slot.
    p->ShopSpinFireBonusLabel->SetActive(false);

    Node* row = ui.Panel("ShopBuffButtons", {0.f, -440.f}, {680.f, 90.f}).node();
    p->ShopBuffBtnSpinAD = LayoutBuilder(row).TextButton("BtnSpinAD", "UI/Common/button_blue", "광고 보고 돌리기",
                                                         {-160.f, 0.f}, {280.f, 86.f}, 28, [p] { p->OnSpinAD(); });
    p->ShopBuffBtnSpinBuy = PriceButton(row, "BtnSpin", "UI/Common/button_yellow", "돌리기", "UI/Common/icon_cash",
                                        {160.f, 0.f}, {280.f, 86.f}, [p] { p->OnSpinBuy(); });
    // Centred and 320 wide, it would cover parts of both spin buttons, which span -300 to -20 and
    // 20 to 300. SetShopBuffSlot therefore shows either the spin pair or this button.
    p->ShopBuffBtnUnlock = PriceButton(row, "BtnBuySlot", "UI/Common/button_yellow", "슬롯 열기", "UI/Common/icon_cash",
                                       {0.f, 0.f}, {320.f, 86.f}, [p] { p->ShopBuffUnlockSlot(); });
    p->ShopBuffBtnUnlock->node->SetActive(false);
    // The marker is a child of the video button and disappears with it on a locked slot. The guide
    // must exist before the layout is built, or the marker is not made.
    if (GuideManager* guide = GuideManager::Instance)
        guide->GuideShopBuffBtn = Marker(p->ShopBuffBtnSpinAD->node, "GuideShopBuffBtn", {126.f, 30.f});
}

void BuildUpgradePage(ShopPanel* p, Node* page) {
    LayoutBuilder ui(page);
    p->ShopUpgradeListRoot = ui.Panel("ShopUpgradeListRoot", {0.f, 145.f}, {680.f, 540.f}).node();
    // Upgrade ids start at 1, so id n is element n - 1 of ShopUpgradeNodes. The id picks the icon
    // file, is stored in the row's UINode and goes to BuyShopUpgrade.
    for (int id = 1; id <= 4; ++id) {
        LayoutBuilder row = LayoutBuilder(p->ShopUpgradeListRoot)
                                .Panel("ShopUpgrade" + std::to_string(id), {0.f, 205.f - 136.f * static_cast<float>(id - 1)},
                                       {680.f, 126.f});
        row.node()->AddComponent<UINode>()->ID = id;
        LayoutBuilder base = row.Picture("Base", "UI/Character/panel_dark", {0.f, 0.f}, {670.f, 124.f}).Panel();
        // Each account upgrade has its own picture, never a stat's.
        base.Picture("Icon", "UI/Shop/upgrade_icon_" + std::to_string(id), {-290.f, 0.f}, {64.f, 64.f});
        base.UserText("Name", {-110.f, 28.f}, {280.f, 44.f}, 30, kGold, TextAnchor::MiddleLeft)->fontStyle = FontStyle::Bold;
        base.Text("LabelLevel", "", {60.f, 28.f}, {100.f, 44.f}, 26, kPale);
        base.Text("Explain", "", {-60.f, -26.f}, {420.f, 50.f}, 22, kPale, TextAnchor::MiddleLeft);
        Button* get = LayoutBuilder(base.node()).TextButton("BtnGet", "UI/Common/button_yellow", "", {230.f, 0.f},
                                                            {180.f, 84.f}, 26, [p, id] { p->BuyShopUpgrade(id); },
                                                            "Label");
        LayoutBuilder(get->node).Picture("Icon", "UI/Common/icon_cash", {-62.f, 0.f}, {32.f, 32.f});
        p->ShopUpgradeNodes.push_back(row.node());
    }
    // Builds one gift box and returns the label that was created as the button's text under the
    // name "Timer". The last argument of TextButton sets that name, and the Find below depends on
    // it.
    auto gift = [&](const std::string& name, const std::string& icon, float y, std::function<void()> onClick) {
        LayoutBuilder box = ui.Picture(name, "UI/Character/panel_dark", {0.f, y}, {670.f, 124.f}).Panel();
        box.Picture("Icon", icon, {-290.f, 0.f}, {64.f, 64.f});
        box.Text("Name", "", {-110.f, 26.f}, {300.f, 44.f}, 30, kGold, TextAnchor::MiddleLeft)->fontStyle = FontStyle::Bold;
        box.Text("Explain", "", {-110.f, -24.f}, {300.f, 40.f}, 22, kPale, TextAnchor::MiddleLeft);
        Button* b = LayoutBuilder(box.node()).TextButton("Btn" + name, "UI/Common/button_blue", "", {230.f, 0.f},
                                                          {180.f, 84.f}, 26, std::move(onClick), "Timer");
        return b->node->Find("Timer")->GetComponent<Label>();
    };
    p->ShopUpgradeFreeCashTimer = gift("FreeCash", "UI/Common/icon_cash", -230.f, [p] { p->GetShopFreeCash(); });
    p->ShopUpgradeFreePointTimer = gift("FreePoint", "UI/Common/icon_pt", -370.f, [p] { p->GetShopFreePoint(); });
    // The timers' "Name" and "Explain" siblings: the button's label moves into the gift's box.
    for (Label* timer : {p->ShopUpgradeFreeCashTimer, p->ShopUpgradeFreePointTimer}) {
        // The button is remembered before the move, because the label's parent changes with
        // SetParent. At the button's own position, (230, 0) in the box, the text still lies over
        // the button, and "Name" and "Explain" can be reached through the label's parent.
        Node* button = timer->node->parent();
        timer->node->SetParent(button->parent());
        timer->node->anchoredPosition = button->anchoredPosition;
    }
}

} // namespace

// The component comes first, since the button handlers capture it. Then follow the tabs, the four
// empty pages and their content. The caller gets a panel with the equipment page active; the node
// tree owns the widgets that its fields point to.
ShopPanel* ShopPanel::Build(Node* root) {
    auto* panel = root->AddComponent<ShopPanel>();
    panel->Root = root;
    LayoutBuilder ui(root);
    Node* tabs = ui.Panel("ShopTabs", {0.f, 440.f}, {680.f, 70.f}).node();
    const float xs[4] = {-255.f, -85.f, 85.f, 255.f};
    Node* pages[4] = {};
    // The order here fixes which index belongs to which field below, and the Build calls further
    // down use the same indices.
    const char* names[4] = {"ShopEquipBase", "ShopCashBase", "ShopBuffBase", "ShopUpgradeBase"};
    for (int i = 0; i < 4; ++i)
        pages[i] = ui.Panel(names[i], {0.f, -20.f}, {720.f, 1000.f}).node();
    panel->ShopEquipBase = pages[0];
    panel->ShopCashBase = pages[1];
    panel->ShopBuffBase = pages[2];
    panel->ShopUpgradeBase = pages[3];
    Node* buffTab = nullptr;
    Node* upgradeTab = nullptr;
    // Handlers read the page field when tapped, so a tap opens whatever page the field then holds.
    // TabButton stores the highlight picture in the ShopTab field, not the button itself.
    TabButton(tabs, "BtnShopTabEquip", "장비", xs[0], [panel] { panel->SetShopBase(panel->ShopEquipBase); },
              &panel->ShopTabEquip);
    TabButton(tabs, "BtnShopTabCash", "보석", xs[1], [panel] { panel->SetShopBase(panel->ShopCashBase); },
              &panel->ShopTabCash);
    buffTab = TabButton(tabs, "BtnShopTabBuff", "버프", xs[2], [panel] { panel->SetShopBase(panel->ShopBuffBase); },
              &panel->ShopTabBuff);
    upgradeTab = TabButton(tabs, "BtnShopTabUpgrade", "강화", xs[3], [panel] { panel->SetShopBase(panel->ShopUpgradeBase); },
              &panel->ShopTabUpgrade);
    // The bonus and upgrade tabs get a marker near their upper right corner, and their nodes were
    // kept for this. Without a guide the tabs work the same, just unmarked.
    if (GuideManager* guide = GuideManager::Instance) {
        guide->GuideShopBuff.push_back(Marker(buffTab, "GuideShopBuff", {66.f, 24.f}));
        guide->GuideShopUpgrade.push_back(Marker(upgradeTab, "GuideShopUpgrade", {66.f, 24.f}));
    }
    BuildEquipPage(panel, pages[0]);
    BuildCashPage(panel, pages[1]);
    BuildBuffPage(panel, pages[2]);
    BuildUpgradePage(panel, pages[3]);
    // Pages 1 to 3 are hidden after they are complete, which leaves the equipment page, the one
    // the first frame selects.
    for (int i = 1; i < 4; ++i)
        pages[i]->SetActive(false);
    return panel;
}

} // namespace hero
