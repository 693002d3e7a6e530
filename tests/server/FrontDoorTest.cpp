// hero-server's HTTP front door against hostile peers: malformed heads refused at once and never
// handled, one body limit for every content type, real players answered quickly beside slow,
// idle and flooding peers, and many players behind one address beside a slow peer there.
#include <sys/resource.h>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "RawSocket.h"
#include "ServerFixture.h"

namespace heroserver::test {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using Ms = std::chrono::milliseconds;

std::string Head(const std::string& lines) { return "POST /protocolTest.api HTTP/1.1\r\nHost: x\r\n" + lines + "\r\n"; }

std::string Post(const std::string& body, const std::string& extra = "") {
    return Head(extra + "Content-Length: " + std::to_string(body.size()) + "\r\n") + body;
}

std::string Status(const std::optional<std::string>& answer) { return answer ? answer->substr(0, 12) : "(timed out)"; }

json Body(const std::string& answer) {
    const std::size_t at = answer.find("\r\n\r\n");
    return json::parse(at == std::string::npos ? std::string() : answer.substr(at + 4), nullptr, false);
}

// The descriptors this process may use (client and server sockets share them here).
int Descriptors() {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 65536);
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    getrlimit(RLIMIT_NOFILE, &limit);
    return static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 65536));
}

// A stall shows as seconds (a held request waits out a 5 s deadline); the player's reads stay
// under 100 ms at the 95th percentile. Under the sanitizers every request costs several times
// as much on the CI's two cores, so only the stall itself is looked for there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr double STALL_MS = 500.0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr double STALL_MS = 500.0;
#else
constexpr double STALL_MS = 100.0;
#endif
#else
constexpr double STALL_MS = 100.0;
#endif

class FrontDoorTest : public ServerFixture {
protected:
    static ordered_json Request(const std::string& protocol, const std::string& device = DEVICE, std::int64_t uid = 0) {
        ordered_json r;
        r["deviceID"] = device;
        r["requestProtocol"] = protocol;
        if (uid != 0) r["memberUID"] = uid;
        return r;
    }
    static ordered_json LoginRequest(const std::string& device) {
        ordered_json r = Request("protocolLogin", device);
        r["accountType"] = 0;
        r["accountID"] = device;
        r["appVersion"] = "1.0.1";
        return r;
    }
    std::int64_t GuestLogin(const std::string& device = DEVICE) {
        httplib::Client client("127.0.0.1", server->Port());
        auto res = client.Post("/protocolTest.api", LoginRequest(device).dump(), "application/x-www-form-urlencoded");
        if (!res || res->status != 200) return -1;
        return json::parse(res->body)["memberData"].value("memberUID", std::int64_t{-1});
    }
    std::string Nickname(std::int64_t uid) {
        httplib::Client client("127.0.0.1", server->Port());
        auto res = client.Post("/protocolTest.api", Request("protocolMemberDataR", DEVICE, uid).dump(), "application/json");
        return res && res->status == 200 ? json::parse(res->body)["memberData"].value("nickname", "?") : "?";
    }
};

