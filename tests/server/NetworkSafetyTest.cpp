// hero-server among strangers: 127.0.0.x source addresses stand for other machines. A battle
// login is seated only from where the member plays the game; logins and new accounts are
// limited per address; the metrics page is for the host's own machine.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "RawSocket.h"
#include "ServerFixture.h"
#include "server/battle/BattleServer.h"
#include "server/game/RequestContext.h"
#include "tests/support/LocalAddress.h"

namespace heroserver::test {
namespace {

using nlohmann::json;

// One plain-JSON game request from `from`; the answer's status line and body.
struct Http {
    int status = 0;
    std::string body;
};
Http Send(int port, const char* from, const std::string& method, const std::string& target, const std::string& body) {
    RawSocket s;
    if (!s.Connect(port, from)) return {};
    std::string req = method + " " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n";
    if (method == "POST") req += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    req += "\r\n" + body;
    if (!s.Send(req)) return {};
    auto answer = s.ReadAnswer();
    if (!answer) return {};
    Http h;
    h.status = std::atoi(answer->c_str() + 9);
    h.body = answer->substr(answer->find("\r\n\r\n") + 4);
    return h;
}

json Login(int port, const char* from, const std::string& device) {
    Http h = Send(port, from, "POST", "/protocolTest.api",
                  json{{"requestProtocol", "protocolLogin"}, {"accountType", 0}, {"accountID", device}, {"deviceID", device},
                       {"appVersion", "1.0.1"}}
                      .dump());
    json j = json::parse(h.body, nullptr, false);
    return j.is_object() ? j : json{{"status", h.status}};
}

std::vector<std::uint8_t> LoginPacket(std::int64_t uid) {
    std::vector<std::uint8_t> p = {0xE9, 0x03, 12, 0};
    for (int i = 0; i < 8; ++i) p.push_back(static_cast<std::uint8_t>((uid >> (8 * i)) & 0xFF));
    return p;
}

// The protocol number of the first packet the battle server sends after the login prompt.
int BattleAnswerTo(int port, const char* from, std::int64_t uid, std::string* rest = nullptr) {
    RawSocket s;
    std::uint8_t head[4];
    if (!s.Connect(port, from) || !s.ReadExact(head, 4) || !s.SendBytes(LoginPacket(uid)) || !s.ReadExact(head, 4)) return -1;
    if (rest) *rest = s.ReadToEnd().value_or("");
    return head[0] | (head[1] << 8);
}

class NetworkSafetyTest : public ServerFixture {};

TEST_F(NetworkSafetyTest, ABattleLoginIsSeatedOnlyFromWhereTheMemberPlaysAndNotLongAfter) {
    server->Stop();
    options.battlePort = 0;
    options.battleLoginWindowMs = 1500;
    StartServer();
    const int game = server->Port(), battle = server->BattlePort();
    const std::int64_t victim = Login(game, "127.0.0.2", "victim-device")["memberData"]["memberUID"];
    const std::int64_t other = Login(game, "127.0.0.4", "other-device")["memberData"]["memberUID"];

    // The next member number, tried from another address before its owner comes: refused with
    // the reason, and the owner is then seated (not "already in battle").
    std::string said;
    EXPECT_EQ(BattleAnswerTo(battle, "127.0.0.3", victim, &said), BattleServer::PACKET_BOTH_PROTOCOL_ERROR);
    EXPECT_NE(said.find(BattleServer::TEXT_LOGIN_NOT_CONFIRMED), std::string::npos);
    EXPECT_EQ(BattleAnswerTo(battle, "127.0.0.2", victim), BattleServer::PACKET_S2C_PROTOCOL_ROOM_IN);

    // A member that never made a game request is refused too, and so is one whose last request is
    // past the window.
    EXPECT_EQ(BattleAnswerTo(battle, "127.0.0.4", 999999), BattleServer::PACKET_BOTH_PROTOCOL_ERROR);
    std::this_thread::sleep_for(std::chrono::milliseconds(1700));
    EXPECT_EQ(BattleAnswerTo(battle, "127.0.0.4", other), BattleServer::PACKET_BOTH_PROTOCOL_ERROR);
    Login(game, "127.0.0.4", "other-device");
    EXPECT_EQ(BattleAnswerTo(battle, "127.0.0.4", other), BattleServer::PACKET_S2C_PROTOCOL_ROOM_IN);
}

TEST_F(NetworkSafetyTest, LoginsAndNewAccountsAreLimitedPerAddressOthersPlayOn) {
    server->Stop();
    options.limitLoopback = true;
    options.accountBurst = 3;
    options.accountsPerMinute = 0.001;
    options.loginBurst = 6;
    options.loginsPerMinute = 0.001;
    StartServer();
    const int port = server->Port();

    // Three new accounts from one address, then the fourth is refused with the reason.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Login(port, "127.0.0.2", "flood-" + std::to_string(i)).value("resultCode", -1), 1) << i;
    json refused = Login(port, "127.0.0.2", "flood-3");
    EXPECT_EQ(refused.value("resultCode", -1), 0);
    EXPECT_EQ(refused.value("resultMessage", ""), msg::TOO_MANY_ACCOUNTS);
    EXPECT_FALSE(refused.contains("memberData"));
    // An account it already has still logs in; another address still makes its own.
    EXPECT_EQ(Login(port, "127.0.0.2", "flood-0").value("resultCode", -1), 1);
    EXPECT_EQ(Login(port, "127.0.0.3", "friend").value("resultCode", -1), 1);
    // Six logins in all from the first address (the refused creation counts); the seventh is
    // refused, the friend's is not.
    EXPECT_EQ(Login(port, "127.0.0.2", "flood-1").value("resultCode", -1), 1);
    json tooMany = Login(port, "127.0.0.2", "flood-0");
    EXPECT_EQ(tooMany.value("resultMessage", ""), msg::TOO_MANY_LOGINS);
    EXPECT_EQ(Login(port, "127.0.0.3", "friend").value("resultCode", -1), 1);

    // The host's own machine is left alone unless asked.
    server->Stop();
    options.limitLoopback = false;
    StartServer();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Login(server->Port(), "127.0.0.1", "local-" + std::to_string(i)).value("resultCode", -1), 1);
}

TEST_F(NetworkSafetyTest, TheMetricsPageIsOffByDefaultAndForThisMachineOnly) {
    EXPECT_EQ(Send(server->Port(), "127.0.0.1", "GET", "/metrics", "").status, 405);

    server->Stop();
    options.metricsPage = true;
    options.battlePort = 0;
    StartServer();
    const int port = server->Port();
    Login(port, "127.0.0.1", "metrics-device");
    Send(port, "127.0.0.1", "POST", "/protocolTest.api", R"({"requestProtocol":"protocolNoSuchThing"})");
    Send(port, "127.0.0.1", "POST", "/protocolTest.api", R"({"requestProtocol":"protocolMemberDataR","memberUID":1})");

    // Another machine (this one's network address stands for it) is not shown the page.
    if (const std::string lan = hero::test::NonLoopbackAddress(); !lan.empty())
        EXPECT_EQ(Send(port, lan.c_str(), "GET", "/metrics", "").status, 404);
    else
        std::printf("no non-loopback address: the page's refusal of other machines is not tried\n");
    Http page = Send(port, "127.0.0.1", "GET", "/metrics", "");
    ASSERT_EQ(page.status, 200);
    const std::string& m = page.body;
    for (const char* line : {"hero_requests_total{kind=\"protocolLogin\",result=\"ok\"} 1\n",
                             "hero_requests_total{kind=\"unknown\",result=\"unknown\"} 1\n",
                             "hero_requests_total{kind=\"protocolMemberDataR\",result=\"refused\"} 1\n",
                             "hero_request_duration_seconds_bucket{le=\"+Inf\"} 3\n", "hero_request_duration_seconds_count 3\n",
                             "# TYPE hero_request_duration_seconds histogram\n",
                             "hero_battle_rooms 0\n", "hero_battle_players 0\n"})
        EXPECT_NE(m.find(line), std::string::npos) << line << " missing from:\n" << m;
    // This page's own connection at least; the earlier ones may still be closing.
    const auto open = m.find("\nhero_open_connections ");
    ASSERT_NE(open, std::string::npos) << m;
    EXPECT_GE(std::atoll(m.c_str() + open + 23), 1);
    const auto store = m.find("\nhero_store_bytes ");
    ASSERT_NE(store, std::string::npos);
    EXPECT_GT(std::atoll(m.c_str() + store + 18), 4096);
}

} // namespace
} // namespace heroserver::test
