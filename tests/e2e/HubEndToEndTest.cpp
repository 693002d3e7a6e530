// The hub as a player runs it: the built `hero --headless --script` against a real hero-server
// on loopback, with an account the server made past the tutorial (its developer set-up).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/game/GameServer.h"
#include "tests/support/HeadlessRun.h"
#include "tests/support/HubScriptFixture.h"
#include "tests/support/ReadyLine.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using hero::test::Session;

const char* const DEVICE = "hub-e2e-device";

// Turns on the snapshot taken after login, so the first snapshot of every Play is the hub before
// any step of the test has run. The indices and counts below include it: a script that asks for
// three snapshots yields four.
class HubEndToEnd : public hero::test::HubScriptFixture {
protected:
    HubEndToEnd() : HubScriptFixture("hero_hub_e2e", DEVICE) { snapshotAfterLogin = true; }
};

// One script walks through the whole tour and the checks then read its snapshots by position: 0 is
// the hub, 1 to 6 are the three tabs, each followed by its return, 7 is the quit question, 8 the
// hub after declining, 9 the training panel.
TEST_F(HubEndToEnd, LoginLandsInTheHubAndEveryTabSwitchesAndGoesBack) {
    const std::string net = std::to_string(NET);
    std::string steps;
    // Each round adds two snapshots and ends in a comma, so more steps have to follow the loop.
    for (const char* tab : {"BtnStateCharacter", "BtnStateShop", "BtnStateGift"})
        steps += R"({"tap_node": ")" + std::string(tab) + R"("}, {"wait_frames": )" + net +
                 R"(}, {"snapshot": true}, {"back": true}, {"wait_frames": 5}, {"snapshot": true},)";
    // The main panel is already showing here, so this back key raises the quit question instead of
    // leaving a tab.
    steps += R"({"back": true}, {"wait_frames": 5}, {"snapshot": true}, {"tap_node": "PopupCloseButton"},
                {"wait_frames": 5}, {"snapshot": true}, {"tap_node": "BtnStateTraining"}, {"wait_frames": 5},
                {"snapshot": true})";
    Session run = Play(steps);
    ASSERT_EQ(run.status, 0);
    auto snaps = run.Of("snapshot");
    // One after login, two for each of three tabs and three from the closing steps: 1 + 6 + 3 =
    // 10. An assertion, because the indexing below relies on it.
    ASSERT_EQ(snaps.size(), 10u);
    const Json& hub = snaps[0];
    EXPECT_EQ(hub.value("scene", ""), "MainScene");
    EXPECT_TRUE(Session::HasLabel(hub, "용사"));
    EXPECT_TRUE(Session::HasLabel(hub, "Lv1"));
    EXPECT_TRUE(Session::HasLabel(hub, "3,000")) << "gold in the top bar";
    EXPECT_TRUE(Session::HasLabel(hub, "100")) << "gems in the top bar";
    EXPECT_TRUE(Session::HasLabel(hub, "30")) << "upgrade stones in the top bar";
    EXPECT_TRUE(Session::HasLabel(hub, "전투 시작"));
    // The server's ticker lines scroll across the top (those inside the strip's window show).
    std::ifstream tickerFile(std::string(HERO_SOURCE_DIR) + "/server/data/tickers.json");
    Json tickers = Json::parse(tickerFile, nullptr, false);
    // Each label test adds 0 or 1. Which lines are visible depends on how far the strip has
    // scrolled at the snapshot, so only one is demanded.
    int shownLines = 0;
    for (const Json& t : tickers.value("listTickerList", Json::array()))
        shownLines += Session::HasLabel(hub, t.value("message", ""));
    EXPECT_GE(shownLines, 1);
    // Each tab leaves the main panel (no battle button) and the back key brings it back.
    for (int t = 0; t < 3; ++t) {
        // Tab t is at 1 + 2t and its return at 2 + 2t: the last tab, t = 2, uses snapshots 5 and
        // 6.
        EXPECT_FALSE(Session::HasLabel(snaps[1 + 2 * t], "전투 시작")) << "tab " << t;
        EXPECT_TRUE(Session::HasLabel(snaps[1 + 2 * t], "용사")) << "tab " << t;
        EXPECT_TRUE(Session::HasLabel(snaps[2 + 2 * t], "전투 시작")) << "back from tab " << t;
    }
    // The count covers the whole run, so neither the login nor the other tabs may ask for the mail
    // as well.
    EXPECT_EQ(run.Requests("protocolMemberMailListR"), 1) << "the mailbox tab asks for the mail";
    EXPECT_EQ(Session::OpenPopup(snaps[7]), "진짜 갈려고??");
    EXPECT_EQ(Session::OpenPopup(snaps[8]), "");
    EXPECT_TRUE(Session::HasLabel(snaps[8], "전투 시작")) << "declining keeps the game";
    // Training hides the frame.
    EXPECT_FALSE(Session::HasLabel(snaps[9], "용사"));
    EXPECT_FALSE(Session::HasLabel(snaps[9], "전투 시작"));
}

