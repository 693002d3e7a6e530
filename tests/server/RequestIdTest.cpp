// A write sent again under its request id is applied once: hero-server keeps the first answer
// with the write and gives it back, also after a restart, within its bound; the client sends the
// same id when the player repeats an action whose answer was lost, and reads the account again
// before the player can repeat it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "protocol/NetworkHandler.h"
#include "server/game/GameService.h"
#include "server/game/RulesData.h"
#include "tests/server/ServerFixture.h"

namespace heroserver::test {
namespace {

using Json = nlohmann::json;
// Both are well-formed ids of 32 hex digits. The first test also sends ID_A in capitals, so a
// change here must be made there too.
const char* const ID_A = "0123456789abcdef0123456789abcdef";
const char* const ID_B = "fedcba9876543210fedcba9876543210";

// These tests call GameService directly, without HTTP or a client, on a store directory of their
// own. Open() can be called again in mid-test to stand for a restart.
class KeptAnswers : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests that run side by side out of each other's store,
        // and the removal below clears what an earlier run may have left under the same name.
        dir = std::filesystem::temp_directory_path() / ("hero_kept_answers_" + std::to_string(::getpid()) + "_" +
                                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        Open();
        std::string error;
        ASSERT_TRUE(service->SeedDevAccount("kept-device", "보관", &error)) << error;
        // uid is still 0 here, so Handle sends the login without a memberUID. Once it is set
        // below, every later request carries it.
        const Json login = Handle({{"requestProtocol", "protocolLogin"}, {"accountType", 0}, {"accountID", "kept-device"},
                                   {"appVersion", "9.9.9"}});
        ASSERT_EQ(login.value("resultCode", 0), 1) << login.dump();
        uid = login["memberData"].value("memberUID", std::int64_t{0});
    }
    void TearDown() override {
        // The service goes first, so that its store is no longer in use when the files are
        // deleted.
        service.reset();
        std::filesystem::remove_all(dir);
    }
    void Open() {
        // The old service is destroyed before the new one opens the same directory, so two never
        // share it. The new object starts with empty memory, so whatever it still knows was read
        // from the store.
        service.reset();
        service = std::make_unique<GameService>();
        RulesData rules;
        std::string error;
        ASSERT_TRUE(rules.Load(std::string(HERO_SOURCE_DIR) + "/server/data", &error)) << error;
        ASSERT_TRUE(service->Open(std::move(rules), {dir.string(), "", true, 1}, &error)) << error;
    }
    Json Handle(Json request) {
        request["deviceID"] = "kept-device";
        if (uid) request["memberUID"] = uid;
        return Json::parse(service->Handle(request.dump()).body);
    }
    std::int64_t Cash() { return Handle({{"requestProtocol", "protocolMemberDataR"}})["memberData"].value("cash", std::int64_t{-1}); }
    // A null id leaves the requestID field out altogether. That differs from sending the field
    // with a null value, which is refused; the test of bad ids builds that request by hand.
    Json Upgrade(const Json& id) {
        Json r = {{"requestProtocol", "protocolMemberUpgradeU"}, {"upgradeID", 1}};
        if (!id.is_null()) r["requestID"] = id;
        return Handle(r);
    }
    // Each applied purchase adds 1 to the cash, so the balance counts how many of these writes
    // took effect.
    Json Gem(const std::string& id) { return Handle({{"requestProtocol", "protocolShopBuyUTemp"}, {"cashCount", 1}, {"requestID", id}}); }

