// hero-server: the stand-in game server (HTTP) and battle server (TCP) on this machine.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <sys/resource.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/log/Log.h"
#include "server/game/GameServer.h"
#include "server/ops/OperatorGrants.h"
#include "server/ops/StoreCopy.h"

namespace {

// Set by OnSignal and polled by the loop at the end of main; atomic because the handler can
// interrupt the program at any point.
std::atomic<bool> g_stop{false};

// Does nothing but set the flag, since a handler may cut into any call. Stopping the server and
// releasing the folder happen on the main thread once its loop sees the flag.
void OnSignal(int) { g_stop = true; }

// Printed to stdout by --help and to stderr after every message of Fail. The defaults quoted here
// are plain text: the ports and the data folder are set in main, and the folder again in
// RunCommand, so change them together.
const char* const USAGE =
    "usage: hero-server [--port P] [--data DIR] [--host H] [--tables DIR] [--battle-port B | --no-battle]\n"
    "                   [--battle-room-wait MS] [--metrics] [--login-limit N/M] [--account-limit N/M]\n"
    "                   [--battle-login-window S]\n"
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
    "  --metrics        serve GET /metrics (Prometheus text) on the game port, to this machine only\n"
    "  --login-limit N/M    logins per address: N at once, then M a minute (default 30/30)\n"
    "  --account-limit N/M  new accounts per address: N at once, then M a minute (default 10/2);\n"
    "                   this machine's own addresses are outside both limits\n"
    "  --battle-login-window S  a battle login is seated only from the address of the member's\n"
    "                   game requests of the last S seconds (default 600; 0 = from anywhere)\n"
    "The cipher key and the store key come from HERO_CRYPTO_KEY and HERO_STORE_KEY.\n"
    "Operator commands (each takes --data DIR, default ./hero-server-data):\n"
    "  hero-server backup FILE      a consistent copy of the store, also while a server runs on it\n"
    "  hero-server restore FILE     puts a backup in place (refused while a server runs on DIR)\n"
    "  hero-server account UID      shows one account as JSON\n"
    "  hero-server grant UID --by NAME --why TEXT [--gold N] [--gems N] [--stones N]\n"
    "                    [--item ID:COUNT] [--equip ID]\n"
    "                               gives (a gift mail) or, with a negative N, takes back; a running\n"
    "                               server applies it within a second, a stopped one at its next start\n";

// Returns the exit code 2 for a wrong command line, so a caller can write "return Fail(...)". Work
// that was understood but failed exits with 1 and prints no usage.
int Fail(const std::string& message) {
    std::fprintf(stderr, "hero-server: %s\n%s", message.c_str(), USAGE);
    return 2;
}

// "N/M": a burst and a rate a minute, both positive.
bool ParseLimit(const std::string& text, double* burst, double* perMinute) {
    // Splits at the first slash: "10/2" gives burst 10 and rate 2, while "10/2/5" leaves "2/5" for
    // the second number and is refused.
    const auto slash = text.find('/');
    if (slash == std::string::npos) return false;
    // The end pointer must reach the terminator, so "30x" fails. The comparisons also turn away
    // "nan" and "inf", which strtod accepts.
    auto number = [](const std::string& s, double* out) {
        char* end = nullptr;
        *out = std::strtod(s.c_str(), &end);
        return !s.empty() && *end == '\0' && *out > 0 && *out <= 1e6;
    };
    // The burst may already be written when the rate turns out bad, so the outputs count only when
    // this returns true.
    return number(text.substr(0, slash), burst) && number(text.substr(slash + 1), perMinute);
}

// Accepts a whole decimal number with an optional sign and nothing after it; *out is left alone on
// failure.
bool ParseInt64(const std::string& text, std::int64_t* out) {
    char* end = nullptr;
    // strtoll reports overflow through errno but never clears it, so an old ERANGE would make a
    // good number look too large.
    errno = 0;
    long long v = std::strtoll(text.c_str(), &end, 10);
    // Empty text needs its own test: parsing stops at once on the terminator, which would
    // otherwise pass as the number 0.
    if (text.empty() || *end != '\0' || errno == ERANGE) return false;
    *out = v;
    return true;
}

// backup / restore / account / grant: jobs on a data folder, beside or instead of a running server.
int RunCommand(const std::vector<std::string>& args) {
    // The verb is args[0] because main passes everything after the program name, and only when
    // there is at least one argument.
    const std::string verb = args[0];
    std::string dataDir = "hero-server-data";
    std::vector<std::string> positional;
    heroserver::OperatorGrant grant;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument and moves i past it, so in "--gold -500" the amount is not read
        // again as an argument of its own. Unlike main's loop, this one has no --flag=value form.
        auto value = [&](std::string* out) {
            if (i + 1 >= args.size()) return false;
            *out = args[++i];
            return true;
        };
        std::string v;
        std::int64_t n = 0;
        // --data works with each verb, while the grant flags are tied to their verb: "backup F
        // --gold 5" falls through to the unknown argument branch.
        if (a == "--data") {
            if (!value(&dataDir) || dataDir.empty()) return Fail("--data needs a folder");
        } else if (verb == "grant" && (a == "--gold" || a == "--gems" || a == "--stones")) {
            // Zero is accepted here; QueueOperatorGrant refuses a grant in which nothing remains
            // to give or take.
            if (!value(&v) || !ParseInt64(v, &n)) return Fail(a + " needs a whole number");
            (a == "--gold" ? grant.gold : a == "--gems" ? grant.gems : grant.stones) = n;
        } else if (verb == "grant" && a == "--item") {
            // A missing value is turned into "no colon", so both mistakes end in the same refusal
            // below.
            const auto colon = value(&v) ? v.find(':') : std::string::npos;
            std::int64_t id = 0;
            // "12:-5" gives id 12 and count -5, a take-back of five. A count of 0 is refused, as
            // it would change nothing.
            if (colon == std::string::npos || !ParseInt64(v.substr(0, colon), &id) ||
                !ParseInt64(v.substr(colon + 1), &n) || id <= 0 || id > 1'000'000 || n == 0 || std::abs(n) > 1'000'000)
                return Fail("--item needs ID:COUNT");
            grant.itemID = static_cast<int>(id);
            grant.itemAmount = static_cast<int>(n);
        } else if (verb == "grant" && a == "--equip") {
            // The upper bound is checked before the cast to int below, so the id cannot change its
            // value there.
            if (!value(&v) || !ParseInt64(v, &n) || n <= 0 || n > 1'000'000) return Fail("--equip needs an equipment id");
            grant.equipID = static_cast<int>(n);
        } else if (verb == "grant" && (a == "--by" || a == "--why")) {
            // An empty text passes here and is caught after the loop, together with a flag that
            // was never given.
            if (!value(a == "--by" ? &grant.by : &grant.why)) return Fail(a + " needs a text");
        } else if (a.rfind("--", 0) == 0) {
            // Only a leading "--" makes an argument unknown; a word with a single dash counts as
            // positional.
            return Fail("unknown argument " + a + " for " + verb);
        } else {
            positional.push_back(a);
        }
    }
    // Exactly one positional is needed, so a second file or number is refused instead of being
    // silently ignored.
    if (positional.size() != 1) return Fail(verb + " needs " + (verb == "backup" || verb == "restore" ? "FILE" : "UID"));
    std::string error;
    if (verb == "backup") {
        if (!heroserver::BackupStore(dataDir, positional[0], &error)) {
            std::fprintf(stderr, "hero-server: %s\n", error.c_str());
            return 1;
        }
        std::printf("hero-server: the store of %s is copied to %s\n", dataDir.c_str(), positional[0].c_str());
        return 0;
    }
    if (verb == "restore") {
        // The order of the paths is the reverse of BackupStore: the file is the source here and
        // the folder the target.
        if (!heroserver::RestoreStore(positional[0], dataDir, &error)) {
            std::fprintf(stderr, "hero-server: %s\n", error.c_str());
            return 1;
        }
        std::printf("hero-server: %s is restored into %s\n", positional[0].c_str(), dataDir.c_str());
        return 0;
    }
    std::int64_t uid = 0;
    // Parsed only now because for backup and restore the same positional is a path.
    if (!ParseInt64(positional[0], &uid) || uid <= 0) return Fail(verb + " needs a member number");
    if (verb == "account") {
        std::string json;
        if (!heroserver::ShowAccount(dataDir, uid, &json, &error)) {
            std::fprintf(stderr, "hero-server: %s\n", error.c_str());
            return 1;
        }
        std::printf("%s\n", json.c_str());
        return 0;
    }
    if (grant.by.empty() || grant.why.empty()) return Fail("grant needs who grants it and why (--by NAME --why TEXT)");
    grant.memberUID = uid;
    std::int64_t id = 0;
    // Only puts the grant in the queue; the account changes when a server calls
    // ApplyOperatorGrants.
    if (!heroserver::QueueOperatorGrant(dataDir, grant, &id, &error)) {
        std::fprintf(stderr, "hero-server: %s\n", error.c_str());
        return 1;
    }
    // The casts match %lld on platforms where std::int64_t is long.
    std::printf("hero-server: grant #%lld queued for %lld\n", static_cast<long long>(id), static_cast<long long>(uid));
    return 0;
}


