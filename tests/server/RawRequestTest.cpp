// Requests posted directly over HTTP: what the client's protocol layer would never send.
#include <httplib.h>

#include <chrono>
#include <vector>
#include <nlohmann/json.hpp>

#include "ServerFixture.h"
#include "platform/crypto/Cipher.h"

namespace heroserver::test {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;
// Encrypts requests to /protocol.api and decrypts its answers, so it must equal the server's key.
// With another key the server answers 400, as the first test shows.
const std::string KEY = "Basket-Printer:9";

// The helpers build on one another: Request makes the fields, Plain posts them to the plain
// endpoint and parses the answer, and GuestLogin and Member pick out what the tests compare. Tests
// that need a bad body, or the encrypted endpoint, call Post directly.
class RawRequestTest : public ServerFixture {
protected:
    // A status of -1 means that no HTTP answer came; the dropped-answer fault below relies on it.
    struct Reply {
        int status = 0;
        std::string body;
    };
    // The body goes out as given. /protocol.api takes encrypted Base64, /protocolTest.api plain
    // JSON.
    Reply Post(const std::string& path, const std::string& body) {
        httplib::Client client("127.0.0.1", server->Port());
        client.set_read_timeout(10, 0);
        auto res = client.Post(path.c_str(), body, "application/x-www-form-urlencoded");
        if (!res) return {-1, ""};
        return {res->status, res->body};
    }
    // A plain request on the test endpoint, answered as JSON.
    json Plain(ordered_json request) {
        Reply r = Post("/protocolTest.api", request.dump());
        // A refusal by the game still has status 200, with resultCode 0 in the body. Requests
        // meant to fail at HTTP level must therefore use Post instead.
        EXPECT_EQ(r.status, 200) << r.body;
        json answer = json::parse(r.body, nullptr, false);
        EXPECT_TRUE(answer.is_object()) << r.body;
        return answer;
    }
    // The device can be replaced to pose as another phone, and a uid of 0 leaves memberUID out.
    static ordered_json Request(const std::string& protocol, std::int64_t uid, const std::string& device = DEVICE) {
        ordered_json r;
        r["deviceID"] = device;
        r["apiVersion"] = "0.0.1";
        r["localCode"] = "Korean";
        r["dataVersion"] = ordered_json::array();
        r["requestProtocol"] = protocol;
        if (uid != 0) r["memberUID"] = uid;
        return r;
    }
    // The device name serves as the account ID too, because a guest whose two names differ is
    // refused. Returns -1 unless resultCode is 1.
    std::int64_t GuestLogin(const std::string& device = DEVICE, const std::string& appVersion = "1.0.1") {
        ordered_json r = Request("protocolLogin", 0, device);
        r["accountType"] = 0;
        r["accountID"] = device;
        r["platformCode"] = 1;
        r["deviceCtn"] = -1;
        r["deviceModel"] = "test";
        r["osVersion"] = "test";
        r["appVersion"] = appVersion;
        json a = Plain(r);
        return a.value("resultCode", 0) == 1 ? a["memberData"]["memberUID"].get<std::int64_t>() : -1;
    }
    // Gives just the memberData part; after a refusal, which carries none, the result is null.
    json Member(std::int64_t uid) { return Plain(Request("protocolMemberDataR", uid))["memberData"]; }
};

TEST_F(RawRequestTest, UndecodableBodiesAre400AndChangeNothing) {
    std::int64_t uid = GuestLogin();
    ASSERT_GT(uid, 0);
    json before = Member(uid);
    // The good bodies hidden in the cases are a purchase, so one carried out by mistake could show
    // in the gold or in the number of pieces.
    ordered_json buy = Request("protocolMemberDataEquipBuyU", uid);
    buy["equipID"] = 1;
    buy["priceType"] = 0;
    buy["addLevel"] = 1;
    buy["isDiscountAD"] = "false";
    const std::string buyText = buy.dump();
    struct Case {
        const char* what;
        const char* path;
        std::string body;
    };
    // Each case fails at a different step: Base64, decryption, JSON, the object check or the size.
    // The oversized body is a good request followed by 2^20 + 1 = 1,048,577 spaces, which JSON
    // allows, so only its length can be the reason.
    const Case cases[] = {
        {"empty body", "/protocol.api", ""},
        {"not Base64", "/protocol.api", "{not base64!}"},
        {"Base64 that does not decrypt", "/protocol.api", hero::Cipher::Base64Encode(std::string(32, 'x'))},
        {"another key", "/protocol.api", *hero::Cipher::EncryptToBase64("0123456789abcdef", buyText)},
        {"encrypted text that is not JSON", "/protocol.api", *hero::Cipher::EncryptToBase64(KEY, "{\"requestProtocol\":")},
        {"a JSON array", "/protocolTest.api", "[" + buyText + "]"},
        {"plain JSON on the encrypted endpoint", "/protocol.api", buyText},
        {"oversized", "/protocolTest.api", buyText + std::string((1 << 20) + 1, ' ')},
    };
    for (const Case& c : cases) {
        Reply r = Post(c.path, c.body);
        EXPECT_EQ(r.status, 400) << c.what << ": " << r.body;
    }
    json after = Member(uid);
    EXPECT_EQ(after["gold"], before["gold"]);
    // A guest who has bought nothing owns five pieces.
    EXPECT_EQ(Plain(Request("protocolMemberDataR", uid))["listMemberEquip"].size(), 5u);
}

TEST_F(RawRequestTest, RequestsNamingAnotherAccountOrDeviceAreRefused) {
    std::int64_t uid = GuestLogin();
    ASSERT_GT(uid, 0);
    json before = Member(uid);
    const std::string mismatch = "계정 정보가 올바르지 않습니다. 다시 로그인해주세요.";
    struct Case {
        const char* what;
        ordered_json request;
    };
    // Both special requests start from a good one: the first loses its device, the second gets the
    // right account number as text, which must not be converted.
    ordered_json noDevice = Request("protocolShopRefresh", uid);
    noDevice.erase("deviceID");
    ordered_json textUid = Request("protocolShopRefresh", 0);
    textUid["memberUID"] = std::to_string(uid);
    const Case cases[] = {
        {"unknown memberUID", Request("protocolShopRefresh", uid + 1000)},
        {"another device", Request("protocolShopRefresh", uid, "someone-else")},
        {"no deviceID", noDevice},
        {"memberUID as text", textUid},
        {"no memberUID", Request("protocolShopRefresh", 0)},
    };
    // All five cases must give the same message and no account data, so the answer does not tell
    // which part was wrong.
    for (const Case& c : cases) {
        json a = Plain(c.request);
        EXPECT_EQ(a["resultCode"], 0) << c.what;
        EXPECT_EQ(a["resultMessage"], mismatch) << c.what;
        EXPECT_FALSE(a.contains("memberData")) << c.what;
    }
    // A shop refresh costs cash, so a refused one that was applied anyway would show here.
    EXPECT_EQ(Member(uid)["cash"], before["cash"]);

    // With a matching account and device the refusal is a different one: the protocol itself is
    // unknown.
    json unknown = Plain(Request("protocolNoSuchThing", uid));
    EXPECT_EQ(unknown["resultCode"], 0);
    EXPECT_EQ(unknown["resultMessage"], "알 수 없는 요청입니다.");
}

TEST_F(RawRequestTest, TheLatestLoginOwnsTheAccount) {
    // A platform account (type 1) can move between devices; the older device is locked out.
    auto login = [&](const std::string& device) {
        // The account ID is the same at each call and only the device changes, so two logins reach
        // one account.
        ordered_json r = Request("protocolLogin", 0, device);
        r["accountType"] = 1;
        r["accountID"] = "platform-user-1";
        r["appVersion"] = "1.0.1";
        return Plain(r);
    };
    json first = login("phone-a");
    std::int64_t uid = first["memberData"]["memberUID"];
    // Checked before the second login, to show that phone-a is refused later because of that login
    // and not from the start.
    EXPECT_EQ(Plain(Request("protocolMemberDataR", uid, "phone-a"))["resultCode"], 1);
    json second = login("phone-b");
    // The same uid shows that the account moved; a new account for phone-b would make the next two
    // checks meaningless.
    EXPECT_EQ(second["memberData"]["memberUID"], uid);
    EXPECT_EQ(Plain(Request("protocolMemberDataR", uid, "phone-a"))["resultCode"], 0);
    EXPECT_EQ(Plain(Request("protocolMemberDataR", uid, "phone-b"))["resultCode"], 1);

    // A guest account is the device itself.
    ordered_json guest = Request("protocolLogin", 0, "phone-c");
    // The device is phone-c but the account ID names phone-d, and for a guest account the two must
    // agree.
    guest["accountType"] = 0;
    guest["accountID"] = "phone-d";
    guest["appVersion"] = "1.0.1";
    json refused = Plain(guest);
    EXPECT_EQ(refused["resultCode"], 0);
    EXPECT_FALSE(refused.contains("memberData"));
}

TEST_F(RawRequestTest, AnOldAppIsAskedToUpdate) {
    ordered_json r = Request("protocolLogin", 0);
    r["accountType"] = 0;
    r["accountID"] = DEVICE;
    r["appVersion"] = "0.9.9";
    json a = Plain(r);
    // Code 2 is separate from success (1) and refusal (0). It comes with a download address and no
    // account data, so the login did not go through.
    EXPECT_EQ(a["resultCode"], 2);
    EXPECT_TRUE(a.contains("downLoadURL"));
    EXPECT_FALSE(a.contains("memberData"));
}

TEST_F(RawRequestTest, LoadDBAnswersExactlyTheNewerTables) {
    // The function given tells which version of a table the client claims to hold. The ten entries
    // are added to the empty list that Request puts in.
    auto load = [&](const std::function<int(int)>& held) {
        ordered_json r = Request("protocolDBR", 0);
        for (int no = 1; no <= 10; ++no) r["dataVersion"].push_back({{"dataNo", no}, {"dataVersion", held(no)}});
        return Plain(r);
    };
    // The answer names its tables by these keys, while requests use numbers. Table 2 is equipDB,
    // which the single-table case below depends on.
    const char* keys[] = {"configDB", "equipDB", "shopDB", "attendanceRewardDB", "questDB",
                          "monsterDB", "boxDB", "itemDB", "upgradeDB", "rankRewardDB"};
    // Version -1 is older than any table here, so all ten are sent.
    json fresh = load([](int) { return -1; });
    for (const char* k : keys) EXPECT_TRUE(fresh.contains(k)) << k;
    // Stops the test on a wrong size, before the loop indexes ten entries.
    ASSERT_EQ(fresh["dataVersion"].size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(fresh["dataVersion"][i]["dataNo"], i + 1);

    // Only table 2 is claimed at version 0 and the others at 1. The server's version counts as
    // newer than 0 but not than 1, so one table is sent.
    json one = load([](int no) { return no == 2 ? 0 : 1; });
    // Compares presence with the expected name, so a missing equipDB and a surplus table both
    // fail.
    for (const char* k : keys) EXPECT_EQ(one.contains(k), std::string(k) == "equipDB") << k;
    EXPECT_EQ(one["equipDB"].size(), 140u);

    json none = load([](int) { return 1; });
    for (const char* k : keys) EXPECT_FALSE(none.contains(k)) << k;
    // Having nothing newer to send is still a success.
    EXPECT_EQ(none["resultCode"], 1);
}

// Plain Unix ms: the client reads them from 1970-01-01 09:00 on its UTC+9 clock.
TEST_F(RawRequestTest, EveryAnswerCarriesTheServerClock) {
    using namespace std::chrono;
    // Read once for all three requests, so the 5 s tolerance also covers the time they take
    // together.
    const std::int64_t unixMs = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    // One request that succeeds and two that are refused, for an unknown protocol and for an
    // account this test never made. The clock must be in refusals too.
    for (const ordered_json& r : {Request("protocolDBR", 0), Request("protocolNoSuchThing", 0),
                                  Request("protocolMemberDataR", 12345)}) {
        json a = Plain(r);
        ASSERT_TRUE(a.contains("currentTimeAtServer")) << r.dump();
        EXPECT_NEAR(static_cast<double>(a["currentTimeAtServer"].get<std::int64_t>()), static_cast<double>(unixMs),
                    5000.0);
        EXPECT_TRUE(a.contains("resultCode"));
        EXPECT_TRUE(a.contains("resultMessage"));
    }
}

TEST_F(RawRequestTest, FaultSwitchesShapeTheAnswerAndLeaveTheAccount) {
    std::int64_t uid = GuestLogin();
    json before = Member(uid);
    ordered_json refresh = Request("protocolShopRefresh", uid);
    // Encrypted once and posted again under each fault, so differences between the answers come
    // from the fault and not the request.
    const std::string body = *hero::Cipher::EncryptToBase64(KEY, refresh.dump());

    // The values are protocol, kind, delay in ms and count; with a count of -1 the fault does not
    // run out. Each later call for this protocol takes the place of the one before.
    server->SetFault({"protocolShopRefresh", FaultKind::Http500, 0, -1});
    EXPECT_EQ(Post("/protocol.api", body).status, 500);

    server->SetFault({"protocolShopRefresh", FaultKind::Garbage, 0, -1});
    Reply garbage = Post("/protocol.api", body);
    EXPECT_EQ(garbage.status, 200);
    // The status is 200, so the client can notice the damage only when decryption fails.
    EXPECT_FALSE(hero::Cipher::DecryptFromBase64(KEY, garbage.body).has_value());

    server->SetFault({"protocolShopRefresh", FaultKind::Truncated, 0, -1});
    Reply cut = Post("/protocol.api", body);
    EXPECT_EQ(cut.status, 200);
    // A cut answer has to hold something: an empty body would be a different fault.
    EXPECT_FALSE(cut.body.empty());
    EXPECT_FALSE(hero::Cipher::DecryptFromBase64(KEY, cut.body).has_value());

    server->SetFault({"protocolShopRefresh", FaultKind::NoAnswer, 200, -1});
    // The connection ends without an answer, which Post reports as -1.
    EXPECT_EQ(Post("/protocol.api", body).status, -1);

    // Checked after the four faults that spoil the answer and before the delay, which does let the
    // refresh through.
    EXPECT_EQ(Member(uid)["cash"], before["cash"]) << "no fault but the delay may change the account";

    // A delay answers normally (and applies), once.
    server->SetFault({"protocolShopRefresh", FaultKind::Delay, 300, 1});
    // A steady clock, so a change of the system time cannot upset the measurement.
    auto start = std::chrono::steady_clock::now();
    Reply slow = Post("/protocol.api", body);
    // Allows 10 ms below the 300 ms delay for rounding in timers.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(290));
    json slowAnswer = json::parse(*hero::Cipher::DecryptFromBase64(KEY, slow.body));
    EXPECT_EQ(slowAnswer["resultCode"], 1);
    // One refresh costs 20, so exactly one was applied: none during the faults, and one behind the
    // delay.
    EXPECT_EQ(Member(uid)["cash"], before["cash"].get<int>() - 20);
    start = std::chrono::steady_clock::now();
    // The fault had a count of 1 and is used up, so this one must come back in under 250 ms,
    // clearly less than the delay.
    Post("/protocol.api", body);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250)) << "the count ran out";

