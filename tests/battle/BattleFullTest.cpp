/*
 * Plays one battle end to end in a single process: a GameServer on free ports, an HTTP login, then
 * the real TcpManager client, whose engine is stepped by hand. The HTTP login yields the member id
 * that the battle connection uses and the gold balance to compare with later. Progress is seen
 * through the active scene's name, through PlayingScene, which records the client's calls, and
 * through BattleRoomInfo. The final check adds the reward the client was told to the old balance
 * and expects the account to hold exactly that.
 */
#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <thread>

#include "battle/BattleHubCalls.h"
#include "battle/BattleRoomInfo.h"
#include "battle/BattleSceneCalls.h"
#include "battle/TcpManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneManager.h"
#include "platform/process/ProcessState.h"
#include "protocol/NetworkManager.h"
#include "server/battle/BattleAccounts.h"
#include "server/game/GameServer.h"

using hero::BattleRoomInfo;
using hero::TcpManager;
using json = nlohmann::json;

namespace {

// Plays the player's side of a battle: once START arrives the test taps every frame.
class PlayingScene : public hero::IBattelScene {
public:
    bool started = false;
    bool over = false;
    int64_t maxHp = 0;
    // -1 until the first HP call, so it can be told apart from a monster brought down to 0.
    int64_t lastHp = -1;
    std::vector<int64_t> usersIn;
    void SetUserIn(int64_t uid) override { usersIn.push_back(uid); }
    void SetUserOut(int64_t) override {}
    void SetGameReady(int64_t) override {}
    void SetGameStart(int64_t, int64_t hp) override {
        started = true;
        maxHp = hp;
    }
    void SetGameOver() override { over = true; }
    void SetPlayerAttack(int64_t, int64_t, int64_t) override {}
    void SetPlayerAttackReady(int64_t, int64_t, int) override {}
    void SetPlayerSuperPower(int64_t, int64_t) override {}
    void SetHP(int64_t hp) override { lastHp = hp; }
    void SetEnemyAttack(int64_t) override {}
    void SetEnemyAttackEnd(int64_t) override {}
    void SetEnemyAttackMiss(int64_t) override {}
};

// Gives nullopt when there is no answer or a status other than 200. Parsing runs with exceptions
// off, so a broken body comes back as a discarded value; callers therefore also test is_object.
std::optional<json> Post(httplib::Client& http, const json& request) {
    auto res = http.Post("/protocolTest.api", request.dump(), "application/json");
    if (!res || res->status != 200)
        return std::nullopt;
    return json::parse(res->body, nullptr, false);
}

} // namespace