    std::filesystem::path dir;
    std::unique_ptr<GameService> service;
    std::int64_t uid = 0;
};

// The number is padded with zeros to 32 hex digits, so 10 becomes 31 zeros and an "a". The buffer
// has one more byte for the terminating zero.
std::string IdNo(int n) {
    char buf[33];
    std::snprintf(buf, sizeof buf, "%032x", n);
    return buf;
}

TEST_F(KeptAnswers, AWriteSentAgainGetsItsFirstAnswerAndChangesNothingEvenAfterARestart) {
    const std::int64_t cash0 = Cash();
    const Json first = Upgrade(ID_A);
    ASSERT_EQ(first.value("resultCode", 0), 1) << first.dump();
    const std::int64_t charged = Cash();
    ASSERT_LT(charged, cash0);

    // The server time is fresh in each answer, so it is taken out before the comparison and then
    // only required not to run backwards. Everything else must equal the first answer.
    auto same = [&](const Json& again) {
        Json a = again, b = first;
        a.erase("currentTimeAtServer");
        b.erase("currentTimeAtServer");
        EXPECT_EQ(a, b) << "not the first answer";
        EXPECT_GE(again.value("currentTimeAtServer", std::int64_t{0}), first.value("currentTimeAtServer", std::int64_t{0}));
    };
    same(Upgrade(ID_A));
    // Upper case is the same id.
    same(Upgrade("0123456789ABCDEF0123456789ABCDEF"));
    EXPECT_EQ(Cash(), charged) << "the resent write was applied again";
    // From here the repeated answer can come only from the store, since the service that made it
    // is gone.
    Open();
    same(Upgrade(ID_A));
    EXPECT_EQ(Cash(), charged) << "after a restart the resent write was applied again";

    // Another id is another write; no id at all is a write as before.
    ASSERT_EQ(Upgrade(ID_B).value("resultCode", 0), 1);
    ASSERT_EQ(Upgrade(nullptr).value("resultCode", 0), 1);
    const std::int64_t threeUpgrades = Cash();
    EXPECT_LT(threeUpgrades, charged);

    // One id names one write: on another request it is refused and changes nothing.
    const Json other = Handle({{"requestProtocol", "protocolADFree"}, {"freeType", 1}, {"requestID", ID_A}});
    EXPECT_EQ(other.value("resultCode", 1), 0);
    EXPECT_EQ(other.value("resultMessage", ""), "잘못된 요청입니다.");
    EXPECT_EQ(Cash(), threeUpgrades);
}

TEST_F(KeptAnswers, IdsThatAreNotThirtyTwoHexDigitsAreRefusedAndChangeNothing) {
    const std::int64_t cash0 = Cash();
    // The near misses are one digit too few, one too many, and the right length with a final "g".
    // The others have the wrong JSON type, among them a field that is present but null.
    for (const Json& bad : {Json(""), Json("xyz"), Json(std::string(31, 'a')), Json(std::string(33, 'a')),
                            Json("0123456789abcdef0123456789abcdeg"), Json(12345), Json::array(), Json(nullptr)}) {
        Json r = {{"requestProtocol", "protocolMemberUpgradeU"}, {"upgradeID", 1}, {"requestID", bad}};
        const Json answer = Handle(r);
        EXPECT_EQ(answer.value("resultMessage", ""), "잘못된 요청입니다.") << bad.dump();
    }
    EXPECT_EQ(Cash(), cash0);
    EXPECT_EQ(service->Store().KeptAnswerCount(uid), 0);
}

TEST_F(KeptAnswers, ARefusedWriteIsNotKeptSoItsIdMayBeSentAgainOnceItCanApply) {
    // An upgrade that does not exist is refused.
    const std::int64_t cash0 = Cash();
    // The refusal must leave ID_A tied to nothing. Had it been recorded, the different request
    // sent below under the same id would be refused as a second use.
    Json refused = Handle({{"requestProtocol", "protocolMemberUpgradeU"}, {"upgradeID", 99}, {"requestID", ID_A}});
    EXPECT_EQ(refused.value("resultCode", 1), 0) << refused.dump();
    EXPECT_EQ(service->Store().KeptAnswerCount(uid), 0);
    EXPECT_EQ(Cash(), cash0);
    // The same id on a write that does apply now.
    EXPECT_EQ(Upgrade(ID_A).value("resultCode", 0), 1);
    EXPECT_LT(Cash(), cash0);
}

TEST_F(KeptAnswers, EachAccountKeepsItsNewestAnswersForADay) {
    const int kept = AccountStore::ANSWERS_KEPT;
    const std::int64_t cash0 = Cash();
    // The loop includes its upper bound and so makes one write more than is kept. With a bound of
    // 3, ids 0 to 3 would be written, 1 to 3 kept and 0 dropped.
    for (int n = 0; n <= kept; ++n) ASSERT_EQ(Gem(IdNo(n)).value("resultCode", 0), 1);
    EXPECT_EQ(Cash(), cash0 + kept + 1);
    EXPECT_EQ(service->Store().KeptAnswerCount(uid), kept) << "the memory is not bounded by count";
    // The newest are answered from memory; the oldest fell out of it and applies again.
    Gem(IdNo(kept));
    // The oldest kept id must be tried before id 0: sending id 0 applies a new write, whose answer
    // has to take the place of a kept one.
    Gem(IdNo(1));
    EXPECT_EQ(Cash(), cash0 + kept + 1);
    Gem(IdNo(0));
    EXPECT_EQ(Cash(), cash0 + kept + 2);

    // One second past the limit makes every kept answer too old. The repeated id then applies as a
    // new write, and its answer is the only one left in the count.
    service->AdvanceClock(AccountStore::ANSWER_KEPT_MS + 1000);
    Gem(IdNo(kept));
    EXPECT_EQ(Cash(), cash0 + kept + 3) << "an answer older than a day still counted";
    EXPECT_EQ(service->Store().KeptAnswerCount(uid), 1) << "answers older than a day were kept";
}

// ---- the client against a real server, through a loopback proxy that loses answers ----

// Forwards the client's plain requests to hero-server. For `lose` it forwards the request (the
// server applies it) and answers only after the client has given up. With `stripIds` the server
// never sees a request id, as a server that does not know them would not.
class LossyProxy {
public:
    // The handler runs on the HTTP server's threads, so it records and counts under the mutex. It
    // releases the lock before forwarding, which lets the client's next request through while a
    // lost answer is still being held back.
    explicit LossyProxy(int target) : target_(target) {
        server_.Post("/protocolTest.api", [this](const httplib::Request& req, httplib::Response& res) {
            Json body = Json::parse(req.body, nullptr, false);
            const std::string protocol = body.is_object() ? body.value("requestProtocol", "") : "";
            bool lose = false;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // The id is noted before stripIds removes it, so Seen() shows what the client sent
                // and not what the server received.
                seen.push_back({protocol, body.is_object() ? body.value("requestID", "") : ""});
                if (protocol == this->lose && losses > 0) {
                    --losses;
                    lose = true;
                }
            }
            if (stripIds && body.is_object()) body.erase("requestID");
            httplib::Client c("127.0.0.1", target_);
            auto r = c.Post("/protocolTest.api", body.dump(), "application/json");
            // The server has already applied the write by now. Waiting 1.8 s outlasts the 1 s
            // time-out set in LostAnswer, so the client gives up first; keep this delay the longer
            // of the two.
            if (lose) std::this_thread::sleep_for(std::chrono::milliseconds(1800));
            res.status = r ? r->status : 502;
            res.set_content(r ? r->body : std::string(), "text/plain");
        });
        // Binding before the thread starts makes the port known at once, and the constructor
        // returns only when the server is running, so the first request cannot come too early.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ~LossyProxy() {
        // stop() makes listen_after_bind return, and the join must follow: destroying a thread
        // that is still joinable ends the program.
        server_.stop();
        thread_.join();
    }
    int Port() const { return port_; }
    std::vector<std::pair<std::string, std::string>> Seen() {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen;
    }

