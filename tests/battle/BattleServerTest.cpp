#include <gtest/gtest.h>

#include <set>

#include <chrono>
#include <thread>

#include "LoopbackPeer.h"
#include "MemoryBattleAccounts.h"
#include "RulesPayouts.h"
#include "battle/BattleProtocol.h"
#include "battle/BattleRoomInfo.h"
#include "platform/bytes/ByteStream.h"
#include "server/battle/BattleServer.h"

using namespace herotest;
using hero::BattleProtocol;
using heroserver::BattleServer;

namespace {

// The protocol number is the first two bytes, low byte first: 0x39 0x30 gives 0x3039, which is
// 12345.
int16_t Protocol(const Bytes& p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }
// The offset counts from the start of the packet, so 4 is the first field after the header. It
// must not exceed the packet size, because the subtraction is unsigned.
int64_t Long(const Bytes& p, size_t at) {
    hero::ByteReader r(p.data() + at, p.size() - at);
    return r.Long();
}
// Real elapsed time for measuring intervals; the fixture's clock stands still and cannot serve for
// that.
int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The accounts are declared before the server, so they are destroyed after it; the options hand
// the server a bare pointer to them.
struct ServerFixture : ::testing::Test {
    MemoryBattleAccounts accounts;
    BattleServer server;
    heroserver::BattleServerOptions options;
    // No test moves this value, so end times in packets can be compared exactly, such as clock +
    // 300 for the ready phase.
    std::int64_t clock = 1700000000000;

    void SetUp() override {
        accounts.Add(Member(7, "일곱", 100));
        accounts.Add(Member(8, "Eight", 100));
        options.accounts = &accounts;
        options.payouts = SamplePayouts();
        // A room waits 200 ms for players and a battle lasts 2 s, well inside the 3 s a peer waits
        // for a packet by default.
        options.fillWaitMs = 200;
        options.readyMs = 300;
        options.startDelayMs = 100;
        options.battleMs = 2000;
        options.monsterAttackMinMs = 100;
        options.monsterAttackMaxMs = 150;
        options.monsterAttackEndMs = 600;
        options.botAttackMs = 100000; // bots stay quiet unless a test wants them
        options.heartbeatMs = 100;
        options.randomSeed = 5;
        options.nowMs = [this] { return clock; };
    }
    // Call it after the last change to options. Port 0 lets the system pick a free port, which
    // Login asks the server for. A failed ASSERT here leaves only this helper, and the test body
    // goes on.
    void Start() {
        std::string error;
        ASSERT_TRUE(server.Start(0, options, &error)) << error;
    }
    // Connects, takes the prompt and logs in as uid.
    void Login(LoopbackPeer& peer, int64_t uid) {
        ASSERT_TRUE(peer.Connect(server.Port()));
        auto prompt = peer.ReadUntil(BattleProtocol::PACKET_S2C_PROTOCOL_LOGIN);
        ASSERT_TRUE(prompt);
        // The prompt is a bare header with no body.
        EXPECT_EQ(prompt->size(), 4u);
        ASSERT_TRUE(peer.Send(BattleProtocol::MakeLogin(uid)));
    }
    // ASSERT macros need a void function, so this one uses EXPECT and returns an empty room on
    // failure. Packets that arrive before ROOM_IN are read and thrown away.
    hero::RoomInData RoomIn(LoopbackPeer& peer) {
        auto p = peer.ReadUntil(BattleProtocol::PACKET_S2C_PROTOCOL_ROOM_IN);
        EXPECT_TRUE(p);
        if (!p)
            return {};
        auto d = hero::BattleRoomInfo::DecodeRoomIn(p->data(), p->size());
        EXPECT_TRUE(d);
        return d.value_or(hero::RoomInData{});
    }
    // For server state that no packet announces. It polls about every 5 ms, and the last call
    // after the deadline catches a change made during the final sleep.
    template <class P>
    bool Eventually(P pred, int ms = 3000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            if (pred())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return pred();
    }
};

} // namespace

