// Five players in one battle room, as five players have it: the built hero-server (game and
// battle server, five developer accounts) and five built `hero --headless --script` processes,
// each pressing the hub's battle button and tapping through the fight. All five must share one
// room with no bot, each must be told of every attack the other four made, all five must show
// the same result table, and the store must hold each account's row credited exactly once.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/game/GameRules.h"
#include "server/store/AccountStore.h"
#include "tests/support/HeadlessRun.h"
#include "tests/support/LocalAddress.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int PLAYERS = 5;
constexpr int NET = 20000;
// Long enough for five clients started together to reach the room on a loaded two-core machine
// (there they arrive within about 3 s of each other, within 8 s under the sanitizers), short
// enough to keep the test under two minutes.
constexpr int ROOM_WAIT_MS = 20000;
// Taps every quarter second from the battle button on (about 60 s): past the room wait, the
// start delay and the 30-second battle for the first client in.
constexpr int TAPS = 200;

struct Player {
    std::string device;
    std::string nickname;
};
const std::array<Player, PLAYERS> PLAYERS_OF_THE_ROOM = {{{"five-device-1", "첫째용사"},
                                                          {"five-device-2", "둘째용사"},
                                                          {"five-device-3", "셋째용사"},
                                                          {"five-device-4", "넷째용사"},
                                                          {"five-device-5", "막내용사"}}};

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Starts a program with its stdout and stderr in files. The arguments are laid out before the
// fork: the child only calls what is safe after a fork in a threaded process.
pid_t Launch(const std::vector<std::string>& args, const fs::path& out, const fs::path& err) {
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlives a test killed at its time-out
        ::dup2(outFd, 1);
        ::dup2(errFd, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(outFd);
    ::close(errFd);
    return pid;
}

// Whether the child has ended, leaving it to be reaped.
bool Exited(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// Waits for a child until the deadline; kills it after. Its exit status, or -1.
int Reap(pid_t pid, Clock::time_point deadline) {
    int status = 0;
    for (pid_t got; (got = ::waitpid(pid, &status, WNOHANG)) != pid;) {
        if (got < 0)
            return -1;
        if (Clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<Json> Events(const fs::path& out) {
    std::vector<Json> events;
    std::istringstream in(ReadFile(out));
    for (std::string line; std::getline(in, line);) {
        Json e = Json::parse(line, nullptr, false);
        if (!e.is_discarded())
            events.push_back(std::move(e));
    }
    return events;
}

// What the store says of one account.
struct Stored {
    std::int64_t gold = 0;
    std::int64_t rankPointTotal = 0;
    std::int64_t rankPointToday = 0;
    int battleCount = 0;
    std::map<int, int> boxes; // box type -> slots holding it
};

class FiveClientsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        hero = std::string(HERO_BINARY_DIR) + "/hero";
        server = std::string(HERO_BINARY_DIR) + "/hero-server";
        if (!fs::exists(hero) || !fs::exists(server))
            GTEST_SKIP() << "the programs are not built in " << HERO_BINARY_DIR;
        root = hero::test::FreshTestFolder("hero_e2e_five");
    }
    void TearDown() override {
        // Clients left running by a failed assertion.
        for (pid_t& pid : clients)
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        if (serverPid > 0) {
            ::kill(serverPid, SIGTERM);
            Reap(serverPid, Clock::now() + std::chrono::seconds(10));
        }
        if (!HasFailure())
            fs::remove_all(root);
        else
            std::printf("the programs' output is kept in %s\n", root.c_str());
    }

    void PlayTheRoom(const std::string& listen, const std::string& address, bool battleBesideGame);

    void StartServer(const std::string& host = "127.0.0.1") {
        std::vector<std::string> args = {server, "--host", host, "--port", "0", "--battle-port", "0", "--data", (root / "store").string(),
                                         "--dev", "--battle-room-wait", std::to_string(ROOM_WAIT_MS), "--seed", "11",
                                         "--log-level", "info"};
        for (const Player& p : PLAYERS_OF_THE_ROOM) {
            args.push_back("--dev-account");
            args.push_back(p.device + ":" + p.nickname);
        }
        serverPid = Launch(args, root / "server.out", root / "server.err");
        const std::regex game(R"(game server on http://[0-9.]+:(\d+))"), battle(R"(battle server on [0-9.]+:(\d+))");
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (Clock::now() < deadline && (gamePort.empty() || battlePort.empty())) {
            const std::string text = ReadFile(root / "server.out");
            std::smatch m;
            if (std::regex_search(text, m, game))
                gamePort = m[1];
            if (std::regex_search(text, m, battle))
                battlePort = m[1];
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_FALSE(gamePort.empty() || battlePort.empty())
            << "hero-server did not start: " << ReadFile(root / "server.err");
    }

    // The accounts as the store holds them, by member uid (read beside the running server).
    std::map<std::int64_t, Stored> ReadStore() {
        std::map<std::int64_t, Stored> out;
        heroserver::AccountStore store;
        std::string error;
        EXPECT_TRUE(store.Open((root / "store").string(), &error)) << error;
        for (const Player& p : PLAYERS_OF_THE_ROOM) {
            auto uid = store.FindByAccount(0, p.device);
            EXPECT_TRUE(uid.has_value()) << "no account for " << p.device;
            if (!uid)
                continue;
            auto a = store.Load(*uid);
            EXPECT_TRUE(a.has_value());
            if (!a)
                continue;
            Stored& s = out[static_cast<std::int64_t>(*uid)];
            s.gold = a->member.gold;
            s.rankPointTotal = a->member.rankPointTotal;
            s.rankPointToday = a->member.rankPointToday;
            s.battleCount = a->member.battleCount;
            for (const auto& slot : a->slots)
                if (slot.slotState != heroserver::rules::BOX_SLOT_STATE_BLANK)
                    ++s.boxes[slot.boxType];
        }
        store.Close();
        return out;
    }

    static std::string Script() {
        std::string s = "[" + std::string(R"({"wait_frames": )") + std::to_string(NET) +
                        R"(}, {"wait_seconds": 4}, {"tap_node": "TitleBase"}, {"wait_frames": )" + std::to_string(NET) +
                        R"(}, {"tap_node": "PopupOkButton"}, {"wait_frames": )" + std::to_string(NET) +
                        R"(}, {"snapshot": true}, {"tap_node": "BtnStart"})";
        for (int i = 0; i < TAPS; ++i)
            s += R"(, {"tap_node": "InputArea"}, {"wait_seconds": 0.25})";
        // The rows fill over a few seconds after the end.
        s += R"(, {"wait_seconds": 10})";
        for (int i = 0; i < PLAYERS; ++i)
            s += R"(, {"read_node": "ResultNode)" + std::to_string(i) + R"("})";
        s += R"(, {"snapshot": true}, {"tap_node": "BtnExit"}, {"wait_frames": )" + std::to_string(NET) +
             R"(}, {"wait_seconds": 2}, {"snapshot": true}])";
        return s;
    }

    std::string hero, server;
    fs::path root;
    pid_t serverPid = -1;
    std::array<pid_t, PLAYERS> clients{};
    std::string gamePort, battlePort;
};

// Five clients reach the game server at `address`; with `battleBesideGame` they are told only
// its URL (and the battle port) and find the battle server on the same host themselves.
void FiveClientsEndToEnd::PlayTheRoom(const std::string& listen, const std::string& address, bool battleBesideGame) {
    ASSERT_NO_FATAL_FAILURE(StartServer(listen));
    const auto accounts = ReadStore();
    ASSERT_EQ(accounts.size(), static_cast<size_t>(PLAYERS));
    std::map<std::int64_t, std::string> nicknameOf;
    std::vector<std::int64_t> uidOf;
    {
        heroserver::AccountStore store;
        std::string error;
        ASSERT_TRUE(store.Open((root / "store").string(), &error)) << error;
        for (const Player& p : PLAYERS_OF_THE_ROOM) {
            auto uid = store.FindByAccount(0, p.device);
            ASSERT_TRUE(uid.has_value());
            uidOf.push_back(static_cast<std::int64_t>(*uid));
            nicknameOf[uidOf.back()] = p.nickname;
        }
    }

    const std::string script = (root / "script.json").string();
    std::ofstream(script) << Script();
    const auto started = Clock::now();
    auto& pids = clients;
    for (int i = 0; i < PLAYERS; ++i) {
        const fs::path dir = root / ("client" + std::to_string(i));
        fs::create_directories(dir);
        std::vector<std::string> args = {hero, "--headless", "--script", script, "--data-dir", (dir / "data").string(),
                                         "--game-url", "http://" + address + ":" + gamePort + "/protocol.api"};
        if (battleBesideGame) {
            args.insert(args.end(), {"--battle-port", battlePort});
        } else {
            args.insert(args.end(), {"--battle-addr", address + ":" + battlePort});
        }
        args.insert(args.end(), {"--signin-outcome", "fail", "--device-id", PLAYERS_OF_THE_ROOM[i].device, "--seed", std::to_string(20 + i), "--log-level", "warn"});
        pids[i] = Launch(args, dir / "events.jsonl", dir / "stderr.txt");
        ASSERT_GT(pids[i], 0);
    }
    auto events = [&](int i) { return root / ("client" + std::to_string(i)) / "events.jsonl"; };

    // Every client in the battle scene, long before any result can be credited (the battle
    // starts a room wait after the first one came in and lasts 30 s): the accounts as they
    // stand after the logins.
    const auto inRoomBy = Clock::now() + std::chrono::seconds(90);
    const std::regex inBattle(R"("event":"scene_loaded","frame":\d+,"scene":"BattleScene")");
    std::array<double, PLAYERS> arrived{};
    arrived.fill(-1);
    for (int waiting = PLAYERS; waiting > 0 && Clock::now() < inRoomBy;) {
        for (int i = 0; i < PLAYERS; ++i)
            if (arrived[i] < 0 && (std::regex_search(ReadFile(events(i)), inBattle) || Exited(pids[i]))) {
                arrived[i] = std::chrono::duration<double>(Clock::now() - started).count();
                --waiting;
            }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const auto before = ReadStore();

    const auto deadline = Clock::now() + std::chrono::seconds(180);
    std::array<std::vector<Json>, PLAYERS> runs;
    for (int i = 0; i < PLAYERS; ++i) {
        EXPECT_EQ(Reap(pids[i], deadline), 0) << "client " << i << ": " << ReadFile(root / ("client" + std::to_string(i)) / "stderr.txt");
        pids[i] = -1;
        runs[i] = Events(events(i));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    std::printf("five clients: in the battle scene after");
    for (double a : arrived)
        std::printf(" %.1f", a);
    std::printf(" s; done after %.1f s\n", seconds);
    const auto after = ReadStore();

    // The server seated all five in one room, and neither it nor a client logged an error.
    const std::string serverLog = ReadFile(root / "server.err");
    const std::regex seatedLine(R"(member (\d+) seated on track (\d) of room (\d+))");
    std::set<std::string> rooms;
    std::set<std::int64_t> seatedMembers;
    for (auto it = std::sregex_iterator(serverLog.begin(), serverLog.end(), seatedLine); it != std::sregex_iterator(); ++it) {
        seatedMembers.insert(std::stoll((*it)[1]));
        rooms.insert((*it)[3]);
    }
    EXPECT_EQ(rooms.size(), 1u) << serverLog;
    EXPECT_EQ(seatedMembers, std::set<std::int64_t>(uidOf.begin(), uidOf.end())) << serverLog;
    EXPECT_EQ(serverLog.find("[error]"), std::string::npos) << serverLog;
    for (int i = 0; i < PLAYERS; ++i) {
        const std::string log = ReadFile(root / ("client" + std::to_string(i)) / "stderr.txt");
        EXPECT_EQ(log.find("[error]"), std::string::npos) << "client " << i << ": " << log;
    }

    // Each client: what it was told of the battle, the result rows it showed, where it ended.
    std::vector<Json> tables;
    std::vector<std::vector<Json>> shownRows;
    std::set<int> ownTracks;
    for (int i = 0; i < PLAYERS; ++i) {
        SCOPED_TRACE("client " + std::to_string(i) + " (" + PLAYERS_OF_THE_ROOM[i].nickname + ")");
        const std::int64_t me = uidOf[i];
        std::map<std::int64_t, std::int64_t> pointsSeen;
        std::map<std::int64_t, int> attacksSeen;
        std::set<std::int64_t> seated;
        std::optional<Json> over;
        std::vector<Json> rows;
        std::vector<std::string> scenes;
        for (const Json& e : runs[i]) {
            const std::string ev = e.value("event", "");
            if (ev == "scene_loaded")
                scenes.push_back(e.value("scene", ""));
            if (ev == "node_text")
                rows.push_back(e["texts"]);
            if (ev != "battle")
                continue;
            const std::string call = e.value("call", "");
            if (call == "attack") {
                pointsSeen[e.value("uid", std::int64_t{0})] += e.value("point", std::int64_t{0});
                ++attacksSeen[e.value("uid", std::int64_t{0})];
            } else if (call == "user_in") {
                seated.insert(e.value("uid", std::int64_t{0}));
            } else if (call == "ready") {
                for (const Json& p : e["players"])
                    seated.insert(p.value("uid", std::int64_t{0}));
                ownTracks.insert(e.value("track", 0));
            } else if (call == "over" && !over) {
                over = e;
            }
        }
        ASSERT_TRUE(over.has_value()) << "the client never got the battle's end";
        ASSERT_GE(scenes.size(), 3u);
        EXPECT_EQ(scenes[scenes.size() - 2], "BattleScene");
        EXPECT_EQ(scenes.back(), "MainScene") << "the exit did not lead home";

        // One room, no bot: the four others seated, five result rows of the five accounts.
        const Json& results = (*over)["results"];
        std::set<std::int64_t> ranked;
        for (const Json& r : results)
            ranked.insert(r.value("uid", std::int64_t{0}));
        EXPECT_EQ(ranked, std::set<std::int64_t>(uidOf.begin(), uidOf.end()))
            << "not all five in one room (the room wait was " << ROOM_WAIT_MS << " ms)";
        for (std::int64_t other : uidOf)
            if (other != me) {
                EXPECT_TRUE(seated.count(other)) << "seat of " << nicknameOf[other] << " never shown";
            }

        // Every counted attack of the other four was relayed to this client: the points it was
        // told of add up to each one's total in the results. Its own attacks are not echoed.
        EXPECT_EQ(attacksSeen.count(me), 0u);
        for (const Json& r : results) {
            const std::int64_t uid = r.value("uid", std::int64_t{0});
            if (uid == me)
                continue;
            EXPECT_GT(attacksSeen[uid], 0) << nicknameOf[uid] << " was never seen attacking";
            EXPECT_EQ(pointsSeen[uid], r.value("point", std::int64_t{-1})) << "attacks of " << nicknameOf[uid];
        }
        tables.push_back(results);
        shownRows.push_back(rows);
    }
    ASSERT_EQ(tables.size(), static_cast<size_t>(PLAYERS));
    EXPECT_EQ(ownTracks, (std::set<int>{1, 2, 3, 4, 5})) << "each client on a seat of its own";

    // The same table everywhere, and the popup shows it: rank, name, points, gold in each row.
    for (int i = 1; i < PLAYERS; ++i) {
        EXPECT_EQ(tables[i], tables[0]) << "client " << i << " got another result table";
        EXPECT_EQ(shownRows[i], shownRows[0]) << "client " << i << " shows other result rows";
    }
    ASSERT_EQ(shownRows[0].size(), static_cast<size_t>(PLAYERS)) << "the result rows were not all shown";
    for (int r = 0; r < PLAYERS; ++r) {
        const Json& row = tables[0][r];
        const Json& shown = shownRows[0][r];
        ASSERT_GE(shown.size(), 4u) << shown.dump();
        EXPECT_EQ(row.value("rank", 0), r + 1);
        EXPECT_EQ(shown[0], std::to_string(r + 1));
        EXPECT_EQ(shown[1], nicknameOf[row.value("uid", std::int64_t{0})]);
        std::string points = std::to_string(row.value("point", std::int64_t{0}));
        for (int k = static_cast<int>(points.size()) - 3; k > 0; k -= 3)
            points.insert(static_cast<size_t>(k), ",");
        EXPECT_EQ(shown[2].get<std::string>().rfind(points + "(", 0), 0u) << shown[2];
        EXPECT_EQ(shown[3], std::to_string(row.value("gold", std::int64_t{0})));
        if (r > 0) {
            EXPECT_GE(tables[0][r - 1].value("point", std::int64_t{0}), row.value("point", std::int64_t{0}));
        }
    }

    // The store: each account credited exactly once, with what its row says.
    for (const Json& row : tables[0]) {
        const std::int64_t uid = row.value("uid", std::int64_t{0});
        SCOPED_TRACE(nicknameOf[uid]);
        ASSERT_TRUE(before.count(uid) && after.count(uid));
        const Stored& b = before.at(uid);
        const Stored& a = after.at(uid);
        EXPECT_EQ(a.battleCount - b.battleCount, 1);
        EXPECT_EQ(a.gold - b.gold, row.value("gold", std::int64_t{-1}));
        EXPECT_GT(row.value("gold", std::int64_t{0}), 0);
        EXPECT_EQ(a.rankPointTotal - b.rankPointTotal, row.value("rankPoint", -1));
        EXPECT_EQ(a.rankPointToday - b.rankPointToday, row.value("rankPoint", -1));
        const int box = row.value("box", 0);
        auto count = [](const Stored& s, int type) { return s.boxes.count(type) ? s.boxes.at(type) : 0; };
        if (box > 0) {
            EXPECT_EQ(count(a, box) - count(b, box), row.value("boxTaken", false) ? 1 : 0) << "box " << box;
        }
    }
}

TEST_F(FiveClientsEndToEnd, FivePlayersShareOneRoomSeeEachOtherAndAreEachCreditedOnce) {
    PlayTheRoom("127.0.0.1", "127.0.0.1", false);
}

// As friends on a network play: the server listens on every address, each client is given the
// machine's network address and the battle port only.
TEST_F(FiveClientsEndToEnd, FivePlayersOverTheNetworkAddressFindTheBattleServerBesideTheGameServer) {
    const std::string address = hero::test::NonLoopbackAddress();
    if (address.empty()) GTEST_SKIP() << "this machine has no non-loopback IPv4 address to play over";
    PlayTheRoom("0.0.0.0", address, true);
}

} // namespace

namespace {

TEST_F(FiveClientsEndToEnd, TheRoomWaitTakesOnlyAPositiveNumberOfMilliseconds) {
    for (const char* bad : {"0", "-5", "abc", "12s", "600001"}) {
        SCOPED_TRACE(bad);
        pid_t pid = Launch({server, "--port", "0", "--no-battle", "--data", (root / "refused").string(),
                            "--battle-room-wait", bad},
                           root / "refused.out", root / "refused.err");
        EXPECT_EQ(Reap(pid, Clock::now() + std::chrono::seconds(20)), 2);
        EXPECT_NE(ReadFile(root / "refused.err").find("--battle-room-wait needs milliseconds"), std::string::npos);
    }
}

} // namespace
