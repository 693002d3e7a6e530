// Injected server faults against the `hero` program as a player runs it (scripted headless mode,
// the hero-server program on loopback with --dev --dev-account and --fault switches). One client
// per walk and fault: the walk reaches each of its screen's requests as a player does, and each
// request kind is hit once (COUNT 1). After the failure the screen must say why, leave no wait
// popup up, and the same action again must succeed; the stored account must then show it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "platform/crypto/Cipher.h"
#include "server/store/AccountStore.h"
#include "tests/support/KeptLogs.h"
#include "tests/support/ReadyLine.h"
#include "tests/support/StoredAccount.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using heroserver::Account;

constexpr int NET = 20000;
const char* const DEVICE = "fault-suite-device";
const char* const TEXT_RETRY = "다시 시도해주세요.";
const char* const TEXT_TABLE_LOAD_FAILED = "네트워크 접속 상태를 확인 후 다시 시도해주세요.";
const char* const TEXT_GUEST_OFFER_START = "로그인에 실패하였습니다.";
// The client gives up after this where the fault is a silence (delay and no-answer outlast it),
// so such a case waits seconds, not the default half minute, on every request it faults. The
// other faults keep the client's own time-out: a short one would only make an answer that is
// merely slow on a busy machine (or under the sanitizers) a failure of the suite.
const char* const SHORT_TIMEOUT = "2";

struct Fault {
    const char* name;
    const char* spec;          // KIND[:MS] of hero-server's --fault
    const char* timeout = nullptr; // the client's --request-timeout; none: its default
};
const Fault FAULTS[] = {
    {"DelayPastTimeout", "delay:4000", SHORT_TIMEOUT},
    {"NoAnswer", "noanswer:6000", SHORT_TIMEOUT},
    {"Garbage", "garbage:0"},
    {"Truncated", "truncated:0"},
    {"Http500", "http500:0"},
};

std::string Wait(int frames = NET) { return R"({"wait_frames": )" + std::to_string(frames) + "}, "; }
std::string TapNode(const std::string& node, int frames = 10) {
    return R"({"tap_node": ")" + node + R"("}, )" + Wait(frames);
}
std::string TapText(const std::string& text, int frames = 10) {
    return R"({"tap_text": ")" + text + R"("}, )" + Wait(frames);
}
std::string TapAt(int x, int y, int frames = 10) {
    return R"({"tap": [)" + std::to_string(x) + ", " + std::to_string(y) + "]}, " + Wait(frames);
}
std::string Seconds(double s) { return R"({"wait_seconds": )" + std::to_string(s) + "}, "; }
const std::string SNAPSHOT = R"({"snapshot": true}, )";
// A spin over a running bonus first asks (two buttons); "돌리기" goes on.
const std::string CONFIRM_SPIN = std::string(R"({"repeat": {"times": 1, "while_node": "PopupCloseButton", "steps": [)") +
                                 R"({"tap_node": "PopupOkButton"}, {"wait_frames": )" + std::to_string(NET) + "}]}}, ";
const std::string BACK = R"({"back": true}, )" + Wait(10);
const std::string HUB = Wait() + Seconds(4) + TapNode("TitleBase", NET) + TapNode("PopupOkButton", NET) + Seconds(1);

// One request kind of a walk: the steps that send it, what the screen says when it fails (any
// of `told` on a message popup or a label; empty where the screen shows nothing by design),
// the steps that put the failure away, those that send it again, and those after its success.
struct Action {
    const char* protocol;
    std::string send;
    std::vector<std::string> told = {TEXT_RETRY};
    std::string dismiss = TapNode("PopupOkButton");
    std::string retry; // empty: `send` again
    std::string after;
    // Frames let run after the send and after the retry (scenes that keep to the clock need few).
    int settle = NET;
};

struct Walk {
    const char* name;
    std::string before; // from the start to the first action
    std::vector<Action> actions;
    // The stored account before and after the walk shows what the retries did.
    std::function<void(const Account& before, const Account& after)> shows;
    bool newAccount = false; // no --dev-account: the walk starts with a fresh guest
    const char* endScene = "MainScene";
    // Puts the stored account where the walk begins (before the faulted start).
    std::function<void(Account&)> prepare = {};
    // A later start without faults, whose account `shows` reads (what the first one left pending).
    std::string nextStart = {};
    bool battle = false; // hero-server runs its battle server, rooms filled by bots at once
    // What the screens showed (the client's events), against the stored account after the walk.
    std::function<void(const std::vector<Json>& events, const Account& before, const Account& after)> seen = {};
    // What the walk's repeatable writes did, counted exactly: each action once, however its first
    // sending fared (a write whose answer is lost is applied once, not once more on the retry).
    std::function<void(const std::vector<Json>& events, const Account& before, const Account& after)> once = {};
};

std::int64_t EquipLevels(const Account& a) {
    std::int64_t sum = 0;
    for (const auto& e : a.equips)
        sum += e.level;
    return sum;
}
std::int64_t ItemCount(const Account& a) {
    std::int64_t sum = 0;
    for (const auto& i : a.items)
        sum += i.amount;
    return sum;
}
// How many answers of `protocol` the client was told succeeded.
int Successes(const std::vector<Json>& events, const char* protocol) {
    int n = 0;
    for (const Json& e : events)
        n += e.value("event", "") == "answer" && e.value("protocol", "") == protocol && e.value("result", -1) == 1;
    return n;
}

int SlotState(const Account& a, int slotNo) {
    for (const auto& s : a.slots)
        if (s.slotNo == slotNo)
            return s.slotState;
    return -99;
}
int BoxSlotX(int slotNo) { return 360 + 136 * (slotNo - 3); }
constexpr int BOX_SLOT_Y = 940;
// The box opens, a press skips the flight, the board is closed.
const std::string BOX_PRESENTATION = Wait() + Seconds(1.2) + TapAt(360, 300, 5) + TapText("확인", 5);

// The hub's top bar as the player reads it: nickname, boss level, gold, gems, stones.
std::vector<std::string> TopBar(const Account& a) {
    auto grouped = [](std::int64_t v) {
        std::string s = std::to_string(v);
        for (int k = static_cast<int>(s.size()) - 3; k > (v < 0 ? 1 : 0); k -= 3)
            s.insert(static_cast<size_t>(k), ",");
        return s;
    };
    return {a.member.nickname, "Lv" + std::to_string(a.member.bossLevel), grouped(a.member.gold), grouped(a.member.cash),
            grouped(a.member.actionPoint)};
}
const std::string READ_TOP_BAR = R"({"read_node": "TopBar"}, )";