TEST_F(ServerFixture, PromptRoomBotsReadyAndStart) {
    Start();
    LoopbackPeer a;
    Login(a, 7);
    hero::RoomInData room = RoomIn(a);
    // The first player gets seat 1, and the list holds only other players, so it is empty here.
    EXPECT_EQ(room.MyTrackNo, 1);
    EXPECT_TRUE(room.players.empty());
    EXPECT_EQ(room.readyEndTime, clock + options.readyMs) << "the ready end time lies ahead";
    EXPECT_GE(room.MonsterUID, 1001);
    EXPECT_LE(room.MonsterUID, 1005);
    EXPECT_GE(room.BGID, 1);
    EXPECT_LE(room.BGID, 5);

    std::vector<int> tracks;
    // Nobody else joins within the fill wait, so four bots take seats 2 to 5, announced in seat
    // order.
    for (int i = 0; i < 4; ++i) {
        auto in = a.ReadUntil(BattleProtocol::PACKET_S2C_PROTOCOL_USER_IN);
        ASSERT_TRUE(in);
        auto bot = hero::BattleRoomInfo::DecodeUserIn(in->data(), in->size());
        ASSERT_TRUE(bot);
        EXPECT_GE(bot->MemberUID, BattleServer::BOT_UID_BASE);
        EXPECT_FALSE(bot->NickName.empty());
        tracks.push_back(bot->TrackNo);
    }
    EXPECT_EQ(tracks, (std::vector<int>{2, 3, 4, 5}));
    auto ready = a.ReadUntil(BattleProtocol::PACKET_S2C_PROTOCOL_READY);
    ASSERT_TRUE(ready);
    // READY repeats the end time already given in ROOM_IN.
    EXPECT_EQ(Long(*ready, 4), room.readyEndTime);
    auto start = a.ReadUntil(BattleProtocol::PACKET_S2C_PROTOCOL_START);
    ASSERT_TRUE(start);
    // START carries the battle's end time at offset 4 and the monster's hit points at offset 12.
    EXPECT_EQ(Long(*start, 4), clock + options.battleMs);
    EXPECT_GE(Long(*start, 12), 1000);
}

TEST_F(ServerFixture, BotsDressFromTheWardrobeAndNoTwoHeroesLookOrAreNamedAlike) {
    // A human named like a bot; a wardrobe of two pieces per slot, so outfits must be drawn apart.
    accounts.Add(Member(9, "강철 방패", 100));
    options.botWardrobe = {{101, 102}, {201, 202}, {301, 302}, {401, 402}, {501, 502}, {601, 602}, {701, 702}};
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        options.randomSeed = 11 + round;
        BattleServer s;
        std::string error;
        ASSERT_TRUE(s.Start(0, options, &error)) << error;
        LoopbackPeer a;
        ASSERT_TRUE(a.Connect(s.Port()));
        ASSERT_TRUE(a.ReadUntil(BattleProtocol::PACKET_S2C_PROTOCOL_LOGIN));
        ASSERT_TRUE(a.Send(BattleProtocol::MakeLogin(9)));
        ASSERT_TRUE(a.ReadUntil(BattleProtocol::PACKET_S2C_PROTOCOL_ROOM_IN));
        const heroserver::BattleMember human = Member(9, "강철 방패");
        std::set<std::string> names{human.nickname};
        std::set<std::vector<int>> outfits{{human.skinID, human.shirtsID, human.pantsID, 0, 0, 0, 0}};
        for (int i = 0; i < 4; ++i) {
            auto in = a.ReadUntil(BattleProtocol::PACKET_S2C_PROTOCOL_USER_IN);
            ASSERT_TRUE(in);
            auto bot = hero::BattleRoomInfo::DecodeUserIn(in->data(), in->size());
            ASSERT_TRUE(bot);
            EXPECT_TRUE(names.insert(bot->NickName).second) << bot->NickName << " twice in one room";
            const std::vector<int> outfit{bot->SkinID, bot->ShirtsID, bot->PantsID, bot->HairID,
                                          bot->FaceID, bot->HeadID, bot->DecoID};
            for (size_t k = 0; k < outfit.size(); ++k) {
                EXPECT_GE(outfit[k], 101 + 100 * static_cast<int>(k)) << "slot " << k << " from the wardrobe";
                EXPECT_LE(outfit[k], 102 + 100 * static_cast<int>(k)) << "slot " << k << " from the wardrobe";
            }
            EXPECT_TRUE(outfits.insert(outfit).second) << "two heroes dressed alike";
        }
        s.Stop();
    }
}

