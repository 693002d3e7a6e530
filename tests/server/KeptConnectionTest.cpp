// hero-server's front door on kept connections: answers in order, the idle, request and peer
// caps (the longest waiting connection makes room), the deadline of a later request, the close at stop, and reads racing writes of one
// account on other connections.
#include <httplib.h>

#include <atomic>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "RawSocket.h"
#include "ServerFixture.h"
#include "server/game/RequestContext.h"

namespace heroserver::test {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// The body's own size goes into Content-Length, so several of these can be joined into one send
// and the server still finds where each ends. Extra headers are spliced in as they stand, so each
// must end in its own CRLF.
std::string Post(const std::string& body, const std::string& headers = "") {
    return "POST /protocolTest.api HTTP/1.1\r\nHost: x\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

// The CRLF on both sides makes this match a whole header line. The comparison is case-sensitive
// and accepts no other spelling of the header.
bool Closes(const std::string& answer) { return answer.find("\r\nConnection: close\r\n") != std::string::npos; }

// Parsing runs with exceptions off: an answer without a blank line, or with broken JSON, gives a
// discarded value. contains() is false on that value, while operator[] with a key throws and so
// fails the test.
json Body(const std::string& answer) {
    std::size_t at = answer.find("\r\n\r\n");
    return json::parse(at == std::string::npos ? std::string() : answer.substr(at + 4), nullptr, false);
}

class KeptConnectionTest : public ServerFixture {
protected:
    // A uid of 0 means no member: the field is left out rather than sent as 0, as the login and
    // the table request need.
    static ordered_json Request(const std::string& protocol, std::int64_t uid = 0) {
        ordered_json r;
        r["deviceID"] = DEVICE;
        r["requestProtocol"] = protocol;
        if (uid != 0) r["memberUID"] = uid;
        return r;
    }
    // The login uses a client of its own, whose connection ends with this function, so it uses up
    // none of the requests counted on a test's RawSocket. A failed call, another status or a
    // missing memberUID gives -1, which the callers' ASSERT_GT(uid, 0) catches.
    std::int64_t GuestLogin() {
        ordered_json r = Request("protocolLogin");
        r["accountType"] = 0;
        r["accountID"] = DEVICE;
        r["appVersion"] = "1.0.1";
        httplib::Client client("127.0.0.1", server->Port());
        auto res = client.Post("/protocolTest.api", r.dump(), "application/json");
        if (!res || res->status != 200) return -1;
        return json::parse(res->body)["memberData"].value("memberUID", std::int64_t{-1});
    }
    std::string Read(std::int64_t uid) { return Post(Request("protocolMemberDataR", uid).dump()); }
    // Tests change options first and call this afterwards, so the new server starts with them.
    // They log in and ask for the port only after it.
    void Restart() {
        server->Stop();
        StartServer();
    }
};

TEST_F(KeptConnectionTest, PipelinedRequestsAreAnsweredInOrderOnOneConnection) {
    const std::int64_t uid = GuestLogin();
    ASSERT_GT(uid, 0);
    RawSocket s;
    ASSERT_TRUE(s.Connect(server->Port()));
    // The table answer is large (many reads of the handlers' side); the others follow it in order.
    ASSERT_TRUE(s.Send(Post(Request("protocolDBR").dump()) + Read(uid) + Post(Request("protocolNoSuchThing", uid).dump())));
    // The three declarators are initialised from left to right, so the names match the order of
    // sending. ReadAnswer keeps any bytes past one answer for the next call, which matters when
    // answers arrive together.
    std::optional<std::string> tables = s.ReadAnswer(), member = s.ReadAnswer(), unknown = s.ReadAnswer();
    ASSERT_TRUE(tables && member && unknown);
    EXPECT_TRUE(Body(*tables).contains("configDB")) << tables->substr(0, 200);
    EXPECT_EQ(Body(*member)["memberData"].value("memberUID", std::int64_t{0}), uid);
    EXPECT_EQ(Body(*unknown).value("resultMessage", ""), msg::UNKNOWN_PROTOCOL);
    for (const std::string* a : {&*tables, &*member, &*unknown}) EXPECT_FALSE(Closes(*a));

    // Later requests on the same connection, one at a time.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(s.Send(Read(uid)));
        std::optional<std::string> again = s.ReadAnswer();
        ASSERT_TRUE(again) << "request " << i;
        // rfind with position 0 can match only at the very start, so this is a "starts with" test
        // on the status line.
        EXPECT_EQ(again->rfind("HTTP/1.1 200", 0), 0u);
    }
}

TEST_F(KeptConnectionTest, ConnectionsEndWhenIdleAtTheirRequestCapOrWhenAsked) {
    options.connectionIdleMs = 300;
    options.maxRequestsPerConnection = 3;
    Restart();
    const std::int64_t uid = GuestLogin();
    ASSERT_GT(uid, 0);

    RawSocket idle;
    ASSERT_TRUE(idle.Connect(server->Port()));
    ASSERT_TRUE(idle.Send(Read(uid)));
    ASSERT_TRUE(idle.ReadAnswer());
    // ReadToEnd gives nullopt after the socket's 5 s receive time-out, so a value here means that
    // the server closed first. It does not measure that the close came at exactly 300 ms.
    std::optional<std::string> rest = idle.ReadToEnd();
    ASSERT_TRUE(rest) << "an idle connection was held";
    EXPECT_EQ(*rest, "") << "closed without a word";

    RawSocket capped;
    ASSERT_TRUE(capped.Connect(server->Port()));
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(capped.Send(Read(uid)));
        std::optional<std::string> a = capped.ReadAnswer();
        ASSERT_TRUE(a) << "request " << i;
        // With a cap of 3, answers 1 and 2 must not announce a close and answer 3 must, so a
        // client learns from the last answer that it needs a new connection.
        EXPECT_EQ(Closes(*a), i == 3) << "request " << i;
    }
    EXPECT_EQ(capped.ReadToEnd(), std::optional<std::string>(""));

