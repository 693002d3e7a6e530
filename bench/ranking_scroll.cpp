// Scrolling a ranking of 1,000 players in the hub, headless: every frame the list moves on and
// the recycled rows follow it (about one row refilled every few frames, as a finger drags).
// Target: under 0.2 ms of CPU per frame.
#include <benchmark/benchmark.h>

#include <string>

#include "hub/MainScene.h"
#include "hub/RankingPopup.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/engine/Resources.h"
#include "platform/engine/SceneManager.h"
#include "protocol/NetworkManager.h"

namespace {

using namespace hero;

// Brings up the real hub, hands its ranking popup a generated answer and times engine steps while
// the list is moved by hand. The order matters: the hub must have loaded before its popup can be
// reached, and the answer goes in before the list is laid out and shown. The timed loop then
// writes the scroll position itself, with no touch input, and watches the popup's scroll index to
// count row changes.
constexpr int PLAYERS = 1000;

JsonValue RankingAnswer() {
    std::string list;
    for (int i = 0; i < PLAYERS; ++i) {
        if (i)
            list += ",";
        // Values vary by row but stay predictable: i = 0 gives rank 1, 100000 points, boss level
        // 50 and skin -1; i = 17 gives rank 18, 99983 points, boss level 33 and skin -2.
        list += R"({"rank":)" + std::to_string(i + 1) + R"(,"nickname":"용사)" + std::to_string(i) +
                R"(","rankingPoint":)" + std::to_string(100000 - i) + R"(,"bossLevel":)" + std::to_string(50 - i % 50) +
                R"(,"avrAttackPointPerSecond":)" + std::to_string(9000 - i) + R"(,"skinID":)" +
                std::to_string(-1 - i % 16) + R"(,"shirtsID":-1,"pantsID":-1,"faceID":28,"hairID":7,"headID":39,"decoID":11})";
    }
    return *JsonValue::Parse(R"({"listMemberRankToday":[)" + list + R"(],"listMemberRankTotal":[)" + list +
                             R"(],"memberRankToday":{"rank":500,"nickname":"나","rankingPoint":1}})");
}

void BM_RankingScrollFrame(benchmark::State& state) {
    Engine::Reset();
    HeadlessBackend backend;
    Engine::Get().SetBackend(&backend);
    Resources::SetAssetsRoot(std::string(HERO_SOURCE_DIR) + "/assets");
    Application::SetPersistentDataPath("/tmp");
    UserDatas& u = NetworkManager::Instance().UserData;
    u.nickname = "용사";
    u.memberGrade = 2;
    MainScene::Register();
    SceneManager::LoadScene(MainScene::SCENE_NAME);
    for (int i = 0; i < 120; ++i)
        Engine::Get().Step(1.f / 60.f);
    MainScene* hub = MainScene::Instance;
    if (!hub || !hub->mRankingPopup) {
        state.SkipWithError("the hub did not come up");
        return;
    }
    RankingPopup* rank = hub->mRankingPopup;
    rank->SetRankAnswer(RankingAnswer());
    rank->SetRankUIInfo();
    rank->Root->SetActive(true);
    Node* content = rank->RankListRoot;
    // The furthest scroll is the content's height less the visible window's, so it is read only
    // after the list has been filled.
    const float range = content->sizeDelta.y - rank->RankListBase->GetSize().y;
    float y = 0.f;
    int refills = 0, last = rank->RankCurrentScrollIdx;
    for (auto _ : state) {
        y += 37.f;
        // Past the end the list jumps back to the top, so any number of iterations keeps
        // scrolling; with a range of 100, y runs 37, 74, 0.
        if (y > range)
            y = 0.f;
        content->anchoredPosition.y = y;
        Engine::Get().Step(1.f / 60.f);
        // Counts frames in which the index changed, so a jump over several rows still adds one.
        if (rank->RankCurrentScrollIdx != last) {
            last = rank->RankCurrentScrollIdx;
            ++refills;
        }
    }
    // Averaged per iteration: 25 changes in 100 frames show as 0.25.
    state.counters["refills"] = benchmark::Counter(refills, benchmark::Counter::kAvgIterations);
    Engine::Get().SetBackend(nullptr);
    Engine::Reset();
    NetworkManager::ResetInstance();
}
BENCHMARK(BM_RankingScrollFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