    // Set these before sending the request they concern. A loss is used up by the first matching
    // request, so with losses = 1 the repeat gets through.
    std::string lose;
    int losses = 0;
    bool stripIds = false;

private:
    std::mutex mutex_;
    std::vector<std::pair<std::string, std::string>> seen;
    httplib::Server server_;
    std::thread thread_;
    int target_ = 0;
    int port_ = 0;
};

class LostAnswer : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        // Login and naming happen before the proxy exists, so Seen() holds only what the client
        // sends afterwards.
        LoginAndName();
        proxy = std::make_unique<LossyProxy>(server->Port());
        net().SetServerBase("http://127.0.0.1:" + std::to_string(proxy->Port()));
        net().UseTestEndpoint(true);
        hero::NetworkHandler::SetTimeoutSeconds(1.f);
    }
    void TearDown() override {
        // The time-out is static and would carry over into other tests, so it is put back. The
        // proxy is then destroyed before the server it forwards to.
        hero::NetworkHandler::SetTimeoutSeconds(hero::NetworkHandler::TIMEOUT_SECONDS);
        proxy.reset();
        ServerFixture::TearDown();
    }
    // The account as stored, read past the proxy.
    std::int64_t StoredCash() {
        // Going straight to the server keeps this read out of Seen() and clear of losses and
        // stripped ids, so it can be used between the client's steps.
        httplib::Client c("127.0.0.1", server->Port());
        Json r = {{"requestProtocol", "protocolMemberDataR"}, {"deviceID", DEVICE}, {"apiVersion", "0.0.1"},
                  {"memberUID", net().UserData.memberUID}};
        auto a = c.Post("/protocolTest.api", r.dump(), "application/json");
        return a ? Json::parse(a->body)["memberData"].value("cash", std::int64_t{-1}) : -1;
    }
    // Sends the upgrade; the cash the client held when its outcome was reported.
    Outcome UpgradeOnce(std::int64_t* cashWhenReported) {
        Outcome o;
        auto fail = o.Fail();
        auto ok = o.Success();
        // The cash is noted inside the callback, before the outcome is passed on, because that is
        // the moment a screen would read it. Looked at after StepUntil, a later refresh could hide
        // that the report came too early.
        net().RequestUpgrade(
            1, [&, ok](const hero::JsonValue& a) { *cashWhenReported = net().UserData.cash; ok(a); }, o.Error(),
            [&, fail](const std::string& m) { *cashWhenReported = net().UserData.cash; fail(m); });
        EXPECT_TRUE(StepUntil([&] { return o.calls() > 0; }));
        return o;
    }
    std::vector<std::string> IdsOf(const std::string& protocol) {
        std::vector<std::string> ids;
        for (const auto& [p, id] : proxy->Seen())
            if (p == protocol) ids.push_back(id);
        return ids;
    }
    std::unique_ptr<LossyProxy> proxy;
};

