// hero-server against clients that do not play by the rules: numbers out of range, peers that
// trickle or hoard connections, a second server on a taken port; and one clock for both servers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <vector>

#include <nlohmann/json.hpp>

#include "RawSocket.h"
#include "ServerFixture.h"
#include "server/game/RequestContext.h"

namespace heroserver::test {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Reads the wall clock, not a steady one, because the values compared with it are Unix times sent
// by the servers. The tolerances at the callers absorb the time a request takes.
std::int64_t UnixMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

class HostileClientTest : public ServerFixture {
protected:
    // A status of -1 with an empty body stands for no HTTP answer at all.
    struct Reply {
        int status = 0;
        std::string body;
    };
    // Each call makes its own client and so its own connection, which lets several threads call it
    // at once. The read time-out is 10 s.
    Reply Post(const std::string& body) {
        httplib::Client client("127.0.0.1", server->Port());
        client.set_read_timeout(10, 0);
        auto res = client.Post("/protocolTest.api", body, "application/x-www-form-urlencoded");
        if (!res) return {-1, ""};
        return {res->status, res->body};
    }
    // Uses EXPECT because a gtest ASSERT cannot leave a function that returns a value. Parsing
    // does not throw: bad JSON gives a discarded value, which fails the object check, and the test
    // goes on from there.
    json Plain(const ordered_json& request) {
        Reply r = Post(request.dump());
        EXPECT_EQ(r.status, 200) << r.body;
        json answer = json::parse(r.body, nullptr, false);
        EXPECT_TRUE(answer.is_object()) << r.body;
        return answer;
    }
    // A uid of 0 leaves memberUID out altogether, as login and table requests need. Callers
    // overwrite single fields afterwards to spoil them.
    static ordered_json Request(const std::string& protocol, std::int64_t uid) {
        ordered_json r;
        r["deviceID"] = DEVICE;
        r["apiVersion"] = "0.0.1";
        r["localCode"] = "Korean";
        r["dataVersion"] = ordered_json::array();
        r["requestProtocol"] = protocol;
        if (uid != 0) r["memberUID"] = uid;
        return r;
    }
    // Logs in as a guest: account type 0, with the device's own ID as the account ID.
    json Login() {
        ordered_json r = Request("protocolLogin", 0);
        r["accountType"] = 0;
        r["accountID"] = DEVICE;
        r["platformCode"] = 1;
        r["deviceCtn"] = -1;
        r["deviceModel"] = "test";
        r["osVersion"] = "test";
        r["appVersion"] = "1.0.1";
        return Plain(r);
    }
};

// Reads the account, sends the bad requests, then reads it again. A refusal alone would not show
// that nothing was applied, so the two readings are compared as well.
TEST_F(HostileClientTest, NumbersOutOfRangeOrNotWholeAreRefusedAndChangeNothing) {
    json login = Login();
    ASSERT_EQ(login["resultCode"], 1) << login.dump();
    const std::int64_t uid = login["memberData"]["memberUID"];
    json before = Plain(Request("protocolMemberDataR", uid));
    ASSERT_EQ(before["resultCode"], 1);

    // The shape function puts the bad value, and the other fields the protocol needs, on a request
    // that already carries the right device and account.
    struct Case {
        const char* what;
        std::function<void(ordered_json&)> shape;
        const char* protocol;
    };
    const std::vector<Case> cases = {
        {"an upgrade by the largest 64-bit amount",
         [](ordered_json& r) { r["equipID"] = 7; r["amountLevel"] = std::numeric_limits<std::int64_t>::max(); },
         "protocolMemberDataUpgradeEquipUActionPoint"},
        {"an upgrade by a negative 64-bit amount",
         [](ordered_json& r) { r["equipID"] = 7; r["amountLevel"] = std::numeric_limits<std::int64_t>::min(); },
         "protocolMemberDataUpgradeEquipUActionPoint"},
        {"a piece id past 32 bits that wraps to piece 1",
         [](ordered_json& r) {
             // 4294967297 is 2^32 + 1, so cutting it to 32 bits leaves 1, a different piece. The
             // fields after it are ordinary, which leaves the id as the reason to refuse.
             r["equipID"] = 4294967297LL;
             r["priceType"] = 0;
             r["addLevel"] = 1;
             r["isDiscountAD"] = "false";
         },
         "protocolMemberDataEquipBuyU"},
        {"an account number with a fraction",
         [uid](ordered_json& r) { r["memberUID"] = static_cast<double>(uid) + 0.5; },
         "protocolShopRefresh"},
        {"an account number past 2^53", [](ordered_json& r) { r["memberUID"] = 1LL << 60; }, "protocolShopRefresh"},
        {"a ticket amount past the bound",
         [](ordered_json& r) { r["equipID"] = 7; r["itemID"] = 101; r["amount"] = 4000000000LL; },
         "protocolMemberDataUpgradeEquipUItem"},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so fields set by one shape do not leak into the next.
        ordered_json r = Request(c.protocol, uid);
        c.shape(r);
        json a = Plain(r);
        EXPECT_EQ(a["resultCode"], 0) << c.what << ": " << a.dump();
        EXPECT_NE(a["resultMessage"], "강화 성공!") << c.what;
    }
    json after = Plain(Request("protocolMemberDataR", uid));
    EXPECT_EQ(after["memberData"], before["memberData"]);
    EXPECT_EQ(after["listMemberEquip"], before["listMemberEquip"]);
    EXPECT_EQ(after["listMemberItem"], before["listMemberItem"]);

    // A whole number written as a float is still that number.
    ordered_json floatUid = Request("protocolMemberDataR", uid);
    // The double is written with a decimal point, for example 1001.0, so the server meets a float
    // token and has to accept it by value.
    floatUid["memberUID"] = static_cast<double>(uid);
    EXPECT_EQ(Plain(floatUid)["resultCode"], 1);
}

// The lists fail in different ways: not an array, a text number, a text version, table number 11
// where tables run from 1 to 10, a fractional version, and an element that is no object.
TEST_F(HostileClientTest, AMalformedTableVersionListIsRefused) {
    for (const char* list : {R"("x")", R"([{"dataNo":"1","dataVersion":1}])", R"([{"dataNo":1,"dataVersion":"x"}])",
                             R"([{"dataNo":11,"dataVersion":1}])", R"([{"dataNo":1,"dataVersion":1.5}])", R"([7])"}) {
        ordered_json r = Request("protocolDBR", 0);
        r["dataVersion"] = json::parse(list);
        json a = Plain(r);
        EXPECT_EQ(a["resultCode"], 0) << list;
        EXPECT_EQ(a["resultMessage"], msg::BAD_REQUEST) << list;
        EXPECT_FALSE(a.contains("configDB")) << list;
    }
    ordered_json good = Request("protocolDBR", 0);
    // The counterpart to the refusals: the same request with a well-formed list. Holding version 0
    // makes the server's table newer, so configDB has to come back.
    good["dataVersion"] = json::parse(R"([{"dataNo":1,"dataVersion":0}])");
    json a = Plain(good);
    EXPECT_EQ(a["resultCode"], 1);
    EXPECT_TRUE(a.contains("configDB"));
}

TEST_F(HostileClientTest, TricklingAndHoardingPeersDoNotStopTheServerAnsweringOthers) {
    // The options are changed between the stop and the start, so that the new server runs with
    // them.
    server->Stop();
    // The trickle below lasts about 4 x 300 = 1200 ms and never sends the blank line that ends the
    // headers. Only a limit on the whole request, not on the gap between reads, ends such a
    // connection.
    options.requestDeadlineMs = 1500;
    options.maxConnectionsPerPeer = 4;
    StartServer();
    const int port = server->Port();

    // Sixteen connections from one peer, each sending a header line now and then.
    std::vector<RawSocket> slow(16);
    for (auto& s : slow) {
        ASSERT_TRUE(s.Connect(port, "127.0.0.2", 8000));
        s.Send("POST /protocolTest.api HTTP/1.1\r\n");
    }
    std::thread trickle([&] {
        for (int i = 0; i < 4; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            // The result of Send is ignored, since connections past the cap may already be closed
            // by the server.
            for (auto& s : slow) s.Send("X-Slow: " + std::to_string(i) + "\r\n");
        }
    });
    // Meanwhile another peer is answered, several requests at once (within its own cap).
    std::vector<std::thread> others;
    std::atomic<int> answered{0};
    for (int i = 0; i < 3; ++i)
        others.emplace_back([&] {
            if (Plain(Request("protocolDBR", 0)).value("resultCode", 0) == 1) ++answered;
        });
    for (auto& t : others) t.join();
    // The thread uses the sockets by reference, so it must end before they are read below.
    trickle.join();
    EXPECT_EQ(answered.load(), 3);

    // The peer's connections past its cap were closed unanswered; the others ran out of time.
    int closedUnanswered = 0, timedOut = 0;
    for (auto& s : slow) {
        // No value means the connection was still open at the time-out; an empty string means it
        // was closed without a byte.
        std::optional<std::string> got = s.ReadToEnd();
        ASSERT_TRUE(got) << "a slow connection was held past the deadline";
        if (got->empty()) ++closedUnanswered;
        else if (got->rfind("HTTP/1.1 408", 0) == 0) ++timedOut;
    }
    // With a cap of 4, sixteen connections split into 4 that were let in and timed out and 16 - 4
    // = 12 that were closed.
    EXPECT_EQ(timedOut, 4);
    EXPECT_EQ(closedUnanswered, 12);

    // Once they are gone that peer is served again.
    RawSocket again;
    ASSERT_TRUE(again.Connect(port, "127.0.0.2"));
    std::string body = Request("protocolDBR", 0).dump();
    // Asks for the close so that ReadToEnd ends with the answer instead of waiting out the idle
    // time.
    again.Send("POST /protocolTest.api HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body);
    std::optional<std::string> reply = again.ReadToEnd();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->rfind("HTTP/1.1 200", 0), 0u) << reply->substr(0, 80);
}

TEST_F(HostileClientTest, ASecondServerOnATakenPortIsRefusedWithTheReason) {
    server->Stop();
    options.battlePort = 0;
    StartServer();
    GameServerOptions same = options;
    // A data directory of its own, so the taken port is what the second server stumbles over.
    same.dataDir = (root / "second").string();
    same.port = server->Port();
    same.battlePort = -1;
    GameServer second;
    std::string error;
    EXPECT_FALSE(second.Start(same, &error));
    EXPECT_NE(error.find("address already in use"), std::string::npos) << error;

    // Now the game port is free to be chosen and the battle port is the taken one. The same object
    // is started again after its failed start.
    same.port = 0;
    same.battlePort = server->BattlePort();
    error.clear();
    EXPECT_FALSE(second.Start(same, &error));
    EXPECT_NE(error.find("battle"), std::string::npos) << error;
    // A failure on the battle port must not leave the game half running.
    EXPECT_FALSE(second.IsRunning());
}

// The game server's box timer and the battle server's end time are both plain Unix ms, which
// the client reads from 1970-01-01 09:00 on its UTC+9 clock.
TEST_F(HostileClientTest, BoxTimersAndBattleTimesShareOneClock) {
    server->Stop();
    // Port 0 lets the system choose a free battle port, which BattlePort() then reports.
    options.battlePort = 0;
    StartServer();
    const std::int64_t before = UnixMs();
    json login = Login();
    ASSERT_EQ(login["resultCode"], 1);
    const std::int64_t serverNow = login["currentTimeAtServer"];
    EXPECT_NEAR(static_cast<double>(serverNow), static_cast<double>(before), 5000.0);

    std::int64_t openable = -1;
    for (const json& slot : login["listMemberSlot"])
        if (slot["openableTime"].get<std::int64_t>() > 0) openable = slot["openableTime"];
    ASSERT_GT(openable, 0) << "the new account has a box opening";
    EXPECT_GT(openable, serverNow);
    EXPECT_LT(openable - serverNow, 24LL * 3600 * 1000) << "a box timer ends within a day, not nine hours off";

    // The battle: its START carries the battle's end time.
    RawSocket battle;
    ASSERT_TRUE(battle.Connect(server->BattlePort(), "127.0.0.1", 15000));
    const std::int64_t uid = login["memberData"]["memberUID"];
    // A four-byte header, then the body, all little-endian. E9 03 is 0x03E9 = 1001, the protocol;
    // 12 is the length, counting the 4 header bytes and the 8 bytes of the account number.
    std::vector<std::uint8_t> loginPacket = {0xE9, 0x03, 12, 0};
    // Lowest byte first: an account number of 258 goes out as 02 01 and six zero bytes.
    for (int i = 0; i < 8; ++i) loginPacket.push_back(static_cast<std::uint8_t>((uid >> (8 * i)) & 0xFF));
    ASSERT_TRUE(battle.SendBytes(loginPacket));
    std::int64_t endTime = -1, startSeen = -1;
    for (int packets = 0; packets < 200 && endTime < 0; ++packets) {
        std::uint8_t head[4];
        ASSERT_TRUE(battle.ReadExact(head, 4));
        int protocol = static_cast<std::int16_t>(head[0] | (head[1] << 8));
        int length = static_cast<std::int16_t>(head[2] | (head[3] << 8));
        // The length includes the header. Anything under 4 would make the subtraction below
        // negative and the cast turn it into a huge size.
        ASSERT_GE(length, 4);
        std::vector<std::uint8_t> rest(static_cast<std::size_t>(length - 4));
        // The body is read even for packets that are ignored, or the next header would be read
        // from the middle of this one.
        ASSERT_TRUE(battle.ReadExact(rest.data(), rest.size()));
        if (protocol == 1) { // heartbeat: answered so the server keeps us
            std::vector<std::uint8_t> hb = {1, 0, 12, 0};
            for (int i = 0; i < 8; ++i) hb.push_back(static_cast<std::uint8_t>((uid >> (8 * i)) & 0xFF));
            battle.SendBytes(hb);
        }
        if (protocol == 2004) {
            // Taken on arrival, so the difference checked below is 30 s less the delivery time.
            startSeen = UnixMs();
            endTime = 0;
            // Goes from the highest byte down to rebuild the little-endian number: 01 02 followed
            // by zeros gives 2 x 256 + 1 = 513.
            for (int i = 7; i >= 0; --i) endTime = (endTime << 8) | rest[static_cast<std::size_t>(i)];
        }
    }
    ASSERT_GT(endTime, 0) << "no START";
    // The battle lasts 30 s from START on the same clock the box timer runs on.
    EXPECT_NEAR(static_cast<double>(endTime - startSeen), 30000.0, 3000.0);
    EXPECT_NEAR(static_cast<double>(server->NowMs()), static_cast<double>(UnixMs()), 2000.0);
}

} // namespace
} // namespace heroserver::test
