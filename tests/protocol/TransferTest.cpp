#include <cerrno>
#include <cstring>

#include "ProtocolFixture.h"
#include "platform/engine/Node.h"
#include "platform/engine/SceneManager.h"
#include "platform/http/HttpClient.h"
#include "tests/support/ClosedPort.h"

namespace hero::test {
namespace {

class TransferTest : public ProtocolFixture {
protected:
    const std::string ok = Encrypt(R"({"resultCode":1,"resultMessage":"","currentTimeAtServer":1})");
};

// A server that holds the request: after a little more than 30 seconds of game time the request
// fails once with the empty time-out message, isOnRequest is clear, and the transfer is gone.
// At half speed the same takes twice the real frames.
TEST_F(TransferTest, TimeOutAfterThirtySecondsOfGameTime) {
    Time::maximumDeltaTime = 1.f; // one stepped frame = one second
    // The real clock the time-out also waits for runs with the stepped frames here.
    NetworkHandler::SetRealClock([] { return Time::unscaledTime; });
    for (float scale : {1.f, 0.5f}) {
        SCOPED_TRACE(scale);
        auto client = HttpClient::Create();
        NetworkHandler::self()->SetHttpClient(client);
        server.SetResponder([](const LoopbackServer::Seen&) { return LoopbackServer::Reply{200, "", true, {}}; });
        Time::timeScale = scale;
        Outcome o;
        const double gameStart = Time::time;
        const double realStart = Time::unscaledTime;
        net().RequestUserData(o.Success(), o.Error(), o.Fail());
        EXPECT_TRUE(NetworkHandler::self()->isOnRequest());
        int frames = 0;
        while (o.calls() == 0 && frames < 200) {
            Engine::Get().Step(1.f);
            ++frames;
        }
        const double game = Time::time - gameStart;
        const double real = Time::unscaledTime - realStart;
        EXPECT_EQ(o.fails, 1);
        EXPECT_EQ(o.message, NetworkManager::VALUE_RESULT_MESSAGE_TIMEOUT);
        EXPECT_GT(game, 30.0);
        EXPECT_LE(game, 30.0 + 3 * scale);
        EXPECT_NEAR(real, game / scale, 1e-3);
        EXPECT_FALSE(NetworkHandler::self()->isOnRequest());
        EXPECT_EQ(client->activeCount(), 0u);

        // Nothing more arrives for it, even once the server lets go.
        server.Release();
        Frames(20);
        EXPECT_EQ(o.calls(), 1);
        server.SetResponder(nullptr);
    }
    NetworkHandler::SetRealClock({});
}

// Game time stepped far faster than the clock (a headless run at full speed) does not outrun
// the time-out: it also waits for 30 seconds of the real clock.
TEST_F(TransferTest, GameTimeRunningAheadOfTheClockDoesNotEndTheWait) {
    Time::maximumDeltaTime = 1.f;
    double clock = 100.0;
    NetworkHandler::SetRealClock([&clock] { return clock; });
    server.SetResponder([](const LoopbackServer::Seen&) { return LoopbackServer::Reply{200, "", true, {}}; });
    Outcome o;
    net().RequestUserData(o.Success(), o.Error(), o.Fail());
    for (int i = 0; i < 90; ++i) Engine::Get().Step(1.f); // 90 s of game time, no real time
    EXPECT_EQ(o.calls(), 0);
    EXPECT_TRUE(NetworkHandler::self()->isOnRequest());
    clock += 29.0;
    Frames(3);
    EXPECT_EQ(o.calls(), 0) << "29 real seconds are not yet the time-out";
    clock += 2.0;
    Frames(2);
    EXPECT_EQ(o.fails, 1);
    EXPECT_EQ(o.message, NetworkManager::VALUE_RESULT_MESSAGE_TIMEOUT);
    EXPECT_FALSE(NetworkHandler::self()->isOnRequest());
    server.Release();
    server.SetResponder(nullptr);
    NetworkHandler::SetRealClock({});
}

// No connection: the transfer error is reported once as a fail with the reason.
TEST_F(TransferTest, RefusedConnectionFails) {
    hero::test::ClosedPort refusing;
    ASSERT_GT(refusing.Port(), 0);
    net().SetServerBase("http://127.0.0.1:" + std::to_string(refusing.Port()));
    Outcome o;
    net().RequestLoadDB(o.Success(), o.Error(), o.Fail());
    ASSERT_TRUE(StepUntil([&] { return o.calls() > 0; }));
    Frames(2);
    EXPECT_EQ(o.fails, 1);
    EXPECT_EQ(o.calls(), 1);
    // Said with the system's reason: a refused port and a machine out of client ports read alike in curl's words.
    EXPECT_NE(o.message.find(std::strerror(ECONNREFUSED)), std::string::npos) << o.message;
    EXPECT_FALSE(NetworkHandler::self()->isOnRequest());
}

// A request sent while another is in flight: each answer reaches the handlers of the request
// that caused it, and isOnRequest stays set until both have ended.
TEST_F(TransferTest, OverlappingRequestsKeepTheirOwnHandlers) {
    server.SetResponder([](const LoopbackServer::Seen& seen) {
        std::string plain = *Cipher::DecryptFromBase64(KEY, seen.body);
        auto request = JsonValue::Parse(plain);
        std::string protocol = request->GetText("requestProtocol");
        LoopbackServer::Reply reply;
        reply.body = Encrypt(R"({"resultCode":1,"currentTimeAtServer":1,"echo":")" + protocol + "\"}");
        reply.hold = protocol == "protocolMemberMailListR";
        return reply;
    });
    Outcome first, second;
    net().RequestMailList(first.Success(), first.Error(), first.Fail());
    net().ReqeustRankList(second.Success(), second.Error(), second.Fail());
    EXPECT_EQ(NetworkHandler::self()->requestsInFlight(), 2);