    struct Case {
        const char* what;
        std::string request;
        const char* status;
    };
    const std::string body = Request("protocolMemberDataR", uid).dump();
    // The last case sends a good request and then only a head that promises 9,000,000 bytes. No
    // body follows, so the 400 has to come from the head alone, after the first request got its
    // 200.
    const Case cases[] = {
        {"Connection: close", Post(body, "Connection: close\r\n"), "HTTP/1.1 200"},
        {"HTTP/1.0", "POST /protocolTest.api HTTP/1.0\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body,
         "HTTP/1.1 200"},
        {"a body over the cap", Post(body) + "POST /protocolTest.api HTTP/1.1\r\nContent-Length: 9000000\r\n\r\n",
         "HTTP/1.1 200"},
    };
    for (const Case& c : cases) {
        RawSocket s;
        ASSERT_TRUE(s.Connect(server->Port()));
        ASSERT_TRUE(s.Send(c.request));
        std::optional<std::string> a = s.ReadAnswer();
        ASSERT_TRUE(a) << c.what;
        EXPECT_EQ(a->rfind(c.status, 0), 0u) << c.what << ": " << a->substr(0, 80);
        std::optional<std::string> after = s.ReadToEnd();
        ASSERT_TRUE(after) << c.what << ": the connection stayed open";
        // Only the oversized case has a second request to answer. In the others, bytes after the
        // first answer would be an error.
        if (std::string(c.what) == "a body over the cap")
            EXPECT_EQ(after->rfind("HTTP/1.1 400", 0), 0u) << *after;
        else
            EXPECT_EQ(*after, "") << c.what;
    }
}

