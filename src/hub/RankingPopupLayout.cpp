// The ranking: three tabs, the recycled list of ranked players, the player's own row, and the
// table of daily ranking rewards. 720x1280 portrait units, positions from the parent's centre.
#include "hub/RankingPopup.h"

#include "kit/LayoutBuilder.h"
#include "platform/engine/Button.h"
#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "presentation/ObjectCharacter.h"

namespace hero {

namespace {

const Color kInk = Color::FromBytes(60, 45, 35);
const Color kRow = Color::FromBytes(255, 248, 232);

// A ranked player's "Base": rank, figure, name, score, boss level and damage per second.
Node* RankBase(Node* parent) {
    // SetRankNodeInfo finds these children by name and passes over missing ones, so a renamed
    // child would stay unfilled without any error.
    LayoutBuilder b = LayoutBuilder(parent).Picture("Base", "", {0.f, 0.f}, {620.f, 112.f}, kRow).Panel();
    b.Picture("RankIcon", "", {-270.f, 0.f}, {60.f, 60.f});
    // Shares its centre with RankIcon; SetRankNodeInfo shows one of the two, depending on the
    // rank.
    b.Text("RankLabel", "", {-270.f, 0.f}, {70.f, 50.f}, 30, kInk)->fontStyle = FontStyle::Bold;
    Node* c = b.Picture("CharacterBase", "", {-185.f, 0.f}, {90.f, 104.f}, Color::FromBytes(235, 220, 190)).image->node;
    ObjectCharacter::CreateFigure(c, "Figure", {0.f, -44.f}, 0.36f);
    b.UserText("NickName", {-10.f, 22.f}, {220.f, 40.f}, 26, kInk, TextAnchor::MiddleLeft);
    b.Text("LevelLabel", "", {-10.f, -24.f}, {220.f, 40.f}, 20, Color::FromBytes(120, 90, 60), TextAnchor::MiddleLeft);
    // The two score icons lie on the same spot, and the current tab decides which one is shown.
    b.Picture("ScoreIconDay", "UI/Common/icon_rank_point", {150.f, 22.f}, {30.f, 30.f});
    b.Picture("ScoreIconAll", "UI/Common/icon_rank_total", {150.f, 22.f}, {30.f, 30.f});
    b.Text("ScoreLabel", "", {235.f, 22.f}, {130.f, 36.f}, 24, kInk, TextAnchor::MiddleLeft);
    b.Text("DPSTitle", "초당 공격", {118.f, -24.f}, {96.f, 30.f}, 16, Color::FromBytes(140, 120, 100));
    b.Text("DPSLabel", "", {235.f, -24.f}, {130.f, 30.f}, 20, kInk, TextAnchor::MiddleLeft);
    return b.node();
}

// Anchors and pivot are at the top centre, so a y of 0 puts the row's upper edge on the parent's
// upper edge and negative values count downwards. The rows, the highlight and the reward table all
// compute their y from this.
Node* TopRow(Node* parent, const std::string& name) {
    Node* row = LayoutBuilder(parent).Panel(name, {0.f, 0.f}, {620.f, 112.f}).node();
    row->anchorMin = row->anchorMax = {0.5f, 1.f};
    row->pivot = {0.5f, 1.f};
    return row;
}

} // namespace

Node* RankingPopup::CreateRewardRow(Node* parent, const std::string& name) {
    Node* row = TopRow(parent, name);
    LayoutBuilder b = LayoutBuilder(row).Picture("Base", "", {0.f, 0.f}, {620.f, 112.f}, kRow).Panel();
    b.Picture("RankIcon", "", {-200.f, 0.f}, {60.f, 60.f});
    // Wider than the label of a player's row, since it holds a range such as "4 ~ 10등".
    b.Text("RankLabel", "", {-170.f, 0.f}, {260.f, 50.f}, 30, kInk)->fontStyle = FontStyle::Bold;
    // The icon is a child of the label, which BuildRewardTable relies on in its path
    // "Base/RewardLabel/RewardIcon". Its x counts from the label's centre: 150 - 120 puts it at 30
    // in the row.
    LayoutBuilder reward(b.Text("RewardLabel", "", {150.f, 0.f}, {200.f, 50.f}, 30, kInk)->node);
    reward.Picture("RewardIcon", "", {-120.f, 0.f}, {50.f, 50.f});
    return row;
}

// Creates the widgets and stores them in the controller's fields, which OnHubCreate and the later
// methods read. Only the empty form of the player's row and the list view are left visible inside
// the window; ShowStateView and SetRankUIInfo change that later.
RankingPopup* RankingPopup::Build(Node* root) {
    auto* panel = root->AddComponent<RankingPopup>();
    panel->Root = root;
    LayoutBuilder ui(root);
    ui.Dim(0.6f);
    LayoutBuilder bg = ui.Window("RankPanel", "UI/Common/popup_bg", {0.f, -20.f}, {680.f, 1090.f}).Panel();
    panel->RankTitle = bg.Text("RankTitle", TEXT_TITLE_TODAY, {0.f, 470.f}, {560.f, 60.f}, 40, kInk);
    panel->RankTitle->fontStyle = FontStyle::Bold;
    bg.TextButton("BtnClose", "UI/Common/button_gray", "X", {300.f, 500.f}, {64.f, 64.f}, 30,
                  [panel] { panel->SetOffRankUI(); });
    const char* tabs[3] = {"일일", "파워", "보상"};
    for (int i = 0; i < 3; ++i) {
        // The centres come out at -210, 0 and 210, and a width of 190 leaves gaps of 20. The index
        // is handed to SetRankState as the state, so the order of the captions must agree with the
        // RANK_STATE values.
        Button* b = bg.TextButton("BtnRankTab" + std::to_string(i), "UI/Common/button_blue", tabs[i],
                                  {-210.f + 210.f * static_cast<float>(i), 395.f}, {190.f, 72.f}, 30,
                                  [panel, i] { panel->SetRankState(i); });
        panel->TabButtons.push_back(b->node);
    }

    // The player list and the reward table take the same rectangle, so ShowStateView always shows
    // one and hides the other.
    panel->RankList = HubListView::Create(bg.node(), "RankListBase", "RankListRoot", {0.f, -20.f}, {640.f, 720.f});
    panel->RankListBase = panel->RankList.view;
    panel->RankListRoot = panel->RankList.content;
    // The highlight sits under the rows, on the player's place in the list.
    Node* my = TopRow(panel->RankListRoot, "NodeMyEffect");
    // Larger than the 620 by 112 row covering it, so a rim of 8 units at the sides and 3 above and
    // below stays visible.
    LayoutBuilder(my).Picture("Glow", "", {0.f, 0.f}, {636.f, 118.f}, Color::FromBytes(255, 200, 40, 200));
    my->SetActive(false);
    panel->RankMyPos = my;
    // A fixed pool serves a list of any length. Each row stays active with its Base hidden until
    // the fill callback finds a record for it.
    for (int i = 0; i < ROW_COUNT; ++i) {
        Node* row = TopRow(panel->RankListRoot, "RankNode" + std::to_string(i));
        RankBase(row)->SetActive(false);
        panel->RankNodes.push_back(row);
    }

    panel->RankReward = HubListView::Create(bg.node(), "RankRewardBase", "RankRewardRoot", {0.f, -20.f}, {640.f, 720.f});
    panel->RankRewardBase = panel->RankReward.view;
    panel->RankRewardRoot = panel->RankReward.content;
    // BuildRewardTable makes no table when this is null. The node itself stays hidden outside the
    // list, and the table's rows are created separately under RankRewardRoot.
    panel->RankRewardNode = CreateRewardRow(bg.node(), "RankRewardNode");
    panel->RankRewardNode->SetActive(false);
    panel->RankRewardBase->SetActive(false);

    Node* area = bg.Panel("NodeMyArea", {0.f, -460.f}, {640.f, 130.f}).node();
    // Shows as a border around the 620 by 112 row: 10 units at the sides, 7 above and below.
    LayoutBuilder(area).Picture("Frame", "", {0.f, 0.f}, {640.f, 126.f}, Color::FromBytes(255, 200, 40));
    Node* nodeMy = LayoutBuilder(area).Panel("NodeMy", {0.f, 0.f}, {620.f, 112.f}).node();
    LayoutBuilder myArea(nodeMy);
    // The empty note, the player's record and the reward caption are stacked on one spot, so no
    // more than one should be active at a time.
    LayoutBuilder empty = myArea.Picture("Empty", "", {0.f, 0.f}, {620.f, 112.f}, kRow).Panel();
    empty.Text("Label", "아직 순위가 없습니다.", {0.f, 0.f}, {600.f, 50.f}, 28, kInk);
    panel->RankMyNodeEmpty = empty.node();
    // Built like a list row so that SetRankNodeInfo can fill it too.
    panel->RankMyNodeBase = RankBase(nodeMy);
    LayoutBuilder reward = myArea.Picture("Reward", "", {0.f, 0.f}, {620.f, 112.f}, kRow).Panel();
    reward.Text("Label", "일일랭킹 순위별 보상", {0.f, 0.f}, {600.f, 50.f}, 28, kInk);
    panel->RankMyNodeReward = reward.node();
    panel->RankMyNodeReward->SetActive(false);
    panel->RankMyNodeBase->SetActive(false);
    return panel;
}

} // namespace hero