TEST_F(FrontDoorTest, MalformedHeadsAreRefusedAtOnceAndReachNoHandler) {
    const std::int64_t uid = GuestLogin();
    ASSERT_GT(uid, 0);
    ordered_json rename = Request("protocolMemberDataNicknameGenderU", DEVICE, uid);
    rename["nickname"] = "밀수";
    rename["gender"] = 0;
    rename["shirtsID"] = -1;
    rename["pantsID"] = -1;
    const std::string body = rename.dump();
    const std::string n = std::to_string(body.size());
    std::string chunked = Head("Content-Length: " + n + "\r\nTransfer-Encoding: chunked\r\n");
    chunked += [&] {
        char size[16];
        std::snprintf(size, sizeof size, "%zx", body.size());
        return std::string(size) + "\r\n" + body + "\r\n0\r\n\r\n";
    }();
    struct Case {
        const char* what;
        std::string bytes;
        const char* status;
    };
    const Case cases[] = {
        {"lines ended by a bare LF", "POST /protocolTest.api HTTP/1.1\nHost: x\nContent-Length: " + n + "\n\n" + body, "HTTP/1.1 400"},
        {"one bare LF among CRLFs", "POST /protocolTest.api HTTP/1.1\r\nHost: x\nContent-Length: " + n + "\r\n\r\n" + body,
         "HTTP/1.1 400"},
        {"a space before the colon", Head("Content-Length : " + n + "\r\n") + body, "HTTP/1.1 400"},
        {"a folded line", Head("X-Note: a\r\n b\r\nContent-Length: " + n + "\r\n") + body, "HTTP/1.1 400"},
        {"a folded length", Head("Content-Length:\r\n " + n + "\r\n") + body, "HTTP/1.1 400"},
        {"two equal lengths", Head("Content-Length: " + n + "\r\nContent-Length: " + n + "\r\n") + body, "HTTP/1.1 400"},
        {"two different lengths", Head("Content-Length: 2\r\nContent-Length: " + n + "\r\n") + body, "HTTP/1.1 400"},
        {"a list of lengths", Head("Content-Length: " + n + ", " + n + "\r\n") + body, "HTTP/1.1 400"},
        {"a length with a chunked body", chunked, "HTTP/1.1 400"},
        {"no length at all", Head("") + body, "HTTP/1.1 411"},
        {"a GET", "GET /protocolTest.api HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 405"},
        {"another path", "POST /admin HTTP/1.1\r\nHost: x\r\nContent-Length: " + n + "\r\n\r\n" + body, "HTTP/1.1 404"},
        {"a head over 16 KiB", Head("X-Big: " + std::string(17000, 'a') + "\r\nContent-Length: " + n + "\r\n") + body,
         "HTTP/1.1 431"},
    };
    for (const Case& c : cases) {
        RawSocket s;
        ASSERT_TRUE(s.Connect(server->Port(), "127.0.0.1", 4000)) << c.what;
        const auto start = std::chrono::steady_clock::now();
        s.Send(c.bytes);
        std::optional<std::string> answer = s.ReadToEnd();
        const auto took = std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(Status(answer), c.status) << c.what;
        // The request deadline is 5 s: a refusal at once is not a time-out.
        EXPECT_LT(took, 1000) << c.what;
        if (answer) {
            EXPECT_NE(answer->find("Connection: close"), std::string::npos) << c.what;
        }
    }
    EXPECT_NE(Nickname(uid), "밀수") << "a refused request reached the handlers";

    // The same body under a sound head does change the account, so the refusals above mattered.
    RawSocket good;
    ASSERT_TRUE(good.Connect(server->Port()));
    good.Send(Post(body));
    std::optional<std::string> answer = good.ReadAnswer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(Body(*answer).value("resultCode", 0), 1) << *answer;
    EXPECT_EQ(Nickname(uid), "밀수");
}

// What the client sends is labelled form-encoded; the limit must not depend on the label.
TEST_F(FrontDoorTest, TheBodyLimitIsOneNumberForEveryContentType) {
    const std::size_t limit = options.maxBodyBytes;
    auto padded = [](std::size_t size) {
        ordered_json r = Request("protocolDBR");
        r["pad"] = "";
        std::string text = r.dump();
        ordered_json whole = r;
        whole["pad"] = std::string(size - text.size(), 'p');
        return whole.dump();
    };
    const std::string atLimit = padded(limit), overLimit = padded(limit + 1);
    ASSERT_EQ(atLimit.size(), limit);
    for (const char* type : {"application/x-www-form-urlencoded", "application/json", "text/plain", ""}) {
        const std::string label = *type ? std::string("Content-Type: ") + type + "\r\n" : std::string();
        RawSocket s;
        ASSERT_TRUE(s.Connect(server->Port()));
        ASSERT_TRUE(s.Send(Post(atLimit, label)));
        std::optional<std::string> answer = s.ReadAnswer();
        EXPECT_EQ(Status(answer), "HTTP/1.1 200") << type;
        if (answer) {
            EXPECT_EQ(Body(*answer).value("resultCode", 0), 1) << type;
        }

        RawSocket over;
        ASSERT_TRUE(over.Connect(server->Port()));
        over.Send(Post(overLimit, label));
        std::optional<std::string> refused = over.ReadToEnd();
        EXPECT_EQ(Status(refused), "HTTP/1.1 400") << type;
        if (refused) {
            EXPECT_NE(refused->find("too large"), std::string::npos) << type;
        }
    }
}

