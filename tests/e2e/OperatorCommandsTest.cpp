// The operator's commands of the built hero-server on a live store: a backup taken while players
// write is one consistent state that a restore brings back whole, a restore is refused while a
// server runs, and a grant reaches the player once, as a gift mail, with a take-back beside it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <httplib.h>

#include <vector>
#include <nlohmann/json.hpp>

#include "tests/support/HeadlessRun.h"
#include "tests/support/LocalAddress.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
// The tests fork hero-server on a data folder of their own and drive it from two sides: HTTP
// requests to its game endpoint, and further runs of the same program as one-shot commands on the
// same folder. Start sets pid and port, Login sets uid, and Post adds uid to the requests after
// that, so a test calls them in this order. Stop clears pid but keeps uid and data, so a test can
// start the server again and go on as the same account.
const char* const DEVICE = "operator-suite-device";

// The exit code and the merged stdout and stderr of one finished command; status stays -1 when the
// shell did not exit normally.
struct Command {
    int status = -1;
    std::string out;
};

class OperatorCommands : public ::testing::Test {
protected:
    void SetUp() override {
        program = std::string(HERO_BINARY_DIR) + "/hero-server";
        // A skip here still runs TearDown, which then finds no pid and an empty root.
        if (!fs::exists(program))
            GTEST_SKIP() << "hero-server is not built";
        root = hero::test::FreshTestFolder("hero_operator");
        // Only the path is set here. Start and the commands read data at each call, so a test can
        // point it at another folder between two starts.
        data = (root / "server").string();
    }
    void TearDown() override {
        // SIGKILL because nothing in the folder is wanted any more. Stop also waits for the
        // process, so it cannot write into the folder while it is being removed.
        Stop(SIGKILL);
        if (!HasFailure()) fs::remove_all(root);
    }
    // Serves on a port of its own choosing, read from the program's first line, so no other
    // process can take the port between a choice and the bind.
    void Start(std::vector<std::string> extra = {}) {
        const std::string out = (root / "server.out").string();
        // A second Start in the same test would otherwise read the address line of the server
        // before it and take the old port.
        fs::remove(out);
        // Port 0 lets the system pick a free port. The dev account ties DEVICE to the nickname
        // that the grant test looks for in the account command's output.
        std::vector<std::string> args = {program, "--port", "0", "--no-battle", "--data", data, "--dev",
                                         "--dev-account", std::string(DEVICE) + ":운영", "--seed", "1"};
        args.insert(args.end(), extra.begin(), extra.end());
        // The pointers lead into the strings of args, so args must not change from here on; execv
        // needs the null at the end.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // In the child, stdout starts afresh while stderr is appended across restarts. If execv
        // fails, _exit ends the child without running the test program's own exit handlers, and
        // the parent finds out by the empty line after 30 s.
        pid = ::fork();
        if (pid == 0) {
            ::freopen(out.c_str(), "w", stdout);
            ::freopen((root / "server.err").string().c_str(), "a", stderr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        // The first line names the address once the server listens.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::string line;
        // The file is opened anew on each turn, since the child may not have created it yet. A
        // line still empty after the loop means that the deadline passed.
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream in(out);
            if (std::getline(in, line) && in) break;
            line.clear();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // A fatal assertion only leaves Start, not the test that called it; callers that must not
        // go on wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_FALSE(line.empty()) << "hero-server printed no address within 30 s";
        port = std::stoi(line.substr(line.rfind(':') + 1));
    }
    void Stop(int sig = SIGTERM) {
        // The guard matters: kill with pid -1 would signal every process this user may signal.
        // Resetting pid makes a second Stop, such as the one in TearDown, do nothing.
        if (pid > 0) {
            ::kill(pid, sig);
            ::waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }
    Command Run(const std::string& args) {
        Command c;
        // The shell splits args, so a caller must quote a value with spaces, as the grant test
        // does with its reason.
        FILE* p = ::popen((program + " " + args + " 2>&1").c_str(), "r");
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) c.out.append(buf, n);
        // The pipe has been read to its end by now, so a long output cannot leave the command
        // blocked on a full pipe while pclose waits for it.
        const int status = ::pclose(p);
        c.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return c;
    }
    Json Post(Json body) {
        body["deviceID"] = DEVICE;
        body["apiVersion"] = "0.0.1";
        // Zero until Login has run, so the login request itself goes out without a memberUID.
        if (uid) body["memberUID"] = uid;
        // A client for each call, so the writer thread and the test thread can post at the same
        // time without sharing a connection.
        httplib::Client c("127.0.0.1", port);
        c.set_connection_timeout(2, 0);
        c.set_read_timeout(5, 0);
        auto r = c.Post("/protocolTest.api", body.dump(), "application/json");
        // No answer, a status other than 200 and a body that is not JSON all come back as a JSON
        // null.
        if (!r || r->status != 200) return nullptr;
        Json j = Json::parse(r->body, nullptr, false);
        return j.is_discarded() ? Json(nullptr) : j;
    }
    void Login() {
        Json login = Post({{"requestProtocol", "protocolLogin"}, {"accountType", 0}, {"accountID", DEVICE},
                           {"platformCode", 1}, {"deviceCtn", -1}, {"deviceModel", "desktop"}, {"appVersion", "1.0.1"}});
        ASSERT_TRUE(login.is_object());
        uid = login["memberData"]["memberUID"].get<int64_t>();
    }
    // Asks the server each time, so two calls around a command show what changed between them.
    Json Member() { return Post({{"requestProtocol", "protocolMemberDataR"}})["memberData"]; }
    // The cash of an account as `hero-server account` shows it from a data folder.
    int64_t StoredCash(const std::string& dir) {
        Command c = Run("account " + std::to_string(uid) + " --data " + dir);
        EXPECT_EQ(c.status, 0) << c.out;
        Json j = Json::parse(c.out, nullptr, false);
        // The -1 for unreadable output falls below the balances read before, so the caller's range
        // check fails instead of passing by chance.
        return j.is_object() ? j["account"]["member"].value("cash", int64_t(-1)) : -1;
    }

    std::string program, data;
    fs::path root;
    pid_t pid = -1;
    int port = 0;
    int64_t uid = 0;
};

TEST_F(OperatorCommands, ABackupTakenUnderWritesRestoresWholeAndARestoreWaitsForTheServer) {
    Start();
    Login();
    // One gem a write, so the balance counts the committed writes.
    std::atomic<int64_t> acked{0};
    // Shared with the writer thread, as is acked; both are atomic because the test thread uses
    // them while the writer runs.
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        while (!stop) {
            Json a = Post({{"requestProtocol", "protocolShopBuyUTemp"}, {"cashCount", 1}});
            // Only an acknowledged write counts. The is_object test comes first because value()
            // throws on the null that Post returns on failure.
            if (a.is_object() && a.value("resultCode", 0) == 1) ++acked;
        }
    });
    while (acked < 20) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The backup runs between two reads while the writer goes on. If they gave 1025 and 1040, the
    // copy could hold any balance from 1025 to 1040, but not 1024.
    const int64_t before = Member().value("cash", int64_t(0));
    const std::string backup = (root / "backup.db").string();
    Command b = Run("backup " + backup + " --data " + data);
    const int64_t after = Member().value("cash", int64_t(0));
    // The writer is joined before the first ASSERT: a fatal return with the thread still joinable
    // would end the whole test program through std::terminate.
    stop = true;
    writer.join();
    ASSERT_EQ(b.status, 0) << b.out;

