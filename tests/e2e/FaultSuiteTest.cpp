#include <fcntl.h>
// Injected server faults against the `hero` program as a player runs it (scripted headless mode,
// a real hero-server on loopback). Each case hits one request kind once with one fault; the
// screen must say why, leave no waiting popup up, and the retry it offers must then work.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/game/GameServer.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using heroserver::FaultKind;

constexpr int NET = 20000;
const char* const DEVICE = "fault-suite-device";
const char* const TEXT_TABLE_LOAD_FAILED = "네트워크 접속 상태를 확인 후 다시 시도해주세요.";
const char* const TEXT_GUEST_OFFER_START = "로그인에 실패하였습니다.";

struct Fault {
    const char* name;
    FaultKind kind;
    int ms;
};
// Delay and no-answer outlast the client's 30 s time-out.
const Fault FAULTS[] = {
    {"DelayPastTimeout", FaultKind::Delay, 35000}, {"NoAnswer", FaultKind::NoAnswer, 40000},
    {"Garbage", FaultKind::Garbage, 0},           {"Truncated", FaultKind::Truncated, 0},
    {"Http500", FaultKind::Http500, 0},
};

struct Case {
    const char* protocol;
    const Fault* fault;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.protocol << " " << c.fault->name; }

std::string Wait() { return R"({"wait_frames": )" + std::to_string(NET) + "}"; }

// From the title through the guest offer; the retry steps of each request follow.
std::string Script(const std::string& protocol) {
    std::string s = "[" + Wait() + R"(, {"wait_seconds": 4}, {"snapshot": true}, )";
    if (protocol == "protocolDBR")
        // The table load fails at once: OK is its retry, then the normal way in.
        s += R"({"tap_node": "PopupOkButton"}, )" + Wait() + R"(, {"wait_seconds": 4}, )";
    s += R"({"tap_node": "TitleBase"}, )" + Wait() + R"(, {"tap_node": "PopupOkButton"}, )" + Wait() +
         R"(, {"snapshot": true})";
    if (protocol == "protocolLogin")
        // The failed login goes back to the touch prompt: touch again, accept the offer again.
        s += R"(, {"tap_node": "PopupOkButton"}, )" + Wait() + R"(, {"tap_node": "TitleBase"}, )" + Wait() +
             R"(, {"tap_node": "PopupOkButton"}, )" + Wait();
    return s + "]";
}

class FaultSuite : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        hero = std::string(HERO_BINARY_DIR) + "/hero";
        if (!fs::exists(hero))
            GTEST_SKIP() << "the hero program is not built";
        root = fs::temp_directory_path() / ("hero_faults_" + std::to_string(::getpid()) + "_" +
                                            std::string(GetParam().protocol) + GetParam().fault->name);
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override {
        if (server)
            server->Stop();
        fs::remove_all(root);
    }

    std::vector<Json> Play(const std::string& script) {
        std::string file = (root / "script.json").string();
        std::ofstream(file) << script;
        std::vector<std::string> args = {hero, "--headless", "--script", file, "--data-dir", (root / "client").string(),
                                         "--game-url", "http://127.0.0.1:" + std::to_string(server->Port()),
                                         "--device-id", DEVICE, "--log-level", "warn"};
        const std::string errPath = (root / "stderr.txt").string();
        int out[2];
        EXPECT_EQ(::pipe(out), 0);
        // Built before the fork: the child may only call what is safe after fork in a threaded
        // process (no allocation), or it can hang on an allocator lock another thread held.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(out[1], 1);
            const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err >= 0)
                ::dup2(err, 2);
            ::close(out[0]);
            ::close(out[1]);
            ::execv(hero.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        std::vector<Json> events;
        FILE* in = ::fdopen(out[0], "r");
        char* line = nullptr;
        size_t cap = 0;
        while (::getline(&line, &cap, in) > 0) {
            Json e = Json::parse(line, nullptr, false);
            if (!e.is_discarded())
                events.push_back(e);
        }
        std::free(line);
        ::fclose(in);
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        return events;
    }

    std::string hero;
    fs::path root;
    std::unique_ptr<heroserver::GameServer> server;
};

TEST_P(FaultSuite, TheScreenSaysWhyAndTheRetryWorks) {
    const Case& c = GetParam();
    heroserver::GameServerOptions options;
    options.dataDir = (root / "server").string();
    options.tablesDir = std::string(HERO_SOURCE_DIR) + "/server/data";
    options.randomSeed = 3;
    options.devRequests = true;
    options.devAccounts = {{DEVICE, "장애"}};
    // Once: the retry meets a server that answers.
    options.faults = {{c.protocol, c.fault->kind, c.fault->ms, 1}};
    server = std::make_unique<heroserver::GameServer>();
    std::string error;
    ASSERT_TRUE(server->Start(options, &error)) << error;

    std::vector<Json> events = Play(Script(c.protocol));
    int sent = 0, failedAt = -1;
    bool toldAfterFailure = false;
    for (const Json& e : events) {
        const std::string type = e.value("event", "");
        if (type == "request" && e.value("protocol", "") == c.protocol)
            ++sent;
        if (failedAt < 0 && type == "request_failed" && e.value("protocol", "") == c.protocol)
            failedAt = e.value("frame", 0);
        if (failedAt >= 0 && type == "popup") {
            const std::string text = e.value("text", "");
            toldAfterFailure = toldAfterFailure ||
                               (c.protocol == std::string("protocolDBR") ? text == TEXT_TABLE_LOAD_FAILED
                                                                         : text.rfind(TEXT_GUEST_OFFER_START, 0) == 0);
        }
    }
    const Json& last = events.empty() ? Json::object() : events.back();
    std::string dump;
    for (const Json& e : events)
        if (e.value("event", "") != "snapshot")
            dump += e.dump().substr(0, 200) + "\n";
    EXPECT_GE(failedAt, 0) << dump;
    EXPECT_EQ(sent, 2) << dump;
    EXPECT_TRUE(toldAfterFailure) << dump;
    EXPECT_EQ(last.value("event", ""), "final") << dump;
    EXPECT_EQ(last.value("scene", ""), "MainScene") << dump;
    EXPECT_TRUE(last.value("popups", Json::array()).empty()) << dump;

    // What failed is logged, never what was said: no cipher key, no request or answer body.
    for (const fs::path& log : {root / "stderr.txt", root / "client" / "hero.log"}) {
        std::ifstream in(log);
        ASSERT_TRUE(in) << log;
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_FALSE(text.empty()) << log;
        for (const char* secret : {"Basket-Printer:9", "requestProtocol", "\"deviceID\"", "\"memberUID\"", "resultMessage"})
            EXPECT_EQ(text.find(secret), std::string::npos) << log << " holds " << secret << ":\n" << text;
    }
}

std::vector<Case> Cases() {
    std::vector<Case> out;
    for (const char* protocol : {"protocolDBR", "protocolLogin"})
        for (const Fault& f : FAULTS)
            out.push_back({protocol, &f});
    return out;
}

INSTANTIATE_TEST_SUITE_P(StartUp, FaultSuite, ::testing::ValuesIn(Cases()), [](const auto& info) {
    return std::string(info.param.protocol) + "_" + info.param.fault->name;
});

} // namespace
