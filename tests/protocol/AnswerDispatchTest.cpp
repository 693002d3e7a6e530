#include <cmath>

#include "ProtocolFixture.h"
#include "clock/ServerClock.h"

namespace hero::test {
namespace {

class AnswerDispatchTest : public ProtocolFixture {
protected:
    // Sends one request, answers it with `body` (encrypted) and waits for the outcome.
    Outcome Exchange(const std::string& plainAnswer) {
        server.AnswerWith(Encrypt(plainAnswer));
        Outcome o;
        net().RequestUserData(o.Success(), o.Error(), o.Fail());
        EXPECT_TRUE(StepUntil([&] { return o.calls() > 0; }));
        Frames(2); // nothing more arrives
        return o;
    }
    int64_t Offset() { return (net().GetServerNow() - ServerClock::Instance().localClock()).count(); }
    int64_t LocalMillis() { return ServerClock::Instance().localClock().ToMillis(); }
};

// The sections are applied in a fixed order, all before the handler runs; an error answer
// still applies them and the clock, then reports the code and message.
TEST_F(AnswerDispatchTest, ErrorAnswerAppliesStateInOrderThenReportsError) {
    std::vector<std::string> order;
    auto& sections = GetAnswerSections();
    sections.applyTables = [&](const JsonValue& a) -> std::optional<std::string> {
        order.push_back("tables:gold=" + std::to_string(net().UserData.gold));
        EXPECT_TRUE(a.Has("configDB"));
        return std::nullopt;
    };
    sections.applyCollections = [&](const JsonValue& a) -> std::optional<std::string> {
        order.push_back("collections:quest=" + std::string(net().mQuestData.isEmpty() ? "none" : "set"));
        return std::nullopt;
    };
    sections.questChanged = [&] { order.push_back("quest:" + std::to_string(net().mQuestData.QuestID())); };

    const int64_t hourAhead = LocalMillis() + 3600 * 1000;
    std::string answer = R"({"memberData":{"memberUID":77,"gold":1234567,"nickname":"용사"},"configDB":[],)"
                         R"("listMemberEquip":[],"memberQuest":{"questID":12,"state":1},)"
                         R"("downLoadURL":"https://example.invalid/app","currentTimeAtServer":)" +
                         std::to_string(hourAhead) + R"(,"resultCode":0,"resultMessage":"장비가 부족합니다"})";
    server.AnswerWith(Encrypt(answer));
    Outcome o;
    net().RequestUserData(o.Success(), [&](int code, const std::string& message) {
        order.push_back("error");
        // State and clock are already in place when the handler runs.
        EXPECT_EQ(net().UPDATE_URL, "https://example.invalid/app");
        EXPECT_NEAR(static_cast<double>(Offset()), 3600000.0, 5000.0);
        o.Error()(code, message);
    }, o.Fail());
    ASSERT_TRUE(StepUntil([&] { return o.calls() > 0; }));
    Frames(2);

    EXPECT_EQ(o.calls(), 1);
    EXPECT_EQ(o.errors, 1);
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(o.message, "장비가 부족합니다");
    EXPECT_EQ(order, (std::vector<std::string>{"tables:gold=1234567", "collections:quest=none", "quest:12", "error"}));
    EXPECT_EQ(net().UserData.memberUID, 77);
    EXPECT_EQ(net().UserData.label_gold, "1,234,567");
    EXPECT_EQ(net().UserData.nickname, "용사");
    EXPECT_FALSE(NetworkHandler::self()->isOnRequest());

    // The runner saw the request go out and come back with its code.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, "request");
    EXPECT_EQ(std::get<std::string>(events[0].fields.at(0).second), "protocolMemberDataR");
    EXPECT_EQ(events[1].type, "answer");
    EXPECT_EQ(std::get<long long>(events[1].fields.at(1).second), 0);
}

// Result codes other than 1 are errors, 1 is success; the success handler gets the answer.
TEST_F(AnswerDispatchTest, ResultCodesChooseTheHandler) {
    struct Row {
        const char* code;
        int successes, errors;
    };
    for (Row r : {Row{"1", 1, 0}, Row{"0", 0, 1}, Row{"2", 0, 1}, Row{"-5", 0, 1}}) {
        SCOPED_TRACE(r.code);
        Outcome o = Exchange(std::string(R"({"resultCode":)") + r.code +
                             R"(,"resultMessage":"m","currentTimeAtServer":1,"extra":"x"})");
        EXPECT_EQ(o.successes, r.successes);
        EXPECT_EQ(o.errors, r.errors);
        EXPECT_EQ(o.calls(), 1);
        if (o.successes) {
            EXPECT_EQ(o.answer->GetText("extra"), "x");
        }
    }
}

// Whatever comes back that is not a usable answer ends in exactly one fail with a reason, and
// never in a success or an error.
TEST_F(AnswerDispatchTest, UnusableAnswersFailOnceWithAReason) {
    const std::string good = R"({"resultCode":1,"resultMessage":"","currentTimeAtServer":1})";
    const std::string goodBody = Encrypt(good);
    struct Row {
        const char* name;
        std::string body;
        int status;
        const char* reason; // part of the fail message
    };
    std::vector<Row> rows = {
        {"empty body", "", 200, "empty"},
        {"not Base64", "this is #not base64!", 200, "Base64"},
        {"Base64 that does not decrypt", Cipher::Base64Encode("0123456789abcdef0123456789abcdeX"), 200, "decrypt"},
        {"Base64 of a partial block", Cipher::Base64Encode("0123456789"), 200, "decrypt"},
        {"truncated body", goodBody.substr(0, goodBody.size() / 2), 200, ""},
        {"encrypted garbage text", Encrypt("<html>oops</html>"), 200, "JSON"},
        {"truncated JSON", Encrypt(good.substr(0, good.size() - 5)), 200, "JSON"},
        {"JSON but not an object", Encrypt("[1,2,3]"), 200, "object"},
        {"HTTP error status with a body", "Internal Server Error", 500, "Internal Server Error"},
        {"HTTP error status without a body", "", 404, "404"},
        {"answer over the size limit", Encrypt(R"({"resultCode":1,"pad":")" + std::string(300000, 'p') + "\"}"), 200,
         "larger than"},
    };
    NetworkHandler::self()->SetMaxAnswerBytes(256 * 1024);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        server.AnswerWith(r.body, r.status);
        Outcome o;
        net().RequestUserData(o.Success(), o.Error(), o.Fail());
        ASSERT_TRUE(StepUntil([&] { return o.calls() > 0; }));
        Frames(2);
        EXPECT_EQ(o.fails, 1);
        EXPECT_EQ(o.calls(), 1);
        EXPECT_FALSE(o.message.empty());
        EXPECT_NE(o.message.find(r.reason), std::string::npos) << o.message.substr(0, 200);
        EXPECT_FALSE(NetworkHandler::self()->isOnRequest());
    }
}