    // The server still runs on data here, which is what the restore has to notice.
    Command refused = Run("restore " + backup + " --data " + data);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.out.find("stop it first"), std::string::npos) << refused.out;

    // What the backup holds is one state between the two reads: every write acknowledged before
    // it began, and nothing half applied.
    Stop();
    const std::string restored = (root / "restored").string();
    Command r = Run("restore " + backup + " --data " + restored);
    ASSERT_EQ(r.status, 0) << r.out;
    // Read from the folder before a server opens it, so the comparison after the restart shows
    // that serving kept the same balance.
    const int64_t cash = StoredCash(restored);
    EXPECT_GE(cash, before);
    EXPECT_LE(cash, after);
    // And the restored folder serves: the account plays on from there.
    data = restored;
    // No new Login: uid is still set, and the restored store must know that account.
    Start();
    EXPECT_EQ(Member().value("cash", int64_t(-1)), cash);

    Command junk = Run("restore /etc/hostname --data " + restored);
    EXPECT_EQ(junk.status, 1) << junk.out;
}

TEST_F(OperatorCommands, AGrantReachesThePlayerOnceAsAGiftMailAndATakeBackStopsAtZero) {
    Start();
    Login();
    const Json m = Member();
    // Both balances are taken before the grant, since the amounts below and the final checks are
    // worked out from them.
    const int64_t gold = m.value("gold", int64_t(0)), cash = m.value("cash", int64_t(0));
    Command missing = Run("grant " + std::to_string(uid) + " --gold 10 --data " + data);
    EXPECT_EQ(missing.status, 2) << "who and why are required: " << missing.out;
    Command unknown = Run("grant 999999 --gold 10 --by ops --why x --data " + data);
    EXPECT_EQ(unknown.status, 1) << unknown.out;

    // Takes back seven gems more than the account has: with 100 gems it asks for -107, and the
    // balance must end at 0, not -7.
    Command g = Run("grant " + std::to_string(uid) + " --gold 500 --gems -" + std::to_string(cash + 7) +
                    " --by 운영자 --why '점검 보상' --data " + data);
    ASSERT_EQ(g.status, 0) << g.out;
    // The operator's gift is the one mail of its message.
    auto gifts = [&] {
        // Filters by message, so other mails in the account's list do not disturb the count.
        Json found = Json::array();
        const Json list = Post({{"requestProtocol", "protocolMemberMailListR"}});
        for (const Json& mail : list["listMemberMail"])
            if (mail.value("message", "") == "운영팀이 보낸 선물입니다.") found.push_back(mail);
        return found;
    };
    Json mails;
    // The grant command can return before the mail is there, so this polls up to 60 times, 100 ms
    // apart. The condition fills mails before testing it, so the last list is kept for the checks.
    for (int i = 0; i < 60 && (mails = gifts()).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(mails.size(), 1u) << mails.dump();
    EXPECT_EQ(mails[0].value("amount", 0), 500);
    EXPECT_EQ(mails[0].value("giftType", -1), 0) << "a gold gift";
    EXPECT_EQ(Member().value("cash", int64_t(-1)), 0) << "a take-back never leaves a balance below zero";

    // Later seconds apply nothing more.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(gifts().size(), 1u);
    // The gold sits in the mail until it is collected; only after this request does the balance
    // rise by 500.
    Json got = Post({{"requestProtocol", "protocolMemberMailU"}, {"mailUID", mails[0]["mailUID"]}});
    ASSERT_EQ(got.value("resultCode", 0), 1) << got.dump();
    EXPECT_EQ(Member().value("gold", int64_t(-1)), gold + 500);

    Command shown = Run("account " + std::to_string(uid) + " --data " + data);
    ASSERT_EQ(shown.status, 0);
    EXPECT_NE(shown.out.find("\"nickname\": \"운영\""), std::string::npos) << shown.out;
    EXPECT_EQ(shown.out.find(DEVICE), std::string::npos) << "the device id is a guest's login: never shown";
}

} // namespace