Action Act(const char* protocol, std::string send, std::vector<std::string> told = {TEXT_RETRY},
           std::string dismiss = TapNode("PopupOkButton"), std::string retry = "", std::string after = "") {
    return {protocol, std::move(send), std::move(told), std::move(dismiss), std::move(retry), std::move(after)};
}

// A multiplayer battle, bots filling the room: from the hub's button, taps and super powers until
// the result table's exit shows; the exit refreshes the profile and goes home. The refresh is
// retried by the next battle's exit.
Walk BattleExitWalk() {
    const std::string battle = TapNode("BtnStart") + R"({"wait_scene": "BattleScene"}, )" +
                               R"({"repeat": {"times": 1500, "until_node": "BtnExit", "steps": [)" +
                               R"({"tap_node": "InputArea"}, {"tap_node": "BtnSuperPower"}]}}, )";
    // The exit goes home whatever became of its refresh and the hub says nothing of it: the
    // battle's rewards are already in the store, and the next answer carrying the profile shows them.
    Walk w{"BattleExit", HUB + READ_TOP_BAR + battle,
           {Act("protocolMemberDataR", TapNode("BtnExit"), {}, "", READ_TOP_BAR + battle + TapNode("BtnExit"),
                READ_TOP_BAR)},
           [](const Account& b, const Account& a) {
               EXPECT_EQ(a.member.battleCount, b.member.battleCount + 2) << "both battles were credited";
               EXPECT_GT(a.member.gold, b.member.gold) << "the battles paid";
           }};
    w.battle = true;
    w.seen = [](const std::vector<Json>& events, const Account& b, const Account& a) {
        std::vector<std::vector<std::string>> bars;
        for (const Json& e : events)
            if (e.value("event", "") == "node_text" && e.value("node", "") == "TopBar")
                bars.push_back(e.value("texts", std::vector<std::string>{}));
        ASSERT_EQ(bars.size(), 3u) << "the top bar was not read before the battle, after the failed exit and at the end";
        EXPECT_EQ(bars[0], TopBar(b)) << "the hub before the battle";
        // Nothing of the failed answer was applied: the profile from before the battle, whole.
        EXPECT_EQ(bars[1], TopBar(b)) << "the hub after the failed refresh";
        EXPECT_EQ(bars[2], TopBar(a)) << "the hub after the retried refresh";
        auto failed = std::find_if(events.begin(), events.end(), [](const Json& e) {
            return e.value("event", "") == "request_failed" && e.value("protocol", "") == "protocolMemberDataR";
        });
        ASSERT_NE(failed, events.end());
        bool home = false;
        for (auto e = failed; e != events.end() && e->value("event", "") != "snapshot"; ++e) {
            home = home || (e->value("event", "") == "scene_loaded" && e->value("scene", "") == "MainScene");
            EXPECT_NE(e->value("event", ""), "popup") << "shown after the failed refresh: " << e->dump();
        }
        EXPECT_TRUE(home) << "the failed refresh did not lead home";
        auto shot = std::find_if(failed, events.end(), [](const Json& e) { return e.value("event", "") == "snapshot"; });
        ASSERT_NE(shot, events.end());
        EXPECT_EQ(shot->value("scene", ""), "MainScene");
        EXPECT_TRUE(shot->value("popups", Json::array()).empty()) << shot->dump();
    };
    return w;
}