TEST_F(ServerFixture, LoginsThatCannotBeServedAreRefusedWithAnError) {
    Start();
    LoopbackPeer unknown;
    Login(unknown, 999);
    auto err = unknown.ReadUntil(BattleProtocol::PACKET_BOTH_PROTOCOL_ERROR);
    ASSERT_TRUE(err);
    // Skips the 4-byte header; the body is a single string.
    hero::ByteReader r(err->data() + 4, err->size() - 4);
    EXPECT_EQ(r.String(), BattleServer::TEXT_UNKNOWN_MEMBER);
    EXPECT_TRUE(unknown.WaitClosed());

    LoopbackPeer first, second;
    Login(first, 7);
    // Waiting for ROOM_IN makes sure member 7 is seated before the second login arrives; without
    // it either connection could win.
    RoomIn(first);
    Login(second, 7);
    auto dup = second.ReadUntil(BattleProtocol::PACKET_BOTH_PROTOCOL_ERROR);
    ASSERT_TRUE(dup);
    hero::ByteReader r2(dup->data() + 4, dup->size() - 4);
    EXPECT_EQ(r2.String(), BattleServer::TEXT_ALREADY_IN_BATTLE);
    EXPECT_TRUE(second.WaitClosed());
    // A heartbeat read after the refusal shows that the duplicate login did not displace the first
    // connection.
    EXPECT_TRUE(first.ReadUntil(BattleProtocol::PACKET_BOTH_PROTOCOL_HEARTBEAT)) << "the first stays connected";
}

TEST_F(ServerFixture, PacketsSpeakingForAnotherMemberAreRefused) {
    // Enough hit points that an attack of 10 cannot end the battle.
    options.monsterHp = 100000;
    Start();
    LoopbackPeer a;
    ASSERT_TRUE(a.Connect(server.Port()));
    // Sent without waiting for the prompt. TCP keeps the order, so the server sees this attack
    // before the login.
    ASSERT_TRUE(a.Send(BattleProtocol::MakeAttack(7, 10))); // before any login
    ASSERT_TRUE(a.Send(BattleProtocol::MakeLogin(7)));
    RoomIn(a);
    ASSERT_TRUE(a.ReadUntil(BattleProtocol::PACKET_S2C_PROTOCOL_START));
    ASSERT_TRUE(a.Send(BattleProtocol::MakeAttack(8, 10)));
    ASSERT_TRUE(a.Send(BattleProtocol::MakeHeartbeat(8)));
    ASSERT_TRUE(a.Send(BattleProtocol::MakeLogin(8)));
    ASSERT_TRUE(a.Send(BattleProtocol::MakeAttack(7, 10)));
    auto hp = a.ReadUntil(BattleProtocol::PACKET_S2C_PROTOCOL_MONSTER_HP);
    ASSERT_TRUE(hp);
    EXPECT_EQ(Long(*hp, 4), 100000 - 10) << "only the bound member's attack counts";
    // The four are the attack before login, then the attack, heartbeat and login that name member
    // 8 on a connection bound to 7.
    EXPECT_EQ(server.GetStats().refusedPackets, 4);
}