// A whole battle against hero-server: login over HTTP, the battle over TCP with the real client,
// and the reward read back from the account over HTTP.
TEST(BattleFull, BattleAgainstHeroServerPaysIntoTheAccount) {
    namespace fs = std::filesystem;
    // The process id keeps parallel runs out of each other's data, and clearing the directory
    // first makes the login below start from no saved accounts.
    fs::path dir = fs::temp_directory_path() / ("hero-battle-full-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    heroserver::GameServer game;
    heroserver::GameServerOptions options;
    options.dataDir = dir.string();
    // 0 asks for a free port; the real one is read back through BattlePort below.
    options.battlePort = 0;
    options.randomSeed = 11;
    std::string error;
    ASSERT_TRUE(game.Start(options, &error)) << error;
    ASSERT_GT(game.BattlePort(), 0);

    httplib::Client http("127.0.0.1", game.Port());
    const std::string device = "battle-full-device";
    auto login = Post(http, {{"requestProtocol", "protocolLogin"}, {"accountType", 0}, {"accountID", device},
                             {"deviceID", device}, {"appVersion", hero::NetworkManager::APP_VERSION}});
    ASSERT_TRUE(login && login->is_object());
    ASSERT_EQ((*login)["resultCode"], 1) << login->dump();
    const int64_t uid = (*login)["memberData"]["memberUID"];
    // The baseline for the payout check; it has to be read before the battle pays anything.
    const int64_t goldBefore = (*login)["memberData"]["gold"];
    auto member = game.Accounts()->LookupMember(uid);
    ASSERT_TRUE(member);

    hero::Engine::Reset();
    // Both scenes get empty builders, since the test looks at nothing but the active scene's name.
    // MainScene is loaded and stepped before connecting so that the change to BattleScene can be
    // observed.
    hero::SceneManager::Register("MainScene", [](hero::Node&) {});
    hero::SceneManager::Register("BattleScene", [](hero::Node&) {});
    hero::SceneManager::LoadScene("MainScene");
    hero::Engine::Get().Step(1.f / 60.f);
    int returnsToHub = 0;
    // Counts returns to the hub. The lambda refers to a local variable, so it may run only while
    // this test is running.
    hero::BattleHubCalls::Get().clearEffects = [&] { ++returnsToHub; };
    PlayingScene scene;
    // The login above used its own HTTP client and not NetworkManager, so the member id has to be
    // set by hand before connecting.
    hero::NetworkManager::Instance().UserData.memberUID = uid;
    TcpManager& tcp = TcpManager::Instance();
    ASSERT_TRUE(tcp.SetServerAddress("127.0.0.1:" + std::to_string(game.BattlePort())));

    tcp.socketConnect();
    auto step = [] { hero::Engine::Get().Step(1.f / 60.f); };
    // Steps the engine about 60 times a second until the predicate holds or the time is up. The
    // predicate runs once more for the return value, so one with side effects must tolerate an
    // extra call.
    auto until = [&](auto pred, int seconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end && !pred()) {
            step();
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
        return pred();
    };
    ASSERT_TRUE(until([&] { return hero::SceneManager::GetActiveSceneName() == "BattleScene"; }, 10))
        << "ROOM_IN takes the player from the hub into the battle";
    // Attached after the scene change, which comes ahead of the START that the loop below waits
    // for. The scene is a local object and has to outlive the calls made to it.
    hero::BattleSceneCalls::SetScene(&scene);
    EXPECT_GE(BattleRoomInfo::Instance().MyTrackNo, 1);

    // Tap as fast as the screen allows, each hit as strong as the statistics permit.
    int64_t hit = std::max<int64_t>(1, member->maxAttackDamage);
    // This predicate also plays: each call between START and GAMEOVER sends one attack, so the
    // polling pace of roughly 16 ms is the tapping pace.
    ASSERT_TRUE(until([&] {
        if (scene.started && !scene.over)
            tcp.GameSendAttack(hit);
        return scene.over;
    }, 60)) << "the battle ends within its clock";
    // Five seats minus the player's own leaves four.
    EXPECT_GE(scene.usersIn.size(), 4u) << "bots took the free seats";
    EXPECT_GT(scene.maxHp, 0);

    const auto& results = BattleRoomInfo::Instance().Results;
    // Looked up by id, because the list is ordered by rank. The iterator points into the shared
    // Results and is used again after the disconnect, so nothing in between may clear or refill
    // that list.
    auto mine = std::find_if(results.begin(), results.end(), [&](const auto& r) { return r.MemberUID == uid; });
    ASSERT_NE(mine, results.end());
    EXPECT_GT(mine->TotalPoint, 0);
    EXPECT_GT(mine->RewardGold, 0);

    tcp.socketDisconnect(); // the result popup's exit
    // Requires exactly one return: a second call of clearEffects before the scene check passes
    // would make this wait time out.
    ASSERT_TRUE(until([&] { return returnsToHub == 1 && hero::SceneManager::GetActiveSceneName() == "MainScene"; }, 5));

    auto data = Post(http, {{"requestProtocol", "protocolMemberDataR"}, {"memberUID", uid}, {"deviceID", device}});
    ASSERT_TRUE(data && data->is_object());
    ASSERT_EQ((*data)["resultCode"], 1) << data->dump();
    // Equality rather than "at least" catches a reward paid twice as well as one never saved: 100
    // before and a reward of 30 must give 130.
    EXPECT_EQ((*data)["memberData"]["gold"].get<int64_t>(), goldBefore + mine->RewardGold);

    hero::ProcessState::Reset();
    // The server stops before its data directory is removed, so the files are not deleted under a
    // running server.
    game.Stop();
    fs::remove_all(dir);
}