std::vector<Walk> Walks() {
    std::vector<Walk> walks;
    auto stored = [](const Account&, const Account& a) { EXPECT_GE(a.member.memberUID, 0); };
    // The table load fails at once: OK is its retry, then the normal way in.
    walks.push_back({"TitleTables", Wait() + Seconds(4),
                     {Act("protocolDBR", "", {TEXT_TABLE_LOAD_FAILED}, "", TapNode("PopupOkButton", NET) + Seconds(4),
                          TapNode("TitleBase", NET) + TapNode("PopupOkButton", NET))},
                     stored});
    // The failed login goes back to the touch prompt: touch again, accept the offer again.
    walks.push_back({"TitleLogin", Wait() + Seconds(4) + TapNode("TitleBase", NET),
                     {Act("protocolLogin", TapNode("PopupOkButton", NET), {TEXT_GUEST_OFFER_START}, TapNode("PopupOkButton", NET),
                          TapNode("TitleBase", NET) + TapNode("PopupOkButton", NET))},
                     stored});
    walks.push_back({"TitleNickname", Wait() + Seconds(4) + TapNode("TitleBase", NET) + TapNode("PopupOkButton", NET) +
                         TapNode("InputNickname", 3) + R"({"type": "신입"}, )",
                     {Act("protocolMemberDataNicknameGenderU", TapNode("BtnInputNickname", NET), {TEXT_RETRY},
                          TapNode("PopupOkButton"))},
                     [](const Account&, const Account& a) {
                         EXPECT_EQ(a.member.nickname, "신입");
                         EXPECT_EQ(a.member.memberGrade, 1) << "on to the tutorial";
                     },
                     true, "TutorialScene"});
    walks.push_back({"BoxSlots", HUB,
                     {Act("protocolMemberSlotOpenU", TapNode("BtnComplete", NET)),
                      Act("protocolMemberSlotOpenCashU", TapAt(BoxSlotX(2), BOX_SLOT_Y, 5) + TapText("바로 열기", NET)),
                      Act("protocolMemberSlotOpenADU",
                          TapAt(BoxSlotX(4), BOX_SLOT_Y + 52, 5) + TapText("광고 보기", 5) + Seconds(2) + Wait()),
                      Act("protocolMemberSlotOpenStartU", TapAt(BoxSlotX(1), BOX_SLOT_Y, 5) + TapText("열기 시작", NET))},
                     [](const Account& b, const Account& a) {
                         EXPECT_EQ(SlotState(b, 1), 1);
                         EXPECT_EQ(SlotState(a, 1), 2) << "the waiting box started its timer";
                         for (int slot : {2, 3, 4})
                             EXPECT_NE(SlotState(a, slot), SlotState(b, slot)) << "box slot " << slot << " was opened";
                     }});
    for (Action& a : walks.back().actions)
        if (a.protocol != std::string("protocolMemberSlotOpenStartU"))
            a.after = BOX_PRESENTATION;
    walks.push_back({"MailRankingCoupon", HUB,
                     // The tab tapped again where the player stands is the retry.
                     {Act("protocolMemberMailListR", TapNode("BtnStateGift", NET), {TEXT_RETRY}, TapNode("PopupOkButton"),
                          TapNode("BtnStateGift", NET)),
                      Act("protocolMemberMailU", TapNode("BtnReceive", NET), {TEXT_RETRY}, TapNode("PopupOkButton"), "",
                          TapNode("PopupOkButton") + TapNode("BtnStateMain", 30)),
                      Act("protocolMemberRankListR", TapNode("BtnRank", NET), {TEXT_RETRY}, TapNode("PopupOkButton"), "", BACK),
                      Act("protocolMemberCouponU",
                          TapNode("BtnOption") + TapNode("OptionInputCoupon", 3) + R"({"type": "HERO2024"}, )" +
                              TapNode("OptionBtnCoupon", NET),
                          {TEXT_RETRY}, TapNode("PopupOkButton"), TapNode("OptionBtnCoupon", NET), TapNode("PopupOkButton") + BACK)},
                     [](const Account& b, const Account& a) {
                         EXPECT_LT(a.mails.size(), b.mails.size()) << "a mail was collected";
                         EXPECT_EQ(a.usedCoupons.size(), b.usedCoupons.size() + 1) << "the coupon was redeemed";
                     }});
    walks.push_back({"Inventory", HUB + TapNode("BtnStateCharacter") + TapNode("InventoryTab6") + TapNode("InventoryCell1"),
                     {Act("protocolMemberDataEquipU", TapNode("BtnEquip", NET)),
                      Act("protocolMemberDataUpgradeEquipUActionPoint", TapNode("BtnUpgrade") + TapNode("ItemCell0") +
                          TapNode("BtnUpgradeEquip", NET), {TEXT_RETRY}, TapNode("PopupOkButton"), TapNode("BtnUpgradeEquip", NET),
                          TapNode("BtnResultClose")),
                      Act("protocolMemberDataUnEquipU", TapNode("BtnEquip", NET)),
                      Act("protocolMemberDataEquipD", TapNode("InventoryCell1") + TapNode("BtnSell") + TapNode("BtnOK") +
                          TapNode("PopupOkButton", NET), {TEXT_RETRY}, TapNode("PopupOkButton"), "", TapNode("BtnSellResultClose")),
                      Act("protocolMemberDataUpgradeEquipUTicket", TapNode("InventoryTab-2") + TapNode("InventoryCell0") +
                          TapNode("BtnUse") + TapNode("EquipCell0") + TapNode("BtnUpgradeEquip", NET), {TEXT_RETRY},
                          TapNode("PopupOkButton"), TapNode("BtnUpgradeEquip", NET), TapNode("BtnResultClose"))},
                     [](const Account& b, const Account& a) {
                         auto owns = [](const Account& acc, int id) {
                             for (const auto& e : acc.equips)
                                 if (e.equipID == id)
                                     return true;
                             return false;
                         };
                         EXPECT_TRUE(owns(b, 138));
                         EXPECT_FALSE(owns(a, 138)) << "taken off, then dismantled";
                     }});
    walks.back().once = [](const std::vector<Json>&, const Account& b, const Account& a) {
        // The upgrade popup offers the whole stack of the ticket (3).
        EXPECT_EQ(ItemCount(a), ItemCount(b) - 3) << "tickets used other than once";
    };
    walks.push_back({"Shop", HUB + TapNode("BtnStateShop"),
                     {Act("protocolShopRefresh", TapNode("BtnShopRefresh", NET), {TEXT_RETRY}, TapNode("PopupOkButton"), "",
                          TapNode("PopupOkButton")),
                      Act("protocolMemberUpgradeU", TapNode("BtnShopTabUpgrade") + TapNode("BtnGet", NET), {TEXT_RETRY},
                          TapNode("PopupOkButton"), TapNode("BtnGet", NET), TapNode("PopupOkButton")),
                      Act("protocolMemberBuffSlotSpinU", TapNode("BtnShopTabBuff") + TapAt(520, 1100, NET) + CONFIRM_SPIN,
                          {TEXT_RETRY}, TapNode("PopupOkButton"), TapAt(520, 1100, NET) + CONFIRM_SPIN,
                          Seconds(6) + TapNode("PopupOkButton")),
                      Act("protocolMemberBillingC", TapNode("BtnShopTabCash") + TapNode("BtnBuy", NET),
                          {"문제가 생겼을 경우 카페로 문의해주세요."}, TapNode("PopupOkButton"), TapNode("BtnBuy", NET) + Wait(),
                          TapNode("PopupOkButton"))},
                     [](const Account& b, const Account& a) {
                         EXPECT_EQ(a.UpgradeLevel(1), b.UpgradeLevel(1) + 1) << "the account upgrade";
                         EXPECT_GE(a.buffs.at(0).buffType, 1) << "the spun bonus";
                     }});
    // Gems: the paid refresh (config 2: 20), the first level of upgrade 1 (10), a spin (config 6:
    // 10), and the store order's product (60).
    walks.back().once = [](const std::vector<Json>&, const Account& b, const Account& a) {
        EXPECT_EQ(a.member.cash, b.member.cash - 20 - 10 - 10 + 60) << "gems charged or paid other than once per action";
    };
    walks.push_back({"ShopMore", HUB + TapNode("BtnStateShop"),
                     {Act("protocolMemberDataEquipBuyU", TapNode("ShopEquip0") + TapNode("BtnBuyGold", NET), {TEXT_RETRY},
                          TapNode("PopupOkButton"), TapNode("BtnBuyGold", NET), TapNode("PopupOkButton")),
                      Act("protocolMemberBuffSlotOpenU", TapNode("BtnShopTabBuff") + TapNode("ShopBuffSlot1") +
                          TapNode("BtnBuySlot", NET), {TEXT_RETRY}, TapNode("PopupOkButton"), TapNode("BtnBuySlot", NET),
                          TapNode("PopupOkButton")),
                      Act("protocolMemberFireSlotSpinU", TapNode("ShopFireSlot") + TapAt(520, 1100, NET) + CONFIRM_SPIN,
                          {TEXT_RETRY}, TapNode("PopupOkButton"), TapAt(520, 1100, NET) + CONFIRM_SPIN,
                          Seconds(6) + TapNode("PopupOkButton")),
                      Act("protocolADFree", TapNode("BtnShopTabUpgrade") + TapText("지금 받기!", 5) + Seconds(2) + Wait(), {TEXT_RETRY},
                          TapNode("PopupOkButton"), TapText("지금 받기!", 5) + Seconds(2) + Wait(), TapNode("PopupOkButton"))},
                     [](const Account& b, const Account& a) {
                         EXPECT_NE(a.buffs.at(1).buffSlotState, b.buffs.at(1).buffSlotState) << "bonus slot 2 was opened";
                         EXPECT_GT(a.member.fireType, 0) << "the fire slot was spun";
                         EXPECT_GT(a.member.actionPoint, b.member.actionPoint) << "the free stones";
                     }});
    // One piece bought for gold (one level), bonus slot 2 (config 7: 50 gems), a fire spin
    // (config 6: 10 gems), the free stones (config 32: 10).
    walks.back().once = [](const std::vector<Json>&, const Account& b, const Account& a) {
        EXPECT_EQ(EquipLevels(a), EquipLevels(b) + 1) << "pieces bought other than once";
        EXPECT_LT(a.member.gold, b.member.gold);
        EXPECT_EQ(a.member.cash, b.member.cash - 50 - 10) << "gems charged other than once per action";
        EXPECT_EQ(a.member.actionPoint, b.member.actionPoint + 10) << "free stones paid other than once";
    };
    // The free gems beside the free stones (config 31: 5 gems after a video).
    walks.push_back({"FreeGems", HUB + TapNode("BtnStateShop") + TapNode("BtnShopTabUpgrade"),
                     {Act("protocolADFree", TapNode("BtnFreeCash", 5) + Seconds(2) + Wait(), {TEXT_RETRY}, TapNode("PopupOkButton"),
                          TapNode("BtnFreeCash", 5) + Seconds(2) + Wait(), TapNode("PopupOkButton"))},
                     [](const Account& b, const Account& a) {
                         EXPECT_EQ(a.member.cash, b.member.cash + 5) << "free gems paid other than once";
                         EXPECT_GT(a.member.reserveTime1, b.member.reserveTime1) << "the free gems' wait restarted";
                     }});
    auto questDialogue = [] {
        std::string s = TapNode("BtnQuest");
        for (int i = 0; i < 40; ++i)
            s += TapAt(360, 400, 3);
        return s + TapNode("BtnDialogEnd") + TapNode("BtnOK", NET);
    };
    walks.push_back({"Quest", HUB + Seconds(2), {Act("protocolMemberQuestStartU", questDialogue())},
                     [](const Account&, const Account& a) { EXPECT_EQ(a.quest.state, 1) << "the quest was started"; }});
    walks.push_back({"QuestReward", HUB + Seconds(2),
                     {Act("protocolMemberQuestRewardU", questDialogue(), {TEXT_RETRY}, TapNode("PopupOkButton"), "",
                          TapNode("PopupOkButton"))},
                     [](const Account& b, const Account& a) {
                         EXPECT_NE(a.quest.questID, b.quest.questID) << "on to the next quest";
                         EXPECT_GT(a.member.gold + a.member.cash + a.member.actionPoint,
                                   b.member.gold + b.member.cash + b.member.actionPoint)
                             << "the reward was paid";
                     },
                     false, "MainScene", [](Account& a) { a.quest.state = 2; }});
    // A bout is paid when its gauge fills; after a failure the next strike sends it again.
    std::string strikes;
    for (int i = 0; i < 60; ++i)
        strikes += TapNode("TrainingInputArea", 25);
    std::string fewStrikes; // the bout is still full: the next landed strike pays it
    for (int i = 0; i < 6; ++i)
        fewStrikes += TapNode("TrainingInputArea", 25);
    walks.push_back({"Training", HUB + TapNode("BtnStateTraining", 30),
                     // The failure is told; after it the next landed strike pays the bout.
                     {Act("protocolTrainingFinish", strikes, {TEXT_RETRY}, TapNode("PopupOkButton"), fewStrikes),
                      Act("protocolTrainingHealthReset", TapNode("BtnTrainingHealthReset", 5) +
                          TapNode("TrainingHealthBtnReset") + Seconds(2) + Wait(), {TEXT_RETRY}, TapNode("PopupOkButton"), "",
                          TapNode("PopupOkButton") + BACK)},
                     [](const Account& b, const Account& a) {
                         EXPECT_GT(a.member.trainingCount, b.member.trainingCount) << "a bout was paid";
                         EXPECT_EQ(a.member.trainingHealthCurrent, a.member.trainingHealthMax) << "the health was reset";
                     }});
    // The strikes fill the gauge several times: the server counts the bouts the screen was paid for.
    walks.back().once = [](const std::vector<Json>& events, const Account& b, const Account& a) {
        EXPECT_EQ(a.member.trainingCount - b.member.trainingCount, Successes(events, "protocolTrainingFinish"))
            << "the server counted other bouts than the screen was paid for";
    };
    // The whole tutorial is played; its last line sends the clear, and a press after a failure
    // sends it again.
    std::string tutorial = Seconds(2.5);
    for (int i = 0; i < 900; ++i)
        tutorial += TapNode("InputArea", 3) + TapNode("BtnSuperPower", 3);
    walks.push_back({"Tutorial", Wait() + Seconds(4) + TapNode("TitleBase", NET) + TapNode("PopupOkButton", NET) +
                         TapNode("InputNickname", 3) + R"({"type": "신입"}, )" + TapNode("BtnInputNickname", NET),
                     {Act("protocolMemberDataTutorialClearU", tutorial, {TEXT_RETRY}, TapNode("PopupOkButton"),
                          TapNode("InputArea"), Seconds(3))},
                     [](const Account&, const Account& a) { EXPECT_EQ(a.member.memberGrade, 2) << "the tutorial is done"; },
                     true});
    // The boss scene keeps to the clock: short settles, and the fight is played out.
    std::string fight = TapAt(480, 570, 300);
    for (int i = 0; i < 140; ++i)
        fight += TapNode("InputArea", 3) + TapNode("BtnSuperPower", 3);
    fight += Seconds(3);
    Action start = Act("protocolMemberBossStartU", TapNode("BtnBoss", 5) + TapAt(480, 570, 300));
    start.retry = fight;
    start.settle = 300;
    // When the claim that timed out landed late, the retry is refused, and so is every further
    // press; the panel stays, and its way out (shown since the first failure) takes the player home.
    const std::string claimedLate = TapNode("PopupOkButton") + TapNode("BtnGetReward", 300) + Seconds(1) +
                                    TapNode("PopupOkButton") + TapNode("BtnResultExit", 300);
    Action clear = Act("protocolMemberBossClearU", TapNode("BtnGetReward"), {TEXT_RETRY}, TapNode("PopupOkButton"), "",
                       Seconds(3) + claimedLate);
    clear.settle = 300;
    walks.push_back({"Boss", HUB + Seconds(3), {start, clear},
                     [](const Account& b, const Account& a) {
                         EXPECT_EQ(a.member.bossLevel, b.member.bossLevel + 1) << "the next stage opened";
                         EXPECT_GT(a.member.gold, b.member.gold) << "the clear paid";
                     }});
    Action doubled = Act("protocolMemberBossClearUMulti", TapNode("BtnGetRewardAD") + Seconds(2), {TEXT_RETRY},
                         TapNode("PopupOkButton"), "", Seconds(3) + claimedLate);
    doubled.settle = 300;
    walks.push_back({"BossDoubled", HUB + Seconds(3) + TapNode("BtnBoss", 5) + fight, {doubled},
                     [](const Account& b, const Account& a) {
                         EXPECT_EQ(a.member.bossLevel, b.member.bossLevel + 1) << "the next stage opened";
                         EXPECT_GT(a.member.cash, b.member.cash) << "the doubled clear paid";
                     }});
    // A receipt the server did not take stays with the game and goes out again at the next
    // start: the player who paid twice gets both.
    walks.push_back({"StoreReceipt", HUB + TapNode("BtnStateShop") + TapNode("BtnShopTabCash"),
                     {Act("protocolMemberBillingU", TapNode("BtnBuy", NET), {"문제가 생겼을 경우 카페로 문의해주세요."},
                          TapNode("PopupOkButton"), "", TapNode("PopupOkButton"))},
                     [](const Account& b, const Account& a) { EXPECT_EQ(a.member.cash, b.member.cash + 120); },
                     false, "MainScene", {}, HUB});
    walks.push_back(BattleExitWalk());
    return walks;
}

