// hero-server: the stand-in game server (HTTP) and battle server (TCP) on this machine.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <sys/resource.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/log/Log.h"
#include "server/game/GameServer.h"

namespace {

std::atomic<bool> g_stop{false};

void OnSignal(int) { g_stop = true; }

const char* const USAGE =
    "usage: hero-server [--port P] [--data DIR] [--host H] [--tables DIR] [--battle-port B | --no-battle]\n"
    "                   [--battle-room-wait MS]\n"
    "                   [--fault NAME:KIND[:MS][:COUNT]]... [--seed N] [--dev] [--log-level LEVEL]\n"
    "  --port P         HTTP port of the game server (default 8080; 0 = any free port)\n"
    "  --data DIR       folder of the account store (default ./hero-server-data)\n"
    "  --host H         address to listen on (default 127.0.0.1)\n"
    "  --tables DIR     folder of the rules tables (default: server/data beside the program)\n"
    "  --battle-port B  TCP port of the battle server (default 8749; 0 = any free port)\n"
    "  --no-battle      do not start the battle server\n"
    "  --battle-room-wait MS  how long a battle room waits for players before bots fill it\n"
    "                   (default 3000)\n"
    "  --fault SPEC     a fault for tests: KIND is delay, noanswer, garbage, truncated or http500\n"
    "  --seed N         seed of the server's random rolls (default: from the system)\n"
    "  --dev            accept developer-only requests (protocolShopBuyUTemp)\n"
    "  --dev-account DEVICE:NICKNAME  with --dev: make that guest account past the tutorial at start\n"
    "  --log-level L    debug, info, warn, error or off\n"
    "The cipher key and the store key come from HERO_CRYPTO_KEY and HERO_STORE_KEY.\n";

int Fail(const std::string& message) {
    std::fprintf(stderr, "hero-server: %s\n%s", message.c_str(), USAGE);
    return 2;
}

bool ParsePort(const std::string& text, int* out) {
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < 0 || v > 65535) return false;
    *out = static_cast<int>(v);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    heroserver::GameServerOptions options;
    options.seedRanking = true;
    options.port = 8080;
    options.dataDir = "hero-server-data";
    options.battlePort = 8749;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string flag = args[i];
        std::string value;
        bool inlineValue = false;
        if (auto eq = flag.find('='); flag.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = flag.substr(eq + 1);
            flag = flag.substr(0, eq);
            inlineValue = true;
        }
        auto takeValue = [&](std::string* out) {
            if (inlineValue) {
                *out = value;
                return true;
            }
            if (i + 1 >= args.size()) return false;
            *out = args[++i];
            return true;
        };
        if (flag == "--help" || flag == "-h") {
            std::fputs(USAGE, stdout);
            return 0;
        } else if (flag == "--port") {
            if (!takeValue(&value) || !ParsePort(value, &options.port)) return Fail("--port needs a port number");
        } else if (flag == "--battle-port") {
            if (!takeValue(&value) || !ParsePort(value, &options.battlePort))
                return Fail("--battle-port needs a port number");
        } else if (flag == "--battle-room-wait") {
            char* end = nullptr;
            if (!takeValue(&value)) return Fail("--battle-room-wait needs milliseconds");
            const long ms = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || ms < 1 || ms > 600000)
                return Fail("--battle-room-wait needs milliseconds from 1 to 600000");
            options.battleRoomWaitMs = static_cast<int>(ms);
        } else if (flag == "--no-battle") {
            options.battlePort = -1;
        } else if (flag == "--data") {
            if (!takeValue(&options.dataDir) || options.dataDir.empty()) return Fail("--data needs a folder");
        } else if (flag == "--tables") {
            if (!takeValue(&options.tablesDir) || options.tablesDir.empty()) return Fail("--tables needs a folder");
        } else if (flag == "--host") {
            if (!takeValue(&options.host) || options.host.empty()) return Fail("--host needs an address");
        } else if (flag == "--fault") {
            std::vector<heroserver::FaultSwitch> faults;
            std::string error;
            if (!takeValue(&value)) return Fail("--fault needs NAME:KIND[:MS][:COUNT]");
            if (!heroserver::GameServer::ParseFaults(value, &faults, &error)) return Fail("--fault: " + error);
            options.faults.insert(options.faults.end(), faults.begin(), faults.end());
        } else if (flag == "--seed") {
            char* end = nullptr;
            if (!takeValue(&value)) return Fail("--seed needs a number");
            options.randomSeed = std::strtoull(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0') return Fail("--seed needs a number");
        } else if (flag == "--dev") {
            options.devRequests = true;
        } else if (flag == "--dev-account") {
            if (!takeValue(&value)) return Fail("--dev-account needs DEVICE:NICKNAME");
            const auto colon = value.find(':');
            if (colon == std::string::npos || colon == 0 || colon + 1 == value.size())
                return Fail("--dev-account needs DEVICE:NICKNAME");
            options.devAccounts.emplace_back(value.substr(0, colon), value.substr(colon + 1));
        } else if (flag == "--log-level") {
            hero::LogLevel level;
            if (!takeValue(&value) || !hero::Log::ParseLevel(value, level)) return Fail("unknown log level");
            hero::Log::SetLevel(level);
        } else {
            return Fail("unknown argument " + args[i]);
        }
    }

    if (!options.devAccounts.empty() && !options.devRequests) return Fail("--dev-account needs --dev");
    // Connections are capped well within the descriptors; take what the system allows.
    if (rlimit limit{}; getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        const rlim_t want = limit.rlim_max == RLIM_INFINITY ? 65536 : std::min<rlim_t>(limit.rlim_max, 65536);
        if (limit.rlim_cur < want) {
            limit.rlim_cur = want;
            setrlimit(RLIMIT_NOFILE, &limit);
        }
    }
    heroserver::GameServer server;
    std::string error;
    if (!server.Start(options, &error)) {
        std::fprintf(stderr, "hero-server: %s\n", error.c_str());
        return 1;
    }
    std::printf("hero-server: game server on http://%s:%d (data in %s)\n", options.host.c_str(), server.Port(),
                options.dataDir.c_str());
    if (server.BattlePort() > 0) std::printf("hero-server: battle server on %s:%d\n", options.host.c_str(), server.BattlePort());
    std::fflush(stdout);

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.Stop();
    return 0;
}
