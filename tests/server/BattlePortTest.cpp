// The battle port under a flood of connections that never log in: caps per address and in all
// (the longest waiting one makes room), the login time-out, and the game endpoint answering
// throughout, also when hero-server runs short of descriptors.
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <httplib.h>

#include <algorithm>
#include <filesystem>
#include <chrono>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "RawSocket.h"
#include "ServerFixture.h"

extern char** environ;

namespace heroserver::test {
namespace {

using nlohmann::json;
using Ms = std::chrono::milliseconds;

std::vector<std::uint8_t> LoginPacket(std::int64_t uid) {
    std::vector<std::uint8_t> p = {0xE9, 0x03, 12, 0};
    for (int i = 0; i < 8; ++i) p.push_back(static_cast<std::uint8_t>((uid >> (8 * i)) & 0xFF));
    return p;
}

// Reads the login prompt (2001) every new battle connection gets first.
bool Prompted(RawSocket& s) {
    std::uint8_t head[4];
    return s.ReadExact(head, 4) && head[0] == 0xD1 && head[1] == 0x07;
}

bool GameAnswers(int port) {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(3, 0);
    auto res = c.Post("/protocolTest.api", R"({"requestProtocol":"protocolDBR","deviceID":"flood-check"})", "application/json");
    return res && res->status == 200;
}

int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(fd);
    return ntohs(a.sin_port);
}

class BattlePortTest : public ServerFixture {};

TEST_F(BattlePortTest, CapsMakeRoomFromTheLongestWaitingAndUnloggedConnectionsTimeOut) {
    server->Stop();
    options.battlePort = 0;
    options.battleMaxConnectionsPerPeer = 3;
    options.battleMaxConnections = 6;
    // The player logs in to the game from 127.0.0.1 and to the battle from 127.0.0.2.
    options.battleLoginWindowMs = -1;
    StartServer();
    const int port = server->BattlePort();
    httplib::Client c("127.0.0.1", server->Port());
    auto login = c.Post("/protocolTest.api",
                        json{{"requestProtocol", "protocolLogin"}, {"accountType", 0}, {"accountID", DEVICE},
                             {"deviceID", DEVICE}, {"appVersion", "1.0.1"}}.dump(), "application/json");
    ASSERT_TRUE(login && login->status == 200);
    const std::int64_t uid = json::parse(login->body)["memberData"]["memberUID"];

    // A player who logged in is never the one to make room.
    RawSocket player;
    ASSERT_TRUE(player.Connect(port, "127.0.0.2", 8000));
    ASSERT_TRUE(Prompted(player));
    ASSERT_TRUE(player.SendBytes(LoginPacket(uid)));
    std::this_thread::sleep_for(Ms(100));

    std::vector<RawSocket> idle(3);
    for (auto& s : idle) {
        ASSERT_TRUE(s.Connect(port, "127.0.0.2", 8000));
        ASSERT_TRUE(Prompted(s));
        std::this_thread::sleep_for(Ms(20));
    }
    // The address holds the player and two idle ones: the third idle one displaced the first.
    EXPECT_EQ(idle[0].ReadToEnd(), std::optional<std::string>(""));
    // Other addresses fill the total (6): each newcomer past it closes the longest waiting.
    std::vector<RawSocket> others(5);
    for (std::size_t i = 0; i < others.size(); ++i) {
        ASSERT_TRUE(others[i].Connect(port, ("127.0.0." + std::to_string(3 + i)).c_str(), 8000));
        ASSERT_TRUE(Prompted(others[i])) << i;
        std::this_thread::sleep_for(Ms(20));
    }
    EXPECT_EQ(idle[1].ReadToEnd(), std::optional<std::string>(""));
    EXPECT_EQ(idle[2].ReadToEnd(), std::optional<std::string>(""));
    EXPECT_TRUE(GameAnswers(server->Port()));

    // Connections that never log in are closed after a few seconds; the player stays.
    const auto start = std::chrono::steady_clock::now();
    for (auto& s : others) EXPECT_TRUE(s.ReadToEnd().has_value());
    const auto took = std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(took, 7000);
    std::uint8_t head[4];
    EXPECT_TRUE(player.ReadExact(head, 4)) << "the logged-in player was closed";
}

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int OpenDescriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// With no descriptor left, accept fails at once for every waiting connection; trying again at
// once would spin a core on each port. Both must pause instead, and recover when descriptors
// are back.
TEST_F(BattlePortTest, AFailedAcceptPausesInsteadOfSpinning) {
#if defined(__SANITIZE_ADDRESS__)
    // The undefined-behaviour checker needs a pipe (two descriptors) to look at any object of a
    // type it has not met yet; in a process with none left it reports every such object as
    // typeless and stops (error codes, shared pointers: it was seen on each one warmed up
    // before). A process out of descriptors cannot be checked, so the plain build holds this.
    GTEST_SKIP() << "needs a process with no descriptor left, which the sanitizers cannot check";
#endif
    server->Stop();
    options.battlePort = 0;
    StartServer();
    // Connections wait in both ports' backlogs, made by a child process (its descriptors are
    // its own), so that every accept the servers try finds one and fails.
    sockaddr_in ports[2]{};
    for (int i = 0; i < 2; ++i) {
        ports[i].sin_family = AF_INET;
        ports[i].sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ports[i].sin_port = htons(static_cast<std::uint16_t>(i == 0 ? server->Port() : server->BattlePort()));
    }
    rlimit before{};
    getrlimit(RLIMIT_NOFILE, &before);
    rlimit tight = before;
    tight.rlim_cur = static_cast<rlim_t>(OpenDescriptors() + 1);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        // Dies with the test: a test that ends early must not leave it holding ctest's output open.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(1);
        rlimit roomy = before;
        setrlimit(RLIMIT_NOFILE, &roomy);
        for (int k = 0; k < 40; ++k) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            ::connect(fd, reinterpret_cast<const sockaddr*>(&ports[k % 2]), sizeof ports[0]);
        }
        for (;;) ::pause();
    }
    ASSERT_GT(child, 0);
    std::this_thread::sleep_for(Ms(500));
    const double start = CpuSeconds();
    std::this_thread::sleep_for(Ms(1500));
    const double spent = CpuSeconds() - start;
    setrlimit(RLIMIT_NOFILE, &before);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_LT(spent, 0.5) << "seconds of CPU in 1.5 s while every accept failed";
    EXPECT_GT(server->Accounts() ? 1 : 0, 0);
    bool back = false;
    for (int i = 0; i < 3 && !back; ++i) {
        back = GameAnswers(server->Port());
        if (!back) std::this_thread::sleep_for(Ms(100));
    }
    EXPECT_TRUE(back) << "the game endpoint did not recover once descriptors were back";
}

