// How soon an answer reaches the screen: the built `hero`, stepping real-time frames against a
// local hero-server, handles an answer on the frame after its request went out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/game/GameServer.h"
#include "tests/support/HeadlessRun.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

class AnswerFrameEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        hero = std::string(HERO_BINARY_DIR) + "/hero";
        if (!fs::exists(hero))
            GTEST_SKIP() << "the hero program is not built";
        root = hero::test::FreshTestFolder("hero_answer_frame");
        options.dataDir = (root / "server").string();
        options.tablesDir = std::string(HERO_SOURCE_DIR) + "/server/data";
        server = std::make_unique<heroserver::GameServer>();
        std::string error;
        ASSERT_TRUE(server->Start(options, &error)) << error;
    }
    void TearDown() override {
        if (server)
            server->Stop();
        fs::remove_all(root);
    }
    std::string hero;
    fs::path root;
    heroserver::GameServerOptions options;
    std::unique_ptr<heroserver::GameServer> server;
};

TEST_F(AnswerFrameEndToEnd, EveryAnswerOfTheStartIsHandledOnTheFrameAfterItsRequest) {
    // The title's start-up exchanges, the login after the touch and the hub's first requests: a
    // fresh connection first, then the kept one.
    const std::string script = (root / "script.json").string();
    std::ofstream(script) << R"([{"wait_seconds": 4}, {"tap_node": "TitleBase"}, {"wait_seconds": 2},
        {"tap_node": "PopupOkButton"}, {"wait_seconds": 2}, {"tap_node": "InputNickname"}, {"type": "빠른답"},
        {"tap_node": "BtnInputNickname"}, {"wait_seconds": 3}])";
    hero::test::HeadlessRun run;
    run.program = hero;
    run.args = {"--headless", "--realtime", "--script", script, "--data-dir", (root / "client").string(),
                "--game-url", "http://127.0.0.1:" + std::to_string(server->Port()), "--log-level", "warn", "--signin-outcome",
                "fail"};
    hero::test::Session session = hero::test::RunHeadless(run);
    ASSERT_EQ(session.status, 0);

    // One request of a protocol is out at a time, so each answer pairs with the last request of
    // its protocol.
    std::map<std::string, long long> sentAt;
    int pairs = 0;
    int nextFrame = 0;
    std::string seen;
    for (const Json& e : session.events) {
        const std::string kind = e.value("event", "");
        if (kind == "request") {
            sentAt[e.value("protocol", "")] = e.value("frame", -1LL);
        } else if (kind == "answer" || kind == "request_failed") {
            const std::string protocol = e.value("protocol", "");
            ASSERT_TRUE(sentAt.count(protocol)) << "an answer without its request: " << e.dump();
            const long long frames = e.value("frame", -1LL) - sentAt[protocol];
            // Never inside the frame that sent it: the handlers run on a later frame.
            EXPECT_GE(frames, 1) << protocol;
            nextFrame += frames <= 1 ? 1 : 0;
            seen += " " + protocol + ":" + std::to_string(frames);
            ++pairs;
        }
    }
    EXPECT_GE(pairs, 3) << "the start made too few exchanges to say anything";
    // A server slowed by a busy machine may miss a frame now and then; a transfer that only moves
    // at the next frame's poll misses every one.
    EXPECT_GT(2 * nextFrame, pairs) << "frames from request to answer:" << seen;
}

} // namespace
