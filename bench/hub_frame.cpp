// One idle frame of the hub, headless, with every panel built: the top bar, the scrolling news
// ticker, the banner carousel, the tab bar and the panels' frame hooks. Target: under 0.1 ms of
// CPU per frame.
#include <benchmark/benchmark.h>

#include <string>

#include "hub/MainScene.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Resources.h"
#include "platform/engine/SceneManager.h"
#include "protocol/NetworkManager.h"
#include "state/TickerList.h"

namespace {

using namespace hero;

void BM_HubIdleFrame(benchmark::State& state) {
    Engine::Reset();
    HeadlessBackend backend;
    Engine::Get().SetBackend(&backend);
    Resources::SetAssetsRoot(std::string(HERO_SOURCE_DIR) + "/assets");
    Application::SetPersistentDataPath("/tmp");
    UserDatas& u = NetworkManager::Instance().UserData;
    u.nickname = "용사";
    u.memberGrade = 2;
    u.label_gold = "3,000";
    u.label_cash = "100";
    u.label_actionPoint = "30";
    TickerList& tickers = TickerList::Instance();
    tickers.Tickers.clear();
    for (int i = 0; i < 6; ++i) {
        tickers.Tickers.emplace_back();
        tickers.Tickers.back().message = "히어로 본부 소식 " + std::to_string(i) + ": 보스를 쓰러트리고 보석을 획득하세요!";
    }
    MainScene::Register();
    SceneManager::LoadScene(MainScene::SCENE_NAME);
    // Load, first frame, the ticker strip built and the tab bar settled.
    for (int i = 0; i < 120; ++i)
        Engine::Get().Step(1.f / 60.f);
    MainScene* hub = MainScene::Instance;
    if (!hub || hub->Ticker_Tickers[0].empty()) {
        state.SkipWithError("the hub did not come up");
        return;
    }
    for (auto _ : state)
        Engine::Get().Step(1.f / 60.f);
    state.counters["tickerLabels"] = static_cast<double>(hub->Ticker_Tickers[0].size());
    Engine::Get().SetBackend(nullptr);
    Engine::Reset();
    TickerList::ResetInstance();
    NetworkManager::ResetInstance();
}
BENCHMARK(BM_HubIdleFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