TEST_F(ServerFixture, PlayersShareARoomAndSeeEachOther) {
    Start();
    LoopbackPeer a, b;
    Login(a, 7);
    RoomIn(a);
    // This login has to land within the 200 ms fill wait, before bots take the free seats.
    Login(b, 8);
    hero::RoomInData rb = RoomIn(b);
    EXPECT_EQ(rb.MyTrackNo, 2);
    ASSERT_EQ(rb.players.size(), 1u);
    // The values come from Member(): skin 1, shirt 27, pants 49, four zeros, boss level 3, fire
    // type 2; the last 1 is the seat.
    EXPECT_EQ(rb.players[0], hero::RoomPlayerInfo(7, "일곱", 1, 27, 49, 0, 0, 0, 0, 3, 2, 1));
    auto in = a.ReadUntil(BattleProtocol::PACKET_S2C_PROTOCOL_USER_IN);
    ASSERT_TRUE(in);
    EXPECT_EQ(hero::BattleRoomInfo::DecodeUserIn(in->data(), in->size())->MemberUID, 8);

    // Both peers are read up to START so that the attacks fall inside the battle and the next
    // packets b reads are the relayed ones.
    ASSERT_TRUE(b.ReadUntil(BattleProtocol::PACKET_S2C_PROTOCOL_START));
    ASSERT_TRUE(a.ReadUntil(BattleProtocol::PACKET_S2C_PROTOCOL_START));
    // 120 is below the damage cap of 525 for this member, so it is relayed unchanged.
    ASSERT_TRUE(a.Send(BattleProtocol::MakeAttack(7, 120)));
    ASSERT_TRUE(a.Send(BattleProtocol::MakeAttackReady(7, 1)));
    ASSERT_TRUE(a.Send(BattleProtocol::MakeSuperPower(7, 6000)));
    auto attack = b.ReadUntil(BattleProtocol::PACKET_S2C_PROTOCOL_USER_ATTACK);
    ASSERT_TRUE(attack);
    EXPECT_EQ(Long(*attack, 4), 7);
    // The attacker is at offset 4, another Long at 12 and the damage at 20.
    EXPECT_EQ(Long(*attack, 20), 120);
    auto ready = b.ReadUntil(BattleProtocol::PACKET_S2C_PROTOCOL_USER_ATTACK_READY);
    ASSERT_TRUE(ready);
    // Header 4, two Longs of 8 and an Int of 4 make 24 bytes.
    EXPECT_EQ(ready->size(), 24u);
    auto sp = b.ReadUntil(BattleProtocol::PACKET_S2C_PROTOCOL_USER_SUPERPOWER);
    ASSERT_TRUE(sp);
    EXPECT_EQ(Long(*sp, 12), 6000);

    // Closing the socket without any goodbye packet is enough for the others to get USER_OUT.
    a.CloseConnection();
    auto out = b.ReadUntil(BattleProtocol::PACKET_S2C_PROTOCOL_USER_OUT);
    ASSERT_TRUE(out);
    EXPECT_EQ(Long(*out, 4), 7);
}

TEST_F(ServerFixture, ReportedDamageIsCappedByTheStatistics) {
    options.monsterHp = 1000000;
    Start();
    LoopbackPeer a, b;
    Login(a, 7);
    RoomIn(a);
    Login(b, 8);
    RoomIn(b);
    ASSERT_TRUE(a.ReadUntil(BattleProtocol::PACKET_S2C_PROTOCOL_START));
    ASSERT_TRUE(a.Send(BattleProtocol::MakeAttack(7, 999999999)));
    auto hp = a.ReadUntil(BattleProtocol::PACKET_S2C_PROTOCOL_MONSTER_HP);
    ASSERT_TRUE(hp);
    // Attack 100, critical 50 and super power 25 come from Member() with attack 100. Three times
    // their sum is 525, so the monster is left with 999475.
    const int64_t cap = (100 + 50 + 25) * 3;
    EXPECT_EQ(Long(*hp, 4), 1000000 - cap);
    auto relayed = b.ReadUntil(BattleProtocol::PACKET_S2C_PROTOCOL_USER_ATTACK);
    ASSERT_TRUE(relayed);
    EXPECT_EQ(Long(*relayed, 20), cap) << "others are shown what counted";
    // A capped attack still counts as a hit; it is only tallied apart.
    EXPECT_EQ(server.GetStats().cappedAttacks, 1);
}

