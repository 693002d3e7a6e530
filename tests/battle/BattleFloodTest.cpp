// A flood of hostile battle connections: each is refused, and the log stays readable.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "LoopbackPeer.h"
#include "MemoryBattleAccounts.h"
#include "RulesPayouts.h"
#include "battle/BattleProtocol.h"
#include "server/battle/BattleServer.h"

using namespace herotest;

namespace {

// Sends stderr to a file while it lives (the log's lines go to stderr).
class StderrCapture {
public:
    // Flushes first, so text written earlier still goes to the real stderr. The original
    // descriptor is kept by dup before dup2 replaces descriptor 2; closing the FILE afterwards
    // does not end the capture, since descriptor 2 keeps the file open. The path is read from the
    // member because the parameter has been moved from.
    explicit StderrCapture(std::string path) : path_(std::move(path)) {
        std::fflush(stderr);
        saved_ = ::dup(2);
        std::FILE* f = std::fopen(path_.c_str(), "w");
        ::dup2(::fileno(f), 2);
        std::fclose(f);
    }
    // Restores stderr and returns what was captured. A second call, such as the destructor's after
    // an explicit Stop, finds saved_ at -1, skips the restore and just reads the file again.
    std::string Stop() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            ::dup2(saved_, 2);
            ::close(saved_);
            saved_ = -1;
        }
        std::ifstream in(path_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    ~StderrCapture() {
        Stop();
        std::remove(path_.c_str());
    }

private:
    std::string path_;
    // A copy of the original stderr descriptor; -1 means there is nothing to put back.
    int saved_ = -1;
};

// Counts occurrences of the phrase, which equals the number of log lines as long as a line holds
// it once.
int CountLines(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(BattleFlood, RepeatedRefusalsAreLoggedAFewTimesAndTheRestCounted) {
    MemoryBattleAccounts accounts;
    accounts.Add(Member(7, "일곱", 100));
    heroserver::BattleServer server;
    heroserver::BattleServerOptions o;
    o.accounts = &accounts;
    o.payouts = SamplePayouts();
    o.heartbeatMs = 100;
    std::string error;
    ASSERT_TRUE(server.Start(0, o, &error)) << error;

    // Even rounds send the bad header and odd rounds the unknown login, so 150 connections make 75
    // of each.
    const int FLOOD = 150;
    StderrCapture capture("/tmp/hero_battle_flood_" + std::to_string(::getpid()) + ".txt");
    for (int i = 0; i < FLOOD; ++i) {
        LoopbackPeer peer;
        ASSERT_TRUE(peer.Connect(server.Port()));
        ASSERT_TRUE(peer.ReadUntil(hero::BattleProtocol::PACKET_S2C_PROTOCOL_LOGIN));
        // Alternately a header no client sends and a login of a member nobody has.
        if (i % 2 == 0) {
            // Number 1 with length 0x7FFF, which is 32767, and no body. The server has to refuse
            // on the header instead of waiting for the rest.
            peer.Send(Bytes{0x01, 0x00, 0xFF, 0x7F});
        } else {
            Bytes login = {0xE9, 0x03, 12, 0};
            // Odd rounds give ids 100001, 100003 and so on, while member 7 is the sole account
            // added.
            const std::uint64_t unknown = 100000 + static_cast<std::uint64_t>(i);
            for (int b = 0; b < 8; ++b) login.push_back(static_cast<std::uint8_t>((unknown >> (8 * b)) & 0xFF));
            peer.Send(login);
        }
        EXPECT_TRUE(peer.WaitClosed()) << "connection " << i << " was not closed";
    }
    heroserver::BattleServer::Stats stats = server.GetStats();
    std::string log = capture.Stop();

    EXPECT_EQ(stats.malformedPackets, FLOOD / 2);
    EXPECT_LE(CountLines(log, "unframable header"), 25) << "one line per hostile connection";
    EXPECT_LE(CountLines(log, "login of unknown member"), 25);
    EXPECT_GE(CountLines(log, "unframable header"), 1) << "the first ones are still said";
    // The two kinds of line may appear up to 25 times each, so at least 150 - 50 = 100 must have
    // been counted as dropped instead of written.
    EXPECT_GE(stats.droppedLogLines, static_cast<std::uint64_t>(FLOOD - 50));

    // A real member still gets in.
    LoopbackPeer member;
    ASSERT_TRUE(member.Connect(server.Port()));
    ASSERT_TRUE(member.ReadUntil(hero::BattleProtocol::PACKET_S2C_PROTOCOL_LOGIN));
    // The same login layout with id 7, little-endian; reaching ROOM_IN shows that the refusals did
    // not shut out later players.
    Bytes login = {0xE9, 0x03, 12, 0, 7, 0, 0, 0, 0, 0, 0, 0};
    member.Send(login);
    EXPECT_TRUE(member.ReadUntil(hero::BattleProtocol::PACKET_S2C_PROTOCOL_ROOM_IN));
}

} // namespace
