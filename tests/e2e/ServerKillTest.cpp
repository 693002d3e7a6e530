// hero-server killed (SIGKILL) in the middle of a stream of account writes, then started again on
// the same data folder: every write it acknowledged is there, and nothing else but the one that
// may have been committed when the kill came.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "tests/support/HeadlessRun.h"
#include "tests/support/ReadyLine.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
// Starts the server as a child process, sends one-gem purchases from a single thread, kills the
// server at a varying moment and starts it again on the same data. The balance after each restart
// is compared with the number of purchases answered with success. Login has to come first, because
// it supplies the uid that Post adds to later requests. port and pid change with each Start, so
// the writer must have ended before a restart.
const char* const DEVICE = "kill-suite-device";

class ServerKill : public ::testing::Test {
protected:
    void SetUp() override {
        program = std::string(HERO_BINARY_DIR) + "/hero-server";
        if (!fs::exists(program))
            GTEST_SKIP() << "hero-server is not built";
        root = hero::test::FreshTestFolder("hero_server_kill");
    }
    void TearDown() override {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        fs::remove_all(root);
    }
    // Each start takes a port of its own and says it once it listens: a port picked free and
    // bound later may be taken meanwhile by anything else on the machine.
    void Start() {
        int out[2];
        ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
        const std::string data = (root / "server").string(), account = std::string(DEVICE) + ":킬";
        pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlives a test killed at its time-out
            ::dup2(out[1], 1);
            ::freopen("/dev/null", "w", stderr);
            ::execl(program.c_str(), program.c_str(), "--port", "0", "--no-battle", "--data", data.c_str(), "--dev",
                    "--dev-account", account.c_str(), "--seed", "1", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        hero::test::LineReader lines(out[0]);
        std::string why;
        const auto ready = lines.WaitFor("game server on http://127.0.0.1:", std::chrono::seconds(60), &why);
        ::close(out[0]);
        ASSERT_TRUE(ready) << "hero-server did not start: " << why;
        port = std::atoi(ready->c_str() + ready->find("127.0.0.1:") + 10);
        ASSERT_GT(port, 0) << *ready;
    }
    void Kill() {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    // The answer of a plain-JSON request, or null when none came.
    Json Post(Json body) {
        body["deviceID"] = DEVICE;
        body["apiVersion"] = "0.0.1";
        if (uid)
            body["memberUID"] = uid;
        httplib::Client c("127.0.0.1", port);
        // A killed server resets its connections at once; these only bound a server that is slow
        // on a busy machine.
        c.set_connection_timeout(5, 0);
        c.set_read_timeout(10, 0);
        auto r = c.Post("/protocolTest.api", body.dump(), "application/json");
        if (!r || r->status != 200)
            return nullptr;
        Json j = Json::parse(r->body, nullptr, false);
        return j.is_discarded() ? Json(nullptr) : j;
    }
    int64_t Cash() {
        Json a = Post({{"requestProtocol", "protocolMemberDataR"}});
        EXPECT_TRUE(a.is_object());
        return a.is_object() ? a["memberData"].value("cash", int64_t(-1)) : -1;
    }

    std::string program;
    fs::path root;
    pid_t pid = -1;
    int port = 0;
    int64_t uid = 0;
};

TEST_F(ServerKill, EveryAcknowledgedWriteSurvivesAKill) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Json login = Post({{"requestProtocol", "protocolLogin"}, {"accountType", 0}, {"accountID", DEVICE},
                       {"platformCode", 1}, {"deviceCtn", -1}, {"deviceModel", "desktop"}, {"appVersion", "1.0.1"}});
    ASSERT_TRUE(login.is_object());
    uid = login["memberData"]["memberUID"].get<int64_t>();
    int64_t expected = Cash();
    std::mt19937 rng(5);
    constexpr int KILLS = 8;
    int survived = 0;
    int64_t acknowledgedInAll = 0;
    for (int k = 0; k < KILLS; ++k) {
        std::atomic<int64_t> acked{0};
        std::atomic<bool> stop{false};
        // One gem per write, so the balance counts the committed writes.
        std::thread writer([&] {
            while (!stop) {
                Json a = Post({{"requestProtocol", "protocolShopBuyUTemp"}, {"cashCount", 1}});
                if (a.is_object() && a.value("resultCode", 0) == 1)
                    ++acked;
                else if (a.is_null())
                    return; // the server is gone
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100 + rng() % 300));
        Kill();
        stop = true;
        writer.join();
        ASSERT_NO_FATAL_FAILURE(Start());
        int64_t cash = Cash();
        EXPECT_GE(cash, expected + acked) << "kill " << k << ": acknowledged writes were lost";
        EXPECT_LE(cash, expected + acked + 1) << "kill " << k;
        survived += cash >= expected + acked;
        acknowledgedInAll += acked;
        expected = cash;
    }
    std::printf("hero-server: %d of %d kills survived, %lld acknowledged writes\n", survived, KILLS,
                static_cast<long long>(acknowledgedInAll));
    EXPECT_GT(acknowledgedInAll, KILLS) << "too few writes between the kills to prove anything";
}

} // namespace