    ASSERT_TRUE(StepUntil([&] { return second.calls() > 0; }));
    EXPECT_EQ(second.successes, 1);
    EXPECT_EQ(second.answer->GetText("echo"), "protocolMemberRankListR");
    EXPECT_EQ(first.calls(), 0);
    EXPECT_TRUE(NetworkHandler::self()->isOnRequest());

    server.Release();
    ASSERT_TRUE(StepUntil([&] { return first.calls() > 0; }));
    EXPECT_EQ(first.successes, 1);
    EXPECT_EQ(first.answer->GetText("echo"), "protocolMemberMailListR");
    EXPECT_EQ(second.calls(), 1);
    EXPECT_FALSE(NetworkHandler::self()->isOnRequest());
}

// A handler that sends the next request: the first handler runs once, the new request gets its
// own answer, and isOnRequest is already clear when the handler runs (so screens may send again).
TEST_F(TransferTest, HandlerMaySendTheNextRequest) {
    server.AnswerWith(ok);
    Outcome first, second;
    bool wasBusy = true;
    net().RequestQuestStart(
        [&](const JsonValue& a) {
            first.Success()(a);
            wasBusy = NetworkHandler::self()->isOnRequest();
            net().RequestQuestEnd(second.Success(), second.Error(), second.Fail());
        },
        first.Error(), first.Fail());
    ASSERT_TRUE(StepUntil([&] { return second.calls() > 0; }));
    Frames(3);
    EXPECT_FALSE(wasBusy);
    EXPECT_EQ(first.calls(), 1);
    EXPECT_EQ(second.successes, 1);
    EXPECT_EQ(server.seen().size(), 2u);
    // The slots were emptied before the handlers ran and hold nothing afterwards.
    EXPECT_FALSE(net().OnProtocolSuccessCB);
}

// The handler object is one persistent node named "NetworkHandler" that survives scene changes.
TEST_F(TransferTest, HandlerIsOnePersistentNode) {
    SceneManager::Register("A", [](Node&) {});
    SceneManager::Register("B", [](Node&) {});
    SceneManager::LoadScene("A");
    Frames(1);
    NetworkHandler* h = NetworkHandler::self();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->node->name, "NetworkHandler");
    EXPECT_EQ(NetworkHandler::self(), h);

    server.AnswerWith(ok);
    Outcome o;
    net().RequestUserData(o.Success(), o.Error(), o.Fail());
    SceneManager::LoadScene("B"); // a scene change while the request is in flight
    ASSERT_TRUE(StepUntil([&] { return o.calls() > 0; }));
    EXPECT_EQ(o.successes, 1);
    EXPECT_EQ(NetworkHandler::self(), h);
}

// The HTTP client alone: raw body and content type arrive unchanged, error statuses count as
// errors but keep their body, an oversized answer is cut off, a cancelled transfer stays quiet.
TEST_F(TransferTest, HttpClientAgainstRealServer) {
    auto client = HttpClient::Create();
    auto wait = [&](HttpRequest& r) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!r.IsDone() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return r.IsDone();
    };

    server.AnswerWith("a+b/c==");
    const std::string body = "q+Z/9w==" + std::string(5000, 'A'); // longer than one small buffer
    auto r = client->Post(server.Base() + "/other", body, "application/x-www-form-urlencoded");
    ASSERT_TRUE(wait(*r));
    EXPECT_FALSE(r->HasError()) << r->error();
    EXPECT_EQ(r->status(), 200);
    EXPECT_EQ(r->text(), "a+b/c==");
    EXPECT_EQ(r->bytes().size(), 7u);
    EXPECT_EQ(server.seen().back().body, body);
    EXPECT_EQ(server.seen().back().contentType, "application/x-www-form-urlencoded");

    server.AnswerWith("maintenance", 503);
    r = client->Post(server.Base() + "/other", "x", "text/plain");
    ASSERT_TRUE(wait(*r));
    EXPECT_EQ(r->error(), "HTTP status 503");
    EXPECT_EQ(r->text(), "maintenance");

    server.AnswerWith(std::string(100000, 'z'));
    r = client->Post(server.Base() + "/other", "x", "text/plain", 1000);
    ASSERT_TRUE(wait(*r));
    EXPECT_NE(r->error().find("larger than 1000 bytes"), std::string::npos) << r->error();

    r = client->Post("ftp://127.0.0.1/", "x", "text/plain");
    ASSERT_TRUE(wait(*r));
    EXPECT_TRUE(r->HasError());

    server.SetResponder([](const LoopbackServer::Seen&) { return LoopbackServer::Reply{200, "late", true, {}}; });
    r = client->Post(server.Base() + "/other", "x", "text/plain");
    client->Poll();
    r->Cancel();
    EXPECT_TRUE(r->IsDone());
    EXPECT_EQ(r->error(), "cancelled");
    EXPECT_EQ(client->activeCount(), 0u);
    server.Release();
}

} // namespace
} // namespace hero::test