struct Case {
    const Walk* walk;
    const Fault* fault;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.walk->name << " " << c.fault->name; }

std::string Script(const Walk& w) {
    std::string s = "[" + w.before;
    for (const Action& a : w.actions) {
        s += a.send + Wait(a.settle) + SNAPSHOT + a.dismiss + (a.retry.empty() ? a.send : a.retry) + Wait(a.settle) + a.after;
    }
    if (!w.battle && std::string(w.endScene) == "MainScene")
        s += READ_TOP_BAR;
    return s + R"({"snapshot": true}])";
}

// A child program with its stdout on a pipe and its stderr in a file.
struct Child {
    pid_t pid = -1;
    FILE* out = nullptr;
};

Child Launch(std::vector<std::string> args, const std::string& errPath, const std::vector<std::string>& env = {}) {
    int fds[2];
    Child c;
    if (::pipe(fds) != 0)
        return c;
    // Built before the fork: the child may only call what is safe after fork in a threaded
    // process (no allocation), or it can hang on an allocator lock another thread held.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envCopy = env;
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e)
        envp.push_back(*e);
    for (auto& e : envCopy)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    c.pid = ::fork();
    if (c.pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlives a test killed at its time-out
        ::dup2(fds[1], 1);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0)
            ::dup2(err, 2);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    c.out = ::fdopen(fds[0], "r");
    return c;
}

