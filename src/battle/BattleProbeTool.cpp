/*
 * Joins a battle server as one member for a limited time and prints what arrives as JSON lines.
 * RunBattleProbeTool reads the arguments, registers a JsonLines object with the shared TcpManager,
 * connects, and pumps until the deadline or until the state falls back to None. For each packet
 * JsonLines needs OnPacket first, which stores the header, and then the callback with the decoded
 * fields, which Emit joins to that header.
 */
#include "battle/BattleProbeTool.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

#include "battle/BattleStreamDecoder.h"
#include "battle/TcpManager.h"
#include "platform/log/Log.h"
#include "protocol/NetworkManager.h"

namespace hero {

namespace {

using json = nlohmann::ordered_json;

// Shared by OnRoomIn and OnUserIn, so a player looks the same in both lines. The ordered JSON type
// keeps the keys in the order written here.
json Player(const RoomPlayerInfo& p) {
    return json{{"memberUID", p.MemberUID}, {"nickName", p.NickName}, {"skinID", p.SkinID},
                {"shirtsID", p.ShirtsID},   {"pantsID", p.PantsID},   {"hairID", p.HairID},
                {"faceID", p.FaceID},       {"headID", p.HeadID},     {"decoID", p.DecoID},
                {"bossLevel", p.BossLevel}, {"fireType", p.FireType}, {"trackNo", p.TrackNo}};
}

// Prints each packet as one line; runs on the battle client's worker thread.
class JsonLines : public BattlePacketSink {
public:
    // Must precede the decoded callback, since Emit takes protocol and length from here. A bare
    // heartbeat with the bytes 01 00 04 00 gives protocol 1 and length 4.
    void OnPacket(const uint8_t* packet, size_t size) override {
        ++packets;
        ByteReader r(packet, size);
        protocol = r.Short();
        length = r.Short();
    }
    // A packet came, so the connection was made (even if the server closed it right after).
    std::atomic<int> packets{0};
    // Packets without a body add no fields, so the line holds just the header keys:
    // {"protocol":1,"name":"HEARTBEAT","length":4}.
    void OnHeartbeat() override { Emit({}); }
    void OnEcho() override { Emit({}); }
    void OnLoginPrompt() override { Emit({}); }
    void OnError(const std::string& text) override { Emit({{"text", text}}); }
    void OnMessage(const std::string& text) override { Emit({{"text", text}}); }
    void OnReady(int64_t time) override { Emit({{"time", time}}); }
    void OnStart(int64_t endTime, int64_t hp) override { Emit({{"endTime", endTime}, {"hp", hp}}); }
    void OnGameOver(const uint8_t*, size_t, const GameResultData& d) override {
        // Created explicitly as an array so that an empty list prints as [] and not as null.
        json results = json::array();
        for (const auto& x : d.results)
            results.push_back(json{{"memberUID", x.MemberUID},   {"rank", x.Rank},
                                   {"totalPoint", x.TotalPoint}, {"boxType", x.BoxType},
                                   {"isSuccessTakeBox", x.isSuccessTakeBox}, {"rewardGold", x.RewardGold},
                                   {"rankPoint", x.RankPoint}});
        Emit({{"questItemID", d.QuestItemID}, {"results", results}});
    }
    void OnRoomIn(const uint8_t*, size_t, const RoomInData& d) override {
        json players = json::array();
        for (const auto& p : d.players)
            players.push_back(Player(p));
        Emit({{"readyEndTime", d.readyEndTime}, {"myTrackNo", d.MyTrackNo}, {"monsterUID", d.MonsterUID},
              {"bgID", d.BGID}, {"players", players}});
    }
    void OnUserIn(const uint8_t*, size_t, const RoomPlayerInfo& p) override { Emit({{"player", Player(p)}}); }
    void OnUserOut(int64_t uid) override { Emit({{"memberUID", uid}}); }
    void OnUserAttackReady(int64_t uid, int64_t time, int32_t count) override {
        Emit({{"memberUID", uid}, {"time", time}, {"count", count}});
    }
    void OnUserAttack(int64_t uid, int64_t time, int64_t damage) override {
        Emit({{"memberUID", uid}, {"time", time}, {"damage", damage}});
    }
    void OnUserSuperPower(int64_t uid, int64_t time) override { Emit({{"memberUID", uid}, {"time", time}}); }
    void OnMonsterHp(int64_t hp) override { Emit({{"hp", hp}}); }
    void OnMonsterAttack(int64_t uid) override { Emit({{"memberUID", uid}}); }
    void OnMonsterAttackEnd(int64_t uid) override { Emit({{"memberUID", uid}}); }
    void OnMonsterAttackMiss(int64_t uid) override { Emit({{"memberUID", uid}}); }
    // Ignored and dropped packets still get a line. Their number and length arguments go unused
    // because OnPacket has stored the same header values.
    void OnIgnored(int16_t, int16_t) override { Emit({{"ignored", true}}); }
    void OnDropped(int16_t, int16_t, const std::string& reason) override { Emit({{"dropped", reason}}); }

private:
    // Starts with the three header keys and then copies the given fields after them. A field named
    // like a header key would overwrite it.
    void Emit(json fields) {
        json line{{"protocol", protocol}, {"name", BattleProtocol::Name(protocol)}, {"length", length}};
        for (auto& [k, v] : fields.items())
            line[k] = v;
        // Without the replace handler, dump throws on text that is not valid UTF-8, and server
        // text is outside our control. Line breaks inside strings are escaped, so one packet stays
        // on one line.
        std::string text = line.dump(-1, ' ', false, json::error_handler_t::replace);
        // The lock keeps the text and its newline together, and the flush lets a program reading
        // through a pipe see each packet at once.
        std::lock_guard lock(out);
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    // Header of the packet being reported, written by OnPacket and read by Emit. Both must run on
    // the same thread, as these are plain fields.
    int16_t protocol = 0;
    int16_t length = 0;
    std::mutex out;
};

// True only if the whole text is a number. stoll throws on missing digits and on overflow, which
// becomes false; "10s" also gives false but has already set `out` to 10, so callers must not use
// `out` after a failure.
bool ParseLong(const std::string& s, long long& out) {
    if (s.empty())
        return false;
    try {
        size_t used = 0;
        out = std::stoll(s, &used);
        return used == s.size();
    } catch (...) {
        return false;
    }
}

int Usage(const std::string& why) {
    std::fprintf(stderr, "battle-probe: %s\nusage: hero tool battle-probe --addr HOST:PORT --uid N [--seconds S] [--log]\n",
                 why.c_str());
    return 2;
}

} // namespace

int RunBattleProbeTool(const std::vector<std::string>& args) {
    std::string addr;
    long long uid = -1;
    long long seconds = 10;
    bool log = false;
    bool haveUid = false;
    // RunTool strips the verb before calling, but a list that still starts with it works too.
    size_t i = (!args.empty() && args[0] == "battle-probe") ? 1 : 0;
    for (; i < args.size(); ++i) {
        std::string key = args[i];
        std::string value;
        bool inlineValue = false;
        // Accepts both "--uid=42" and "--uid 42". The value is cut out before the key is
        // shortened, because both come from the same string.
        if (size_t eq = key.find('='); key.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = key.substr(eq + 1);
            key = key.substr(0, eq);
            inlineValue = true;
        }
        if (key == "--log") {
            log = true;
            continue;
        }
        if (key != "--addr" && key != "--uid" && key != "--seconds")
            return Usage("unknown argument " + key);
        // The next word is taken as the value whatever it looks like, and advancing `i` keeps it
        // from being read as a flag.
        if (!inlineValue) {
            if (i + 1 >= args.size())
                return Usage("missing value for " + key);
            value = args[++i];
        }
        if (key == "--addr") {
            addr = value;
        } else if (key == "--uid") {
            if (!ParseLong(value, uid) || uid < 0)
                return Usage("--uid needs a member number");
            haveUid = true;
        } else if (!ParseLong(value, seconds) || seconds < 1 || seconds > 24 * 3600) {
            // Reached only for --seconds; the accepted range is 1 to 86400. When a flag is
            // repeated, the last value counts.
            return Usage("--seconds needs a whole number of seconds");
        }
    }
    if (addr.empty() || !haveUid)
        return Usage("--addr and --uid are required");

    TcpManager& tcp = TcpManager::Instance();
    if (!tcp.SetServerAddress(addr))
        return Usage("--addr needs an IPv4 HOST:PORT");
    tcp.isLog = log;
    // Registered by address with a manager that outlives this function, so it is detached again
    // before the return.
    JsonLines lines;
    tcp.SetPacketObserver(&lines);
    // One start time serves both the clock, which therefore begins near zero, and the deadline
    // below. The lambda copies it, so the clock stays valid after this function has returned.
    auto start = std::chrono::steady_clock::now();
    tcp.SetRealTimeClock([start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
    // Set before connecting, so that the number is in place when the server prompts for a login.
    NetworkManager::Instance().UserData.memberUID = uid;

    Log::Info("battle-probe: connecting to " + tcp.ServerAddress() + " as member " + std::to_string(uid));
    tcp.socketConnect();
    // Remembers that a connection was seen, even if it has ended by the time the loop stops.
    bool connected = false;
    auto deadline = start + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        tcp.Pump();
        TcpManager::ConnectionState s = tcp.GetState();
        if (s == TcpManager::ConnectionState::Connected)
            connected = true;
        if (s == TcpManager::ConnectionState::None)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    tcp.Pump();
    // The state is sampled about every 16 ms, so a short connection can come and go unseen between
    // two looks; a received packet proves it as well.
    connected = connected || lines.packets > 0;
    tcp.OnApplicationQuit();
    tcp.SetPacketObserver(nullptr);
    if (!connected) {
        // The data folder's log is not where a tool's user looks.
        std::fprintf(stderr, "battle-probe: could not connect to %s\n", tcp.ServerAddress().c_str());
        Log::Error("battle-probe: could not connect to " + tcp.ServerAddress());
        return 1;
    }
    Log::Info("battle-probe: done");
    return 0;
}

} // namespace hero