TEST_F(LostAnswer, TheRepeatedActionCarriesTheSameIdAndIsChargedOnce) {
    const std::int64_t cash0 = StoredCash();
    proxy->lose = "protocolMemberUpgradeU";
    proxy->losses = 1;
    std::int64_t shown = -1;
    Outcome lost = UpgradeOnce(&shown);
    ASSERT_EQ(lost.fails, 1);
    const std::int64_t charged = StoredCash();
    ASSERT_LT(charged, cash0) << "the lost write was applied";
    // If the account held 100 and the upgrade cost 10, the failure must be reported with 90
    // showing: the client has to read the account between the time-out and the report.
    EXPECT_EQ(shown, charged) << "the failure was reported before the account was read again";

    Outcome retry = UpgradeOnce(&shown);
    EXPECT_EQ(retry.successes, 1) << retry.message;
    EXPECT_EQ(StoredCash(), charged) << "the repeated action was charged again";
    EXPECT_EQ(shown, charged);

    // Once an answer came, the same action again is a new purchase.
    Outcome next = UpgradeOnce(&shown);
    EXPECT_EQ(next.successes, 1);
    EXPECT_LT(StoredCash(), charged);

    const std::vector<std::string> ids = IdsOf("protocolMemberUpgradeU");
    // The three are the lost send, its repeat and the new purchase, in order of arrival. The size
    // is asserted first because the lines below index into the list.
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[0].size(), 32u);
    EXPECT_EQ(ids[0], ids[1]) << "the retry did not resend the id";
    EXPECT_NE(ids[1], ids[2]) << "a new action reused an answered id";
    // Reads carry none.
    for (const std::string& id : IdsOf("protocolMemberDataR")) EXPECT_EQ(id, "");
}

TEST_F(LostAnswer, AgainstAServerThatKnowsNoIdsTheAccountIsReadBeforeThePlayerCanRepeat) {
    // With the id removed the server cannot recognise a repeat and would charge it again. The
    // player's only protection is then to see the new balance before choosing to repeat.
    proxy->stripIds = true;
    const std::int64_t cash0 = StoredCash();
    proxy->lose = "protocolMemberUpgradeU";
    proxy->losses = 1;
    std::int64_t shown = -1;
    Outcome lost = UpgradeOnce(&shown);
    ASSERT_EQ(lost.fails, 1);
    const std::int64_t charged = StoredCash();
    ASSERT_LT(charged, cash0);
    EXPECT_EQ(shown, charged) << "the screen heard of the failure with the gems from before the purchase";
    const auto seen = proxy->Seen();
    ASSERT_GE(seen.size(), 2u);
    // StoredCash goes past the proxy, so the last entry is the client's own request and must be
    // the read that followed the lost upgrade.
    EXPECT_EQ(seen.back().first, "protocolMemberDataR") << "no read of the account after the lost write";
}

} // namespace
} // namespace heroserver::test