// From many addresses: header-only and length-less POSTs, trickling heads and bodies, idle kept
// connections and a connection flood, all at once, for longer than the request deadline so
// every kind is cut and comes back; meanwhile one real player reads on a kept connection.
TEST_F(FrontDoorTest, RealPlayersAreAnsweredQuicklyBesideSlowIdleAndFloodingPeers) {
    const std::int64_t uid = GuestLogin();
    ASSERT_GT(uid, 0);
    // Server and peers share this process's descriptors; the hostile crowd is sized to them,
    // at most well past the 1,024-connection cap so that places must be made.
    const int budget = std::min(1400, (Descriptors() - 200) / 2);
    ASSERT_GT(budget, 200) << "too few descriptors for the crowd";
    constexpr int ADDRESSES = 64;
    auto address = [](int i) { return "127.0.1." + std::to_string(2 + i % ADDRESSES); };
    const std::string read = Post(Request("protocolMemberDataR", DEVICE, uid).dump());

    std::atomic<bool> stop{false};
    std::atomic<int> opened{0}, answered411{0}, flooded{0};
    std::vector<std::thread> crowd;
    // Each holder keeps `count` connections of one kind open, reopening those the server cuts.
    auto holders = [&](int count, int first, const std::function<void(RawSocket&)>& begin,
                       const std::function<void(RawSocket&)>& tick) {
        crowd.emplace_back([&, count, first, begin, tick] {
            std::vector<RawSocket> held(static_cast<std::size_t>(count));
            std::vector<bool> live(held.size(), false);
            while (!stop) {
                for (std::size_t i = 0; i < held.size() && !stop; ++i) {
                    if (!live[i]) {
                        held[i] = RawSocket();
                        live[i] = held[i].Connect(server->Port(), address(first + static_cast<int>(i)).c_str(), 50);
                        if (live[i]) {
                            ++opened;
                            begin(held[i]);
                        }
                    } else {
                        tick(held[i]);
                        live[i] = held[i].Alive();
                    }
                }
                std::this_thread::sleep_for(Ms(100));
            }
        });
    };
    const int share = budget / 5;
    holders(share, 0, [](RawSocket& s) { s.Send(Head("Content-Length: 500\r\n")); }, [](RawSocket&) {});
    holders(share / 2, 1, [](RawSocket& s) { s.Send("POST /protocolTest.api HTTP/1.1\r\n"); },
            [](RawSocket& s) { s.Send("X"); });
    holders(share / 2, 2, [](RawSocket& s) { s.Send(Head("Content-Length: 100000\r\n")); },
            [](RawSocket& s) { s.Send("x"); });
    holders(share, 3, [&](RawSocket& s) { s.Send(read) && s.ReadAnswer(); }, [](RawSocket&) {});
    holders(share, 4, [](RawSocket&) {}, [](RawSocket&) {});
    for (int t = 0; t < 2; ++t)
        crowd.emplace_back([&, t] {
            const std::string lengthless = Head("") + "{}";
            for (int i = 0; !stop; ++i) {
                RawSocket s;
                if (!s.Connect(server->Port(), address(t * 7 + i).c_str(), 1000)) continue;
                s.Send(lengthless);
                std::optional<std::string> a = s.ReadToEnd();
                if (a && a->rfind("HTTP/1.1 411", 0) == 0) ++answered411;
            }
        });
    for (int t = 0; t < 2; ++t)
        crowd.emplace_back([&, t] {
            for (int i = 0; !stop; ++i) {
                RawSocket s;
                if (s.Connect(server->Port(), address(t * 11 + i).c_str(), 50)) ++flooded;
            }
        });

    std::this_thread::sleep_for(Ms(1000));
    // The player: a kept connection, as the client keeps one, reading for longer than the deadline.
    httplib::Client player("127.0.0.1", server->Port());
    player.set_keep_alive(true);
    player.set_read_timeout(10, 0);
    std::vector<double> ms;
    int failed = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(7);
    while (std::chrono::steady_clock::now() < until) {
        const auto start = std::chrono::steady_clock::now();
        auto res = player.Post("/protocolTest.api", Request("protocolMemberDataR", DEVICE, uid).dump(),
                               "application/x-www-form-urlencoded");
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (!res || res->status != 200) ++failed;
        std::this_thread::sleep_for(Ms(20));
    }
    stop = true;
    for (auto& t : crowd) t.join();

    ASSERT_GT(ms.size(), 50u);
    std::sort(ms.begin(), ms.end());
    const double p95 = ms[ms.size() * 95 / 100];
    EXPECT_EQ(failed, 0);
    EXPECT_LT(p95, STALL_MS) << "median " << ms[ms.size() / 2] << " ms, worst " << ms.back() << " ms over " << ms.size();
    EXPECT_GT(answered411.load(), 0);
    EXPECT_GT(opened.load(), budget) << "the crowd was smaller than meant";
    EXPECT_GT(flooded.load(), 0);
    std::printf("player: %zu requests, median %.2f ms, p95 %.2f ms, worst %.2f ms; crowd: %d held connections "
                "opened, %d length-less refused, %d flood connects, descriptors %d\n",
                ms.size(), ms[ms.size() / 2], p95, ms.back(), opened.load(), answered411.load(), flooded.load(), budget);
}

