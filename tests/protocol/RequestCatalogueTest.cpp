/*
 * Runs the request operations of NetworkManager against the loopback server and checks the exact
 * body that goes out, or that nothing goes out when a request cannot be built. A table gives each
 * operation's call, its protocol name and its own keys. The main test sends each row, decrypts the
 * recorded body and compares its text with the common head followed by those keys. The other tests
 * cover the plain endpoint, the table versions, block padding and the settings. BossList,
 * AppSettings and NetworkManager are reached as process-wide instances, so a test that changes one
 * must rebuild or clear it before depending on the new state.
 */
#include <nlohmann/json.hpp>

#include "ProtocolFixture.h"
#include "state/BossList.h"

namespace hero::test {
namespace {

using nlohmann::ordered_json;
using Net = NetworkManager;

// One row of the table. The call in send must start exactly one request and pass on all three
// handlers, because the test waits for one of them and then expects exactly one more recorded
// body.
struct Case {
    const char* name;
    std::function<void(Net&, Outcome&)> send;
    // Serves twice: as the expected "requestProtocol" value, and as the argument to IsWrite that
    // decides whether a request id must be present.
    const char* protocol;
    // The keys after "requestProtocol", in order, with their values and JSON types.
    ordered_json own;
};

// Expands to the three handler arguments and relies on the Outcome parameter of the surrounding
// lambda being called o.
#define H o.Success(), o.Error(), o.Fail()

// Builds the table afresh on each call. The Login row starts without keys and gets them after the
// list, so it has to stay first.
std::vector<Case> Cases() {
    const int64_t uid = -1; // no profile yet
    // A braced list of pairs that each start with a string becomes a JSON object, and ordered_json
    // keeps the pairs as written, so the order inside a row is part of the check. Some values are
    // chosen for their type: 9000000000 does not fit in 32 bits, and isDiscountAD is the text
    // "true" or "false", not a JSON boolean.
    std::vector<Case> cases = {
        {"Login", [](Net& n, Outcome& o) { n.Login(Net::ACCOUNT_TYPE_GOOGLE, "g-42", H); }, "protocolLogin", {}},
        {"RequestUserData", [](Net& n, Outcome& o) { n.RequestUserData(H); }, "protocolMemberDataR", {{"memberUID", uid}}},
        {"RequestLoadDB", [](Net& n, Outcome& o) { n.RequestLoadDB(H); }, "protocolDBR", ordered_json::object()},
        {"RequestSetNickname", [](Net& n, Outcome& o) { n.RequestSetNickname("용사", H); }, "protocolMemberDataNicknameU",
         {{"memberUID", uid}, {"nickname", "용사"}}},
        {"RequestSetGender", [](Net& n, Outcome& o) { n.RequestSetGender("Kim", 0, -1, -1, H); },
         "protocolMemberDataNicknameGenderU",
         {{"memberUID", uid}, {"nickname", "Kim"}, {"gender", 0}, {"shirtsID", -1}, {"pantsID", -1}}},
        {"RequestCompleteTutorial", [](Net& n, Outcome& o) { n.RequestCompleteTutorial(H); },
         "protocolMemberDataTutorialClearU", {{"memberUID", uid}}},
        {"RequestAttendanceData", [](Net& n, Outcome& o) { n.RequestAttendanceData(H); }, "protocolMemberAttendanceR",
         {{"memberUID", uid}}},
        {"RequestGetAttendanceReward", [](Net& n, Outcome& o) { n.RequestGetAttendanceReward(H); },
         "protocolAttendanceRewardU", {{"memberUID", uid}}},
        {"RequestTrainingFinish", [](Net& n, Outcome& o) { n.RequestTrainingFinish(H); }, "protocolTrainingFinish",
         {{"memberUID", uid}}},
        {"RequestTrainingHealthReset", [](Net& n, Outcome& o) { n.RequestTrainingHealthReset(H); },
         "protocolTrainingHealthReset", {{"memberUID", uid}}},
        {"ReqeustRankList", [](Net& n, Outcome& o) { n.ReqeustRankList(H); }, "protocolMemberRankListR", {{"memberUID", uid}}},
        {"RequestActiveCoupon", [](Net& n, Outcome& o) { n.RequestActiveCoupon("FREE-100", H); }, "protocolMemberCouponU",
         {{"memberUID", uid}, {"couponText", "FREE-100"}}},
        {"RequestQuestStart", [](Net& n, Outcome& o) { n.RequestQuestStart(H); }, "protocolMemberQuestStartU",
         {{"memberUID", uid}}},
        {"RequestQuestEnd", [](Net& n, Outcome& o) { n.RequestQuestEnd(H); }, "protocolMemberQuestRewardU", {{"memberUID", uid}}},
        {"RequestBossStart", [](Net& n, Outcome& o) { n.RequestBossStart(H); }, "protocolMemberBossStartU",
         {{"memberUID", uid}, {"bossLevel", 9}}},
        {"RequestBossClear", [](Net& n, Outcome& o) { n.RequestBossClear(H); }, "protocolMemberBossClearU",
         {{"memberUID", uid}, {"bossLevel", 9}}},
        {"RequestBossClearDoubleReward", [](Net& n, Outcome& o) { n.RequestBossClearDoubleReward(H); },
         "protocolMemberBossClearUMulti", {{"memberUID", uid}, {"bossLevel", 9}}},
        {"RequestMailList", [](Net& n, Outcome& o) { n.RequestMailList(H); }, "protocolMemberMailListR", {{"memberUID", uid}}},
        {"RequestGetMail", [](Net& n, Outcome& o) { n.RequestGetMail(9000000000LL, H); }, "protocolMemberMailU",
         {{"memberUID", uid}, {"mailUID", 9000000000LL}}},
        {"RequestGetMailAll", [](Net& n, Outcome& o) { n.RequestGetMailAll(H); }, "protocolMemberMailAllU", {{"memberUID", uid}}},
        {"RequestBuyEquip with the advert discount", [](Net& n, Outcome& o) { n.RequestBuyEquip(1201, 1, true, H); },
         "protocolMemberDataEquipBuyU",
         {{"memberUID", uid}, {"equipID", 1201}, {"priceType", 1}, {"addLevel", 1}, {"isDiscountAD", "true"}}},
        {"RequestBuyEquip without it", [](Net& n, Outcome& o) { n.RequestBuyEquip(1201, 0, false, H); },
         "protocolMemberDataEquipBuyU",
         {{"memberUID", uid}, {"equipID", 1201}, {"priceType", 0}, {"addLevel", 1}, {"isDiscountAD", "false"}}},
        {"RequestEquipItem", [](Net& n, Outcome& o) { n.RequestEquipItem(305, 3, H); }, "protocolMemberDataEquipU",
         {{"memberUID", uid}, {"equipID", 305}, {"equipType", 3}}},
        {"RequestUnEquipItem", [](Net& n, Outcome& o) { n.RequestUnEquipItem(6, H); }, "protocolMemberDataUnEquipU",
         {{"memberUID", uid}, {"equipType", 6}}},
        {"RequestUpgradeEquipTicket", [](Net& n, Outcome& o) { n.RequestUpgradeEquipTicket(305, 12, 3, H); },
         "protocolMemberDataUpgradeEquipUTicket", {{"memberUID", uid}, {"equipID", 305}, {"itemID", 12}, {"amount", 3}}},
        {"RequestUpgradeEquipPoint", [](Net& n, Outcome& o) { n.RequestUpgradeEquipPoint(305, 4, H); },
         "protocolMemberDataUpgradeEquipUActionPoint", {{"memberUID", uid}, {"equipID", 305}, {"amountLevel", 4}}},
        {"RequestSellEquip", [](Net& n, Outcome& o) { n.RequestSellEquip(305, H); }, "protocolMemberDataEquipD",
         {{"memberUID", uid}, {"equipID", 305}}},
        {"RequestShopRefresh", [](Net& n, Outcome& o) { n.RequestShopRefresh(H); }, "protocolShopRefresh", {{"memberUID", uid}}},
        {"ShopBuyTemp", [](Net& n, Outcome& o) { n.ShopBuyTemp(100, H); }, "protocolShopBuyUTemp",
         {{"memberUID", uid}, {"cashCount", 100}}},
        {"RequestMemberBillingC", [](Net& n, Outcome& o) { n.RequestMemberBillingC("cash_100", "1200", "KRW", H); },
         "protocolMemberBillingC",
         {{"memberUID", uid}, {"itemKey", "cash_100"}, {"platformCode", 1}, {"price", "1200"}, {"currency", "KRW"}}},
        {"RequestMemberBillingUAOS", [](Net& n, Outcome& o) { n.RequestMemberBillingUAOS(77, "{\"o\":1}", "c2ln", H); },
         "protocolMemberBillingU",
         {{"memberUID", uid}, {"orderNo", 77}, {"platformCode", 1}, {"signedData", "{\"o\":1}"}, {"signature", "c2ln"}}},
        {"RequestMemberBillingUIOS", [](Net& n, Outcome& o) { n.RequestMemberBillingUIOS(78, "cmVjZWlwdA==", H); },
         "protocolMemberBillingU", {{"memberUID", uid}, {"platformCode", 2}, {"receiptData", "cmVjZWlwdA=="}}},
        {"RequestADFreeProduct", [](Net& n, Outcome& o) { n.RequestADFreeProduct(4, H); }, "protocolADFree",
         {{"memberUID", uid}, {"freeType", 4}}},
        {"RequestUpgrade", [](Net& n, Outcome& o) { n.RequestUpgrade(3, H); }, "protocolMemberUpgradeU",
         {{"memberUID", uid}, {"upgradeID", 3}}},
        {"RequestSlotOpenStart", [](Net& n, Outcome& o) { n.RequestSlotOpenStart(2, H); }, "protocolMemberSlotOpenStartU",
         {{"memberUID", uid}, {"slotNo", 2}}},
        {"RequestSlotOpen", [](Net& n, Outcome& o) { n.RequestSlotOpen(2, H); }, "protocolMemberSlotOpenU",
         {{"memberUID", uid}, {"slotNo", 2}}},
        {"RequestSlotOpenCash", [](Net& n, Outcome& o) { n.RequestSlotOpenCash(2, H); }, "protocolMemberSlotOpenCashU",
         {{"memberUID", uid}, {"slotNo", 2}}},
        {"RequestSlotOpenAD", [](Net& n, Outcome& o) { n.RequestSlotOpenAD(2, H); }, "protocolMemberSlotOpenADU",
         {{"memberUID", uid}, {"slotNo", 2}}},
        {"RequestBuffSlotUnlock", [](Net& n, Outcome& o) { n.RequestBuffSlotUnlock(1, H); }, "protocolMemberBuffSlotOpenU",
         {{"memberUID", uid}, {"buffSlotNo", 1}}},
        {"RequestBuffSlotSpin", [](Net& n, Outcome& o) { n.RequestBuffSlotSpin(1, 3, H); }, "protocolMemberBuffSlotSpinU",
         {{"memberUID", uid}, {"buffSlotNo", 1}, {"priceType", 3}}},
        {"RequestFireSlotSpin", [](Net& n, Outcome& o) { n.RequestFireSlotSpin(1, H); }, "protocolMemberFireSlotSpinU",
         {{"memberUID", uid}, {"priceType", 1}}},
    };
    // Login is the row with account and device keys and no memberUID.
    ordered_json login = ordered_json::object();
    login["accountType"] = Net::ACCOUNT_TYPE_GOOGLE;
    login["accountID"] = "g-42";
    login["platformCode"] = 1;
    login["deviceCtn"] = -1;
    // Model and system version are asked from Device at run time, so the expectation follows the
    // machine the test runs on.
    login["deviceModel"] = Device::deviceModel();
    login["osVersion"] = Device::operatingSystem();
    login["appVersion"] = "1.0.1";
    // Index 0 means the Login row. A row inserted above it would receive these keys instead, and
    // both rows would then fail.
    cases[0].own = login;
    return cases;
}

#undef H

// The common head every request starts with.
ordered_json CommonHead(const char* protocol) {
    // The assignments below must stay in this order, since ordered_json writes keys in the order
    // they were first assigned and the result is compared as text.
    ordered_json head = ordered_json::object();
    // The same id that SetUp passes to SetDeviceIdOverride.
    head["deviceID"] = "test-device-1";
    head["apiVersion"] = "0.0.1";
    head["localCode"] = Device::systemLanguage();
    ordered_json versions = ordered_json::array();
    // Gives ten entries numbered from 1, the first being {"dataNo":1,"dataVersion":-1}.
    for (int no = 1; no <= 10; ++no) {
        ordered_json v = ordered_json::object();
        v["dataNo"] = no;
        v["dataVersion"] = -1; // no table is hooked in here, so none is held
        versions.push_back(v);
    }
    head["dataVersion"] = versions;
    // Comes last in the head, so the keys a caller adds afterwards land behind the protocol name.
    head["requestProtocol"] = protocol;
    return head;
}

// Adds no state of its own. Each test gets a new fixture object, and with it a new server with an
// empty record.
class RequestCatalogueTest : public ProtocolFixture {};

// Every request operation on the encrypted endpoint: the server decrypts the body and finds the
// common keys, the protocol name, then the request's own keys, in order, with their JSON types
// (dump() writes 1, "1" and 1.0 differently, and keeps the key order).
TEST_F(RequestCatalogueTest, EveryRequestSendsItsKeysInOrderWithTheirTypes) {
    // One answer serves all rows. It holds no memberData, so no row gives the profile an account
    // number and the later rows can still expect memberUID -1.
    server.AnswerWith(Encrypt(R"({"resultCode":1,"resultMessage":"","currentTimeAtServer":0})"));
    // The boss rows expect bossLevel 9, so with levels 4 and 9 loaded the request has to name the
    // second entry. InitList returns a value only when it rejects the list.
    auto bosses = JsonValue::Parse(R"([{"bossLevel":4,"hp":10},{"bossLevel":9,"hp":20}])");
    ASSERT_FALSE(BossList::Instance().InitList(*bosses).has_value());

    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        // The server's record grows over the whole loop, so each row is measured against the count
        // before it was sent.
        size_t before = server.seen().size();
        Outcome o;
        c.send(net(), o);
        // Waits for any of the three handlers, so a failed request ends the wait at once and shows
        // up in the success count below.
        ASSERT_TRUE(StepUntil([&] { return o.calls() > 0; }));
        EXPECT_EQ(o.successes, 1);
        // A copy taken under the server's lock. Rows run one after another, so the last entry
        // belongs to this row.
        auto seen = server.seen();
        ASSERT_EQ(seen.size(), before + 1);
        EXPECT_EQ(seen.back().path, "/protocol.api");
        EXPECT_EQ(seen.back().contentType, "application/x-www-form-urlencoded");
        std::string why;
        auto plain = Cipher::DecryptFromBase64(KEY, seen.back().body, &why);
        ASSERT_TRUE(plain) << why;

        ordered_json expected = CommonHead(c.protocol);
        // The keys are new to the head and are therefore appended. RequestGetMail ends with
        // "memberUID":-1,"mailUID":9000000000, while RequestLoadDB adds nothing and is the head
        // alone.
        for (auto it = c.own.begin(); it != c.own.end(); ++it)
            expected[it.key()] = it.value();
        // A write carries its request id last, a key the server may ignore; reads carry none.
        ordered_json sent = ordered_json::parse(*plain);
        if (NetworkManager::IsWrite(c.protocol)) {
            ASSERT_TRUE(sent.contains(NetworkManager::KEY_REQUEST_ID));
            const std::string id = sent[NetworkManager::KEY_REQUEST_ID].get<std::string>();
            EXPECT_EQ(id.size(), 32u);
            // npos means that no other character was found; an upper-case digit would fail too.
            EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
            std::string last;
            // Iteration follows the order in the sent text, so the name left over is that of the
            // final key.
            for (auto it = sent.begin(); it != sent.end(); ++it)
                last = it.key();
            EXPECT_EQ(last, NetworkManager::KEY_REQUEST_ID);
            // The table has no value for the id, so it is taken out once checked and the rest can
            // be compared exactly.
            sent.erase(NetworkManager::KEY_REQUEST_ID);
        } else {
            EXPECT_FALSE(sent.contains(NetworkManager::KEY_REQUEST_ID));
        }
        // Comparing the JSON values instead would accept 1.0 for 1.
        EXPECT_EQ(sent.dump(), expected.dump());
    }
    // The list outlives the test body, so the bosses loaded above are dropped here.
    BossList::ResetInstance();
}

// The plain test endpoint: the body goes out as JSON text and the answer comes back as JSON text.
TEST_F(RequestCatalogueTest, TestEndpointExchangesPlainJson) {
    server.AnswerWith(R"({"resultCode":1,"resultMessage":"ok","currentTimeAtServer":0,"memberData":{"memberUID":5}})");
    // Must come before the request, as it decides both the address and whether the body is
    // encrypted.
    net().UseTestEndpoint(true);
    EXPECT_FALSE(net().IsCryptoEndpoint());
    Outcome o;
    net().RequestUserData(o.Success(), o.Error(), o.Fail());
    ASSERT_TRUE(StepUntil([&] { return o.calls() > 0; }));
    ASSERT_EQ(o.successes, 1);
    auto seen = server.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].path, "/protocolTest.api");
    ordered_json body = ordered_json::parse(seen[0].body);
    EXPECT_EQ(body["requestProtocol"], "protocolMemberDataR");
    EXPECT_EQ(body["memberUID"], -1);
    // The answer's memberData has been taken into UserData by the time the success handler has
    // been counted.
    EXPECT_EQ(net().UserData.memberUID, 5);

    // The next request carries the profile's account number.
    Outcome o2;
    net().RequestUserData(o2.Success(), o2.Error(), o2.Fail());
    ASSERT_TRUE(StepUntil([&] { return o2.calls() > 0; }));
    EXPECT_EQ(ordered_json::parse(server.seen().back().body)["memberUID"], 5);
}