TEST_F(HubEndToEnd, TogglesAreKeptAcrossARestartAndACouponWorksOnce) {
    const std::string net = std::to_string(NET);
    // The code is typed once and the button pressed twice. The popup from the first answer is
    // closed in between, so that the second press reaches the button.
    Session first = Play(R"({"tap_node": "BtnOption"}, {"wait_frames": 5}, {"tap_node": "OptionBtnBGMOn"},
        {"tap_node": "OptionBtnEffectOn"}, {"wait_frames": 5}, {"snapshot": true},
        {"tap_node": "OptionInputCoupon"}, {"type": "HERO2024"}, {"tap_node": "OptionBtnCoupon"},
        {"wait_frames": )" + net + R"(}, {"snapshot": true}, {"tap_node": "PopupOkButton"}, {"wait_frames": 5},
        {"tap_node": "OptionBtnCoupon"}, {"wait_frames": )" + net + R"(}, {"snapshot": true})");
    ASSERT_EQ(first.status, 0);
    auto snaps = first.Of("snapshot");
    ASSERT_EQ(snaps.size(), 4u);
    EXPECT_TRUE(Session::HasLabel(snaps[1], "꺼짐"));
    EXPECT_EQ(Session::OpenPopup(snaps[2]), "쿠폰 보상으로 골드 3,000과 보석 10개를 받았습니다.");
    // The account starts with 3,000 gold and the coupon adds 3,000.
    EXPECT_TRUE(Session::HasLabel(snaps[2], "6,000")) << "the coupon's gold shows in the top bar";
    EXPECT_EQ(Session::OpenPopup(snaps[3]), "이미 사용한 쿠폰입니다.");
    // The second press also goes to the server, so the refusal is not decided by the client alone.
    EXPECT_EQ(first.Requests("protocolMemberCouponU"), 2);

    // A new process keeps both switches off and the server keeps the gold.
    Session second = Play(R"({"tap_node": "BtnOption"}, {"wait_frames": 5}, {"snapshot": true})");
    ASSERT_EQ(second.status, 0);
    auto again = second.Of("snapshot");
    ASSERT_EQ(again.size(), 2u);
    EXPECT_TRUE(Session::HasLabel(again[0], "6,000"));
    // Both switches show the same text, so finding the label once would not prove that both are
    // off; the matches are counted instead.
    int off = 0;
    for (const Json& l : again[1].value("labels", Json::array()))
        off += l.get<std::string>() == "꺼짐";
    EXPECT_EQ(off, 2) << "music and effects both off";
}

TEST_F(HubEndToEnd, TheQuitQuestionEndsTheGameOnConfirmation) {
    Session run = Play(R"({"back": true}, {"wait_frames": 5}, {"tap_node": "PopupOkButton"}, {"wait_frames": 30},
        {"snapshot": true})");
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.SawPopup("진짜 갈려고??"));
    // The game ended at the confirmation: the last step never ran.
    EXPECT_EQ(run.Of("snapshot").size(), 1u);
}

} // namespace

