#include "ProtocolFixture.h"
#include "state/EquipList.h"
#include "tables/EquipDB.h"
#include "protocol/GameData.h"

namespace hero::test {
namespace {

// Answers a real server may send that a strict reader would refuse whole: nulls and wrong types
// in optional sections, bad UTF-8, byte-order marks, lone surrogates, a missing result code and
// redirects. Each goes through the real tables and collections and a real HTTP server.
class HostileAnswerTest : public ProtocolFixture {
protected:
    void SetUp() override {
        ProtocolFixture::SetUp();
        ResetGameData();
        InstallGameData();
    }
    void TearDown() override {
        ResetGameData();
        ProtocolFixture::TearDown();
    }

    Outcome Send() {
        Outcome o;
        net().RequestUserData(o.Success(), o.Error(), o.Fail());
        EXPECT_TRUE(StepUntil([&] { return o.calls() > 0; }));
        Frames(2);
        return o;
    }

    static std::string Versions(int equipVersion) {
        std::string v = "[";
        for (int no = 1; no <= 10; ++no)
            v += std::string(no > 1 ? "," : "") + R"({"dataNo":)" + std::to_string(no) + R"(,"dataVersion":)" +
                 std::to_string(no == 2 ? equipVersion : 0) + "}";
        return v + "]";
    }