// The version list comes from the tables when they are installed.
TEST_F(RequestCatalogueTest, VersionListComesFromTheTables) {
    // Table no reports version no * 100, so table 1 gives 100 and table 10 gives 1000. Number and
    // version differ in each entry, which would expose a swap or a shifted index.
    GetAnswerSections().dataVersions = [] {
        std::vector<DataVersion> v;
        for (int no = 1; no <= 10; ++no)
            v.push_back({no, no * 100});
        return v;
    };
    // Builds the common keys directly; no request is sent.
    ordered_json params = net().CommonParams();
    ASSERT_EQ(params["dataVersion"].size(), 10u);
    EXPECT_EQ(params["dataVersion"][0].dump(), R"({"dataNo":1,"dataVersion":100})");
    EXPECT_EQ(params["dataVersion"][9].dump(), R"({"dataNo":10,"dataVersion":1000})");
}

// An encrypted body is Base64 of whole AES blocks: a 16-byte JSON text takes a full padding block.
TEST_F(RequestCatalogueTest, EncryptedBodyIsWholeBlocks) {
    ordered_json sixteen = ordered_json::object();
    sixteen["abcdefghij"] = 1; // {"abcdefghij":1} is 16 bytes
    ASSERT_EQ(sixteen.dump().size(), 16u);
    std::string body = net().GetParamsString(sixteen);
    auto raw = Cipher::Base64Decode(body);
    ASSERT_TRUE(raw);
    // 16 bytes of text plus 16 of padding make 32, which leaves no room for an initialisation
    // vector in front. One byte less of text would give 16.
    EXPECT_EQ(raw->size(), 32u);
    EXPECT_EQ(*Cipher::DecryptFromBase64(KEY, body), sixteen.dump());

    // The same call now has to return the JSON text unchanged.
    net().UseTestEndpoint(true);
    EXPECT_EQ(net().GetParamsString(sixteen), sixteen.dump());
}