TEST_F(ServerFixture, MonsterAttacksEndAtLeastSixTenthsOfASecondLaterAndSometimesMiss) {
    heroserver::BattleMember dodgy = Member(7, "일곱", 100);
    dodgy.evasionPoint = 50;
    // Replaces the member 7 added in SetUp, whose evasion is 0. It must happen before the login
    // looks the member up.
    accounts.Add(dodgy);
    options.monsterHp = 1000000;
    options.battleMs = 4000;
    Start();
    LoopbackPeer a;
    Login(a, 7);
    RoomIn(a);
    ASSERT_TRUE(a.ReadUntil(BattleProtocol::PACKET_S2C_PROTOCOL_START));
    // Attacks still open, by the hero's uid, with the time each was seen. Attacks on bots arrive
    // here too.
    std::map<int64_t, int64_t> hitAt;
    int ends = 0, misses = 0;
    // Runs until three attacks have ended and one has missed, in whatever order they come.
    while (ends < 3 || misses < 1) {
        auto p = a.ReadPacket(3000);
        ASSERT_TRUE(p) << "ends " << ends << " misses " << misses;
        int16_t protocol = Protocol(*p);
        if (protocol == BattleProtocol::PACKET_S2C_PROTOCOL_MONSTER_ATTACK) {
            ASSERT_FALSE(hitAt.count(Long(*p, 4))) << "a hero under attack is not attacked again";
            hitAt[Long(*p, 4)] = SteadyMs();
        } else if (protocol == BattleProtocol::PACKET_S2C_PROTOCOL_MONSTER_ATTACK_END) {
            auto it = hitAt.find(Long(*p, 4));
            ASSERT_NE(it, hitAt.end()) << "an end follows its attack";
            // The configured gap is 600 ms. The 50 ms of slack allows for the attack packet being
            // read late, which shortens the measured time.
            EXPECT_GE(SteadyMs() - it->second, 550);
            // Once its attack has ended, a hero may be attacked again, so its entry has to go.
            hitAt.erase(it);
            ++ends;
        } else if (protocol == BattleProtocol::PACKET_S2C_PROTOCOL_MONSTER_ATTACK_MISS) {
            ++misses;
        } else if (protocol == BattleProtocol::PACKET_S2C_PROTOCOL_GAMEOVER) {
            FAIL() << "battle ended first";
        }
    }
}

TEST_F(ServerFixture, GameOverRanksPaysAndCreditsTheAccount) {
    // Attack 1000 raises the cap to (1000 + 500 + 250) * 3 = 5250. With the usual 100 it would be
    // 525, and one hit could not take all 1000 hit points.
    accounts.Add(Member(7, "일곱", 1000));
    // The store returns this number with each credit, and the result packet has to pass it on.
    accounts.questItemID = 301;
    options.monsterHp = 1000;
    Start();
    LoopbackPeer a;
    Login(a, 7);
    RoomIn(a);
    ASSERT_TRUE(a.ReadUntil(BattleProtocol::PACKET_S2C_PROTOCOL_START));
    ASSERT_TRUE(a.Send(BattleProtocol::MakeAttack(7, 1000)));
    auto hp = a.ReadUntil(BattleProtocol::PACKET_S2C_PROTOCOL_MONSTER_HP);
    ASSERT_TRUE(hp);
    EXPECT_EQ(Long(*hp, 4), 0);
    auto over = a.ReadUntil(BattleProtocol::PACKET_S2C_PROTOCOL_GAMEOVER);
    ASSERT_TRUE(over);
    auto d = hero::BattleRoomInfo::DecodeGameResult(over->data(), over->size());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->QuestItemID, 301);
    ASSERT_EQ(d->results.size(), 5u);
    // One hit of 1000 earns rank 1, 500 gold, box 3 and 30 rank points, the same figures the
    // account totals show below.
    EXPECT_EQ(d->results[0], hero::ResultInfo(7, 1, 1000, 500, 0, 3, 0, 30));
    // The bots stay quiet, so they fill ranks 2 to 5 behind the only player who dealt damage.
    for (size_t i = 1; i < 5; ++i)
        EXPECT_EQ(d->results[i].Rank, static_cast<int>(i + 1));

    auto credits = accounts.Credits();
    ASSERT_EQ(credits.size(), 1u) << "bots are not credited";
    EXPECT_TRUE(credits[0].monsterKilled);
    // Bots count towards the size of the battle although they get no credit.
    EXPECT_EQ(credits[0].playerCount, 5);
    auto totals = accounts.TotalsOf(7);
    EXPECT_EQ(totals.gold, 500);
    EXPECT_EQ(totals.rankPoint, 30);
    EXPECT_EQ(totals.boxes, (std::vector<int>{3}));
    EXPECT_EQ(server.GetStats().battlesFinished, 1);
    EXPECT_TRUE(a.ReadUntil(BattleProtocol::PACKET_BOTH_PROTOCOL_HEARTBEAT)) << "the player leaves when they choose";
}