    // The state every row starts from: a profile, one owned piece, one equipment row at version
    // 4, a quest and an update link.
    void Baseline() {
        server.AnswerWith(Encrypt(R"({"memberData":{"memberUID":7,"gold":100,"nickname":"용사"},)"
                                  R"("equipDB":[{"equipID":11,"equipType":1}],"dataVersion":)" +
                                  Versions(4) +
                                  R"(,"listMemberEquip":[{"memberUID":7,"equipID":11,"level":2}],)"
                                  R"("memberQuest":{"questID":3},"downLoadURL":"https://a.invalid/app",)"
                                  R"("currentTimeAtServer":1,"resultCode":1,"resultMessage":""})"));
        Outcome o = Send();
        ASSERT_EQ(o.successes, 1) << o.message;
        ASSERT_EQ(EquipDB::Instance().Version, 4);
        ASSERT_NE(EquipList::Instance().GetEquip(11), nullptr);
    }
};

enum class Ends { Success, Error, Fail };

TEST_F(HostileAnswerTest, EachEndsInItsDocumentedOutcome) {
    const std::string tail = R"("currentTimeAtServer":1,"resultCode":1,"resultMessage":"ok"})";
    struct Row {
        const char* name;
        std::string body;  // sent as it stands (already encrypted where it should be)
        Ends ends;
        int code;                                  // for errors
        std::function<void(const char*)> check;    // the state afterwards
        int status;
        std::string location;
        Row(const char* name, std::string body, Ends ends, int code, std::function<void(const char*)> check,
            int status = 200, std::string location = "")
            : name(name), body(std::move(body)), ends(ends), code(code), check(std::move(check)), status(status),
              location(std::move(location)) {}
    };
    auto& user = net().UserData;
    auto untouched = [&](const char*) {
        EXPECT_EQ(user.gold, 100);
        EXPECT_EQ(user.nickname, "용사");
        EXPECT_EQ(EquipDB::Instance().Version, 4);
        EXPECT_EQ(EquipDB::Instance().RowCount(), 1u);
        EXPECT_NE(EquipList::Instance().GetEquip(11), nullptr);
        EXPECT_EQ(net().mQuestData.QuestID(), 3);
        EXPECT_EQ(net().UPDATE_URL, "https://a.invalid/app");
    };
    auto nickname = [&](std::string expected) {
        return [&, expected](const char*) { EXPECT_EQ(user.nickname, expected); };
    };
    const std::string BOM = "\xEF\xBB\xBF";
    std::vector<Row> rows = {
        // One null in a login answer: the rest of it still lets the player in.
        {"memberData null, the rest applied",
         Encrypt(R"({"memberData":null,"listMemberEquip":[{"memberUID":7,"equipID":12,"level":1}],)" + tail),
         Ends::Success, 0,
         [&](const char*) {
             EXPECT_EQ(user.gold, 100);
             EXPECT_NE(EquipList::Instance().GetEquip(12), nullptr);
             EXPECT_EQ(EquipList::Instance().GetEquip(11), nullptr);
         }},
        {"memberData a number", Encrypt(R"({"memberData":5,)" + tail), Ends::Success, 0, untouched},
        {"listMemberEquip null", Encrypt(R"({"listMemberEquip":null,"memberData":{"gold":5},)" + tail), Ends::Success, 0,
         [&](const char*) {
             EXPECT_EQ(user.gold, 5);
             EXPECT_NE(EquipList::Instance().GetEquip(11), nullptr);
         }},
        {"listMemberEquip an object", Encrypt(R"({"listMemberEquip":{"equipID":12},)" + tail), Ends::Success, 0,
         untouched},
        {"equipDB null under a new version", Encrypt(R"({"equipDB":null,"dataVersion":)" + Versions(9) + "," + tail),
         Ends::Success, 0, untouched},
        {"equipDB a text", Encrypt(R"({"equipDB":"none","dataVersion":)" + Versions(9) + "," + tail), Ends::Success, 0,
         untouched},
        {"memberQuest null", Encrypt(R"({"memberQuest":null,)" + tail), Ends::Success, 0, untouched},
        {"memberQuest a text", Encrypt(R"({"memberQuest":"q",)" + tail), Ends::Success, 0, untouched},
        {"downLoadURL null", Encrypt(R"({"downLoadURL":null,)" + tail), Ends::Success, 0, untouched},
        {"downLoadURL a number", Encrypt(R"({"downLoadURL":3,)" + tail), Ends::Success, 0, untouched},
        // An answer without a usable code arrived and was applied: an error, never a fail.
        {"no resultCode", Encrypt(R"({"memberData":{"gold":6},"resultMessage":"점검 중","currentTimeAtServer":1})"),
         Ends::Error, 0, [&](const char*) { EXPECT_EQ(user.gold, 6); }},
        {"resultCode a text", Encrypt(R"({"resultCode":"1","resultMessage":"점검 중","currentTimeAtServer":1})"),
         Ends::Error, 0, untouched},
        {"resultCode null", Encrypt(R"({"resultCode":null,"resultMessage":"점검 중","currentTimeAtServer":1})"),
         Ends::Error, 0, untouched},
        // A nickname cut mid-syllable: each byte of the cut character reads as U+FFFD, the structure
        // around it survives.
        {"nickname cut mid-syllable", Encrypt("{\"memberData\":{\"gold\":7,\"nickname\":\"용\xEC\x82\"}," + tail),
         Ends::Success, 0, nickname("용\uFFFD\uFFFD")},
        {"stray bytes and an encoded surrogate",
         Encrypt("{\"memberData\":{\"nickname\":\"a\xFF" "b\xED\xA0\x80" "c\"}," + tail), Ends::Success, 0,
         nickname("a\uFFFDb\uFFFD\uFFFD\uFFFDc")},
        {"byte-order mark before the JSON", Encrypt(BOM + R"({"memberData":{"nickname":"BOM"},)" + tail), Ends::Success,
         0, nickname("BOM")},
        {"byte-order mark before the Base64 body", BOM + Encrypt(R"({"memberData":{"nickname":"B64"},)" + tail),
         Ends::Success, 0, nickname("B64")},
        {"lone high surrogate escape", Encrypt(R"({"memberData":{"nickname":"x\ud800y"},)" + tail), Ends::Success, 0,
         nickname("x\uFFFDy")},
        {"lone low surrogate escape at the end", Encrypt(R"({"memberData":{"nickname":"x\udc00"},)" + tail),
         Ends::Success, 0, nickname("x\uFFFD")},
        // Only real escapes are mended: an escaped backslash followed by "ud800" is plain text.
        {"surrogate pair and an escaped backslash",
         Encrypt(R"({"memberData":{"nickname":"\ud83d\ude00\\ud800\ud800"},)" + tail), Ends::Success, 0,
         nickname("\U0001F600\\ud800\uFFFD")},
        {"damaged text is still refused", Encrypt("{\"memberData\":{\"nickname\":\"\xEC\x82"), Ends::Fail, 0,
         untouched},
        // A moved endpoint: the POST follows it and the answer at the new address is read.
        {"redirect followed", "", Ends::Success, 0, nickname("moved"), 302, "/other"},
        {"permanent redirect followed", "", Ends::Success, 0, nickname("moved"), 308, "/other"},
        {"redirect loop", "", Ends::Fail, 0, untouched, 302, "/protocol.api"},
        {"redirect without a Location", "", Ends::Fail, 0, untouched, 302, ""},
    };
    const std::string moved = Encrypt(R"({"memberData":{"nickname":"moved"},)" + tail);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Baseline();
        if (r.status == 200) {
            server.AnswerWith(r.body);
        } else {
            server.SetResponder([&](const LoopbackServer::Seen& seen) {
                if (seen.path == "/other")
                    return LoopbackServer::Reply{200, moved, false, ""};
                return LoopbackServer::Reply{r.status, "", false, r.location};
            });
        }
        const size_t seenBefore = server.seen().size();
        events.clear();
        Outcome o = Send();
        EXPECT_EQ(o.calls(), 1);
        EXPECT_EQ(o.successes, r.ends == Ends::Success ? 1 : 0) << o.message;
        EXPECT_EQ(o.errors, r.ends == Ends::Error ? 1 : 0) << o.message;
        EXPECT_EQ(o.fails, r.ends == Ends::Fail ? 1 : 0) << o.message;
        if (r.ends == Ends::Error) {
            EXPECT_EQ(o.code, r.code);
            EXPECT_EQ(o.message, "점검 중");
        }
        if (r.ends == Ends::Fail) {
            EXPECT_FALSE(LastFailure().empty());
        }
        EXPECT_FALSE(NetworkHandler::self()->isOnRequest());
        r.check(r.name);
        if (r.ends == Ends::Success && r.status != 200) {
            // The moved request carried its body to the new address.
            auto seen = server.seen();
            ASSERT_EQ(seen.size(), seenBefore + 2);
            EXPECT_EQ(seen.back().path, "/other");
            EXPECT_EQ(seen.back().body, seen[seenBefore].body);
            EXPECT_FALSE(seen.back().body.empty());
        }
    }
}

// A text argument that is not UTF-8 cannot be written as JSON: the request ends in its fail
// handler at once, nothing is sent, and the next request works.
TEST_F(HostileAnswerTest, RequestTextThatIsNotUtf8EndsInFail) {
    Baseline();
    const size_t seenBefore = server.seen().size();
    Outcome o;
    net().RequestSetNickname("용\xEC\x82", o.Success(), o.Error(), o.Fail());
    EXPECT_EQ(o.fails, 1);
    EXPECT_EQ(o.calls(), 1);
    EXPECT_NE(o.message.find("could not be written"), std::string::npos) << o.message;
    EXPECT_EQ(LastFailure(), o.message);
    EXPECT_FALSE(NetworkHandler::self()->isOnRequest());
    Frames(3);
    EXPECT_EQ(o.calls(), 1);
    EXPECT_EQ(server.seen().size(), seenBefore);

    server.AnswerWith(Encrypt(R"({"resultCode":1,"currentTimeAtServer":1})"));
    Outcome next = Send();
    EXPECT_EQ(next.successes, 1);
}

} // namespace
} // namespace hero::test
