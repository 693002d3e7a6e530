// Box slots against a real hero-server: timers on the server's own clock, stepped forward;
// prices as the popup shows them; the box contents paid once.
#include <httplib.h>

#include <map>

#include <nlohmann/json.hpp>

#include "hub/BoxSlotRules.h"
#include "state/BoxList.h"
#include "state/EquipList.h"
#include "state/ItemList.h"
#include "tables/BoxDB.h"
#include "tables/ConfigDB.h"
#include "tests/server/ServerFixture.h"

namespace heroserver::test {
namespace {

using Net = NetworkManager;
// AdvanceClock takes milliseconds, so the clock steps below are built from this, while SecondsLeft
// works in seconds.
constexpr std::int64_t MINUTE = 60 * 1000;

class BoxSlotServerTest : public ServerFixture {
protected:
    hero::UserDatas& me() { return net().UserData; }
    // An unknown slot number yields a shared default member instead of a null dereference, so a
    // missing slot shows up as a failed comparison. The tests call this again after each request
    // rather than keep the reference.
    const hero::BoxList::BoxMember& Slot(int no) {
        static hero::BoxList::BoxMember none;
        auto* s = hero::BoxList::Instance().GetSlot(no);
        return s ? *s : none;
    }
    // Measured against the client's idea of server time, not the local clock. After AdvanceClock
    // the tests send a Refresh before they read it.
    double SecondsLeft(int no) { return Slot(no).openableTime.SecondsFrom(net().GetServerNow()); }
    void Refresh() { Ok([](Net& n, Outcome& o) { n.RequestUserData(HANDLERS); }); }
    // The counterpart of Ok: exactly one error answer is expected, with the exact text the player
    // would read.
    void Refused(const std::function<void(Net&, Outcome&)>& send, const std::string& message) {
        Outcome o = Call(send);
        EXPECT_EQ(o.errors, 1) << message;
        EXPECT_EQ(o.message, message);
    }
    // An item that is not held counts as 0, which matches the 0 that Before's map gives for a
    // missing key. A first copy therefore compares as 0 + 1.
    int ItemAmount(int itemID) {
        for (const auto& i : hero::ItemList::Instance().Items)
            if (i.itemID == itemID) return i.amount;
        return 0;
    }
    int EquipLevel(int equipID) {
        auto it = hero::EquipList::Instance().EquipsMap.find(equipID);
        return it == hero::EquipList::Instance().EquipsMap.end() ? 0 : it->second->level;
    }
    struct Before {
        std::int64_t gold = 0, cash = 0;
        std::map<int, int> items, equips;
    };
    // Copies the values out of the live account state. Take it before the request is sent, because
    // the answer updates that same state.
    Before Snapshot() {
        Before b{me().gold, me().cash, {}, {}};
        for (const auto& i : hero::ItemList::Instance().Items) b.items[i.itemID] = i.amount;
        for (const auto& e : hero::EquipList::Instance().Equips) b.equips[e.equipID] = e.level;
        return b;
    }
    // The answer's rewards are exactly what reached the account (`spent` gems paid for it).
    void ExpectPaid(const JsonValue& answer, Before b, std::int64_t spent = 0) {
        // An id of 0 or less in the answer means no reward of that kind, so nothing is compared
        // for it. The snapshot comes by value because operator[] inserts the missing ids. With 100
        // gems, 4 spent and 3 rewarded, the account must hold 99.
        EXPECT_EQ(me().gold, b.gold + answer.GetLong("rewardGold"));
        EXPECT_EQ(me().cash, b.cash - spent + answer.GetLong("rewardCash"));
        if (int id = answer.GetInt("rewardItemID"); id > 0) { EXPECT_EQ(ItemAmount(id), b.items[id] + 1); }
        if (int id = answer.GetInt("rewardEquipID"); id > 0) { EXPECT_EQ(EquipLevel(id), b.equips[id] + 1); }
    }
    // The box table's ranges for the kind the answer names.
    void ExpectWithinTable(const JsonValue& answer) {
        const auto& row = hero::BoxDB::Instance().GetBox(answer.GetInt("boxType"));
        // ASSERT leaves only this helper. The calling test goes on with its own checks after the
        // failure is recorded.
        ASSERT_GT(row.openTime, 0) << "a box kind of the table";
        EXPECT_GE(answer.GetLong("rewardGold"), row.minGold);
        EXPECT_LE(answer.GetLong("rewardGold"), row.maxGold * 2) << "gold bonuses at most double it";
        EXPECT_GE(answer.GetLong("rewardCash"), row.minCash);
        EXPECT_LE(answer.GetLong("rewardCash"), row.maxCash);
    }
    // The same request posted again by hand on the plain endpoint (a replay).
    int Replay(const std::string& protocol, int slotNo) {
        // Bypasses NetworkManager, so the client's copy of the account does not change here. A
        // caller must Refresh before it compares totals. The result is the answer's resultCode, or
        // -1 when there is no HTTP answer or no such field.
        nlohmann::ordered_json r;
        r["deviceID"] = DEVICE;
        r["apiVersion"] = "0.0.1";
        r["localCode"] = "Korean";
        r["dataVersion"] = nlohmann::ordered_json::array();
        r["requestProtocol"] = protocol;
        r["memberUID"] = me().memberUID;
        r["slotNo"] = slotNo;
        httplib::Client client("127.0.0.1", server->Port());
        auto res = client.Post("/protocolTest.api", r.dump(), "application/json");
        if (!res) return -1;
        return nlohmann::json::parse(res->body).value("resultCode", -1);
    }
};

TEST_F(BoxSlotServerTest, AnOpeningBoxBecomesReadyOnTheServerClock) {
    Ok([](Net& n, Outcome& o) { n.RequestLoadDB(HANDLERS); });
    LoginAndName();
    ASSERT_EQ(Slot(2).slotState, hero::BoxDB::BOX_SLOT_STATE_OPENNING);
    const double full = SecondsLeft(2);
    // The table holds milliseconds and SecondsLeft gives seconds. The 5 second tolerance absorbs
    // the time spent between login and this line.
    EXPECT_NEAR(full, hero::BoxDB::Instance().GetBox(Slot(2).boxType).openTime / 1000.0, 5.0);

    // A minute before its end the server still calls it opening, and the client agrees.
    server->AdvanceClock(static_cast<std::int64_t>(full * 1000) - MINUTE);
    Refresh();
    EXPECT_EQ(Slot(2).slotState, hero::BoxDB::BOX_SLOT_STATE_OPENNING);
    EXPECT_NEAR(SecondsLeft(2), 60.0, 5.0);
    Refused([](Net& n, Outcome& o) { n.RequestSlotOpen(2, HANDLERS); }, "아직 열 수 없는 상자입니다.");

    // One minute was left, so two more put the clock a minute past the end, clear of the
    // tolerance.
    server->AdvanceClock(2 * MINUTE);
    Refresh();
    EXPECT_EQ(Slot(2).slotState, hero::BoxDB::BOX_SLOT_STATE_READY_OPEN);

    const Before before = Snapshot();
    JsonValue a = Ok([](Net& n, Outcome& o) { n.RequestSlotOpen(2, HANDLERS); });
    EXPECT_EQ(a.GetInt("boxType"), 2);
    ExpectWithinTable(a);
    ExpectPaid(a, before);
    EXPECT_EQ(Slot(2).slotState, hero::BoxDB::BOX_SLOT_STATE_BLANK);
}

TEST_F(BoxSlotServerTest, ACollectedSlotPaysOnce) {
    Ok([](Net& n, Outcome& o) { n.RequestLoadDB(HANDLERS); });
    LoginAndName();
    // No clock step comes first, so slot 3 has to hold a box that is ready right after login.
    JsonValue a = Ok([](Net& n, Outcome& o) { n.RequestSlotOpen(3, HANDLERS); });
    ExpectWithinTable(a);
    // Plain copies, so the Refresh below cannot change the values they are compared with.
    const auto gold = me().gold, cash = me().cash;
    const size_t items = hero::ItemList::Instance().Items.size();

    // A second tap, a replay of the same body, and the other ways of opening: all refused.
    Refused([](Net& n, Outcome& o) { n.RequestSlotOpen(3, HANDLERS); }, "상자가 없는 슬롯입니다.");
    EXPECT_EQ(Replay("protocolMemberSlotOpenU", 3), 0);
    Refused([](Net& n, Outcome& o) { n.RequestSlotOpenCash(3, HANDLERS); }, "상자가 없는 슬롯입니다.");
    Refused([](Net& n, Outcome& o) { n.RequestSlotOpenAD(3, HANDLERS); }, "상자가 없는 슬롯입니다.");
    Refresh();
    EXPECT_EQ(me().gold, gold);
    EXPECT_EQ(me().cash, cash);
    EXPECT_EQ(hero::ItemList::Instance().Items.size(), items);

    // The video box the same way.
    const auto gold2 = me().gold;
    JsonValue ad = Ok([](Net& n, Outcome& o) { n.RequestSlotOpenAD(4, HANDLERS); });
    EXPECT_EQ(ad.GetInt("boxType"), 1);
    EXPECT_EQ(Replay("protocolMemberSlotOpenADU", 4), 0);
    Refresh();
    // The reward is added once although the request was posted twice. A second payment would show
    // up here as extra gold.
    EXPECT_EQ(me().gold, gold2 + ad.GetLong("rewardGold"));
}

TEST_F(BoxSlotServerTest, OpenNowCostsWhatThePopupShows) {
    Ok([](Net& n, Outcome& o) { n.RequestLoadDB(HANDLERS); });
    LoginAndName();
    // For this row configInt is the step length in milliseconds and configFloat the gems per step,
    // as they are passed to OpenCashPrice.
    const auto& rate = hero::ConfigDB::Instance().GetConfig(4);
    // Slot 2 runs; 25 minutes before its end the price is two whole steps.
    server->AdvanceClock(static_cast<std::int64_t>(SecondsLeft(2) * 1000) - 25 * MINUTE - 30 * 1000);
    // The extra 30 seconds keep the time left above 25 minutes while the requests run, so the
    // price cannot slip to a lower step during the test.
    Refresh();
    const double left = SecondsLeft(2);
    const std::int64_t shown = hero::BoxSlotRules::OpenCashPrice(left, rate.configInt, rate.configFloat);
    ASSERT_EQ(shown, 2 * static_cast<std::int64_t>(rate.configFloat)) << left << " s left";
    const Before before = Snapshot();
    JsonValue a = Ok([](Net& n, Outcome& o) { n.RequestSlotOpenCash(2, HANDLERS); });
    // The price is taken off and the box's own gems are added in the same answer, so both enter
    // the cash check.
    ExpectPaid(a, before, shown);

    // A box started just now costs its whole opening time in steps.
    Ok([](Net& n, Outcome& o) { n.RequestSlotOpenStart(1, HANDLERS); });
    ASSERT_EQ(Slot(1).slotState, hero::BoxDB::BOX_SLOT_STATE_OPENNING);
    const std::int64_t price = hero::BoxSlotRules::OpenCashPrice(SecondsLeft(1), rate.configInt, rate.configFloat);
    // Some time has already passed since the start, so the last step is no longer whole and one is
    // taken off. With ten-minute steps at 2 gems, a three-hour box costs 34 rather than 36. The
    // formula holds only while the opening time is a multiple of the step.
    EXPECT_EQ(price, hero::BoxDB::Instance().GetBox(Slot(1).boxType).openTime / rate.configInt *
                         static_cast<std::int64_t>(rate.configFloat) - static_cast<std::int64_t>(rate.configFloat))
        << "a started step is not a whole one";
    // A new snapshot is needed because opening slot 2 has already changed the totals.
    const Before before1 = Snapshot();
    JsonValue b = Ok([](Net& n, Outcome& o) { n.RequestSlotOpenCash(1, HANDLERS); });
    ExpectPaid(b, before1, price);
}

} // namespace
} // namespace heroserver::test