TEST_F(ServerFixture, ResultsThatCouldNotBeCreditedAnnounceNothingWon) {
    // The store refuses the credit and changes no totals, so the packet must not promise a reward.
    accounts.failCredits = true;
    options.battleMs = 300; // the clock runs out: a loss
    Start();
    LoopbackPeer a;
    Login(a, 7);
    auto over = a.ReadUntil(BattleProtocol::PACKET_S2C_PROTOCOL_GAMEOVER);
    ASSERT_TRUE(over);
    auto d = hero::BattleRoomInfo::DecodeGameResult(over->data(), over->size());
    ASSERT_TRUE(d);
    auto mine = std::find_if(d->results.begin(), d->results.end(), [](const auto& r) { return r.MemberUID == 7; });
    ASSERT_NE(mine, d->results.end());
    // The same lost battle pays 250 gold when the store works, as the full box slots test shows.
    EXPECT_EQ(mine->RewardGold, 0);
    EXPECT_EQ(mine->RankPoint, 0);
    // 1 means the box was not taken; 0 means it was.
    EXPECT_EQ(mine->isSuccessTakeBox, 1);
}

TEST_F(ServerFixture, FullBoxSlotsMeanTheBoxIsNotTaken) {
    // With no slots the store turns down the first box but still books gold and rank points.
    accounts.freeBoxSlots = 0;
    options.battleMs = 300;
    Start();
    LoopbackPeer a;
    Login(a, 7);
    auto over = a.ReadUntil(BattleProtocol::PACKET_S2C_PROTOCOL_GAMEOVER);
    ASSERT_TRUE(over);
    auto d = hero::BattleRoomInfo::DecodeGameResult(over->data(), over->size());
    ASSERT_TRUE(d);
    // A lost battle where nobody dealt damage: equal points keep the seat order, so the player
    // on seat 1 ranks first and is offered box 1, which finds no free slot.
    const auto& first = d->results[0];
    EXPECT_EQ(first.MemberUID, 7);
    EXPECT_EQ(first.BoxType, 1);
    EXPECT_EQ(first.isSuccessTakeBox, 1);
    // Only the box is lost; the gold is paid all the same.
    EXPECT_EQ(accounts.TotalsOf(7).gold, 250);
    EXPECT_TRUE(accounts.TotalsOf(7).boxes.empty());
}