// A section that cannot be applied stops the dispatch: later sections are skipped, earlier
// ones stay applied, and the request fails with the section's reason.
TEST_F(AnswerDispatchTest, FailingSectionSkipsTheRestAndFails) {
    bool collectionsRan = false;
    GetAnswerSections().applyTables = [](const JsonValue&) -> std::optional<std::string> {
        return std::string("equipDB: row 3 has no equipID");
    };
    GetAnswerSections().applyCollections = [&](const JsonValue&) -> std::optional<std::string> {
        collectionsRan = true;
        return std::nullopt;
    };
    const int64_t before = Offset();
    Outcome o = Exchange(R"({"memberData":{"gold":5},"memberQuest":{"questID":1},"currentTimeAtServer":)" +
                         std::to_string(LocalMillis() + 7200000) + R"(,"resultCode":1})");
    EXPECT_EQ(o.fails, 1);
    EXPECT_EQ(o.calls(), 1);
    EXPECT_EQ(o.message, "equipDB: row 3 has no equipID");
    EXPECT_EQ(net().UserData.gold, 5);
    EXPECT_FALSE(collectionsRan);
    EXPECT_TRUE(net().mQuestData.isEmpty());
    EXPECT_NEAR(static_cast<double>(Offset()), static_cast<double>(before), 1000.0);
}

// A handler that throws has run up to its failure; the request then fails with the reason.
TEST_F(AnswerDispatchTest, ThrowingHandlerEndsInFail) {
    server.AnswerWith(Encrypt(R"({"resultCode":1,"currentTimeAtServer":1,"memberData":{"gold":9}})"));
    Outcome o;
    net().RequestUserData([&](const JsonValue&) { throw std::runtime_error("label missing"); }, o.Error(), o.Fail());
    ASSERT_TRUE(StepUntil([&] { return o.calls() > 0; }));
    EXPECT_EQ(o.fails, 1);
    EXPECT_NE(o.message.find("label missing"), std::string::npos);
    EXPECT_EQ(net().UserData.gold, 9);
}

// The server clock follows "currentTimeAtServer" and keeps its offset when an answer has no
// usable one (an absent number must not read as the base instant).
TEST_F(AnswerDispatchTest, ClockFollowsServerAndSurvivesMissingTime) {
    EXPECT_EQ(ServerClock::Instance().ServerTimeDepth.count(), 0);
    Exchange(R"({"resultCode":1,"currentTimeAtServer":)" + std::to_string(LocalMillis() + 3600000) + "}");
    EXPECT_NEAR(static_cast<double>(Offset()), 3600000.0, 5000.0);
    const auto depth = ServerClock::Instance().ServerTimeDepth;

    for (const char* answer : {R"({"resultCode":1})", R"({"resultCode":1,"currentTimeAtServer":"soon"})",
                               R"({"resultCode":1,"currentTimeAtServer":null})"}) {
        SCOPED_TRACE(answer);
        Outcome o = Exchange(answer);
        EXPECT_EQ(o.successes, 1);
        EXPECT_EQ(ServerClock::Instance().ServerTimeDepth, depth);
    }

    // A device clock that is off: the server's time wins.
    ServerClock::Instance().localClock = [] { return ServerTime::FromCalendar({2001, 2, 3, 4, 5, 6, 0}); };
    const ServerTime server2030 = ServerTime::FromCalendar({2030, 1, 1, 12, 0, 0, 0});
    Exchange(R"({"resultCode":1,"currentTimeAtServer":)" + std::to_string(server2030.ToMillis()) + "}");
    EXPECT_EQ(net().GetServerNow(), server2030);
}

// "memberQuest" -1 clears the quest; an object becomes it; the hub hook hears of both.
TEST_F(AnswerDispatchTest, MemberQuestSetsAndClearsTheQuest) {
    int changed = 0;
    GetAnswerSections().questChanged = [&] { ++changed; };
    Exchange(R"({"resultCode":1,"currentTimeAtServer":1,"memberQuest":{"questID":3,"questTitle":"첫 훈련"}})");
    ASSERT_FALSE(net().mQuestData.isEmpty());
    EXPECT_EQ(net().mQuestData.QuestTitle(), "첫 훈련");
    Exchange(R"({"resultCode":1,"currentTimeAtServer":1})");
    EXPECT_FALSE(net().mQuestData.isEmpty());
    Exchange(R"({"resultCode":1,"currentTimeAtServer":1,"memberQuest":-1})");
    EXPECT_TRUE(net().mQuestData.isEmpty());
    EXPECT_EQ(changed, 2);
}

} // namespace
} // namespace hero::test
