// The two moving strips of the hub: the news ticker and the banner carousel.
#include <cmath>

#include "hub/BoxRewardManager.h"
#include "hub/BoxSlotPanel.h"
#include "hub/DialogManager.h"
#include "hub/MainScene.h"
#include "hub/PackagePopup.h"
#include "hub/QuestPopup.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Input.h"
#include "platform/engine/Label.h"
#include "platform/engine/Time.h"
#include "platform/engine/Node.h"
#include "protocol/NetworkManager.h"
#include "state/TickerList.h"
#include "tables/TickerDB.h"
#include "kit/PopupManager.h"

namespace hero {

// ---------------------------------------------------------------- ticker

void MainScene::SetTicker(int _key, Node* _area, Node* _root, Label* _obj, float _speed) {
    // Registers lane _key and resets its bookkeeping. BuildTickerStrip reads the root and template
    // label from these maps, so a lane has to be set here before its strip is built.
    Ticker_Area[_key] = _area;
    Ticker_Root[_key] = _root;
    Ticker_Obj[_key] = _obj;
    Ticker_Speed[_key] = _speed;
    Ticker_Tickers[_key].clear();
    Ticker_Idx[_key] = 0;
    Ticker_MaxLength[_key] = 0.f;
}

namespace {

// Places whole passes over `messages` on lane `key`'s strip, one label per frame, until the strip
// is longer than two canvas widths at the end of a pass. The messages are a copy: an answer that
// replaces the ticker list meanwhile does not reach into this routine.
Routine BuildTickerStrip(MainScene* hub, int key, std::vector<std::string> messages) {
    Node* root = hub->Ticker_Root[key];
    Label* tmpl = hub->Ticker_Obj[key];
    // Without a canvas the strip is sized for a width of 720.
    const float canvasWidth = hub->mCanvas ? hub->mCanvas->GetSize().x : 720.f;
    if (!root || !tmpl)
        co_return;
    // The strip is parked one canvas width to the right before the check for messages, so a lane
    // with nothing to show is moved there as well.
    root->anchoredPosition = {canvasWidth, 0.f};
    if (messages.empty())
        co_return;
    hub->Ticker_Idx[key] = 0;
    hub->Ticker_MaxLength[key] = 0.f;
    size_t current = 0;
    for (;;) {
        Node* n = Node::Create(tmpl->node->name + std::to_string(hub->Ticker_Tickers[key].size()), root);
        // With anchor and pivot on the left edge, anchoredPosition.x is the label's left end.
        // ScrollTicker relies on this when it adds the width to find the right end.
        n->anchorMin = n->anchorMax = {0.f, 0.5f};
        n->pivot = {0.f, 0.5f};
        n->localRotation = 0.f;
        n->localScale = {1.f, 1.f};
        auto* label = n->AddComponent<Label>();
        label->fontSize = tmpl->fontSize;
        label->fontStyle = tmpl->fontStyle;
        label->color = tmpl->color;
        label->alignment = tmpl->alignment;
        label->horizontalOverflow = tmpl->horizontalOverflow;
        label->raycastTarget = false;
        label->richText = tmpl->richText;
        label->SetText(messages[current]);
        const float width = label->GetPreferredWidth();
        // Ticker_MaxLength is the strip's length so far, so it is also the left end of the next
        // label. It grows by the text width plus the gap and ends up as the distance a label jumps
        // when it wraps.
        n->anchoredPosition = {hub->Ticker_MaxLength[key], 0.f};
        n->sizeDelta = {width, tmpl->node->sizeDelta.y};
        hub->Ticker_Tickers[key].push_back(label);
        hub->Ticker_MaxLength[key] += width + MainScene::TICKER_GAP;
        co_await NextFrame{};
        current = (current + 1) % messages.size();
        // Stopping just at the end of a pass keeps the message order intact when the first label
        // is later moved behind the last. With a canvas of 720 and a pass 500 long, the length
        // goes 500, 1000, 1500; the third pass exceeds 1440 and ends the build.
        if (hub->Ticker_MaxLength[key] > 2.f * canvasWidth && current == 0)
            co_return;
    }
}

} // namespace

// Lane 0 shows the messages of TickerList; InitTiker fills a lane from the table rows stored under
// its key.
Routine MainScene::InitTicker() {
    std::vector<std::string> messages;
    for (const auto& t : TickerList::Instance().Tickers)
        messages.push_back(t.message);
    return BuildTickerStrip(this, 0, std::move(messages));
}

Routine MainScene::InitTiker(int _key) {
    std::vector<std::string> messages;
    const auto& table = TickerDB::Instance().Tickers;
    if (const auto* rows = table.Find(_key))
        for (const auto& row : *rows)
            messages.push_back(row.tickerMessage);
    // The root and width are passed as parameters, not captured, because the lambda object is gone
    // once this returns while the coroutine keeps its own copies of parameters. The count() test
    // also keeps the lookup from adding an empty entry for an unknown lane.
    if (!Ticker_Root.count(_key) || messages.empty())
        return [](Node* root, float w) -> Routine {
            if (root)
                root->anchoredPosition = {w, 0.f};
            co_return;
        }(Ticker_Root.count(_key) ? Ticker_Root[_key] : nullptr, mCanvas ? mCanvas->GetSize().x : 720.f);
    return BuildTickerStrip(this, _key, std::move(messages));
}

void MainScene::ScrollTicker(int _key, float dt) {
    auto labels = Ticker_Tickers.find(_key);
    if (labels == Ticker_Tickers.end() || labels->second.empty())
        return;
    Node* root = Ticker_Root[_key];
    if (!root)
        return;
    // The whole strip moves through its root; single labels change position just when they wrap.
    root->anchoredPosition.x -= Ticker_Speed[_key] * dt;
    int& idx = Ticker_Idx[_key];
    // The index may be out of range for the current label list, so it is brought back to the first
    // label before use.
    if (idx < 0 || idx >= static_cast<int>(labels->second.size()))
        idx = 0;
    Node* lead = labels->second[idx]->node;
    // The sum is the leading label's right end within the strip. A label at 0 that is 300 wide has
    // passed the left edge once the root is below -300; on a strip 1500 long it then moves to
    // 1500, right behind the last label, and the next label leads.
    if (root->anchoredPosition.x < -(lead->anchoredPosition.x + lead->sizeDelta.x)) {
        lead->anchoredPosition.x += Ticker_MaxLength[_key];
        idx = (idx + 1) % static_cast<int>(labels->second.size());
    }
}

// ---------------------------------------------------------------- banner carousel

void MainScene::SetBannerPos() {
    // Page 0 rests at +_banner_depth, page 1 at 0 and page 2 at -_banner_depth, so a depth of 600
    // gives 600, 0, -600. This sets the target; UpdateBanner does the moving.
    _current_banner_pos = {_banner_depth - _banner_depth * static_cast<float>(_current_banner_id), 0.f};
    for (int i = 0; i < static_cast<int>(BannerIcons.size()) && i <= _max_banner_id; ++i)
        if (BannerIcons[i])
            BannerIcons[i]->SetActive(i == _current_banner_id);
}

// Holds back pointer input on the carousel while something else is open over the hub. The glide
// and the automatic advance in UpdateBanner go on regardless.
bool MainScene::isBannerBlocked() const {
    if (PopupManager::Instance && PopupManager::Instance->isOnPopup())
        return true;
    if (mDialogManager && mDialogManager->isOnDilaog())
        return true;
    if (mBoxRewardManager && mBoxRewardManager->isOnPopup())
        return true;
    if (mBoxSlotPanel && mBoxSlotPanel->isOnPopup())
        return true;
    if (mQuestPopup && mQuestPopup->isOnPopup())
        return true;
    for (Node* n : {BaseQuest, BaseBoss, BaseRank, BaseOption})
        if (n && n->activeSelf())
            return true;
    return false;
}

void MainScene::UpdateBanner(float dt) {
    if (!BannerRoot)
        return;
    // Input comes first so that the target below already includes this frame's drag or page turn.
    if (!isBannerBlocked())
        ScrollBannerNodes();
    // The drag offset is added to the resting place: a press at 300 dragged to 250 pulls the strip
    // 50 to the left. Outside a drag both values are 0.
    const Vector2 target{_current_banner_pos.x + (scroll_banner - scroll_banner_root), _current_banner_pos.y};
    BannerRoot->anchoredPosition = Vector2::Lerp(BannerRoot->anchoredPosition, target, BANNER_GLIDE);
    // The glide only nears its page; the last fractions of a pixel would keep a resting hub
    // redrawing the same picture for seconds.
    if (std::abs(BannerRoot->anchoredPosition.x - target.x) <= BANNER_SNAP &&
        std::abs(BannerRoot->anchoredPosition.y - target.y) <= BANNER_SNAP)
        BannerRoot->anchoredPosition = target;
    // The advance timer stands still while a drag is held, and a new press sets it back to 0.
    if (!scroll_banner_isscroll) {
        _banner_timer += dt;
        if (_banner_timer > BANNER_ADVANCE_SECONDS) {
            _banner_timer = 0.f;
            ++_current_banner_id;
            if (_current_banner_id > _max_banner_id) {
                // Onto the last page's copy before page 0: page 0 then glides in from the right.
                BannerRoot->anchoredPosition.x += BannerWrapDistance();
                _current_banner_id = 0;
            }
        }
        SetBannerPos();
    }
}

// Turns the pointer state into drags, page turns and taps. BannerRoot is used here without a test
// because UpdateBanner has already returned if it is null.
void MainScene::ScrollBannerNodes() {
    if (!BannerArea)
        return;
    const Camera* camera = mCamera ? mCamera : Camera::ui();
    const Vector2 screen = Input::mousePosition();
    const bool inside = BannerArea->ContainsScreenPoint(screen, camera);
    float localX = 0.f;
    {
        Affine2 inv;
        const Vector2 world = camera ? camera->ScreenToWorldPoint(screen) : Vector2{screen.x, 1280.f - screen.y};
        // A matrix that cannot be inverted leaves localX at 0.
        if (BannerArea->GetWorldMatrix().Inverse(inv))
            localX = inv.Apply(world).x;
    }
    // Zeroing both ends of the drag removes its offset from the target, so the strip glides back
    // to its page.
    auto endDrag = [this] {
        scroll_banner_root = 0.f;
        scroll_banner = 0.f;
    };
    // Leaving the area drops the drag without turning a page or counting as a tap.
    if (!inside) {
        scroll_banner_isscroll = false;
        scroll_banner_buttondowntimer = 0.f;
        scroll_banner_isbuttondown = false;
        endDrag();
        return;
    }
    if (Input::GetMouseButtonDown()) {
        scroll_banner_isscroll = true;
        _banner_timer = 0.f;
        // Start and current point are equal, so the strip does not jump on the press.
        scroll_banner_root = scroll_banner = localX;
        scroll_banner_isbuttondown = true;
        scroll_banner_buttondowntimer = BANNER_TAP_SECONDS;
        return;
    }
    if (Input::GetMouseButton() && scroll_banner_isscroll) {
        scroll_banner = localX;
        const float d = std::abs(scroll_banner_root - scroll_banner);
        if (d <= BANNER_SWIPE) {
            scroll_banner_buttondowntimer -= Time::deltaTime;
            // Moving too far or holding too long rules out a tap for the rest of this press, even
            // if the pointer returns to where it began.
            if (d > BANNER_TAP_SLOP || scroll_banner_buttondowntimer <= 0.f)
                scroll_banner_isbuttondown = false;
            return;
        }
        // A drag to the left, from 300 to 200 for example, gives a positive difference and turns
        // to the next page.
        _current_banner_id += (scroll_banner_root - scroll_banner > 0.f) ? 1 : -1;
        if (_current_banner_id > _max_banner_id) {
            // The strip is shifted before the glide starts, so going past the last page keeps
            // moving in the drag's direction instead of running back across the pages.
            BannerRoot->anchoredPosition.x += BannerWrapDistance();
            _current_banner_id = 0;
        } else if (_current_banner_id < 0) {
            BannerRoot->anchoredPosition.x -= BannerWrapDistance();
            _current_banner_id = _max_banner_id;
        }
        SetBannerPos();
        // Ending the drag here limits one press to one page turn, and the later release no longer
        // passes the test for a tap.
        scroll_banner_isscroll = false;
        endDrag();
        return;
    }
    if (Input::GetMouseButtonUp() && scroll_banner_isscroll) {
        // The page index doubles as the package index that the popup looks up in the shop table.
        if (scroll_banner_isbuttondown && !NetworkManager::Instance().UserData.isOnTutorial() && mPackagePopup)
            mPackagePopup->SetPopup(_current_banner_id);
        scroll_banner_isscroll = false;
        scroll_banner_buttondowntimer = 0.f;
        scroll_banner_isbuttondown = false;
        endDrag();
    }
}

} // namespace hero
