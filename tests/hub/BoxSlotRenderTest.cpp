// The box slots, the bonus slots, the box popup and the reward presentation rendered as a player
// sees them. The pictures go to HERO_SCREENSHOT_DIR when set (docs/screenshots come from there),
// else next to the build.
#include "HubFixture.h"

#include <cstdlib>
#include <fstream>

#include "hub/BoxRewardManager.h"
#include "hub/BoxSlotPanel.h"
#include "platform/backend/sdl/SdlScreenshot.h"
#include "platform/engine/Random.h"
#include "state/BoxList.h"

namespace hero::test {
namespace {

class BoxSlotRender : public HubFixture {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 0);
        HubFixture::SetUp();
        Random::InitState(9);
        const char* dir = std::getenv("HERO_SCREENSHOT_DIR");
        outDir = dir && *dir ? dir : std::string(HERO_BINARY_DIR) + "/screenshots";
        std::filesystem::create_directories(outDir);
        bool loaded = false;
        NetworkManager::Instance().RequestLoadDB([&](const JsonValue&) { loaded = true; }, [](int, const std::string&) {},
                                                 [](const std::string&) {});
        ASSERT_TRUE(StepUntil([&] { return loaded; }));
        LoginAndOpenHub();
    }
    void TearDown() override {
        SdlScreenshot::Release();
        HubFixture::TearDown();
    }
    // Writes the frame and checks that it is a full-size PNG with real content.
    void Shot(const std::string& name) {
        std::string path = outDir + "/" + name;
        std::string error;
        ASSERT_TRUE(SdlScreenshot::RenderToPng(Engine::Get(), path, error)) << error;
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A screen of plain boxes compresses to a few kilobytes.
        ASSERT_GT(bytes.size(), 20000u) << path;
        EXPECT_EQ(bytes.substr(1, 3), "PNG");
    }
    std::string outDir;
};

TEST_F(BoxSlotRender, SlotsPopupAndPresentation) {
    BoxSlotPanel* boxes = hub->mBoxSlotPanel;
    BoxRewardManager* reward = hub->mBoxRewardManager;
    Seconds(0.5f);
    Shot("hub_box_slots.png");

    boxes->SetBoxPopup(2);
    Frames(2);
    Shot("hub_box_popup_open_now.png");
    boxes->SetOffBoxPopup();
    boxes->SetBoxPopup(1);
    Frames(2);
    Shot("hub_box_popup_start.png");
    boxes->SetOffBoxPopup();

    boxes->ShowBuffArea();
    Frames(2);
    Shot("hub_buff_slots.png");
    boxes->ShowBoxArea();

    // A collected box: the box opening, the flight and the full board.
    Tap("BtnComplete");
    ASSERT_TRUE(StepUntil([&] { return reward->isOnReward(); }));
    Seconds(0.5f);
    Shot("box_reward_opening.png");
    ASSERT_TRUE(StepUntil([&] { return reward->RewardBase->activeSelf(); }));
    Frames(4);
    Shot("box_reward_flying.png");
    reward->SetReward(*JsonValue::Parse(
        R"({"rewardGold":1250,"rewardCash":12,"rewardItemID":101,"rewardEquipID":12,"boxType":4})"));
    Seconds(1.1f);
    reward->SkipEffect();
    Frames(2);
    Shot("box_reward_board.png");
}

} // namespace
} // namespace hero::test
