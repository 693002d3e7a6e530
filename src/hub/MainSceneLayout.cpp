// The hub's layout: every panel root, the top bar, the tab bar, the ticker, the banner carousel,
// the options popup, the hint markers, and the panels' own builders. 720x1280 portrait units,
// positions relative to the parent's centre.
#include "hub/MainScene.h"

#include "hub/BossListPopup.h"
#include "hub/BoxRewardManager.h"
#include "hub/BoxSlotPanel.h"
#include "hub/DialogManager.h"
#include "hub/GiftPanel.h"
#include "hub/GuideManager.h"
#include "hub/InventoryPanel.h"
#include "hub/PackagePopup.h"
#include "hub/QuestPopup.h"
#include "hub/RankingPopup.h"
#include "hub/RatePopup.h"
#include "hub/ShopPanel.h"
#include "hub/TrainingPanel.h"
#include "platform/engine/Button.h"
#include "platform/engine/Image.h"
#include "platform/engine/InputField.h"
#include "platform/engine/KeyShortcut.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/RectMask.h"
#include "presentation/ObjectCharacter.h"
#include "tables/ShopDB.h"
#include "kit/LayoutBuilder.h"
#include "kit/PopupManager.h"

namespace hero {

namespace {

// Shared by the top bar and the tab bar so the two strips match. An alpha of 235 out of 255 lets a
// little of the scene show through.
const Color kBarColour = Color::FromBytes(24, 36, 64, 235);
// Dark text colour for the light popup panel and for the arrow glyph of the hint markers.
const Color kInk = Color::FromBytes(60, 45, 35);

// Creates one child layer of `parent` and hands back its node. Siblings draw in creation order, so
// the sequence of PanelRoot calls in Build decides which layer covers which.
Node* PanelRoot(Node* parent, const char* name) {
    Node* n = LayoutBuilder(parent).Fill(name).node();
    return n;
}

// A small red dot that points at something to do.
Node* Marker(Node* parent, const std::string& name, Vector2 pos) {
    // The dot is built as a picture with a bold "!" inside it, and the outer node is returned, so
    // switching that one node shows or hides both.
    Image* dot = LayoutBuilder(parent).Picture(name, "", pos, {26.f, 26.f}, Color::FromBytes(240, 60, 50)).image;
    LayoutBuilder(dot->node).Text("Label", "!", {0.f, 0.f}, {26.f, 26.f}, 20, Color::White())->fontStyle = FontStyle::Bold;
    // Starts hidden; whoever receives the node decides when it shows.
    dot->node->SetActive(false);
    return dot->node;
}

// Gives the main panel's side buttons one size and font. `onClick` may be null: the quest, boss
// and rank buttons are made that way and get their handlers at the end of Build, once their popups
// exist.
Button* IconButton(Node* parent, const std::string& name, const std::string& text, Vector2 pos,
                   std::function<void()> onClick) {
    Button* b = LayoutBuilder(parent).TextButton(name, "UI/Common/button_blue", text, pos, {120.f, 84.f}, 24,
                                      std::move(onClick));
    return b;
}

// A banner is titled by the package it opens, so the two can never disagree.
std::string BannerTitle(int page) {
    // `page` is used directly as the row in ShopPackage, so the order of that table is the order
    // of the banners.
    const auto& packages = ShopDB::Instance().ShopPackage;
    // The range test comes first, so a table with fewer rows than there are banners is never read
    // past its end. A row with an empty name takes the fallback as well.
    if (page >= 0 && page < static_cast<int>(packages.size()) && !packages[static_cast<size_t>(page)].itemName.empty())
        return packages[static_cast<size_t>(page)].itemName;
    return "패키지";
}
// This table and the two after it are indexed by the BtnState constants, so the entry at 3 must
// describe BtnStateShop in all three. Reordering one of them alone would put a wrong label or
// picture on a tab that still opens the old panel.
const char* const kTabLabels[MainScene::TAB_COUNT] = {"메인", "캐릭터", "훈련", "상점", "우편"};
const char* const kTabNames[MainScene::TAB_COUNT] = {"BtnStateMain", "BtnStateCharacter", "BtnStateTraining",
                                                     "BtnStateShop", "BtnStateGift"};
// Tabs have pictures of their own: a currency's or a stat's picture on a tab would name two things.
const char* const kTabIcons[MainScene::TAB_COUNT] = {"UI/Hub/tab_main", "UI/Hub/tab_character", "UI/Hub/tab_training",
                                                     "UI/Hub/tab_shop", "UI/Common/icon_mail"};

} // namespace

// Construction order carries meaning here. The guide manager exists before any panel is built, the
// tab panels come before the frame that covers them, and the hint markers wait until the buttons
// they hang from exist. The panels' own builders then fill their roots, the overlays follow, and
// Create runs last on a hub whose pointers are set. A step moved upward may read a pointer that is
// still null.
MainScene* MainScene::Build(Node& root) {
    Node* r = &root;
    Image* bg = LayoutBuilder(r).Picture("Background", "UI/Battle/game_bg_1", {}, {720.f, 1280.f}).image;
    // Anchors on opposite corners with a zero sizeDelta make the picture follow the root's size.
    // The 720x1280 passed above therefore does not limit it on a screen of another shape.
    bg->node->anchorMin = {0.f, 0.f};
    bg->node->anchorMax = {1.f, 1.f};
    bg->node->sizeDelta = {0.f, 0.f};

    Node* canvas = LayoutBuilder(r).Fill("MainCanvas").node();
    // The button handlers below capture this raw pointer. They sit on nodes under the same canvas,
    // so controller and buttons share one tree; moving such a button elsewhere could let it
    // outlive the hub it calls.
    auto* hub = canvas->AddComponent<MainScene>();
    hub->mCanvas = canvas;

    // The guide layer comes first: panels add their markers to it while they are built.
    hub->mGuideManager = canvas->AddComponent<GuideManager>();
    GuideManager* guide = hub->mGuideManager;
    GuideManager::Instance = guide;

    // Tab panels, under the frame so the top bar and tabs draw over them.
    hub->BaseMain = PanelRoot(canvas, "BaseMain");
    hub->BaseCharacter = PanelRoot(canvas, "BaseCharacter");
    hub->BaseTraining = PanelRoot(canvas, "BaseTraining");
    hub->BaseShop = PanelRoot(canvas, "BaseShop");
    hub->BaseGift = PanelRoot(canvas, "BaseGift");
    hub->BaseEvent = PanelRoot(canvas, "BaseEvent");

    // ---- main panel ----
    Node* m = hub->BaseMain;
    // The small node serves as a fixed point to hang the large figure from; its 10x10 size is not
    // the size of the figure.
    Node* heroBase = LayoutBuilder(m).Panel("MainCharacterBase", {0.f, -200.f}, {10.f, 10.f}).node();
    hub->MainCharacter = ObjectCharacter::CreateFigure(heroBase, "MainCharacter", {0.f, 0.f}, 1.6f);
    hub->MainIconCharacter = ObjectCharacter::CreateFigure(m, "MainIconCharacter", {-315.f, 385.f}, 0.45f);

    // The pointer is kept because two dots, two hint arrows and the late click handler all attach
    // to this button.
    Button* quest = IconButton(m, "BtnQuest", "퀘스트", {-280.f, 150.f}, nullptr);
    // The nodes returned for these two dots are not stored, so code that switches them has to find
    // them in the tree, where their names tell them apart. Both use the same spot and would
    // overlap if shown together.
    Marker(quest->node, "QuestIconNew", {50.f, 34.f});
    Marker(quest->node, "QuestIconComplete", {50.f, 34.f});
    IconButton(m, "BtnBoss", "보스", {-280.f, 50.f}, nullptr);
    IconButton(m, "BtnRank", "랭킹", {280.f, 150.f}, nullptr);
    IconButton(m, "BtnOption", "설정", {280.f, 50.f}, [hub] { hub->SetOnOptionUI(); });

    // BoxArea and BuffArea cover exactly the same rectangle, so only one should be active at a
    // time. The hub starts with the boxes showing.
    hub->BoxArea = LayoutBuilder(m).Panel("BoxArea", {0.f, -300.f}, {680.f, 170.f}).node();
    hub->BuffArea = LayoutBuilder(m).Panel("BuffArea", {0.f, -300.f}, {680.f, 170.f}).node();
    hub->BuffArea->SetActive(false);

    Node* start = LayoutBuilder(m).Panel("BtnStartBase", {0.f, -440.f}, {360.f, 100.f}).node();
    hub->BtnStartBase = start;
    LayoutBuilder(start).TextButton("BtnStart", "UI/Common/button_yellow", "전투 시작", {0.f, 0.f}, {360.f, 100.f}, 40,
                          [hub] { hub->StartBattle(); });
    // Offsets count from the centre of the 360x100 holder, whose top right corner is at (180, 50),
    // so (170, 40) puts the dot just inside that corner.
    guide->GuideMainBattle = Marker(start, "GuideMainBattle", {170.f, 40.f});

    // Banner carousel: five pages side by side on a strip inside a masked area.
    Node* banner = LayoutBuilder(m).Panel("BaseBanner", {0.f, 345.f}, {476.f, 170.f}).node();
    hub->BaseBanner = banner;
    Image* area = LayoutBuilder(banner).Picture("BannerArea", "", {0.f, 0.f}, {476.f, 170.f},
                                     Color::FromBytes(0, 0, 0, 60)).image;
    area->raycastTarget = true;
    // The mask is one page wide, so it hides the neighbouring pages and the two copies while the
    // strip slides beneath it.
    area->node->AddComponent<RectMask>();
    hub->BannerArea = area->node;
    // Starting at x = 476 shows page 0, which sits at -476 on the strip. This must agree with the
    // initial `_current_banner_pos`.
    Node* strip = LayoutBuilder(area->node).Panel("BannerRoot", {476.f, 0.f}, {476.f, 170.f}).node();
    hub->BannerRoot = strip;
    // `_max_banner_id` is the last index, not a count: 4 means five pages, and the loop below
    // makes seven pictures with the two copies.
    const int pages = hub->_max_banner_id + 1;
    // Slot -1 holds a copy of the last page and slot `pages` one of the first, so a wrap (a jump
    // of a whole cycle) lands on the picture already shown.
    for (int slot = -1; slot <= pages; ++slot) {
        // Adding `pages` before the remainder keeps the result from going negative. With five
        // pages, slot -1 gives 4 and slot 5 gives 10 % 5 = 0.
        const int i = (slot + pages) % pages;
        // The copies get names of their own, so a lookup of "Banner0" or "Banner4" finds the real
        // page. Example of a wrap: the copy of page 4 sits at -952 and shows with the strip at
        // 952; moving the strip by 5 * 476 = 2380 to -1428 shows the real page 4. The literal 476
        // here must therefore stay equal to `_banner_depth`.
        const std::string name = slot < 0 ? "BannerCopyLast" : slot == pages ? "BannerCopyFirst" : "Banner" + std::to_string(i);
        // Slot s sits at -476 + 476*s on the strip, so the strip at 476 - 476*i shows page i
        // (the strip's x is offset by one page, as its positions are).
        Image* page = LayoutBuilder(strip).Picture(name, "UI/Hub/banner_" + std::to_string(i + 1),
                                         {-476.f + 476.f * static_cast<float>(slot), 0.f}, {476.f, 170.f}).image;
        Label* title = LayoutBuilder(page->node).Text("Label", "", {-90.f, 23.f}, {240.f, 52.f}, 30,
                                       Color::White());
        title->SetText(BannerTitle(i), TextMode::AsTyped); // a table's text, not markup
        title->fontStyle = FontStyle::Bold;
        LayoutBuilder(page->node).Text("Sub", "지금 확인하기", {-104.f, -43.f}, {200.f, 36.f}, 20,
                        Color::FromBytes(60, 40, 60));
    }
    // The dots belong to the banner and not to the masked area, so they stay in place while the
    // strip moves.
    Node* dots = LayoutBuilder(banner).Panel("BannerIcons", {0.f, -72.f}, {200.f, 20.f}).node();
    for (int i = 0; i <= hub->_max_banner_id; ++i) {
        // Five dots run from -60 to 60 in steps of 30, which centres the row. Another page count
        // needs another starting value.
        float x = -60.f + 30.f * static_cast<float>(i);
        LayoutBuilder(dots).Picture("DotBase" + std::to_string(i), "", {x, 0.f}, {14.f, 14.f},
                           Color::FromBytes(255, 255, 255, 90));
        // The bright dot lies exactly over a faint one, so hiding it leaves the faint dot visible.
        // Only the bright ones go into BannerIcons, where the index is the page number.
        Image* on = LayoutBuilder(dots).Picture("Dot" + std::to_string(i), "", {x, 0.f}, {14.f, 14.f}, Color::White()).image;
        hub->BannerIcons.push_back(on->node);
    }

    // Popups over the main panel.
    hub->BaseQuest = PanelRoot(canvas, "BaseQuest");
    hub->BaseBoss = PanelRoot(canvas, "BaseBoss");
    hub->BaseRank = PanelRoot(canvas, "BaseRank");
    // This root is filled right below, while the quest, boss and rank roots are handed to their
    // own builders near the end.
    hub->BaseOption = PanelRoot(canvas, "BaseOption");

    // ---- options ----
    {
        Node* o = hub->BaseOption;
        // A 60% black layer on the popup's root dims the hub behind the panel.
        o->AddComponent<Image>()->color = Color(0.f, 0.f, 0.f, 0.6f);
        Image* p = LayoutBuilder(o).Picture("OptionPanel", "UI/Common/popup_bg", {0.f, 0.f}, {620.f, 760.f}).image;
        // Lets the panel itself catch taps that land between its buttons, so they do not fall
        // through to what lies behind.
        p->raycastTarget = true;
        Node* n = p->node;
        LayoutBuilder(n).Text("OptionTitle", "설정", {0.f, 320.f}, {560.f, 60.f}, 40, kInk)->fontStyle = FontStyle::Bold;
        LayoutBuilder(n).Text("OptionUIDTitle", "회원번호", {-150.f, 240.f}, {220.f, 50.f}, 28, kInk, TextAnchor::MiddleLeft);
        hub->OptionLabelMemberUID =
            LayoutBuilder(n).Text("OptionLabelMemberUID", "", {110.f, 240.f}, {300.f, 50.f}, 28, kInk, TextAnchor::MiddleRight);
        LayoutBuilder(n).Text("OptionBGMTitle", "배경음", {-150.f, 150.f}, {220.f, 60.f}, 30, kInk, TextAnchor::MiddleLeft);
        // The on and off buttons share one place and call the same handler without an argument.
        // SetOptionBGM thus cannot tell which was pressed, and only the button matching the
        // current setting should be active. The effect pair below works the same way.
        hub->OptionBtnBGMOn = LayoutBuilder(n).TextButton("OptionBtnBGMOn", "UI/Common/button_yellow", "켜짐", {150.f, 150.f},
                                                    {180.f, 76.f}, 28, [hub] { hub->SetOptionBGM(); })->node;
        hub->OptionBtnBGMOff = LayoutBuilder(n).TextButton("OptionBtnBGMOff", "UI/Common/button_gray", "꺼짐", {150.f, 150.f},
                                                     {180.f, 76.f}, 28, [hub] { hub->SetOptionBGM(); })->node;
        LayoutBuilder(n).Text("OptionEffectTitle", "효과음", {-150.f, 60.f}, {220.f, 60.f}, 30, kInk, TextAnchor::MiddleLeft);
        hub->OptionBtnEffectOn = LayoutBuilder(n).TextButton("OptionBtnEffectOn", "UI/Common/button_yellow", "켜짐",
                                                       {150.f, 60.f}, {180.f, 76.f}, 28, [hub] { hub->SetOptionSFX(); })->node;
        hub->OptionBtnEffectOff = LayoutBuilder(n).TextButton("OptionBtnEffectOff", "UI/Common/button_gray", "꺼짐",
                                                        {150.f, 60.f}, {180.f, 76.f}, 28, [hub] { hub->SetOptionSFX(); })->node;
        LayoutBuilder(n).TextButton("OptionBtnLink1", "UI/Common/button_blue", "공식 카페", {-140.f, -40.f}, {240.f, 76.f}, 28,
                              [hub] { hub->SetOptionLink1(); });
        LayoutBuilder(n).TextButton("OptionBtnLink2", "UI/Common/button_blue", "고객 센터", {140.f, -40.f}, {240.f, 76.f}, 28,
                              [hub] { hub->SetOptionLink2(); });
        LayoutBuilder(n).Text("OptionCouponTitle", "쿠폰", {-230.f, -140.f}, {120.f, 60.f}, 30, kInk, TextAnchor::MiddleLeft);
        hub->OptionInputCoupon = LayoutBuilder(n).Entry("OptionInputCoupon", {20.f, -140.f}, {360.f, 70.f}, 28, "쿠폰 번호");
        hub->OptionInputCoupon->characterLimit = 32;
        LayoutBuilder(n).TextButton("OptionBtnCoupon", "UI/Common/button_yellow", "입력", {0.f, -240.f}, {240.f, 80.f}, 30,
                              [hub] { hub->SetOptionSendCoupon(); });
        LayoutBuilder(n).TextButton("OptionBtnClose", "UI/Common/button_gray", "닫기", {0.f, -330.f}, {240.f, 76.f}, 30,
                              [hub] { hub->SetOffOptionUI(); });
    }

    // ---- the common frame: top bar, ticker, tab bar ----
    hub->BaseUI = PanelRoot(canvas, "BaseUI");
    Node* ui = hub->BaseUI;
    Image* top = LayoutBuilder(ui).Picture("TopBar", "", {0.f, 590.f}, {720.f, 100.f}, kBarColour).image;
    Node* t = top->node;
    hub->MainTxtNickname = LayoutBuilder(t).Text("MainTxtNickname", "", {-200.f, 18.f}, {260.f, 44.f}, 28, Color::White(),
                                           TextAnchor::MiddleLeft);
    hub->MainTxtNickname->fontStyle = FontStyle::Bold;
    hub->MainTxtNickname->richText = false; // the player's own text, shown as typed
    hub->MainTxtBossLevel = LayoutBuilder(t).Text("MainTxtBossLevel", "", {-200.f, -22.f}, {260.f, 36.f}, 24,
                                            Color::FromBytes(255, 220, 120), TextAnchor::MiddleLeft);
    // Places an icon centred at `x` and returns only the label beside it. The 104 wide label is
    // centred at x + 74 and so begins at x + 22, just past the icon's edge at x + 20; for gold at
    // -40 the text starts at -18.
    auto currency = [t](const char* name, const char* icon, float x) {
        LayoutBuilder(t).Picture(std::string(name) + "Icon", icon, {x, 0.f}, {40.f, 40.f});
        return LayoutBuilder(t).Text(name, "", {x + 74.f, 0.f}, {104.f, 44.f}, 22, Color::White(), TextAnchor::MiddleLeft);
    };
    hub->MainTxtGold = currency("MainTxtGold", "UI/Common/icon_gold", -40.f);
    hub->MainTxtCash = currency("MainTxtCash", "UI/Common/icon_cash", 90.f);
    hub->MainTxtPt = currency("MainTxtPt", "UI/Common/icon_pt", 220.f);

    Image* tickerArea = LayoutBuilder(ui).Picture("TickerArea", "", {0.f, 515.f}, {720.f, 46.f}, Color::FromBytes(0, 0, 0, 120)).image;
    tickerArea->node->AddComponent<RectMask>();
    hub->Ticker_Area_Main = tickerArea->node;
    // Created directly instead of through LayoutBuilder, so its anchors, pivot and size are set by
    // hand. With both anchor and pivot on the left edge, x = 0 is the left end of the ticker area
    // and x = 720 lies just past its right end.
    Node* tickerRoot = Node::Create("TickerRoot", tickerArea->node);
    tickerRoot->anchorMin = tickerRoot->anchorMax = {0.f, 0.5f};
    tickerRoot->pivot = {0.f, 0.5f};
    tickerRoot->sizeDelta = {10.f, 46.f};
    hub->Ticker_Root_Main = tickerRoot;
    Label* tickerObj = LayoutBuilder(tickerArea->node).Text("TickerObj", "", {0.f, 0.f}, {100.f, 46.f}, 24,
                                       Color::FromBytes(255, 240, 170), TextAnchor::MiddleLeft);
    // The label is only 100 wide, so a longer line has to run past its box to stay on one line.
    tickerObj->horizontalOverflow = TextOverflow::Overflow;
    tickerObj->richText = false; // the server's lines, shown as sent
    tickerObj->node->anchorMin = tickerObj->node->anchorMax = {0.f, 0.5f};
    tickerObj->node->pivot = {0.f, 0.5f};
    // Inactive from the start; the controller reaches it through Ticker_Obj_Main.
    tickerObj->node->SetActive(false);
    hub->Ticker_Obj_Main = tickerObj;

    Image* bar = LayoutBuilder(ui).Picture("TabBar", "", {0.f, -580.f}, {720.f, 120.f}, kBarColour).image;
    // The 540 width is four tabs at 102 plus the selected one at 132, and half of it gives
    // TAB_BAR_LEFT. Changing either tab width means changing both of these as well.
    Node* btns = LayoutBuilder(bar->node).Panel("Btns", {0.f, 0.f}, {540.f, 120.f}).node();
    Node* guideTabs[TAB_COUNT] = {};
    for (int i = 0; i < TAB_COUNT; ++i) {
        // The clear picture is there to give the tab a touch area over its full rectangle, which
        // is why it is a raycast target despite being invisible.
        Image* tab = LayoutBuilder(btns).Picture(kTabNames[i], "", {}, {TAB_WIDTH_BASE, 120.f}, Color::Clear()).image;
        tab->raycastTarget = true;
        Node* n = tab->node;
        // With the pivot on the left edge, a tab that widens grows to the right, and its x is
        // simply where it begins.
        n->pivot = {0.f, 0.5f};
        // All tabs start at the base width: tab 2 begins at -270 + 204 = -66. The row is 510 wide
        // at first and fills the 540 once one tab has the selected width.
        n->anchoredPosition = {TAB_BAR_LEFT + TAB_WIDTH_BASE * static_cast<float>(i), 0.f};
        // The background fills the tab, so it follows the changing width, and slicing keeps its
        // corners from stretching.
        Image* bgImg = LayoutBuilder(n).Fill("BG").node()->AddComponent<Image>();
        bgImg->SetSprite("UI/Hub/tab_bg");
        bgImg->type = Image::Type::Sliced;
        // Fully transparent at first, so no tab looks selected before the controller has chosen
        // one.
        bgImg->color = Color(1.f, 1.f, 1.f, 0.f);
        // Leaves clicks to the tab node beneath, which carries the Button.
        bgImg->raycastTarget = false;
        Image* iconImg = LayoutBuilder(n).Picture("Icon", kTabIcons[i], {0.f, 14.f}, {56.f, 56.f}).image;
        // Anchored to the tab's middle, since the tab's own pivot is on its left edge; the icon
        // stays centred while the width changes.
        iconImg->node->anchorMin = iconImg->node->anchorMax = {0.5f, 0.5f};
        Label* label = LayoutBuilder(n).Text("Label", kTabLabels[i], {0.f, -36.f}, {120.f, 36.f}, 22, Color::White());
        label->fontStyle = FontStyle::Bold;
        auto* button = n->AddComponent<Button>();
        // `i` is captured by value and is passed on as the tab state, so the loop order must
        // follow the BtnState constants.
        button->onClick = [hub, i] { hub->SetBtnState(i); };
        // Keys 1 to 5 press the tabs in order, as a click on them would.
        static constexpr KeyCode kTabKeys[] = {KeyCode::Alpha1, KeyCode::Alpha2, KeyCode::Alpha3, KeyCode::Alpha4,
                                               KeyCode::Alpha5};
        // kTabKeys needs one entry for each tab; raising TAB_COUNT without adding a key would read
        // past the array.
        KeyShortcut::Attach(button, kTabKeys[i]);
        hub->Btns.push_back(n);
        // All five dots have the same name, so they are handed to the guide manager by pointer
        // below and cannot be told apart by a name lookup.
        guideTabs[i] = Marker(n, "GuideBottom", {36.f, 40.f});
        guideTabs[i]->anchorMin = guideTabs[i]->anchorMax = {0.5f, 0.5f};
    }
    guide->GuideBottomMain = guideTabs[BtnStateMain];
    guide->GuideBottomCharacter = guideTabs[BtnStateCharacter];
    guide->GuideBottomTraining = guideTabs[BtnStateTraining];
    guide->GuideBottomShop = guideTabs[BtnStateShop];
    guide->GuideBottomGift = guideTabs[BtnStateGift];

    // Popups over the main panel cover the frame too.
    for (Node* popup : {hub->BaseQuest, hub->BaseBoss, hub->BaseRank, hub->BaseOption})
        popup->SetAsLastSibling();

    // Guide markers of the main panel that no panel owns.
    guide->GuideMainBoard = Marker(banner, "GuideMainBoard", {226.f, 74.f});
    // Each of these two dots is a child of the area it belongs to, so it disappears with that area
    // when the other one is shown.
    guide->GuideMainBoxToBuff = Marker(hub->BoxArea, "GuideMainBoxToBuff", {330.f, 74.f});
    guide->GuideMainBuffToBox = Marker(hub->BuffArea, "GuideMainBuffToBox", {330.f, 74.f});

    // Hint markers of the tutorial quest steps (0: quest button, 1: the tab of the quest's goal,
    // 2/3: inventory, 4: back to main, 5: quest button to collect, 6: the dialogue's end button).
    {
        // The position in this table is the hint number. Spots 0 and 5 lie on the same place of
        // the quest button but are separate nodes, so each step can be switched alone. Spot 4
        // hangs from the main tab and moves with it.
        const struct {
            Node* parent;
            Vector2 pos;
        } spots[7] = {{quest->node, {-40.f, 40.f}}, {btns, {0.f, 70.f}}, {hub->BaseCharacter, {0.f, 0.f}},
                      {hub->BaseCharacter, {0.f, 120.f}}, {hub->Btns[BtnStateMain], {50.f, 70.f}},
                      {quest->node, {-40.f, 40.f}}, {canvas, {0.f, -400.f}}};
        for (int i = 0; i < 7; ++i) {
            Image* arrow = LayoutBuilder(spots[i].parent).Picture("TutorialObj" + std::to_string(i), "", spots[i].pos,
                                              {40.f, 40.f}, Color::FromBytes(255, 210, 40)).image;
            LayoutBuilder(arrow->node).Text("Label", "▼", {0.f, 0.f}, {40.f, 40.f}, 26, kInk);
            arrow->node->SetActive(false);
            // Pushed in table order, so TutorialObjs[i] is hint i.
            hub->TutorialObjs.push_back(arrow->node);
        }
    }

    // ---- the panels: each fills its root ----
    hub->mBoxSlotPanel = BoxSlotPanel::Build(hub->BaseMain);
    hub->mInventoryPanel = InventoryPanel::Build(hub->BaseCharacter);
    hub->mTrainingPanel = TrainingPanel::Build(hub->BaseTraining);
    hub->mShopPanel = ShopPanel::Build(hub->BaseShop);
    hub->mQuestPopup = QuestPopup::Build(hub->BaseQuest);
    hub->mBossListPopup = BossListPopup::Build(hub->BaseBoss);
    hub->mRankingPopup = RankingPopup::Build(hub->BaseRank);
    hub->mGiftPanel = GiftPanel::Build(hub->BaseGift);
    // The popup is read from `hub` at the moment of the click, so a tap does nothing while the
    // pointer is null.
    quest->onClick = [hub] {
        if (hub->mQuestPopup)
            hub->mQuestPopup->SetOnQuestUI();
    };
    // The button is looked up by the name given to IconButton above. If the two names drift apart,
    // the `if` skips the wiring silently and the button stays dead; the rank button below depends
    // on its name in the same way.
    if (Node* b = m->Find("BtnBoss"))
        b->GetComponent<Button>()->onClick = [hub] {
            if (hub->mBossListPopup)
                hub->mBossListPopup->SetOnBossUI();
        };
    if (Node* b = m->Find("BtnRank"))
        b->GetComponent<Button>()->onClick = [hub] {
            if (hub->mRankingPopup)
                hub->mRankingPopup->SetOnRankUI();
        };

    // Overlays: rating, package, box reward, dialogue, then the message popup on top.
    hub->mRatePopup = RatePopup::Build(PanelRoot(canvas, RatePopup::ROOT_NAME));
    hub->mPackagePopup = PackagePopup::Build(PanelRoot(canvas, PackagePopup::ROOT_NAME));
    hub->mBoxRewardManager = BoxRewardManager::Build(PanelRoot(canvas, BoxRewardManager::ROOT_NAME));
    hub->mDialogManager = DialogManager::Create(canvas);
    // Receives the scene root and not the canvas that the other overlays go into.
    hub->mPopupManager = PopupManager::Create(r);

    // Must stay the last step: a field assigned after this call would still be unset while the
    // creation steps run.
    hub->Create();
    return hub;
}

} // namespace hero