TEST_F(KeptConnectionTest, ALaterRequestOnAKeptConnectionHasTheDeadlineToo) {
    options.requestDeadlineMs = 400;
    options.connectionIdleMs = 10000;
    Restart();
    const std::int64_t uid = GuestLogin();
    ASSERT_GT(uid, 0);
    RawSocket s;
    ASSERT_TRUE(s.Connect(server->Port()));
    ASSERT_TRUE(s.Send(Read(uid)));
    ASSERT_TRUE(s.ReadAnswer());
    // Waiting for the next request is not sending one slowly: the idle time (10 s) is longer.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    // No blank line ends this head, so the request never becomes whole. The 600 ms pause before it
    // already exceeds the 400 ms deadline, so a deadline counted from the previous answer would
    // have cut the connection too early. The 10 s idle time exceeds the 5 s receive time-out, so
    // an idle close could not pass for the 408.
    ASSERT_TRUE(s.Send("POST /protocolTest.api HTTP/1.1\r\nX-Slow: 1\r\n"));
    std::optional<std::string> cut = s.ReadToEnd();
    ASSERT_TRUE(cut) << "a slow request on a kept connection was held";
    EXPECT_EQ(cut->rfind("HTTP/1.1 408", 0), 0u) << *cut;
}

// At the per-address cap a newcomer takes the place of the connection that has waited longest;
// only when every one is being answered is it refused.
TEST_F(KeptConnectionTest, AtThePeerCapTheLongestIdleConnectionMakesRoom) {
    options.maxConnectionsPerPeer = 2;
    Restart();
    const std::int64_t uid = GuestLogin();
    ASSERT_GT(uid, 0);
    std::vector<RawSocket> kept(2);
    for (auto& s : kept) {
        ASSERT_TRUE(s.Connect(server->Port(), "127.0.0.3"));
        ASSERT_TRUE(s.Send(Read(uid)));
        ASSERT_TRUE(s.ReadAnswer());
        // The pause sets the starts of the two waits apart, so kept[0] is clearly the one that has
        // waited longest.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    RawSocket third;
    ASSERT_TRUE(third.Connect(server->Port(), "127.0.0.3"));
    ASSERT_TRUE(third.Send(Read(uid)));
    std::optional<std::string> answer = third.ReadAnswer();
    ASSERT_TRUE(answer) << "a third connection of one address";
    EXPECT_EQ(answer->rfind("HTTP/1.1 200", 0), 0u);
    EXPECT_EQ(kept[0].ReadToEnd(), std::optional<std::string>("")) << "the longest idle one was closed";
    // This shows that just one connection was given up. From here kept[1] and third fill both
    // places.
    ASSERT_TRUE(kept[1].Send(Read(uid)));
    EXPECT_TRUE(kept[1].ReadAnswer()) << "the other kept one still serves";

    // Both places busy with an answer being prepared: a newcomer is closed unanswered.
    server->SetFault({"protocolMemberDataR", FaultKind::Delay, 1500, -1});
    ASSERT_TRUE(kept[1].Send(Read(uid)));
    ASSERT_TRUE(third.Send(Read(uid)));
    // Both requests need time to arrive and enter the 1500 ms delay. After 200 ms about 1300 ms
    // remain in which the fourth connection finds no waiting one to replace.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    RawSocket fourth;
    ASSERT_TRUE(fourth.Connect(server->Port(), "127.0.0.3"));
    // The result is not checked, because the server may close this connection before the bytes are
    // sent. ReadToEnd counts a reset as an end too.
    fourth.Send(Read(uid));
    EXPECT_EQ(fourth.ReadToEnd(), std::optional<std::string>(""));
    EXPECT_TRUE(kept[1].ReadAnswer()) << "a busy connection is never the one to make room";
    EXPECT_TRUE(third.ReadAnswer());
    server->ClearFaults();
}

TEST_F(KeptConnectionTest, StopClosesKeptConnectionsAtOnce) {
    options.connectionIdleMs = 60000;
    Restart();
    const std::int64_t uid = GuestLogin();
    ASSERT_GT(uid, 0);
    RawSocket s;
    ASSERT_TRUE(s.Connect(server->Port(), "127.0.0.1", 5000));
    ASSERT_TRUE(s.Send(Read(uid)));
    ASSERT_TRUE(s.ReadAnswer());
    server->Stop();
    // The receive time-out (5 s) is far shorter than the idle time (60 s): the close is the stop's.
    EXPECT_EQ(s.ReadToEnd(), std::optional<std::string>(""));
}

// Writes change nickname, gender, shirts and pants together; reads on other connections, while
// the writes go on, must show one whole write, never one older than a write already acknowledged.
TEST_F(KeptConnectionTest, ReadsSeeWholeWritesAndNothingOlderThanAnAcknowledgedOne) {
    const std::int64_t uid = GuestLogin();
    ASSERT_GT(uid, 0);
    // All four fields derive from k, so a mixture of two writes shows. For k = 17 they are
    // nickname "이름17", gender 1, and shirts and pants -(17 % 16 + 1) = -2.
    auto write = [&](httplib::Client& c, int k) {
        ordered_json r = Request("protocolMemberDataNicknameGenderU", uid);
        r["nickname"] = "이름" + std::to_string(k);
        r["gender"] = k % 2;
        r["shirtsID"] = -(k % 16 + 1);
        r["pantsID"] = -(k % 16 + 1);
        auto res = c.Post("/protocolTest.api", r.dump(), "application/json");
        return res && res->status == 200 && json::parse(res->body).value("resultCode", 0) == 1;
    };
    httplib::Client writer("127.0.0.1", server->Port());
    writer.set_keep_alive(true);
    // Write 0 comes before the readers start, so that even the first read finds a nickname with a
    // number to check.
    ASSERT_TRUE(write(writer, 0));

    constexpr int WRITES = 60;
    std::atomic<int> acknowledged{0};
    std::atomic<bool> writing{true};
    std::atomic<int> reads{0}, torn{0}, stale{0}, failed{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&] {
            httplib::Client c("127.0.0.1", server->Port());
            c.set_keep_alive(true);
            const std::string body = Request("protocolMemberDataR", uid).dump();
            int last = 0;
            while (writing.load()) {
                // The floor is taken before the read is sent: a write acknowledged by then must be
                // visible. The answer may show a higher k, since a write can be applied before its
                // acknowledgement reaches the writer.
                const int floor = acknowledged.load();
                auto res = c.Post("/protocolTest.api", body, "application/json");
                json m = res && res->status == 200 ? json::parse(res->body, nullptr, false)["memberData"] : json();
                if (!m.is_object()) {
                    ++failed;
                    continue;
                }
                ++reads;
                const std::string name = m.value("nickname", "");
                // Each of the two Korean letters takes 3 bytes in UTF-8, so the number starts at
                // byte 6: "이름17" gives 17. A shorter name gives -1, which counts as stale.
                const int k = name.size() > 6 ? std::atoi(name.c_str() + 6) : -1; // after "이름"
                if (m.value("gender", -1) != k % 2 || m.value("shirtsID", 0) != -(k % 16 + 1) ||
                    m.value("pantsID", 0) != -(k % 16 + 1))
                    ++torn;
                // The second condition catches a reader going back in time even when both values
                // are at or above the floor: 8 and then 7 is stale though only 6 was acknowledged.
                if (k < floor || k < last) ++stale;
                last = k;
            }
        });
    for (int k = 1; k <= WRITES; ++k) {
        ASSERT_TRUE(write(writer, k)) << "write " << k;
        acknowledged = k;
    }
    writing = false;
    for (auto& t : readers) t.join();
    // Without a single successful read the zero counts below would prove nothing.
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(stale.load(), 0);
    EXPECT_EQ(failed.load(), 0);

    // The last write survives a restart of the server: the store, not only memory, holds it.
    RestartServer();
    httplib::Client after("127.0.0.1", server->Port());
    auto res = after.Post("/protocolTest.api", Request("protocolMemberDataR", uid).dump(), "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(json::parse(res->body)["memberData"].value("nickname", ""), "이름" + std::to_string(WRITES));
}

} // namespace
} // namespace heroserver::test