// At the total cap a flood of fresh connections turns the registry over in milliseconds; a
// player's kept connection waiting between two requests is older than all of them, and must
// still not be the one to make room while a never-answered one is there.
TEST_F(FrontDoorTest, AFloodAtTheCapDisplacesNeverAnsweredConnectionsBeforeAPlayersKeptOne) {
    server->Stop();
    options.maxConnections = 8;
    StartServer();
    const std::int64_t uid = GuestLogin();
    ASSERT_GT(uid, 0);
    const std::string read = Post(Request("protocolMemberDataR", DEVICE, uid).dump());
    RawSocket player;
    ASSERT_TRUE(player.Connect(server->Port(), "127.0.0.1"));
    ASSERT_TRUE(player.Send(read));
    ASSERT_TRUE(player.ReadAnswer());
    std::this_thread::sleep_for(Ms(50));
    std::vector<RawSocket> flood(40);
    for (std::size_t i = 0; i < flood.size(); ++i)
        ASSERT_TRUE(flood[i].Connect(server->Port(), ("127.0.4." + std::to_string(1 + i)).c_str()));
    std::this_thread::sleep_for(Ms(200));
    ASSERT_TRUE(player.Send(read));
    std::optional<std::string> answer = player.ReadAnswer();
    ASSERT_TRUE(answer) << "the player's kept connection was displaced";
    EXPECT_EQ(Status(answer), "HTTP/1.1 200");
    int displaced = 0;
    for (auto& s : flood) displaced += !s.Alive();
    EXPECT_GE(displaced, 32) << "the flood's own oldest connections make room";
}

// A household or a school behind one NAT is one address: all of them play, while a peer at the
// same address trickles more connections than the per-address cap.
TEST_F(FrontDoorTest, ManyPlayersBehindOneAddressPlayBesideASlowPeerThere) {
    const char* shared = "127.0.0.9";
    std::atomic<bool> stop{false};
    std::thread slow([&] {
        std::vector<RawSocket> held(300);
        for (auto& s : held)
            if (s.Connect(server->Port(), shared, 50)) s.Send("POST /protocolTest.api HTTP/1.1\r\n");
        while (!stop) {
            for (auto& s : held) s.Send("X");
            std::this_thread::sleep_for(Ms(200));
        }
    });
    std::this_thread::sleep_for(Ms(300));
    constexpr int PLAYERS = 64;
    std::atomic<int> played{0};
    std::vector<std::thread> players;
    for (int i = 0; i < PLAYERS; ++i)
        players.emplace_back([&, i] {
            RawSocket s;
            if (!s.Connect(server->Port(), shared, 8000)) return;
            const std::string device = "nat-player-" + std::to_string(i);
            s.Send(Post(LoginRequest(device).dump()));
            std::optional<std::string> login = s.ReadAnswer();
            if (!login) return;
            const std::int64_t uid = Body(*login)["memberData"].value("memberUID", std::int64_t{0});
            int ok = uid > 0;
            for (int k = 0; k < 3 && ok; ++k) {
                s.Send(Post(Request("protocolMemberDataR", device, uid).dump()));
                std::optional<std::string> a = s.ReadAnswer();
                ok = a && Body(*a)["memberData"].value("memberUID", std::int64_t{0}) == uid;
            }
            if (ok) ++played;
        });
    for (auto& t : players) t.join();
    stop = true;
    slow.join();
    EXPECT_EQ(played.load(), PLAYERS);
}

} // namespace
} // namespace heroserver::test
