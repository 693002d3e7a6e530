// Quests, ranking, mailbox and boss list as a player runs them: the built `hero --headless
// --script` against a real hero-server on loopback, with an account past the tutorial.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/game/GameServer.h"
#include "server/store/AccountStore.h"
#include "tests/support/HeadlessRun.h"
#include "tests/support/HubScriptFixture.h"
#include "tests/support/StoredAccount.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using hero::test::Session;

// One account is meant throughout, so the same id goes to the server's developer accounts, the
// client's --device-id and the store lookup.
const char* const DEVICE = "quests-e2e-device";

class QuestsEndToEnd : public hero::test::HubScriptFixture {
protected:
    QuestsEndToEnd() : HubScriptFixture("hero_quests_e2e", DEVICE) { printWidth = 400; }
    void Configure(heroserver::GameServerOptions& o) override { o.seedRanking = true; }

    // Opens the quest and taps through its dialogue to the end button.
    static std::string OpenQuestThroughDialogue() {
        std::string s = R"({"tap_node": "BtnQuest"}, {"wait_frames": 10})";
        for (int i = 0; i < 40; ++i)
            s += R"(, {"tap": [360, 400]}, {"wait_frames": 3})";
        return s + R"(, {"tap_node": "BtnDialogEnd"}, {"wait_frames": 10})";
    }

    // state is 0 for a quest not yet accepted, 1 while it runs and 2 once its goal is reached. The
    // -1 stands for no stored account, so it cannot be taken for one of them.
    struct Progress {
        int state = -1, progress = 0, questID = 0, trainingType = 0;
        int64_t gold = 0;
    };
    // The result is a copy from the time of the call; it has to be read again after a session to
    // see that session's effect.
    Progress Read() {
        Progress p;
        if (auto a = hero::test::StoredAccount(options.dataDir, DEVICE)) {
            p.state = a->quest.state;
            p.progress = a->quest.progress;
            p.questID = a->quest.questID;
            p.trainingType = a->member.nextTrainingType;
            p.gold = a->member.gold;
        }
        return p;
    }
    // Taps for one training bout of the announced type (hits to fill the bar, each a wind-up and
    // a strike).
    static int TapsForBout(int type) {
        std::ifstream in(std::string(HERO_SOURCE_DIR) + "/server/data/configDB.json");
        Json d = Json::parse(in);
        int count = 20;
        for (const Json& row : d["configDB"])
            if (row["configID"] == 33)
                for (const Json& i : row["configString"]["info"])
                    if (i["type"] == type)
                        count = i["count"];
        // A count of 20 gives steps of 5, which reach 100 after 20 hits, so 40 taps are returned.
        // For counts that do not divide 100 evenly, float rounding may add a hit.
        const float step = 100.f / static_cast<float>(count);
        int hits = 0;
        for (float p = 0.f; p < 100.f; p += step)
            ++hits;
        return 2 * hits;
    }
};

TEST_F(QuestsEndToEnd, AcceptAQuestTrainToItsGoalAndCollectTheReward) {
    Session accept = Play(OpenQuestThroughDialogue() + R"(, {"snapshot": true}, {"tap_node": "BtnOK"}, )" + Net() +
                          R"(, {"wait_frames": 5}, {"snapshot": true})");
    ASSERT_EQ(accept.status, 0);
    EXPECT_EQ(accept.Requests("protocolMemberQuestStartU"), 1);
    Progress p = Read();
    ASSERT_EQ(p.state, 1) << "the quest was not started";
    const int quest = p.questID;

    // The first quest trains: play bouts from the training tab, one per session, until it is done.
    for (int bout = 0; bout < 10 && Read().state == 1; ++bout) {
        // The server lives in this process, so the test moves its clock forward between bouts
        // instead of waiting.
        server.AdvanceClock(2000);
        std::string s = R"({"tap_node": "BtnQuest"}, {"wait_frames": 5}, {"tap_node": "BtnMove"}, {"wait_frames": 30}, {"screenshot": ")" + (root / ("bout" + std::to_string(bout) + ".png")).string() + R"("})";
        // Taps to spare: the bout in hand may be a harder target than its type alone says.
        for (int i = 0, n = 2 * TapsForBout(Read().trainingType); i < n; ++i)
            s += R"(, {"tap_node": "TrainingInputArea"}, {"wait_frames": 25})";
        // With a count of 20 the doubled 80 taps take about 2000 frames; the waits after them
        // leave time for the finish request to be answered.
        s += ", " + Net() + R"(, {"wait_seconds": 2}, {"snapshot": true})";
        Session train = Play(s);
        ASSERT_EQ(train.status, 0);
        // At least one, because the spare taps may finish a further bout. Fatal, since without a
        // finished bout the quest cannot advance.
        ASSERT_GE(train.Requests("protocolTrainingFinish"), 1) << "bout " << bout;
    }
    p = Read();
    ASSERT_EQ(p.state, 2) << "training did not complete the quest";
    // Taken after the last bout, so the later comparison shows the quest's reward and not gold
    // that changed during training.
    const int64_t gold = p.gold;

    Session collect = Play(OpenQuestThroughDialogue() + R"(, {"tap_node": "BtnOK"}, )" + Net() +
                           R"(, {"wait_frames": 5}, {"snapshot": true})");
    ASSERT_EQ(collect.status, 0);
    EXPECT_EQ(collect.Requests("protocolMemberQuestRewardU"), 1);
    p = Read();
    EXPECT_NE(p.questID, quest) << "the next quest follows";
    EXPECT_EQ(p.state, 0);
    EXPECT_GT(p.gold, gold) << "the reward was paid";
}

