/*
 * Shows the player's bosses as a scrolled list of recycled rows and starts the fight against the
 * current one. OnHubCreate gives the row nodes and a fill callback to Rows, which calls it to
 * dress a node for a list index; the callback reads the shared boss list each time, so rows keep
 * no copy of it. Each opening measures the content again, scrolls to its bottom and resets the
 * rows, and OnHubFrame then steps them. The boss scene is entered only from the server's answer to
 * the start request.
 */
#include "hub/BossListPopup.h"

#include <algorithm>
#include <cmath>

#include "hub/HubRequests.h"
#include "hub/HubWidgets.h"
#include "hub/MainScene.h"
#include "kit/NumberFormat.h"
#include "kit/PopupManager.h"
#include "kit/ScreenJobs.h"
#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/SceneManager.h"
#include "platform/log/Log.h"
#include "protocol/NetworkManager.h"
#include "services/SoundManager.h"
#include "state/BossList.h"
#include "state/LocalData.h"
#include "tables/MonsterDB.h"

namespace hero {

namespace {

// A missing node or label is skipped silently, so a renamed widget shows up only as text that
// never changes.
void SetLabel(Node* base, const char* path, const std::string& text) {
    if (Node* n = base->Find(path))
        if (Label* l = n->GetComponent<Label>())
            l->SetText(text, TextMode::AsTyped);
}

} // namespace

void BossListPopup::OnHubCreate() {
    Rows.Content = BossListRoot;
    Rows.RowHeight = ROW_HEIGHT;
    // Negative because the rows hang from the top edge of the content, where y falls on the way
    // down.
    Rows.RowOffset = -LIST_TOP;
    Rows.Rows = BossNodes;
    Rows.OnFill = [](Node* row, int, int index) {
        const auto& bosses = BossList::Instance().Bosses;
        // There can be fewer bosses than row nodes; a node without a boss is hidden. The check
        // also has to precede the cast to size_t, which would turn -1 into a huge index.
        if (index < 0 || index >= static_cast<int>(bosses.size())) {
            row->SetActive(false);
            return;
        }
        const BossList::BossMember& b = bosses[static_cast<size_t>(index)];
        row->SetActive(true);
        SetLabel(row, "Level", "STAGE " + std::to_string(b.bossLevel));
        const MonsterDB& monsters = MonsterDB::Instance();
        // A monster missing from the table gives an empty description instead of a null access.
        const auto* monster = monsters.Monsters.Find(b.monsterUID);
        SetLabel(row, "Label", monster ? monster->monsterDesc : std::string());
        if (Node* img = row->Find("Img"))
            if (Image* i = img->GetComponent<Image>())
                HubSetSprite(i, BossList::GetBossListIcon(b.monsterUID));
        SetLabel(row, "RewardArea/RewardGold", NumberFormat::Format(b.rewardGold(), "#,##0"));
        SetLabel(row, "RewardArea/RewardGem", NumberFormat::Format(static_cast<int64_t>(b.rewardCash()), "#,##0"));
        // The button and the clear label share one spot in the row, so the two tests must stay
        // exact opposites.
        if (Node* start = row->Find("BtnStart"))
            start->SetActive(b.state == 0);
        if (Node* clear = row->Find("ClearLabel"))
            clear->SetActive(b.state != 0);
    };
    Root->SetActive(false);
}

void BossListPopup::OnHubFrame(float) {
    if (Rows.Step())
        BossCurrentScrollIdx = Rows.CurrentIndex();
}

bool BossListPopup::isOnPopup() const { return Root && Root->activeSelf(); }

bool BossListPopup::OnBackKey() {
    // False tells the caller that the key was not used here.
    if (!isOnPopup())
        return false;
    SetOffBossUI();
    return true;
}

void BossListPopup::SetOffBossUI() { Root->SetActive(false); }

void BossListPopup::SetOnBossUI() {
    SetBossUIInfo();
    kit::PlayEffect(&SoundManager::EFFECT_BUTTON);
    Root->SetActive(true);
    Root->SetAsLastSibling();
}

// The content is the top margin, one ROW_HEIGHT per boss and the foot; the end node hangs at -h,
// right below the last row. With no bosses h is just LIST_TOP. The rows are reset last, once the
// new height and scroll position are set.
void BossListPopup::SetBossUIInfo() {
    const int n = static_cast<int>(BossList::Instance().Bosses.size());
    const float h = ROW_HEIGHT * static_cast<float>(n) + LIST_TOP;
    if (BossEndNode)
        BossEndNode->anchoredPosition = {0.f, -h};
    const float height = h + LIST_FOOT;
    // Opens at the bottom, where the newest boss is.
    const float y = std::max(0.f, height - VIEW_HEIGHT);
    BossList.SetContent(height, y);
    BossCurrentScrollIdx = static_cast<int>(std::trunc(y / ROW_HEIGHT));
    SetBossListScrollNodes();
}

void BossListPopup::SetBossListScrollNodes() {
    Rows.Reset(static_cast<int>(BossList::Instance().Bosses.size()));
    BossCurrentScrollIdx = Rows.CurrentIndex();
}

// The request names no row: whichever start button was pressed, it concerns the current boss, and
// without one nothing is sent.
void BossListPopup::OnBossStart() {
    kit::PlayEffect(&SoundManager::EFFECT_BUTTON);
    if (!BossList::Instance().GetCurrentBoss())
        return;
    request_.Send(
        "boss start",
        [](auto ok, auto err, auto fail) {
            NetworkManager::Instance().RequestBossStart(std::move(ok), std::move(err), std::move(fail));
        },
        HubRequests::BossStart,
        [this](const JsonValue&) {
            if (PopupManager::Instance)
                PopupManager::Instance->SetOffPopup();
            Log::Info(std::string("boss list: boss started, handing over to ") + BOSS_SCENE);
            if (!SceneManager::IsRegistered(BOSS_SCENE)) {
                // A build without the boss fight: say so rather than stay silent.
                kit::ShowMessage(MainScene::TEXT_NOT_READY);
                return;
            }
            // With a hub, leaving is its job. Without one the local save is written here before
            // the scene changes, and a failed save is only logged, since the fight has already
            // been started on the server.
            if (hub) {
                hub->LeaveHubFor(BOSS_SCENE);
                return;
            }
            if (auto error = LocalData::Instance().SaveFile())
                Log::Warn("boss list: local save not written: " + *error);
            SceneManager::LoadScene(BOSS_SCENE);
        });
}

} // namespace hero