namespace {

// The operator's page as the service runs it: off without the flag, Prometheus text with it.
TEST_F(OperatorCommands, MetricsAreServedOnlyWithTheFlag) {
    // Reads port at each call, so the same lambda reaches the second server after the restart.
    auto page = [&] {
        httplib::Client c("127.0.0.1", port);
        c.set_read_timeout(5, 0);
        return c.Get("/metrics");
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    auto off = page();
    // Checks that an answer came at all; the refusal is then told by its status.
    ASSERT_TRUE(off);
    EXPECT_EQ(off->status, 405);
    Stop();

    ASSERT_NO_FATAL_FAILURE(Start({"--metrics"}));
    ASSERT_NO_FATAL_FAILURE(Login());
    auto on = page();
    ASSERT_TRUE(on);
    ASSERT_EQ(on->status, 200);
    EXPECT_NE(on->get_header_value("Content-Type").find("text/plain; version=0.0.4"), std::string::npos);
    // The login is the one request posted to this server, hence the counts of 1; another Post
    // before the page would change them. The newline closes the value, so 1 does not match 10. The
    // store's size varies, so only its name is checked.
    for (const char* line : {"hero_requests_total{kind=\"protocolLogin\",result=\"ok\"} 1\n",
                             "hero_request_duration_seconds_count 1\n", "hero_store_bytes "})
        EXPECT_NE(on->body.find(line), std::string::npos) << line << " missing from:\n" << on->body;
    EXPECT_EQ(on->body.find("hero_battle_rooms"), std::string::npos) << "no battle server runs";
}

} // namespace

namespace {

// The limits as an operator sets them, tried from this machine's network address (its own
// loopback is outside them); bad values stop the program with the reason.
TEST_F(OperatorCommands, TheLimitFlagsSetThePerAddressLimits) {
    for (const char* bad : {"--account-limit=10", "--account-limit=0/2", "--login-limit=5/x", "--account-limit=nan/1",
                            "--battle-login-window=-1"}) {
        // The command must end by itself: if a bad value were accepted, the server would go on
        // serving and Run would wait for its output without end.
        Command c = Run(std::string(bad) + " --port 0 --no-battle --data " + data);
        EXPECT_EQ(c.status, 2) << bad;
        // Cuts the flag at its equals sign: "--account-limit=0/2" must be answered with
        // "--account-limit needs".
        EXPECT_NE(c.out.find(std::string(bad).substr(0, std::string(bad).find('=')) + " needs"), std::string::npos) << c.out;
    }
    const std::string lan = hero::test::NonLoopbackAddress();
    // The bad values above have been checked by now; only the part that needs a network address is
    // skipped.
    if (lan.empty()) GTEST_SKIP() << "this machine has no non-loopback IPv4 address to come from";
    ASSERT_NO_FATAL_FAILURE(Start({"--host", "0.0.0.0", "--account-limit", "2/0.001", "--battle-login-window", "0"}));
    httplib::Client c(lan, port);
    c.set_read_timeout(5, 0);
    auto login = [&](const std::string& device) {
        auto r = c.Post("/protocolTest.api",
                        Json{{"requestProtocol", "protocolLogin"}, {"accountType", 0}, {"accountID", device},
                             {"deviceID", device}, {"appVersion", "1.0.1"}}
                            .dump(),
                        "application/json");
        return r && r->status == 200 ? Json::parse(r->body, nullptr, false) : Json();
    };
    EXPECT_EQ(login("limit-1").value("resultCode", -1), 1);
    EXPECT_EQ(login("limit-2").value("resultCode", -1), 1);
    const Json third = login("limit-3");
    // The refusal is an ordinary 200 answer with resultCode 0 and a message for the player, not an
    // HTTP error.
    EXPECT_EQ(third.value("resultCode", -1), 0);
    EXPECT_NE(third.value("resultMessage", "").find("새 계정을 너무 많이"), std::string::npos) << third.dump();
}

} // namespace