namespace {

// Runs a program to its end and returns its exit status and both outputs.
int RunProgram(const std::vector<std::string>& args, std::string* output) {
    // Single quotes keep the shell from expanding or splitting an argument, which holds as long as
    // no argument contains a single quote itself.
    std::string cmd;
    for (const auto& a : args)
        cmd += "'" + a + "' ";
    cmd += "2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p)
        return -1;
    char buf[512];
    // Reads until the program closes its output, before pclose waits for it. The text is appended,
    // so a caller reusing the string clears it first.
    while (size_t n = std::fread(buf, 1, sizeof(buf), p))
        output->append(buf, n);
    int status = ::pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The stand-alone hero-server's developer account, as the hub README tells an engineer to use it.
TEST(HubServerProgram, DevAccountLandsTheClientInTheHub) {
    const std::string bin = HERO_BINARY_DIR;
    if (!fs::exists(bin + "/hero-server") || !fs::exists(bin + "/hero"))
        GTEST_SKIP() << "the programs are not built";
    fs::path root = hero::test::FreshTestFolder("hero_hub_server");

    std::string out;
    // RunProgram's own failure value, -1, would also pass as nonzero; the message check is what
    // shows that the server refused the option.
    EXPECT_NE(RunProgram({bin + "/hero-server", "--data", (root / "s").string(), "--dev-account", "dev-1:용사"}, &out), 0);
    EXPECT_NE(out.find("--dev-account needs --dev"), std::string::npos) << out;
    out.clear();
    EXPECT_NE(RunProgram({bin + "/hero-server", "--dev", "--dev-account", "no-nickname"}, &out), 0);
    EXPECT_NE(out.find("DEVICE:NICKNAME"), std::string::npos) << out;

    // The server on a free port; its first line names the port.
    int pipeOut[2];
    // The child writes its stdout to end 1 and the test reads end 0. The parent closes its copy of
    // end 1 after the fork, otherwise the reader would never see end of file if the server died
    // early.
    ASSERT_EQ(::pipe(pipeOut), 0);
    // Made before the fork: nothing may allocate between fork and exec.
    const std::string serverBin = bin + "/hero-server";
    const std::string data = (root / "s").string();
    const std::string tables = std::string(HERO_SOURCE_DIR) + "/server/data";
    pid_t server = ::fork();
    // If execl fails, _exit ends the child at once, without running the test program's exit
    // handlers or flushing its copied buffers.
    if (server == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlives a test killed at its time-out
        ::dup2(pipeOut[1], 1);
        ::close(pipeOut[0]);
        ::close(pipeOut[1]);
        ::execl(serverBin.c_str(), "hero-server", "--port", "0", "--no-battle", "--data", data.c_str(),
                "--tables", tables.c_str(), "--dev", "--dev-account", "dev-1:용사", "--log-level", "off",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeOut[1]);
    // It says its port once it listens.
    hero::test::LineReader lines(pipeOut[0]);
    std::string why;
    const auto ready = lines.WaitFor("http://127.0.0.1:", std::chrono::seconds(60), &why);
    // The prefix is 17 characters long, so atoi starts at the first digit of the port and stops
    // after the last. No ready line gives 0, which counts as failure.
    const int port = ready ? std::atoi(ready->c_str() + ready->find("http://127.0.0.1:") + 17) : 0;
    // The failing assertion below returns from the test, so the server is killed and reaped first.
    if (port <= 0) {
        ::kill(server, SIGKILL);
        ::waitpid(server, nullptr, 0);
        ::close(pipeOut[0]);
    }
    ASSERT_GT(port, 0) << "hero-server did not start: " << why;

    std::string script = (root / "script.json").string();
    // The temporary stream closes at the end of the statement, so the script is complete on disk
    // before the client starts.
    std::ofstream(script) << R"([{"wait_frames": 20000}, {"wait_seconds": 4}, {"tap_node": "TitleBase"},
        {"wait_frames": 20000}, {"tap_node": "PopupOkButton"}, {"wait_frames": 20000}, {"snapshot": true}])";
    hero::test::HeadlessRun client;
    client.program = bin + "/hero";
    // The device id must equal the part before the colon in the server's --dev-account value; that
    // is how the client gets the account with the expected nickname.
    client.args = {"--headless", "--script", script, "--data-dir", (root / "c").string(),
                   "--game-url", "http://127.0.0.1:" + std::to_string(port), "--signin-outcome", "fail", "--device-id", "dev-1",
                   "--mute", "--log-level", "off"};
    Session run = hero::test::RunHeadless(client);
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
    ::close(pipeOut[0]);
    EXPECT_EQ(run.status, 0);
    const auto hub = run.Last("snapshot");
    EXPECT_EQ(hub.value("scene", ""), "MainScene");
    EXPECT_TRUE(Session::HasLabel(hub, "용사"));
    // The checks after the client's run do not return early, so the folder is removed even when
    // one of them fails.
    fs::remove_all(root);
}

} // namespace