// hero-server itself, started with 256 descriptors: a thousand idle battle connections must not
// leave the game endpoint without one.
TEST_F(BattlePortTest, ABattleFloodNeverTakesTheGameEndpointsDescriptors) {
    server->Stop();
    const int gamePort = FreePort(), battlePort = FreePort();
    const std::string binary = std::string(HERO_BINARY_DIR) + "/hero-server";
    const std::string command = "ulimit -n 256 && exec '" + binary + "' --port " + std::to_string(gamePort) +
                                " --battle-port " + std::to_string(battlePort) + " --data '" + (root / "flood").string() +
                                "' --log-level error";
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    bool up = false;
    for (int i = 0; i < 100 && !up; ++i) {
        up = GameAnswers(gamePort);
        if (!up) std::this_thread::sleep_for(Ms(100));
    }
    ASSERT_TRUE(up) << "hero-server did not start";

    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 4096);
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    getrlimit(RLIMIT_NOFILE, &limit);
    const std::size_t room = static_cast<std::size_t>(std::min<rlim_t>(limit.rlim_cur, 4096));
    ASSERT_GT(room, 600u) << "this process has too few descriptors for the flood";
    std::vector<RawSocket> flood(std::min<std::size_t>(1000, room - 300));
    int connected = 0;
    for (std::size_t i = 0; i < flood.size(); ++i)
        connected += flood[i].Connect(battlePort, ("127.0.2." + std::to_string(1 + i % 200)).c_str(), 200);
    EXPECT_GT(connected, 500);
    int answered = 0;
    for (int i = 0; i < 20; ++i) answered += GameAnswers(gamePort);
    EXPECT_EQ(answered, 20);
    // A player still gets onto the battle port: an idle one made room.
    RawSocket late;
    ASSERT_TRUE(late.Connect(battlePort, "127.0.3.1", 3000));
    EXPECT_TRUE(Prompted(late));

    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

} // namespace
} // namespace heroserver::test