class FaultSuite : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        hero = std::string(HERO_BINARY_DIR) + "/hero";
        heroServer = std::string(HERO_BINARY_DIR) + "/hero-server";
        if (!fs::exists(hero) || !fs::exists(heroServer))
            GTEST_SKIP() << "the hero and hero-server programs are not built";
        name = std::string(GetParam().walk->name) + "_" + GetParam().fault->name;
        root = fs::temp_directory_path() / ("hero_faults_" + std::to_string(::getpid()) + "_" + name);
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override {
        StopServer();
        hero::test::KeepLogs(root, "FaultSuite_" + name);
        fs::remove_all(root);
    }

    // Starts hero-server on a free port with these fault switches; false with the reason.
    // With `battle`, the battle server too: its rooms wait a millisecond for players, then bots sit.
    bool StartServer(const std::vector<std::string>& faults, bool devAccount, bool battle, std::string* why) {
        std::vector<std::string> args = {heroServer, "--port", "0", "--data", (root / "server").string(), "--seed", "3", "--dev"};
        if (battle) {
            for (const char* a : {"--battle-port", "0", "--battle-room-wait", "1"})
                args.push_back(a);
        } else {
            args.push_back("--no-battle");
        }
        if (devAccount) {
            args.push_back("--dev-account");
            args.push_back(std::string(DEVICE) + ":장애");
        }
        for (const std::string& f : faults) {
            args.push_back("--fault");
            args.push_back(f);
        }
        const std::string log = (root / ("server" + std::to_string(++serverRuns) + ".log")).string();
        server = Launch(args, log);
        if (server.pid < 0) {
            *why = "hero-server could not be started";
            return false;
        }
        // It says its ports once it listens; the client starts only then.
        hero::test::LineReader lines(::fileno(server.out));
        const auto game = lines.WaitFor("game server on http://127.0.0.1:", std::chrono::seconds(60), why);
        if (!game) {
            *why = "hero-server did not say its port: " + *why;
            StopServer();
            return false;
        }
        const size_t at = game->find("http://127.0.0.1:");
        url = game->substr(at, game->find_first_of(" \n", at) - at);
        battleAddr.clear();
        if (battle) {
            const auto second = lines.WaitFor("battle server on ", std::chrono::seconds(60), why);
            if (!second) {
                *why = "hero-server did not say its battle port: " + *why;
                StopServer();
                return false;
            }
            const size_t on = second->find("battle server on ") + 17;
            battleAddr = second->substr(on, second->find_first_of(" \n", on) - on);
        }
        return true;
    }
    void StopServer(int signal = SIGTERM) {
        if (server.pid <= 0)
            return;
        ::kill(server.pid, signal);
        int status = 0;
        ::waitpid(server.pid, &status, 0);
        ::fclose(server.out);
        server = {};
    }

    std::optional<Account> Stored() { return hero::test::StoredAccount((root / "server").string(), DEVICE); }

    std::vector<Json> Play(const std::string& script) {
        const std::string run = std::to_string(++clientRuns);
        const std::string file = (root / ("script" + run + ".json")).string();
        std::ofstream(file) << script;
        std::vector<std::string> args = {hero, "--headless", "--script", file, "--data-dir", (root / "client").string(),
                                         "--game-url", url, "--signin-outcome", "fail", "--device-id", DEVICE, "--seed", "5", "--mute", "--log-level",
                                         "warn"};
        if (const char* timeout = GetParam().fault->timeout) {
            args.push_back("--request-timeout");
            args.push_back(timeout);
        }
        if (!battleAddr.empty()) {
            args.push_back("--battle-addr");
            args.push_back(battleAddr);
        }
        Child c = Launch(args, (root / ("stderr" + run + ".txt")).string(), {"HERO_AD_SECONDS=0.5"});
        std::vector<Json> events;
        char* line = nullptr;
        size_t cap = 0;
        while (c.out && ::getline(&line, &cap, c.out) > 0) {
            Json e = Json::parse(line, nullptr, false);
            if (!e.is_discarded())
                events.push_back(e);
        }
        std::free(line);
        if (c.out)
            ::fclose(c.out);
        int status = 0;
        ::waitpid(c.pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "hero exited with " << status;
        return events;
    }

    std::string hero, heroServer, name, url, battleAddr;
    fs::path root;
    Child server;
    int serverRuns = 0, clientRuns = 0;
};