// Without a boss the boss requests cannot name one: they fail at once and send nothing.
TEST_F(RequestCatalogueTest, BossRequestWithoutBossFailsWithoutSending) {
    BossList::ResetInstance();
    Outcome o;
    net().RequestBossStart(o.Success(), o.Error(), o.Fail());
    // Checked before any frame is stepped, so the fail handler has to run inside the request call
    // itself.
    EXPECT_EQ(o.fails, 1);
    EXPECT_EQ(o.calls(), 1);
    EXPECT_FALSE(o.message.empty());
    // Gives a request sent by mistake time to reach the server before the record is checked.
    Frames(5);
    EXPECT_TRUE(server.seen().empty());
}

// The endpoints come from the settings; a bad key length is reported instead of sending junk.
TEST_F(RequestCatalogueTest, EndpointsAndKeyComeFromSettings) {
    EXPECT_EQ(net().JSON_PROTOCOL_URL, server.Base() + "/protocol.api");
    EXPECT_EQ(net().JSON_PROTOCOL_URL_CRYPTO, server.Base() + "/protocol.api");
    // With only the game address set, the test address is derived from it by replacing the last
    // path part.
    EXPECT_EQ(net().JSON_PROTOCOL_URL_TEST, server.Base() + "/protocolTest.api");
    EXPECT_EQ(net().JSON_PROTOCOL_URL_MAINTENANCE, server.Base() + "/checkService.jsp?serviceCode=1&platformCode=1");

    AppSettings::Instance().Set(NetworkManager::SETTING_GAME_TEST_URL, "http://10.0.0.1:9");
    // The addresses belong to the instance, so it is dropped and the next net() builds one from
    // the changed setting.
    NetworkManager::ResetInstance();
    EXPECT_EQ(net().JSON_PROTOCOL_URL_TEST, "http://10.0.0.1:9/protocolTest.api");
    EXPECT_EQ(net().JSON_PROTOCOL_URL, net().JSON_PROTOCOL_URL_TEST) << "a test endpoint given is the one used";
    EXPECT_FALSE(net().IsCryptoEndpoint());

    AppSettings::Instance().Set(NetworkManager::SETTING_GAME_TEST_URL, "");
    NetworkManager::ResetInstance();
    // The key matters only on the encrypted endpoint, so being back on it is a precondition for
    // the key check below.
    EXPECT_TRUE(net().IsCryptoEndpoint());
    // Five characters instead of 16. The instance is not rebuilt after this, so the key has to be
    // read from the settings when the request is made.
    AppSettings::Instance().Set(AppSettings::CRYPTO_KEY, "short");
    Outcome o;
    net().RequestLoadDB(o.Success(), o.Error(), o.Fail());
    EXPECT_EQ(o.fails, 1);
    EXPECT_NE(o.message.find("16 bytes"), std::string::npos);
    Frames(3);
    EXPECT_TRUE(server.seen().empty());
}

} // namespace
} // namespace hero::test
