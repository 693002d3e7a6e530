#pragma once
#include <string>
#include <vector>

#include "hub/HubListView.h"
#include "hub/HubPanel.h"
#include "kit/RecycledList.h"
#include "kit/ScreenRequest.h"

namespace hero {

class Node;
class Label;
class Image;
class MailList;

// Controller of the mailbox tab (BaseGift).
// Its layout is built by Build (in GiftPanelLayout.cpp) under the root the hub
// frame made for it ("BaseGift").
// The frame sends RequestMailList when the tab opens and calls SetGiftUIInfo() on success.
// Hooks: OnHubFrame (while shown) = the recycled rows follow the scroll.
class GiftPanel : public HubPanel {
public:
    static constexpr const char* ROOT_NAME = "BaseGift";
    static constexpr float ROW_HEIGHT = 120.f;
    static constexpr int ROW_COUNT = 9;

    static constexpr const char* TEXT_GOLD = "골드 x";
    static constexpr const char* TEXT_CASH = "보석 x";
    static constexpr const char* TEXT_BOX = "상자 x";
    static constexpr const char* TEXT_RANDOM_BOX = "무작위 상자 x";
    static constexpr const char* TEXT_EMPTY = "받은 우편이 없습니다.";
    // The list did not arrive: the tab itself is the retry.
    static constexpr const char* TEXT_LIST_FAILED = "우편함을 불러오지 못했어요.\n우편 탭을 다시 눌러주세요.";

    // Fills `root` with the panel's widgets and attaches the controller to it.
    static GiftPanel* Build(Node* root);

    Node* Root = nullptr;
    HubListView GiftList;
    Node* GiftListRoot = nullptr;
    std::vector<Node*> GiftNodes;
    Label* GiftLabelEmpty = nullptr;
    int GiftCurrentScrollIdx = 0;
    RecycledList Rows;

    void OnHubCreate() override;
    void OnHubFrame(float dt) override;

    void SetGiftUIInfo();
    // The mail list request failed: the panel says so instead of an empty list.
    void SetGiftListFailed();
    void SetGiftListScrollNodes();
    void SetGiftNodeInfo(Node* _base, const MailList& list, int index);
    void GetMailGift(int _idx);
    // The row buttons: act on the mail whose index the row shows.
    void OnRowReceive(Node* row);
    void OnRowAD(Node* row);

    // The title of a mail's row, or none when the gift cannot be described.
    static bool DescribeGift(int giftType, int amount, int reserveInt, std::string* title);

private:
    ScreenRequest request_{this};
};

} // namespace hero
