#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "LoopbackPeer.h"
#include "MemoryBattleAccounts.h"
#include "RulesPayouts.h"
#include "battle/BattleProbeTool.h"
#include "battle/TcpManager.h"
#include "platform/engine/Engine.h"
#include "platform/process/ProcessState.h"
#include "protocol/NetworkManager.h"
#include "server/battle/BattleServer.h"
#include "tests/support/ClosedPort.h"

using namespace herotest;

namespace {

// Runs the tool with stdout sent to a file; returns the exit code and the lines printed.
int RunCaptured(const std::vector<std::string>& args, std::vector<std::string>& lines) {
    std::string path = ::testing::TempDir() + "probe-" + std::to_string(::getpid()) + ".txt";
    std::fflush(stdout);
    int saved = ::dup(1);
    FILE* f = std::fopen(path.c_str(), "w");
    ::dup2(::fileno(f), 1);
    int rc = hero::RunBattleProbeTool(args);
    // Text still in the stdio buffer must reach the file before descriptor 1 is switched back, or
    // it would end up on the real stdout and be absent from lines.
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
    std::fclose(f);
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::remove(path.c_str());
    hero::ProcessState::Reset();
    return rc;
}

} // namespace

TEST(BattleProbe, PrintsEveryPacketOfABattleAsJsonLines) {
    MemoryBattleAccounts accounts;
    accounts.Add(Member(7, "일곱"));
    heroserver::BattleServer server;
    heroserver::BattleServerOptions o;
    o.accounts = &accounts;
    o.payouts = SamplePayouts();
    // The wait, ready, start delay and battle times add up to 1000 ms, well inside the probe's 3
    // seconds. A bot interval of 200 ms leaves room for attacks within the 600 ms battle.
    o.fillWaitMs = 100;
    o.readyMs = 200;
    o.startDelayMs = 100;
    o.battleMs = 600;
    o.botAttackMs = 200;
    o.heartbeatMs = 100;
    std::string error;
    ASSERT_TRUE(server.Start(0, o, &error)) << error;

    std::vector<std::string> lines;
    // Mixes "--uid 7" with "--seconds=3", so both ways of giving a value are covered, as is a
    // leading tool name, which the other test leaves out.
    int rc = RunCaptured({"battle-probe", "--addr", "127.0.0.1:" + std::to_string(server.Port()), "--uid", "7",
                          "--seconds=3"},
                         lines);
    EXPECT_EQ(rc, 0);
    std::vector<std::string> names;
    for (const auto& line : lines) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        ASSERT_TRUE(j.is_object()) << line;
        names.push_back(j["name"].get<std::string>());
        if (j["name"] == "ROOM_IN") {
            EXPECT_EQ(j["myTrackNo"], 1);
            EXPECT_TRUE(j["players"].is_array());
        }
        if (j["name"] == "GAMEOVER") {
            // One member connected, yet five results are expected, because bots fill the remaining
            // seats.
            ASSERT_EQ(j["results"].size(), 5u);
            EXPECT_TRUE(j["results"][0].contains("rewardGold"));
        }
    }
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "LOGIN");
    // Just presence is checked here; LOGIN is the one packet whose position is fixed.
    for (const char* expected : {"ROOM_IN", "USER_IN", "HEARTBEAT", "READY", "START", "USER_ATTACK", "GAMEOVER"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
    EXPECT_EQ(accounts.Credits().size(), 1u) << "the probe logged in and played as member 7";
}

TEST(BattleProbe, ReportsBadArgumentsAndAnUnreachableServer) {
    std::vector<std::string> lines;
    EXPECT_EQ(RunCaptured({"--uid", "7"}, lines), 2);
    EXPECT_EQ(RunCaptured({"--addr", "127.0.0.1:1", "--uid", "x"}, lines), 2);
    EXPECT_EQ(RunCaptured({"--addr", "not-an-address", "--uid", "7"}, lines), 2);
    EXPECT_EQ(RunCaptured({"--addr", "127.0.0.1:1", "--uid", "7", "--bogus"}, lines), 2);
    hero::test::ClosedPort closed;
    ASSERT_GT(closed.Port(), 0);
    EXPECT_EQ(RunCaptured({"--addr", "127.0.0.1:" + std::to_string(closed.Port()), "--uid", "7", "--seconds", "2"}, lines), 1);
    EXPECT_TRUE(lines.empty());
}
