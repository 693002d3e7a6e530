// The news ticker and the banner carousel over stepped time.
#include "tests/hub/HubFixture.h"

#include <cmath>

#include "hub/PackagePopup.h"
#include "platform/engine/Image.h"
#include "state/TickerList.h"

namespace hero::test {
namespace {

// Steps the opened hub through frames of chosen length and compares strip positions, page numbers
// and popup state with values worked out by hand. The ticker tests that need their own lines edit
// the shared TickerList after login and before opening the hub again, since a strip already built
// ignores later edits. The banner tests queue pointer events on the backend and run frames so the
// hub can react to them. Expected positions are in canvas units, with 720 as the canvas width.
class Ticker : public HubFixture {
protected:
    std::vector<Label*>& Labels() { return hub->Ticker_Tickers[0]; }
    float RootX() { return hub->Ticker_Root_Main->anchoredPosition.x; }
};

TEST_F(Ticker, TheStripHoldsWholePassesAndScrollsWithoutAGap) {
    LoginAndOpenHub();
    const auto& messages = TickerList::Instance().Tickers;
    ASSERT_GE(messages.size(), 2u) << "the sample server has ticker lines";
    Frames(80);
    const auto& labels = Labels();
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.size() % messages.size(), 0u) << "whole passes over the list";
    EXPECT_GT(hub->Ticker_MaxLength[0], 2.f * 720.f);
    float x = 0.f;
    for (size_t i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(labels[i]->text(), messages[i % messages.size()].message);
        EXPECT_FLOAT_EQ(labels[i]->node->anchoredPosition.x, x) << i;
        EXPECT_FLOAT_EQ(labels[i]->node->sizeDelta.x, labels[i]->GetPreferredWidth()) << i;
        // The gap is added after the last label too, so x ends as the length of one full cycle,
        // which is what Ticker_MaxLength must hold.
        x += labels[i]->GetPreferredWidth() + MainScene::TICKER_GAP;
    }
    EXPECT_FLOAT_EQ(hub->Ticker_MaxLength[0], x);

    // 100 units a second of frame time.
    const float before = RootX();
    Frames(10, 0.1f);
    EXPECT_NEAR(RootX(), before - 100.f, 0.01f);