    // Other protocols are untouched by a named fault.
    server->SetFault({"protocolShopRefresh", FaultKind::Http500, 0, -1});
    // The shop fault is still set without a limit here, yet a request for another protocol
    // succeeds.
    EXPECT_EQ(Plain(Request("protocolMemberDataR", uid))["resultCode"], 1);
}

// True when the text holds at least one Hangul syllable.
bool HasHangul(const std::string& text) {
    // Tries each byte as a possible start. The bound keeps three bytes in reach and makes texts
    // shorter than that return false.
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
        // Joins the 4 + 6 + 6 data bits of a three-byte UTF-8 sequence. For example EC 9D B4 gives
        // 0xC000 + 0x740 + 0x34 = 0xC774, a Hangul syllable.
        unsigned cp = ((static_cast<unsigned char>(text[i]) & 0x0Fu) << 12) |
                      ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
                      (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
        // The first byte must have the form 1110xxxx, or other bytes could add up to a value in
        // the range by chance.
        if ((static_cast<unsigned char>(text[i]) & 0xF0u) == 0xE0u && cp >= 0xAC00 && cp <= 0xD7A3) return true;
    }
    return false;
}

TEST_F(RawRequestTest, MistypedOrMissingKeysAreRefusedInKoreanAndChangeNothing) {
    std::int64_t uid = GuestLogin();
    ASSERT_GT(uid, 0);
    const json before = Plain(Request("protocolMemberDataR", uid));
    // Every request that carries its own keys, sent once without them and once with each of them
    // of the wrong JSON type.
    struct Case {
        // The keys listed are the ones that must be refused when absent or of the wrong type. Each
        // needs an entry in the table of good values below, because looking up a missing key in a
        // constant JSON object is undefined.
        const char* protocol;
        std::vector<const char*> keys;
    };
    const Case cases[] = {
        {"protocolMemberDataNicknameU", {"nickname"}},
        {"protocolMemberDataNicknameGenderU", {"nickname", "gender", "shirtsID", "pantsID"}},
        {"protocolMemberCouponU", {"couponText"}},
        {"protocolMemberBossStartU", {"bossLevel"}},
        {"protocolMemberBossClearU", {"bossLevel"}},
        {"protocolMemberBossClearUMulti", {"bossLevel"}},
        {"protocolMemberMailU", {"mailUID"}},
        {"protocolMemberDataEquipBuyU", {"equipID", "priceType"}},
        {"protocolMemberDataEquipU", {"equipID", "equipType"}},
        {"protocolMemberDataUnEquipU", {"equipType"}},
        {"protocolMemberDataUpgradeEquipUTicket", {"equipID", "itemID", "amount"}},
        {"protocolMemberDataUpgradeEquipUActionPoint", {"equipID", "amountLevel"}},
        {"protocolMemberDataEquipD", {"equipID"}},
        {"protocolShopBuyUTemp", {"cashCount"}},
        {"protocolMemberBillingC", {"itemKey"}},
        {"protocolMemberBillingU", {"orderNo", "platformCode", "signedData", "signature"}},
        {"protocolADFree", {"freeType"}},
        {"protocolMemberUpgradeU", {"upgradeID"}},
        {"protocolMemberSlotOpenStartU", {"slotNo"}},
        {"protocolMemberSlotOpenU", {"slotNo"}},
        {"protocolMemberSlotOpenCashU", {"slotNo"}},
        {"protocolMemberSlotOpenADU", {"slotNo"}},
        {"protocolMemberBuffSlotOpenU", {"buffSlotNo"}},
        {"protocolMemberBuffSlotSpinU", {"buffSlotNo", "priceType"}},
        {"protocolMemberFireSlotSpinU", {"priceType"}},
    };
    // Values that would be accepted, so that only the one spoiled key is wrong.
    const ordered_json good = {{"nickname", "다른이름"}, {"gender", 0}, {"shirtsID", -1}, {"pantsID", -1},
                               {"couponText", "HERO2024"}, {"bossLevel", 1}, {"mailUID", 1}, {"equipID", 7},
                               {"priceType", 1}, {"equipType", 4}, {"itemID", 101}, {"amount", 1},
                               {"amountLevel", 1}, {"cashCount", 100}, {"itemKey", "cash_60"}, {"orderNo", 1},
                               {"platformCode", 1}, {"signedData", "x"}, {"signature", "x"}, {"freeType", 1},
                               {"upgradeID", 1}, {"slotNo", 3}, {"buffSlotNo", 1}};
    // A protocol with n keys gives n + 1 requests. For equipID and priceType that is three:
    // neither key, equipID spoiled, priceType spoiled.
    for (const Case& c : cases) {
        std::vector<ordered_json> spoiled;
        spoiled.push_back(Request(c.protocol, uid));
        for (const char* bad : c.keys) {
            ordered_json r = Request(c.protocol, uid);
            for (const char* k : c.keys) r[k] = good[k];
            // Swaps the type: text becomes the number 12, a number becomes the text "12". The text
            // still reads as a number, so a server that converts it would wrongly accept it.
            r[bad] = good[bad].is_string() ? ordered_json(12) : ordered_json("12");
            spoiled.push_back(r);
        }
        for (const ordered_json& r : spoiled) {
            json a = Plain(r);
            EXPECT_EQ(a["resultCode"], 0) << r.dump();
            EXPECT_TRUE(a.contains("currentTimeAtServer")) << r.dump();
            // The type is tested first, because get would throw on a message that is missing or
            // not text.
            EXPECT_TRUE(a["resultMessage"].is_string() && HasHangul(a["resultMessage"].get<std::string>())) << r.dump();
            EXPECT_FALSE(a.contains("memberData")) << r.dump();
        }
    }
    // One comparison after all the cases: the lists cover the kinds of data these protocols could
    // change, from equipment and mail to slots and quests.
    json after = Plain(Request("protocolMemberDataR", uid));
    for (const char* k : {"memberData", "listMemberEquip", "listMemberMail", "listMemberSlot", "listMemberItem",
                          "listMemberBuff", "listMemberBoss", "listMemberUpgrade", "memberQuest"})
        EXPECT_EQ(after[k], before[k]) << k;
}

