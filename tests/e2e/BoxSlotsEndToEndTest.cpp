// Box slots as a player uses them: the built `hero` in its scripted headless mode against a real
// hero-server, an account past the tutorial, boxes collected, opened for gems, opened after a
// video and started; the server's clock stepped forward between sessions; the account checked in
// the server's own store afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/game/GameServer.h"
#include "server/store/AccountStore.h"
#include "tests/support/HeadlessRun.h"
#include "tests/support/StoredAccount.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using hero::test::Session;

constexpr int NET = 20000; // frames a script gives the network (the runner steps frames fast)
const std::string DEVICE = "e2e-box-device";

// Screen points (y down) of the slots on the main panel: the area's centre is 300 below the
// screen's, slots 136 apart; an action button sits 52 below a slot's centre.
constexpr int SLOT_Y = 940;
int SlotX(int slotNo) { return 360 + 136 * (slotNo - 3); }

std::string Grouped(std::int64_t v) {
    std::string digits = std::to_string(v), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

class BoxSlotsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        hero = std::string(HERO_BINARY_DIR) + "/hero";
        if (!fs::exists(hero))
            GTEST_SKIP() << "the hero program is not built";
        root = hero::test::FreshTestFolder("hero_e2e_box");
        options.dataDir = (root / "server").string();
        options.tablesDir = std::string(HERO_SOURCE_DIR) + "/server/data";
        options.randomSeed = 4;
        options.devAccounts = {{DEVICE, "상자왕"}};
        server = std::make_unique<heroserver::GameServer>();
        std::string error;
        ASSERT_TRUE(server->Start(options, &error)) << error;
    }
    void TearDown() override {
        if (server)
            server->Stop();
        fs::remove_all(root);
    }

    Session Play(const std::string& steps) {
        std::string scriptFile = (root / ("script" + std::to_string(++runs) + ".json")).string();
        std::ofstream(scriptFile) << "[" << steps << "]";
        hero::test::HeadlessRun run;
        run.program = hero;
        run.args = {"--headless", "--script", scriptFile, "--data-dir", (root / "client").string(),
                    "--game-url", "http://127.0.0.1:" + std::to_string(server->Port()),
                    "--signin-outcome", "fail", "--device-id", DEVICE, "--seed", "5", "--log-level", "warn"};
        run.env = {{"HERO_AD_SECONDS", "1"}};
        return hero::test::RunHeadless(run);
    }

    // The account as hero-server keeps it (read from its store while it is idle).
    heroserver::Account Stored() {
        auto account = hero::test::StoredAccount(options.dataDir, DEVICE);
        EXPECT_TRUE(account.has_value());
        return account ? *account : heroserver::Account{};
    }
    static int SlotState(const heroserver::Account& a, int slotNo) {
        for (const auto& s : a.slots)
            if (s.slotNo == slotNo)
                return s.slotState;
        return -99;
    }

    static std::string Wait(int frames = NET) { return R"({"wait_frames": )" + std::to_string(frames) + "}"; }
    static std::string Tap(int x, int y) { return R"({"tap": [)" + std::to_string(x) + ", " + std::to_string(y) + "]}"; }
    // Title, touch, the guest offer accepted: the hub.
    static std::string ToTheHub() {
        return Wait() + R"(, {"wait_seconds": 4}, {"tap_node": "TitleBase"}, )" + Wait() +
               R"(, {"tap_node": "PopupOkButton"}, )" + Wait() + R"(, {"wait_seconds": 1})";
    }
    // The presentation: the box opens, a press skips the flight, the board is read, then closed.
    static std::string Presentation() {
        return Wait() + R"(, {"wait_seconds": 1.2}, )" + Tap(360, 300) +
               R"(, {"wait_frames": 5}, {"snapshot": true}, {"tap_text": "확인"}, {"wait_frames": 5})";
    }

    std::string hero;
    fs::path root;
    heroserver::GameServerOptions options;
    std::unique_ptr<heroserver::GameServer> server;
    int runs = 0;
};

