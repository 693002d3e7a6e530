/*
 * Runs the ranking popup: it asks the server for the rankings, keeps the answer, and shows today's
 * list, the total list or the reward table by tab. OnHubCreate has to come first, since it ties
 * the recycled rows to their fill callback and builds the reward table, which needs no answer. An
 * opening goes from SetOnRankUI through SetRankAnswer to SetRankUIInfo, which copies the tab's
 * data into RankListCurrent and RankinfoCurrent, and ends in ShowStateView, which decides what is
 * visible. Rows are filled from RankListCurrent, so it must be replaced before they are reset.
 * Changing tabs reuses the stored answer without a new request.
 */
#include "hub/RankingPopup.h"

#include "kit/NumberFormat.h"

#include "hub/HubRequests.h"
#include "hub/HubWidgets.h"
#include "hub/MainScene.h"
#include "kit/PopupManager.h"
#include "kit/ScreenJobs.h"
#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/Resources.h"
#include "presentation/ObjectCharacter.h"
#include "protocol/NetworkManager.h"
#include "services/SoundManager.h"
#include "tables/ConfigDB.h"
#include "tables/RankRewardDB.h"

namespace hero {

namespace {

// A path that is not found is passed over, so a row lacking that child is no error.
void SetShown(Node* base, const char* path, bool on) {
    if (Node* n = base->Find(path))
        n->SetActive(on);
}

// Anything but an object becomes nullopt, which SetRankUIInfo takes as "the player has no rank"
// and answers with the empty row.
std::optional<JsonValue> RecordOf(const JsonValue& answer, const char* key) {
    JsonValue v = answer[key];
    if (!v.IsObject())
        return std::nullopt;
    return v;
}

} // namespace

// The sprites are in rank order from index 0, so a caller subtracts one from the rank.
std::vector<const Sprite*>& RankingPopup::RankIcons() {
    static std::vector<const Sprite*> icons;
    if (icons.empty())
        for (int r = 1; r <= 5; ++r)
            icons.push_back(Resources::LoadSprite("UI/Rank/rank_" + std::to_string(r)));
    return icons;
}

// Equal ends name a single place: 1 and 1 give "1등", while 4 and 10 give "4 ~ 10등".
std::string RankingPopup::RewardRankText(int rankMin, int rankMax) {
    if (rankMin == rankMax)
        return std::to_string(rankMax) + "등";
    return std::to_string(rankMin) + " ~ " + std::to_string(rankMax) + "등";
}

void RankingPopup::OnHubCreate() {
    // Called for its side effect: the icons are loaded now rather than while the first row is
    // being filled.
    RankIcons();
    Rows.Content = RankListRoot;
    Rows.RowHeight = ROW_HEIGHT;
    Rows.Rows = RankNodes;
    // The callback reads RankListCurrent at the time a row is filled, so it follows tab changes
    // without being set again.
    Rows.OnFill = [this](Node* row, int, int index) {
        Node* base = row->Find("Base");
        if (!base)
            return;
        // A list shorter than the pool leaves rows without a record. Only their Base is hidden;
        // the row node itself stays active for the list to move. The negative test must come
        // before the cast, which would turn -1 into a huge index.
        if (index < 0 || static_cast<size_t>(index) >= RankListCurrent.Size()) {
            base->SetActive(false);
            return;
        }
        SetRankNodeInfo(base, RankListCurrent[static_cast<size_t>(index)]);
    };
    BuildRewardTable();
    Root->SetActive(false);
}

// Builds one lasting row per reward entry, unlike the player list, whose few rows are recycled. It
// runs once from OnHubCreate, as the table does not change with the server's answer.
void RankingPopup::BuildRewardTable() {
    if (!RankRewardRoot || !RankRewardNode)
        return;
    const auto& rewards = RankRewardDB::Instance().Rewards;
    RankReward.SetContent(ROW_HEIGHT * static_cast<float>(rewards.size()), 0.f);
    ConfigDB& config = ConfigDB::Instance();
    for (size_t i = 0; i < rewards.size(); ++i) {
        const auto& r = rewards[i];
        Node* row = CreateRewardRow(RankRewardRoot, "RewardRow" + std::to_string(i));
        // The rows hang from the top edge of the content, so row 0 is at 0 and row 2 is two row
        // heights below it.
        row->anchoredPosition = {0.f, -ROW_HEIGHT * static_cast<float>(i)};
        row->SetActive(true);
        // An entry may cover several ranks, so its range is written as text and the icon for a
        // single rank stays off.
        SetShown(row, "Base/RankIcon", false);
        SetShown(row, "Base/RankLabel", true);
        if (Label* l = hubwidgets::LabelAt(row, "Base/RankLabel"))
            l->SetText(RewardRankText(r.rankMin, r.rankMax));
        if (Label* l = hubwidgets::LabelAt(row, "Base/RewardLabel"))
            l->SetText(NumberFormat::Currency(r.rewardAmount));
        if (Node* icon = row->Find("Base/RewardLabel/RewardIcon"))
            if (Image* img = icon->GetComponent<Image>())
                HubSetSprite(img, config.GetProductImg(r.rewardType, 0));
    }
}

void RankingPopup::OnHubFrame(float) {
    if (Rows.Step())
        RankCurrentScrollIdx = Rows.CurrentIndex();
}

bool RankingPopup::isOnPopup() const { return Root && Root->activeSelf(); }

// The result says whether the key was used: true only when this popup was open and has now been
// closed.
bool RankingPopup::OnBackKey() {
    if (!isOnPopup())
        return false;
    SetOffRankUI();
    return true;
}

void RankingPopup::SetOffRankUI() { Root->SetActive(false); }

// The popup is not shown on the button press but when the answer arrives. The lists, own row and
// tab view are filled while it is still hidden, so the player does not see the previous ranking
// first.
void RankingPopup::SetOnRankUI() {
    kit::PlayEffect(&SoundManager::EFFECT_BUTTON);
    request_.Send(
        "rank list",
        [](auto ok, auto err, auto fail) {
            NetworkManager::Instance().ReqeustRankList(std::move(ok), std::move(err), std::move(fail));
        },
        HubRequests::RankList,
        [this](const JsonValue& answer) {
            if (PopupManager::Instance)
                PopupManager::Instance->SetOffPopup();
            SetRankAnswer(answer);
            SetRankUIInfo();
            // The tab survives closing: open on the view of that tab, with its own title.
            ShowStateView();
            Root->SetActive(true);
            Root->SetAsLastSibling();
        });
}

// A value that is not an array is replaced by an empty one, so the later IsArray checks give a
// count of 0. Both rankings are kept, which lets SetRankState switch between them locally.
void RankingPopup::SetRankAnswer(const JsonValue& answer) {
    RankListToday = answer["listMemberRankToday"];
    RankListTotal = answer["listMemberRankTotal"];
    if (!RankListToday.IsArray())
        RankListToday = JsonValue();
    if (!RankListTotal.IsArray())
        RankListTotal = JsonValue();
    RankInfoToday = RecordOf(answer, "memberRankToday");
    RankInfoTotal = RecordOf(answer, "memberRankTotal");
}

// Every state but today's takes the total data, the reward tab included. On that tab ShowStateView
// must therefore run afterwards, to put its own title and hide the player's row that may be shown
// here.
void RankingPopup::SetRankUIInfo() {
    const bool today = RankCurrentState == RANK_STATE_TODAY;
    RankListCurrent = today ? RankListToday : RankListTotal;
    RankinfoCurrent = today ? RankInfoToday : RankInfoTotal;
    if (RankTitle)
        RankTitle->SetText(today ? TEXT_TITLE_TODAY : TEXT_TITLE_TOTAL);
    RankCurrentScrollIdx = 0;
    const int count = RankListCurrent.IsArray() ? static_cast<int>(RankListCurrent.Size()) : 0;
    RankList.SetContent(ROW_HEIGHT * static_cast<float>(count), 0.f);
    // Comes after RankListCurrent is replaced, because the reset takes its count from there.
    SetRankListScrollNodes();
    if (!RankinfoCurrent) {
        RankMyNodeEmpty->SetActive(true);
        RankMyNodeBase->SetActive(false);
        RankMyPos->SetActive(false);
    } else {
        RankMyNodeEmpty->SetActive(false);
        SetRankNodeInfo(RankMyNodeBase, *RankinfoCurrent);
        const int rank = RankinfoCurrent->GetInt("rank");
        // Only a rank inside the list has a row to highlight.
        const bool inList = rank >= 1 && rank <= count;
        RankMyPos->SetActive(inList);
        // Matches the place of the row with the same rank: rank 1 gives 0, and rank 3 gives minus
        // two row heights. For a rank outside the list the value does not matter, as the node is
        // hidden.
        RankMyPos->anchoredPosition.y = -(ROW_HEIGHT * static_cast<float>(rank) - ROW_HEIGHT);
    }
}

// Run this after SetRankUIInfo, never before. On the two list tabs it leaves the player's own row
// as that method set it; on the reward tab it hides both forms of it.
void RankingPopup::ShowStateView() {
    const bool reward = RankCurrentState == RANK_STATE_REWARD;
    if (reward) {
        if (RankTitle)
            RankTitle->SetText(TEXT_TITLE_REWARD);
        RankMyNodeEmpty->SetActive(false);
        RankMyNodeBase->SetActive(false);
    }
    RankRewardBase->SetActive(reward);
    RankMyNodeReward->SetActive(reward);
    RankListBase->SetActive(!reward);
    // A tab's index is also its state number. White leaves the chosen button's picture unchanged,
    // and the others are dimmed to 65 percent.
    for (int i = 0; i < static_cast<int>(TabButtons.size()); ++i)
        if (Image* img = TabButtons[i]->GetComponent<Image>())
            img->color = i == RankCurrentState ? Color::White() : Color(0.65f, 0.65f, 0.65f, 1.f);
}

// Fills both the recycled rows and the player's own row. A recycled row still holds the last
// player's values, so the icon and the label are switched in both branches.
void RankingPopup::SetRankNodeInfo(Node* _base, const JsonValue& _node) {
    _base->SetActive(true);
    const int r = _node.GetInt("rank");
    const auto& icons = RankIcons();
    // Ranks 1 to 5 have a picture, so rank 3 takes icons[2], while rank 6 is written as "6".
    if (r >= 1 && r <= 5) {
        SetShown(_base, "RankIcon", true);
        SetShown(_base, "RankLabel", false);
        if (Node* icon = _base->Find("RankIcon"))
            if (Image* img = icon->GetComponent<Image>())
                HubSetSprite(img, icons[static_cast<size_t>(r - 1)]);
    } else {
        SetShown(_base, "RankIcon", false);
        SetShown(_base, "RankLabel", true);
        if (Label* l = hubwidgets::LabelAt(_base, "RankLabel"))
            l->SetText(std::to_string(r));
    }
    if (Node* c = _base->Find("CharacterBase"))
        if (auto* figure = c->GetComponentInChildren<ObjectCharacter>(true))
            figure->SetCharacter(_node.GetInt("skinID"), _node.GetInt("shirtsID"), _node.GetInt("pantsID"),
                                 _node.GetInt("faceID"), _node.GetInt("hairID"), _node.GetInt("headID"),
                                 _node.GetInt("decoID"));
    if (Label* l = hubwidgets::LabelAt(_base, "NickName"))
        l->SetText(_node.GetText("nickname"), TextMode::AsTyped);
    if (Label* l = hubwidgets::LabelAt(_base, "ScoreLabel"))
        l->SetText(NumberFormat::Currency(_node.GetLong("rankingPoint")));
    if (Label* l = hubwidgets::LabelAt(_base, "LevelLabel"))
        l->SetText("Lv <size=30>" + std::to_string(_node.GetInt("bossLevel")) + "</size>");
    if (Label* l = hubwidgets::LabelAt(_base, "DPSLabel"))
        l->SetText(NumberFormat::Currency(_node.GetLong("avrAttackPointPerSecond")));
    // The icon follows the current tab and not the record, so RankCurrentState must be set before
    // any row is filled. On the reward tab both are off, and returning to a list tab fills the
    // rows again.
    SetShown(_base, "ScoreIconDay", RankCurrentState == RANK_STATE_TODAY);
    SetShown(_base, "ScoreIconAll", RankCurrentState == RANK_STATE_TOTAL);
}

// The click sounds even when the tab is already open or the id is out of range. Choosing the
// reward tab leaves the list data untouched and only changes what is visible.
void RankingPopup::SetRankState(int _id) {
    kit::PlayEffect(&SoundManager::EFFECT_BUTTON);
    if (_id == RankCurrentState || _id < RANK_STATE_TODAY || _id > RANK_STATE_REWARD)
        return;
    RankCurrentState = _id;
    if (_id != RANK_STATE_REWARD)
        SetRankUIInfo();
    ShowStateView();
}

void RankingPopup::SetRankListScrollNodes() {
    Rows.Reset(RankListCurrent.IsArray() ? static_cast<int>(RankListCurrent.Size()) : 0);
    RankCurrentScrollIdx = Rows.CurrentIndex();
}

} // namespace hero