    // The leading label goes to the end of the strip once it has left on the left.
    Label* first = labels[0];
    const float firstX = first->node->anchoredPosition.x;
    // Root position at which the first label's right edge reaches x 0: a label at 0 that is 300
    // wide has left when the root is at -300.
    const float leaveAt = -(firstX + first->node->sizeDelta.x);
    ASSERT_TRUE(StepUntil([&] { return hub->Ticker_Idx[0] == 1; }, 60.f, 0.05f));
    EXPECT_LT(RootX(), leaveAt);
    // One 0.05 s frame at 100 units a second moves 5 units, so the root can pass the leaving point
    // by at most 5; the extra 0.1 absorbs float error.
    EXPECT_GT(RootX(), leaveAt - 5.1f);
    // Moving by the full cycle length puts the label one gap behind the last one, which keeps the
    // spacing even across the seam.
    EXPECT_FLOAT_EQ(first->node->anchoredPosition.x, firstX + hub->Ticker_MaxLength[0]);
}

TEST_F(Ticker, AnEmptyListLeavesTheStripOffScreen) {
    LoginAndOpenHub();
    TickerList::Instance().Tickers.clear();
    OpenHub();
    // Three seconds would carry a moving strip 300 units, so an unchanged 720 shows that nothing
    // scrolls.
    Frames(30, 0.1f);
    EXPECT_TRUE(Labels().empty());
    EXPECT_FLOAT_EQ(RootX(), 720.f);
}

TEST_F(Ticker, OneShortLineIsRepeatedPastTwoCanvasWidths) {
    LoginAndOpenHub();
    TickerList::Instance().Tickers.clear();
    TickerList::Instance().Tickers.emplace_back();
    TickerList::Instance().Tickers.back().message = "뉴스";
    OpenHub();
    Frames(40);
    const float step = Labels().front()->GetPreferredWidth() + MainScene::TICKER_GAP;
    // Smallest count whose total is strictly more than 1440. A step of 100 gives 14 + 1 = 15
    // labels; a step of 120 divides evenly and still needs 13.
    const size_t needed = static_cast<size_t>(2.f * 720.f / step) + 1;
    EXPECT_EQ(Labels().size(), needed);
    // Answers that change the list later do not reach the strip already built.
    TickerList::Instance().Tickers.clear();
    Frames(40);
    EXPECT_EQ(Labels().size(), needed);
}

class Banner : public HubFixture {
protected:
    Vector2 Centre() { return hub->BannerArea->GetScreenRect().Center(); }
    float StripX() { return hub->BannerRoot->anchoredPosition.x; }
    // The page whose picture the area's centre shows, as a fraction over the cycle of five
    // (4.5 is half way from the last page to the first).
    float Seen() {
        const float pages = static_cast<float>(hub->_max_banner_id + 1);
        const float slot = (476.f - StripX()) / 476.f;
        return std::fmod(std::fmod(slot, pages) + pages, pages);
    }
    // A difference of Seen() values, the short way round the cycle.
    float Circular(float d) {
        const float pages = static_cast<float>(hub->_max_banner_id + 1);
        d = std::fmod(d, pages);
        if (d > pages / 2.f)
            d -= pages;
        if (d < -pages / 2.f)
            d += pages;
        return d;
    }
    void Drag(float dx, int steps = 8) {
        Vector2 p = Centre();
        backend.QueuePointerDown(p);
        Frames(1);
        for (int i = 1; i <= steps; ++i) {
            backend.QueuePointerMove({p.x + dx * i / steps, p.y});
            Frames(1, 0.01f);
        }
        backend.QueuePointerUp({p.x + dx, p.y});
        Frames(2, 0.01f);
    }
    int ShownDot() {
        int shown = -1;
        for (int i = 0; i < static_cast<int>(hub->BannerIcons.size()); ++i)
            if (hub->BannerIcons[i]->activeSelf())
                shown = shown == -1 ? i : 99;
        return shown;
    }
};

TEST_F(Banner, AdvancesEveryFiveSecondsAndWrapsToTheFirstPage) {
    LoginAndOpenHub();
    EXPECT_EQ(hub->_current_banner_id, 0);
    EXPECT_FLOAT_EQ(StripX(), 476.f);
    EXPECT_EQ(ShownDot(), 0);
    Frames(99, 0.05f);  // 4.95 s
    EXPECT_EQ(hub->_current_banner_id, 0);
    Frames(3, 0.05f);
    EXPECT_EQ(hub->_current_banner_id, 1);
    EXPECT_EQ(ShownDot(), 1);
    EXPECT_FLOAT_EQ(hub->_current_banner_pos.x, 0.f);
    // The strip glides toward the page.
    Frames(80, 0.05f);
    EXPECT_NEAR(StripX(), 0.f, 1.f);
    // It comes to rest on the page well before the next advance: a strip still creeping by
    // fractions of a pixel would keep the window redrawing a picture that does not move.
    Frames(10, 0.05f);
    EXPECT_FLOAT_EQ(StripX(), 0.f);
    for (int page = 2; page <= 4; ++page)
        ASSERT_TRUE(StepUntil([&] { return hub->_current_banner_id == page; }, 30.f, 0.05f));
    Frames(80, 0.05f);
    EXPECT_NEAR(StripX(), -1428.f, 1.f);
    // From the last page the first glides in from the right, as every advance does: what the
    // area shows moves on a little each frame, never by a jump.
    float seen = Seen();
    int sinceWrap = -1;
    for (int i = 0; i < 400 && sinceWrap < 60; ++i) {
        Frames(1, 0.05f);
        const float step = Circular(Seen() - seen);
        ASSERT_GE(step, -0.001f) << "frame " << i << ": the strip went backwards";
        ASSERT_LT(step, 0.2f) << "frame " << i << ": the strip jumped " << step << " pages";
        seen = Seen();
        if (sinceWrap >= 0 || hub->_current_banner_id == 0)
            ++sinceWrap;
    }
    ASSERT_EQ(sinceWrap, 60) << "the carousel never wrapped";
    ASSERT_EQ(hub->_current_banner_id, 0);
    EXPECT_EQ(ShownDot(), 0);
    EXPECT_NEAR(StripX(), 476.f, 1.f) << "page 0's own place";
    EXPECT_NEAR(Circular(Seen()), 0.f, 0.01f);
}

TEST_F(Banner, TheStripsEndsCopyThePagesBeyondThem) {
    LoginAndOpenHub();
    // What a wrap lands on must look like the page it stands for.
    auto look = [this](const char* name) {
        Node* page = hub->BannerRoot->Find(name);
        EXPECT_NE(page, nullptr) << name;
        if (!page)
            return std::pair<const Sprite*, std::string>{};
        return std::pair{page->GetComponent<Image>()->sprite, page->Find("Label")->GetComponent<Label>()->text()};
    };
    EXPECT_EQ(look("BannerCopyLast"), look("Banner4"));
    EXPECT_EQ(look("BannerCopyFirst"), look("Banner0"));
    EXPECT_FLOAT_EQ(hub->BannerRoot->Find("BannerCopyLast")->anchoredPosition.x, -952.f);
    EXPECT_FLOAT_EQ(hub->BannerRoot->Find("BannerCopyFirst")->anchoredPosition.x, 1904.f);
}

TEST_F(Banner, SwipesChangeThePageBothWaysAndWrap) {
    LoginAndOpenHub();
    Drag(-200.f);
    EXPECT_EQ(hub->_current_banner_id, 1);
    EXPECT_FALSE(hub->scroll_banner_isscroll);
    EXPECT_FLOAT_EQ(hub->scroll_banner_root, 0.f);
    Drag(200.f);
    EXPECT_EQ(hub->_current_banner_id, 0);
    Frames(100);
    // Backwards past page 0 the strip lands on page 0's copy beyond page 4, then page 4 glides
    // in from the left; forwards past page 4 the other way round.
    const float before = Seen();
    Drag(200.f);
    EXPECT_EQ(hub->_current_banner_id, 4);
    EXPECT_LT(std::abs(Circular(Seen() - before)), 0.6f) << "the wrap jumped";
    Frames(100);
    EXPECT_NEAR(StripX(), -1428.f, 1.f);
    const float atFour = Seen();
    Drag(-200.f);
    EXPECT_EQ(hub->_current_banner_id, 0);
    EXPECT_LT(std::abs(Circular(Seen() - atFour)), 0.6f) << "the wrap jumped";
    Frames(100);
    EXPECT_NEAR(StripX(), 476.f, 1.f);
    EXPECT_FALSE(hub->mPackagePopup->isOnPopup()) << "a swipe is no tap";
}

TEST_F(Banner, OnlyAQuickStillPressIsATap) {
    LoginAndOpenHub();
    struct Case {
        const char* name;
        std::function<void()> press;
        bool opens;
    };
    const Case cases[] = {
        {"quick tap", [this] { TapAt(Centre()); }, true},
        {"held still", [this] {
             backend.QueuePointerDown(Centre());
             // Twenty frames at 1/60 s hold the press for a third of a second, too long for a tap
             // even without movement.
             Frames(20, 1.f / 60.f);
             backend.QueuePointerUp(Centre());
             Frames(2);
         }, false},
        {"moved 100 and released", [this] { Drag(-100.f, 4); }, false},
        {"moved 12 and released", [this] { Drag(-12.f, 2); }, true},
        {"in the tutorial", [this] {
             NetworkManager::Instance().UserData.memberGrade = 1;
             TapAt(Centre());
             NetworkManager::Instance().UserData.memberGrade = 2;
         }, false},
        {"under the options popup", [this] {
             hub->BaseOption->SetActive(true);
             TapAt(Centre());
             hub->BaseOption->SetActive(false);
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one hub, so a popup opened by the previous case has to be closed before
        // the next press.
        hub->mPackagePopup->OnEscape();
        const int page = hub->_current_banner_id;
        c.press();
        EXPECT_EQ(hub->mPackagePopup->isOnPopup(), c.opens);
        // A move of 100 is too far for a tap but too short to turn the page, unlike the 200 used
        // by the swipe test.
        EXPECT_EQ(hub->_current_banner_id, page);
    }
}

} // namespace
} // namespace hero::test