TEST_F(BoxSlotsEndToEnd, CollectOpenNowOpenAfterAVideoThenWaitOutATimer) {
    const heroserver::Account before = Stored();
    ASSERT_EQ(SlotState(before, 1), 1);
    ASSERT_EQ(SlotState(before, 2), 2);
    ASSERT_EQ(SlotState(before, 3), 4);
    ASSERT_EQ(SlotState(before, 4), 5);

    std::string steps = ToTheHub() + R"(, {"snapshot": true}, {"tap_node": "BtnComplete"}, )" + Presentation() +
                        // The running box: its popup, open now for gems.
                        ", " + Tap(SlotX(2), SLOT_Y) + R"(, {"wait_frames": 5}, {"snapshot": true}, {"tap_text": "바로 열기"}, )" +
                        Presentation() +
                        // The video box: its popup, the video, then the box.
                        ", " + Tap(SlotX(4), SLOT_Y + 52) + R"(, {"wait_frames": 5}, {"tap_text": "광고 보기"}, {"wait_seconds": 2}, )" +
                        Presentation() +
                        // The waiting box starts its timer.
                        ", " + Tap(SlotX(1), SLOT_Y) + R"(, {"wait_frames": 5}, {"tap_text": "열기 시작"}, )" + Wait() +
                        R"(, {"snapshot": true})";
    Session first = Play(steps);
    ASSERT_EQ(first.status, 0);
    EXPECT_EQ(first.Missed(), 0);
    auto snaps = first.Of("snapshot");
    ASSERT_EQ(snaps.size(), 6u);
    EXPECT_EQ(snaps[0].value("scene", ""), "MainScene");
    for (const char* label : {"3시간", "열기", "▶ 광고", "빈 슬롯"})
        EXPECT_TRUE(Session::HasLabel(snaps[0], label)) << label;
    EXPECT_TRUE(Session::HasLabel(snaps[2], "일반 상자")) << "the open-now popup";
    EXPECT_TRUE(Session::HasLabel(snaps[2], "바로 열기"));
    for (const char* protocol : {"protocolMemberSlotOpenU", "protocolMemberSlotOpenCashU", "protocolMemberSlotOpenADU",
                                 "protocolMemberSlotOpenStartU"}) {
        EXPECT_EQ(first.Requests(protocol), 1) << protocol;
        EXPECT_EQ(first.Answers(protocol, 1), 1) << protocol;
    }
    // A press skipped each flight: the board was full and its exit button up.
    for (size_t i : {1u, 3u, 4u}) {
        EXPECT_TRUE(Session::HasLabel(snaps[i], "상자 열기")) << i;
        EXPECT_TRUE(Session::HasLabel(snaps[i], "확인")) << i;
    }

    const heroserver::Account mid = Stored();
    EXPECT_EQ(SlotState(mid, 2), -1);
    EXPECT_EQ(SlotState(mid, 3), -1);
    EXPECT_EQ(SlotState(mid, 4), -1);
    EXPECT_EQ(SlotState(mid, 1), 2) << "the waiting box is opening";
    // Three boxes paid at least their table's smallest gold; gems went down by the open-now price
    // and up by what the boxes held.
    EXPECT_GE(mid.member.gold, before.member.gold + 800 + 300 + 100);
    EXPECT_TRUE(Session::HasLabel(snaps[5], Grouped(mid.member.gold))) << "the top bar shows the account's gold";
    EXPECT_TRUE(Session::HasLabel(snaps[5], Grouped(mid.member.cash)));
    EXPECT_TRUE(Session::HasLabelStarting(snaps[5], "02시간") || Session::HasLabelStarting(snaps[5], "03시간"));

    // Three hours on the server's clock: the next session finds the box ready and collects it.
    server->AdvanceClock(3LL * 3600 * 1000 + 5000);
    Session second = Play(ToTheHub() + R"(, {"snapshot": true}, {"tap_node": "BtnComplete"}, )" + Presentation() +
                          R"(, {"snapshot": true})");
    ASSERT_EQ(second.status, 0);
    EXPECT_EQ(second.Missed(), 0);
    auto later = second.Of("snapshot");
    ASSERT_EQ(later.size(), 3u);
    EXPECT_TRUE(Session::HasLabel(later[0], "열기")) << "ready to collect";
    EXPECT_EQ(second.Answers("protocolMemberSlotOpenU", 1), 1);
    const heroserver::Account after = Stored();
    EXPECT_EQ(SlotState(after, 1), -1);
    EXPECT_GE(after.member.gold, mid.member.gold + 300);
    EXPECT_TRUE(Session::HasLabel(later[2], Grouped(after.member.gold)));
}

} // namespace