TEST_F(QuestsEndToEnd, RankingOnEachTabMailAndBoxMailCollectedAndABossStarted) {
    Session run = Play(R"({"tap_node": "BtnRank"}, )" + Net() + R"(, {"wait_frames": 5}, {"snapshot": true},
        {"tap_node": "BtnRankTab1"}, {"wait_frames": 5}, {"snapshot": true},
        {"tap_node": "BtnRankTab2"}, {"wait_frames": 5}, {"snapshot": true},
        {"back": true}, {"wait_frames": 5},
        {"tap_node": "BtnStateGift"}, )" + Net() + R"(, {"wait_frames": 5}, {"snapshot": true},
        {"tap_node": "BtnReceive"}, )" + Net() + R"(, {"wait_frames": 5}, {"snapshot": true},
        {"tap_node": "PopupOkButton"}, {"wait_frames": 5},
        {"tap_node": "BtnStateMain"}, {"wait_frames": 30},
        {"tap_node": "BtnBoss"}, {"wait_frames": 5}, {"snapshot": true}, {"wait_text": "도전"}, {"tap_text": "도전"},
        {"wait_frames": 300}, {"snapshot": true})");
    ASSERT_EQ(run.status, 0);
    auto snaps = run.Snapshots();
    ASSERT_GE(snaps.size(), 7u);
    // Past the hand-over the boss fight runs on; the session ends a few seconds into it.
    EXPECT_EQ(run.Requests("protocolMemberRankListR"), 1);
    EXPECT_TRUE(Session::HasLabel(snaps[0], "일일랭킹"));
    EXPECT_TRUE(Session::HasLabel(snaps[0], "불꽃주먹")) << "the seeded players fill the list";
    EXPECT_TRUE(Session::HasLabel(snaps[1], "파워랭킹"));
    EXPECT_TRUE(Session::HasLabel(snaps[2], "일일랭킹 보상"));
    EXPECT_TRUE(Session::HasLabel(snaps[2], "4 ~ 10등"));
    EXPECT_TRUE(Session::HasLabel(snaps[3], "골드 x1,000"));
    EXPECT_EQ(run.Requests("protocolMemberMailU"), 1);
    EXPECT_FALSE(Session::HasLabel(snaps[4], "골드 x1,000")) << "the collected mail left the list";
    EXPECT_TRUE(run.SawPopup("우편을 받았습니다."));
    EXPECT_EQ(run.Requests("protocolMemberBossStartU"), 1);
    EXPECT_EQ(run.Count("scene_loaded", "scene", "BossScene"), 1) << "the start hands over to the boss scene";

    // Collected once, gone for good in the next session too.
    Session box = Play(R"({"tap_node": "BtnStateGift"}, )" + Net() + R"(, {"wait_frames": 5}, {"snapshot": true})");
    ASSERT_EQ(box.status, 0);
    auto list = box.Snapshots();
    ASSERT_FALSE(list.empty());
    EXPECT_FALSE(Session::HasLabel(list.back(), "골드 x1,000")) << "collected once, gone for good";
    // Mails after the first collection: gems, a face, the box, the video gift; collect three rows.
    Session boxes = Play(R"({"tap_node": "BtnStateGift"}, )" + Net() + R"(, {"wait_frames": 5},
        {"tap_node": "BtnReceive"}, )" + Net() + R"(, {"wait_frames": 5}, {"tap_node": "PopupOkButton"}, {"wait_frames": 5},
        {"tap_node": "BtnReceive"}, )" + Net() + R"(, {"wait_frames": 5}, {"tap_node": "PopupOkButton"}, {"wait_frames": 5},
        {"tap_node": "BtnReceive"}, )" + Net() + R"(, {"wait_frames": 30}, {"snapshot": true})");
    ASSERT_EQ(boxes.status, 0);
    EXPECT_EQ(boxes.Requests("protocolMemberMailU"), 3);
    // The gems and the face answer with a message; the box opens in the reward presentation instead.
    EXPECT_EQ(boxes.Count("popup", "text", "우편을 받았습니다."), 2);
    EXPECT_FALSE(Session::HasLabel(boxes.Snapshots().back(), "상자 x1")) << "the box mail was collected";
}

} // namespace