// A player reads Korean: a Latin letter in a message is a transport's or a developer's text
// ("HTTP status 500", "the body does not decrypt").
bool HasLatin(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

bool Says(const Json& e, const std::vector<std::string>& told) {
    auto match = [&](const std::string& text) {
        for (const std::string& t : told)
            if (text.rfind(t, 0) == 0)
                return true;
        return false;
    };
    const std::string type = e.value("event", "");
    if (type == "popup")
        return e.value("kind", "") == "message" && match(e.value("text", ""));
    if (type == "snapshot")
        for (const Json& l : e.value("labels", Json::array()))
            if (l.is_string() && match(l.get<std::string>()))
                return true;
    return false;
}

// What became of one injected fault, read off the events in order.
struct Outcome {
    bool failed = false, told = false, noWaitLeft = false, retried = false, retryWorked = false;
    std::string developerText; // a message with Latin letters shown after the failure
    bool Survived() const { return failed && told && noWaitLeft && retried && retryWorked && developerText.empty(); }
};

// A delayed request is applied after its hold; its retry carries the same request id, so it is
// answered with the first answer (or applied first, and the held one then changes nothing).
std::vector<Outcome> Judge(const Walk& w, const std::vector<Json>& events) {
    std::vector<Outcome> out(w.actions.size());
    size_t i = 0;
    for (size_t a = 0; a < w.actions.size(); ++a) {
        const std::string p = w.actions[a].protocol;
        Outcome& o = out[a];
        auto is = [&](const Json& e, const char* type) {
            return e.value("event", "") == type && e.value("protocol", "") == p;
        };
        const size_t from = i;
        while (i < events.size() && !is(events[i], "request"))
            ++i;
        if (i >= events.size()) {
            i = from; // never sent: the next action is looked for from here
            continue;
        }
        for (; i < events.size(); ++i) {
            if (is(events[i], "request_failed")) {
                o.failed = true;
                break;
            }
            if (is(events[i], "answer"))
                break; // the fault did not hit
        }
        bool snapshotSeen = false, waitShown = false;
        for (++i; i < events.size() && !is(events[i], "request"); ++i) {
            const Json& e = events[i];
            // A wait popup for the retry comes with it, in the same frame.
            waitShown = waitShown || (e.value("event", "") == "popup" && e.value("kind", "") == "wait" &&
                                      (i + 1 >= events.size() || !is(events[i + 1], "request")));
            o.told = o.told || w.actions[a].told.empty() || Says(e, w.actions[a].told);
            if (e.value("event", "") == "popup" && e.value("kind", "") == "message" && HasLatin(e.value("text", "")) &&
                o.developerText.empty())
                o.developerText = e.value("text", "");
            if (!snapshotSeen && e.value("event", "") == "snapshot") {
                snapshotSeen = true;
                o.noWaitLeft = true;
                for (const Json& pop : e.value("popups", Json::array()))
                    o.noWaitLeft = o.noWaitLeft && pop.value("kind", "") != "wait";
            }
        }
        // Screens that retry on the next press get no snapshot in between: then no wait popup may
        // have shown since the failure.
        if (!snapshotSeen)
            o.noWaitLeft = !waitShown;
        if (i >= events.size())
            break;
        o.retried = true;
        for (++i; i < events.size(); ++i)
            if (is(events[i], "answer") || is(events[i], "request_failed")) {
                o.retryWorked = is(events[i], "answer") && events[i].value("result", -1) == 1;
                break;
            }
    }
    return out;
}

TEST_P(FaultSuite, TheScreenSaysWhyAndTheRetryWorks) {
    const Walk& w = *GetParam().walk;
    std::string why;
    // A first start makes the developer account, so the walk's effect can be read against it.
    ASSERT_TRUE(StartServer({}, !w.newAccount, false, &why)) << why;
    StopServer();
    if (w.prepare) {
        heroserver::AccountStore store;
        ASSERT_TRUE(store.Open((root / "server").string(), &why)) << why;
        std::optional<Account> a = store.Load(store.FindByAccount(0, DEVICE).value_or(-1));
        ASSERT_TRUE(a.has_value());
        w.prepare(*a);
        ASSERT_TRUE(store.Begin() && store.Save(*a) && store.Commit());
    }
    const std::optional<Account> before = w.newAccount ? std::optional<Account>(Account{}) : Stored();
    ASSERT_TRUE(before.has_value());

    std::vector<std::string> faults;
    for (const Action& a : w.actions)
        faults.push_back(std::string(a.protocol) + ":" + GetParam().fault->spec + ":1");
    ASSERT_TRUE(StartServer(faults, !w.newAccount, w.battle, &why)) << why;
    std::vector<Json> events = Play(Script(w));
    StopServer();

    std::string dump;
    for (const Json& e : events)
        dump += (e.value("event", "") == "snapshot" || e.value("event", "") == "final" ? e.dump().substr(0, 400)
                                                                                       : e.dump().substr(0, 200)) +
                "\n";
    const std::vector<Outcome> outcomes = Judge(w, events);
    int survived = 0;
    for (size_t a = 0; a < outcomes.size(); ++a) {
        const Outcome& o = outcomes[a];
        const std::string p = w.actions[a].protocol;
        EXPECT_TRUE(o.failed) << p << ": the fault did not hit";
        EXPECT_TRUE(o.told) << p << ": the screen did not say why";
        EXPECT_EQ(o.developerText, "") << p << ": the player was shown developer text";
        EXPECT_TRUE(o.noWaitLeft) << p << ": a wait popup was left up";
        EXPECT_TRUE(o.retried) << p << ": no retry was sent";
        EXPECT_TRUE(o.retryWorked) << p << ": the retry did not succeed";
        survived += o.Survived();
        std::printf("[fault-suite] %s %s: %s\n", p.c_str(), GetParam().fault->name, o.Survived() ? "survived" : "FAILED");
    }
    std::printf("[fault-suite] %s %s: %d of %zu faults survived\n", w.name, GetParam().fault->name, survived,
                outcomes.size());
    const Json& last = events.empty() ? Json::object() : events.back();
    EXPECT_EQ(last.value("event", ""), "final");
    EXPECT_EQ(last.value("scene", ""), w.endScene);
    EXPECT_TRUE(last.value("popups", Json::array()).empty()) << "popups left up at the end";
    if (::testing::Test::HasFailure() || std::getenv("HERO_E2E_VERBOSE"))
        std::printf("%s", dump.c_str());

    if (!w.nextStart.empty()) {
        ASSERT_TRUE(StartServer({}, !w.newAccount, w.battle, &why)) << why;
        std::vector<Json> next = Play("[" + w.nextStart + R"({"snapshot": true}])");
        StopServer();
        ASSERT_FALSE(next.empty());
        EXPECT_TRUE(next.back().value("popups", Json::array()).empty()) << next.back().dump();
    }
    std::optional<Account> after = Stored();
    ASSERT_TRUE(after.has_value()) << "no account was stored";
    w.shows(*before, *after);
    if (w.seen)
        w.seen(events, *before, *after);
    if (w.once)
        w.once(events, *before, *after);
    // The hub's top bar ends showing what the server holds.
    if (!w.battle && w.nextStart.empty() && std::string(w.endScene) == "MainScene") {
        std::vector<std::string> bar;
        for (const Json& e : events)
            if (e.value("event", "") == "node_text" && e.value("node", "") == "TopBar")
                bar = e.value("texts", std::vector<std::string>{});
        EXPECT_EQ(bar, TopBar(*after)) << "the top bar at the end is not the stored account";
    }

    // What failed is logged, never what was said: no cipher key, no request or answer body.
    std::vector<fs::path> logs = {root / "client" / "hero.log"};
    for (int run = 1; run <= clientRuns; ++run)
        logs.push_back(root / ("stderr" + std::to_string(run) + ".txt"));
    for (const fs::path& log : logs) {
        std::ifstream in(log);
        ASSERT_TRUE(in) << log;
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The faulted session logged its failures; a later clean one may have nothing to say.
        if (log.filename() != "stderr2.txt") {
            EXPECT_FALSE(text.empty()) << log;
        }
        for (const char* secret : {"Basket-Printer:9", "requestProtocol", "\"deviceID\"", "\"memberUID\"", "resultMessage"})
            EXPECT_EQ(text.find(secret), std::string::npos) << log << " holds " << secret << ":\n" << text;
    }
}

const std::vector<Walk>& AllWalks() {
    static const std::vector<Walk> walks = Walks();
    return walks;
}

std::vector<Case> Cases() {
    std::vector<Case> out;
    for (const Walk& w : AllWalks())
        for (const Fault& f : FAULTS)
            out.push_back({&w, &f});
    return out;
}

INSTANTIATE_TEST_SUITE_P(EveryRequestKind, FaultSuite, ::testing::ValuesIn(Cases()), [](const auto& info) {
    return std::string(info.param.walk->name) + "_" + info.param.fault->name;
});

// hero-server killed (SIGKILL) between a write and its answer: a loopback proxy between the
// client and the server passes the write on (the server applies it and answers) and keeps the
// answer; the server is killed and started again on the same port and data folder while the
// client still waits. The client gives up at its time-out, reads the account from the new
// process, and the player's retry carries the same request id: the new process gives the first
// answer back. The account shows the write once, and so does the screen.
class KillBetweenWriteAndAnswer : public FaultSuite {};

const Fault KILL_FAULT = {"Kill9", "answer lost, server killed"};

// A screen that can tell from the account read again that the write went through shows it so,
// and the player has nothing to repeat: the walk then taps nothing more.
const std::string SHOWN_WITHOUT_RETRY = Wait(10);

Walk KillWalk(const char* name, const char* protocol, std::string open, std::string send,
              std::function<void(const Account&, const Account&)> once, std::vector<std::string> told = {TEXT_RETRY},
              std::string retry = "") {
    Action a = Act(protocol, send, std::move(told), TapNode("PopupOkButton"), retry.empty() ? send : retry,
                   retry.empty() ? TapNode("PopupOkButton") : "");
    return {name, HUB + std::move(open), {a}, std::move(once)};
}

const std::vector<Walk>& KillWalks() {
    static const std::vector<Walk> walks = {
        KillWalk("Upgrade", "protocolMemberUpgradeU", TapNode("BtnStateShop") + TapNode("BtnShopTabUpgrade"),
                 TapNode("BtnGet", NET),
                 [](const Account& b, const Account& a) {
                     EXPECT_EQ(a.UpgradeLevel(1), b.UpgradeLevel(1) + 1);
                     EXPECT_EQ(a.member.cash, b.member.cash - 10) << "the upgrade's 10 gems were charged other than once";
                 }),
        KillWalk("EquipBuy", "protocolMemberDataEquipBuyU", TapNode("BtnStateShop") + TapNode("ShopEquip0"),
                 TapNode("BtnBuyGold", NET),
                 [](const Account& b, const Account& a) {
                     EXPECT_EQ(EquipLevels(a), EquipLevels(b) + 1) << "the piece was bought other than once";
                     EXPECT_LT(a.member.gold, b.member.gold);
                 },
                 {"아이템 구입 완료!"}, SHOWN_WITHOUT_RETRY),
        KillWalk("Spin", "protocolMemberBuffSlotSpinU", TapNode("BtnStateShop") + TapNode("BtnShopTabBuff"),
                 TapAt(520, 1100, NET) + CONFIRM_SPIN,
                 [](const Account& b, const Account& a) {
                     EXPECT_EQ(a.member.cash, b.member.cash - 10) << "the spin's 10 gems were charged other than once";
                 }),
    };
    return walks;
}

// The port of a server's URL ("http://127.0.0.1:PORT").
int PortOf(const std::string& url) { return std::atoi(url.c_str() + url.rfind(':') + 1); }

TEST_P(KillBetweenWriteAndAnswer, TheRetryAfterTheRestartChangesTheAccountOnce) {
    const Walk& w = *GetParam().walk;
    const std::string target = w.actions.front().protocol;
    std::string why;
    ASSERT_TRUE(StartServer({}, true, false, &why)) << why;
    StopServer();
    const std::optional<Account> before = Stored();
    ASSERT_TRUE(before.has_value());
    // The server takes a port of its own each start (one found free and bound later can be
    // taken meanwhile); the proxy follows it to the restarted one.
    ASSERT_TRUE(StartServer({}, true, false, &why)) << why;
    std::atomic<int> port{PortOf(url)};

    // The proxy: every request goes on to the server; the target's answer is kept from the
    // client, the server is killed and started again, and the client is left to give up.
    std::mutex restartMutex;
    bool lost = false, restarted = false;
    std::string restartWhy = "the write never reached the server";
    httplib::Server proxy;
    proxy.Post("/protocol.api", [&](const httplib::Request& req, httplib::Response& res) {
        const std::optional<std::string> plain = hero::Cipher::DecryptFromBase64("Basket-Printer:9", req.body);
        const Json body = plain ? Json::parse(*plain, nullptr, false) : Json();
        const bool isTarget = body.is_object() && body.value("requestProtocol", "") == target;
        httplib::Client c("127.0.0.1", port.load());
        c.set_read_timeout(10, 0);
        auto r = c.Post("/protocol.api", req.body, "application/x-www-form-urlencoded");
        std::lock_guard<std::mutex> lock(restartMutex);
        if (isTarget && !lost && r && r->status == 200) {
            lost = true;
            StopServer(SIGKILL);
            restarted = StartServer({}, true, false, &restartWhy);
            if (restarted)
                port = PortOf(url);
            res.status = 503; // never read: the client gave up long before
            std::this_thread::sleep_for(std::chrono::seconds(3));
            return;
        }
        res.status = r ? r->status : 502;
        res.set_content(r ? r->body : std::string(), "text/plain");
    });
    const int proxyPort = proxy.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { proxy.listen_after_bind(); });
    url = "http://127.0.0.1:" + std::to_string(proxyPort);
    std::vector<Json> events = Play(Script(w));
    proxy.stop();
    serving.join();
    {
        std::lock_guard<std::mutex> lock(restartMutex);
        ASSERT_TRUE(lost && restarted) << restartWhy;
    }
    StopServer();

    const std::vector<Outcome> outcomes = Judge(w, events);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].failed) << "the write's answer was not lost";
    EXPECT_TRUE(outcomes[0].told) << "the screen did not say what became of the write";
    const bool shownWithoutRetry = w.actions.front().retry == SHOWN_WITHOUT_RETRY;
    if (shownWithoutRetry) {
        EXPECT_FALSE(outcomes[0].retried) << "the write was sent again";
    } else {
        EXPECT_TRUE(outcomes[0].retried);
        EXPECT_TRUE(outcomes[0].retryWorked) << "the retry after the restart was not answered with success";
    }
    const bool once = outcomes[0].failed && outcomes[0].told &&
                      (shownWithoutRetry ? !outcomes[0].retried : outcomes[0].retryWorked);
    std::printf("[kill-suite] %s: %s\n", target.c_str(), once ? "applied once" : "FAILED");
    std::optional<Account> after = Stored();
    ASSERT_TRUE(after.has_value());
    w.shows(*before, *after);
    std::vector<std::string> bar;
    for (const Json& e : events)
        if (e.value("event", "") == "node_text" && e.value("node", "") == "TopBar")
            bar = e.value("texts", std::vector<std::string>{});
    EXPECT_EQ(bar, TopBar(*after)) << "the top bar at the end is not the stored account";
    if (::testing::Test::HasFailure() || std::getenv("HERO_E2E_VERBOSE"))
        for (const Json& e : events)
            std::printf("%s\n", e.dump().substr(0, 300).c_str());
}