// Takes 0 to 65535. No errno test is needed: on overflow strtol returns its largest or smallest
// value, and both lie outside the range.
bool ParsePort(const std::string& text, int* out) {
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < 0 || v > 65535) return false;
    *out = static_cast<int>(v);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        const std::string verb = argv[1];
        // A command is recognised only as the first word. In "--data D backup F" the server's own
        // flag loop meets "backup" and refuses it as unknown.
        if (verb == "backup" || verb == "restore" || verb == "account" || verb == "grant")
            return RunCommand(std::vector<std::string>(argv + 1, argv + argc));
    }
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
        // "--port=9000" becomes the flag "--port" and the value "9000". The cut is at the first
        // '=', so a value may contain more of them.
        if (auto eq = flag.find('='); flag.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = flag.substr(eq + 1);
            flag = flag.substr(0, eq);
            inlineValue = true;
        }
        // An inline value is used without moving i; otherwise the next argument is consumed.
        // "--data=" succeeds with an empty text, which is why the folder and host flags test for
        // empty as well.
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
            // 0 asks for any free port, which differs from the -1 that --no-battle stores.
            if (!takeValue(&value) || !ParsePort(value, &options.battlePort))
                return Fail("--battle-port needs a port number");
        } else if (flag == "--battle-room-wait") {
            char* end = nullptr;
            if (!takeValue(&value)) return Fail("--battle-room-wait needs milliseconds");
            const long ms = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || ms < 1 || ms > 600000)
                return Fail("--battle-room-wait needs milliseconds from 1 to 600000");
            options.battleRoomWaitMs = static_cast<int>(ms);
        } else if (flag == "--login-limit" || flag == "--account-limit") {
            // Parsed into locals first, so the options change only when both halves are good; the
            // flag then picks which pair of limits receives them.
            double burst = 0, perMinute = 0;
            if (!takeValue(&value) || !ParseLimit(value, &burst, &perMinute))
                return Fail(flag + " needs N/M: N at once, then M a minute (positive numbers)");
            (flag == "--login-limit" ? options.loginBurst : options.accountBurst) = burst;
            (flag == "--login-limit" ? options.loginsPerMinute : options.accountsPerMinute) = perMinute;
        } else if (flag == "--battle-login-window") {
            std::int64_t seconds = 0;
            if (!takeValue(&value) || !ParseInt64(value, &seconds) || seconds < 0 || seconds > 86400)
                return Fail("--battle-login-window needs seconds from 0 to 86400");
            // 0 on the command line means "from anywhere" and is handed on as -1. The largest
            // value, 86400 seconds, becomes 86,400,000 ms and still fits an int.
            options.battleLoginWindowMs = seconds == 0 ? -1 : static_cast<int>(seconds * 1000);
        } else if (flag == "--metrics") {
            options.metricsPage = true;
        } else if (flag == "--no-battle") {
            // Flags are applied in order, so a later --battle-port replaces this value.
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
            // Appended rather than assigned, so that a repeated --fault adds to the earlier ones.
            options.faults.insert(options.faults.end(), faults.begin(), faults.end());
        } else if (flag == "--seed") {
            char* end = nullptr;
            if (!takeValue(&value)) return Fail("--seed needs a number");
            options.randomSeed = std::strtoull(value.c_str(), &end, 10);
            // The seed is stored before this test, but a refusal ends the program before the
            // options are used.
            if (value.empty() || *end != '\0') return Fail("--seed needs a number");
        } else if (flag == "--dev") {
            options.devRequests = true;
        } else if (flag == "--dev-account") {
            if (!takeValue(&value)) return Fail("--dev-account needs DEVICE:NICKNAME");
            const auto colon = value.find(':');
            // Both halves must be non-empty. The split is at the first colon, so the nickname may
            // contain colons and the device may not.
            if (colon == std::string::npos || colon == 0 || colon + 1 == value.size())
                return Fail("--dev-account needs DEVICE:NICKNAME");
            options.devAccounts.emplace_back(value.substr(0, colon), value.substr(colon + 1));
        } else if (flag == "--log-level") {
            hero::LogLevel level;
            if (!takeValue(&value) || !hero::Log::ParseLevel(value, level)) return Fail("unknown log level");
            // Takes effect at once, not through the options.
            hero::Log::SetLevel(level);
        } else {
            // Shows args[i] instead of flag, so an inline value appears in the message as it was
            // typed.
            return Fail("unknown argument " + args[i]);
        }
    }

    // Checked after the loop so that --dev may come before or after --dev-account.
    if (!options.devAccounts.empty() && !options.devRequests) return Fail("--dev-account needs --dev");
    // Connections are capped well within the descriptors; take what the system allows.
    if (rlimit limit{}; getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        // With a soft limit of 1024 and a hard limit of 4096 the soft one rises to 4096; with an
        // unlimited hard limit it rises to 65536. A soft limit already above that is not lowered.
        const rlim_t want = limit.rlim_max == RLIM_INFINITY ? 65536 : std::min<rlim_t>(limit.rlim_max, 65536);
        if (limit.rlim_cur < want) {
            limit.rlim_cur = want;
            // The result is ignored: if the system refuses, the server runs with the limit it had.
            setrlimit(RLIMIT_NOFILE, &limit);
        }
    }
    std::string error;
    // One server per data folder, and a restore waits for it to stop.
    std::error_code ec;
    // The lock file lives in this folder, so the folder must exist first. A failure here is not
    // reported by itself; it surfaces when the lock file cannot be opened.
    std::filesystem::create_directories(options.dataDir, ec);
    // Taken before the server starts and held until it has stopped; on the failure exits below,
    // the end of the process releases it.
    const int folderLock = heroserver::LockDataFolder(options.dataDir, &error);
    if (folderLock < 0) {
        std::fprintf(stderr, "hero-server: %s\n", error.c_str());
        return 1;
    }
    heroserver::GameServer server;
    if (!server.Start(options, &error)) {
        std::fprintf(stderr, "hero-server: %s\n", error.c_str());
        return 1;
    }
    // The port is asked of the server, not of the options, because port 0 lets the system choose
    // one.
    std::printf("hero-server: game server on http://%s:%d (data in %s)\n", options.host.c_str(), server.Port(),
                options.dataDir.c_str());
    if (server.BattlePort() > 0) std::printf("hero-server: battle server on %s:%d\n", options.host.c_str(), server.BattlePort());
    // Output to a pipe or file is buffered, so without this a program waiting for the port line
    // might not see it while the server runs.
    std::fflush(stdout);

    // Installed only once the server is up; until then either signal has its default effect and
    // ends the process.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // Grants an operator queued while the server was down, then each second those queued since.
    heroserver::ApplyOperatorGrants(*server.Service(), options.dataDir);
    // Sleeps of 100 ms let a stop be noticed quickly, while every tenth tick, about once a second,
    // looks at the queue. Counting from 1 avoids a second look right after the call above.
    for (int tick = 1; !g_stop; ++tick) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (tick % 10 == 0) heroserver::ApplyOperatorGrants(*server.Service(), options.dataDir);
    }
    // Stopped before the lock is released, so no restore or second server can take the folder
    // while this one still works on it.
    server.Stop();
    heroserver::UnlockDataFolder(folderLock);
    return 0;
}