// Needs no server, as ParseFaults is called on the class itself. Entries are split at commas and
// their parts at colons: protocol, kind, then delay and count, which may be left out.
TEST(FaultSpecTest, ParsesAndRejects) {
    std::vector<FaultSwitch> faults;
    std::string error;
    ASSERT_TRUE(GameServer::ParseFaults("protocolLogin:delay:1500,protocolDBR:http500,*:noanswer:0:2", &faults, &error))
        << error;
    // Must hold before the entries are indexed.
    ASSERT_EQ(faults.size(), 3u);
    EXPECT_EQ(faults[0].kind, FaultKind::Delay);
    EXPECT_EQ(faults[0].delayMs, 1500);
    EXPECT_EQ(faults[1].kind, FaultKind::Http500);
    EXPECT_EQ(faults[2].protocol, "*");
    EXPECT_EQ(faults[2].count, 2);
    // In turn: no kind, an unknown kind, a delay that is no number, an empty protocol, and a count
    // of 0.
    for (const char* bad : {"protocolLogin", "protocolLogin:explode", "protocolLogin:delay:soon", ":delay",
                            "protocolLogin:delay:10:0"})
        EXPECT_FALSE(GameServer::ParseFaults(bad, &faults, &error)) << bad;
}

} // namespace
} // namespace heroserver::test