std::vector<Case> KillCases() {
    std::vector<Case> out;
    for (const Walk& w : KillWalks())
        out.push_back({&w, &KILL_FAULT});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Writes, KillBetweenWriteAndAnswer, ::testing::ValuesIn(KillCases()),
                         [](const auto& info) { return std::string(info.param.walk->name); });

} // namespace

namespace {

// The time-out the suite shortens is a setting like the others: a bad value stops the start.
TEST(RequestTimeoutSetting, BadValuesAreRefusedWithAMessage) {
    const std::string hero = std::string(HERO_BINARY_DIR) + "/hero";
    if (!fs::exists(hero))
        GTEST_SKIP() << "the hero program is not built";
    const fs::path root = fs::temp_directory_path() / ("hero_timeout_setting_" + std::to_string(::getpid()));
    fs::create_directories(root);
    for (const char* value : {"abc", "0", "-1", "nan", "inf", "3601", "2s", ""}) {
        const std::string err = (root / "stderr.txt").string();
        Child c = Launch({hero, "--request-timeout", value, "--headless", "--frames", "1", "--data-dir",
                          (root / "client").string()},
                         err);
        if (c.out)
            ::fclose(c.out);
        int status = 0;
        ::waitpid(c.pid, &status, 0);
        std::ifstream in(err);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << "'" << value << "': " << status;
        EXPECT_NE(text.find("request-timeout"), std::string::npos) << "'" << value << "': " << text;
    }
    fs::remove_all(root);
}

} // namespace