TEST_F(ServerFixture, FaultsOnDemandReachTheMember) {
    Start();
    LoopbackPeer a;
    Login(a, 7);
    RoomIn(a);
    EXPECT_FALSE(server.SendMessage(12345, "nobody"));
    ASSERT_TRUE(server.SendMessage(7, "안녕하세요"));
    auto msg = a.ReadUntil(BattleProtocol::PACKET_BOTH_PROTOCOL_MESSAGE);
    ASSERT_TRUE(msg);
    // Header 4, string length 4, then five Hangul syllables of 3 bytes each in UTF-8.
    EXPECT_EQ(msg->size(), 4u + 4u + 15u);
    // A hand-made packet: protocol 12345, total length 5, one body byte. The length has to be
    // right or the peer could not frame it.
    ASSERT_TRUE(server.SendRaw(7, {0x39, 0x30, 0x05, 0x00, 0xAA}));
    auto raw = a.ReadUntil(12345);
    ASSERT_TRUE(raw);
    EXPECT_EQ(*raw, (Bytes{0x39, 0x30, 0x05, 0x00, 0xAA}));

    ASSERT_TRUE(server.SetSilent(7, true));
    // Keep talking so the server keeps us; no heartbeat may come back meanwhile.
    auto end = SteadyMs() + 400;
    // Only the last 250 ms of the 400 ms window count, so a heartbeat already on its way when
    // silence began is forgiven. At one every 100 ms, an unsilenced server would be noticed.
    int heartbeats = 0;
    while (SteadyMs() < end) {
        a.Send(BattleProtocol::MakeHeartbeat(7));
        if (auto p = a.ReadPacket(50); p && Protocol(*p) == BattleProtocol::PACKET_BOTH_PROTOCOL_HEARTBEAT && SteadyMs() > end - 250)
            ++heartbeats;
    }
    EXPECT_EQ(heartbeats, 0);

    // Silence does not hold back an explicit error, and the error does not end the connection:
    // Drop still finds the member.
    ASSERT_TRUE(server.SendError(7, "점검"));
    ASSERT_TRUE(a.ReadUntil(BattleProtocol::PACKET_BOTH_PROTOCOL_ERROR));
    ASSERT_TRUE(server.Drop(7));
    EXPECT_TRUE(a.WaitClosed());
    // The peer can see the close before the server has updated its count, hence the polling.
    EXPECT_TRUE(Eventually([&] { return server.GetStats().connections == 0; }));
}

TEST_F(ServerFixture, MalformedOrSilentClientsAreHandled) {
    options.silenceLimitMs = 400;
    Start();
    LoopbackPeer shortOne, unframable, silent;
    Login(shortOne, 7);
    RoomIn(shortOne);
    ASSERT_TRUE(shortOne.Send(BattleProtocol::MakeHeartbeat(7)));
    Bytes cut = BattleProtocol::MakeAttack(7, 5);
    // The header now says 12 bytes and 12 are sent, so the packet frames correctly but its body is
    // too short for an attack. The stream stays in step.
    cut[2] = 12;
    cut.resize(12);
    ASSERT_TRUE(shortOne.Send(cut));
    // No packet reports this, so the counter is polled. It has to reach 1 before the next bad
    // packet for the later count of 2 to be exact.
    ASSERT_TRUE(Eventually([&] { return server.GetStats().malformedPackets == 1; }));

    ASSERT_TRUE(unframable.Connect(server.Port()));
    // Protocol 1001 with length 2, less than the header itself. The next packet's start cannot be
    // found, so the connection is closed.
    ASSERT_TRUE(unframable.Send({0xE9, 0x03, 0x02, 0x00}));
    EXPECT_TRUE(unframable.WaitClosed());
    EXPECT_EQ(server.GetStats().malformedPackets, 2);

    Login(silent, 8);
    RoomIn(silent);
    // Server packets keep arriving until the drop; WaitClosed discards them, and each one restarts
    // its 3 s wait.
    EXPECT_TRUE(silent.WaitClosed(3000)) << "a member who says nothing for the limit is dropped";
}

TEST_F(ServerFixture, StopsCleanlyWithClientsConnectedAndStartsAgain) {
    Start();
    LoopbackPeer a;
    Login(a, 7);
    RoomIn(a);
    server.Stop();
    EXPECT_TRUE(a.WaitClosed());
    EXPECT_FALSE(server.IsRunning());
    // A second Stop on a stopped server must do no harm, and the same object must start again.
    server.Stop();
    Start();
    LoopbackPeer b;
    Login(b, 7);
    // Member 7 is accepted again on seat 1, so no login or seat survives from the first run.
    EXPECT_EQ(RoomIn(b).MyTrackNo, 1);
}
