// hero-server under load, on its shipped front-door settings (no cap raised, every client from
// one address): profile reads ("protocolMemberDataR") and profile writes
// ("protocolMemberDataNicknameGenderU", each client on an account of its own) from 1, 8 and 64
// clients at once over loopback, beside a bare cpp-httplib server given a fair set-up (a thread
// per connection, keep-alive of 100 requests, TCP_NODELAY) answering the same answer bytes, in
// the same run. Each client is a thread with its own kept connection; "requests/s" counts whole
// answers with status 200 (head and body read), "ms/request" of one client is the round trip.
// The service alone (no HTTP) shows what a read costs the thread that runs it.
#include <benchmark/benchmark.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "platform/log/Log.h"
#include "server/game/GameServer.h"
#include "server/game/GameService.h"
#include "server/game/RulesData.h"

namespace {

constexpr const char* DEVICE = "bench-reader";

std::string WriteBody(const std::pair<std::string, std::int64_t>& writer, int k);

struct Servers {
    std::string dir;
    heroserver::GameServer game;
    std::string readBody;   // a profile read of the seeded account
    std::string answer;     // what the server answers it
    std::vector<std::pair<std::string, std::int64_t>> writers; // device and account of each writer
    std::string writeAnswer; // what the server answers a write
    httplib::Server bare;
    std::thread bareThread;
    int barePort = 0;

    Servers() {
        hero::Log::SetLevel(hero::LogLevel::Error);
        char pattern[] = "/tmp/hero-bench-server-XXXXXX";
        dir = mkdtemp(pattern);
        heroserver::GameServerOptions o;
        o.dataDir = dir;
        o.tablesDir = std::string(HERO_SOURCE_DIR) + "/server/data";
        o.randomSeed = 1;
        o.devAccounts = {{DEVICE, "벤치"}};
        std::string error;
        if (!game.Start(o, &error))
            std::abort();
        httplib::Client c("127.0.0.1", game.Port());
        nlohmann::json login = {{"requestProtocol", "protocolLogin"}, {"accountType", 0}, {"accountID", DEVICE},
                                {"appVersion", "9.9.9"}, {"deviceID", DEVICE}};
        auto r = c.Post("/protocolTest.api", login.dump(), "application/json");
        if (!r || r->status != 200)
            std::abort();
        auto uid = nlohmann::json::parse(r->body)["memberData"].value("memberUID", int64_t{0});
        readBody = nlohmann::json{{"requestProtocol", "protocolMemberDataR"}, {"memberUID", uid}, {"deviceID", DEVICE}}.dump();
        auto a = c.Post("/protocolTest.api", readBody, "application/json");
        if (!a || a->status != 200 || a->body.find("memberData") == std::string::npos)
            std::abort();
        answer = a->body;
        for (int i = 0; i < 64; ++i) {
            const std::string device = "bench-writer-" + std::to_string(i);
            login["accountID"] = device;
            login["deviceID"] = device;
            auto w = c.Post("/protocolTest.api", login.dump(), "application/json");
            if (!w || w->status != 200)
                std::abort();
            writers.emplace_back(device, nlohmann::json::parse(w->body)["memberData"].value("memberUID", int64_t{0}));
        }
        auto w = c.Post("/protocolTest.api", WriteBody(writers[0], 0), "application/json");
        if (!w || w->status != 200 || nlohmann::json::parse(w->body).value("resultCode", 0) != 1)
            std::abort();
        writeAnswer = w->body;

        // A fair bare server: a thread for every connection the benches open, and keep-alive
        // of 100 requests like hero-server's.
        bare.new_task_queue = [] { return new httplib::ThreadPool(80); };
        bare.set_keep_alive_max_count(100);
        bare.set_tcp_nodelay(true);
        bare.Post("/protocolTest.api", [this](const httplib::Request& req, httplib::Response& res) {
            const bool write = req.body.find("NicknameGender") != std::string::npos;
            res.set_content(write ? writeAnswer : answer, "text/plain; charset=utf-8");
        });
        barePort = bare.bind_to_any_port("127.0.0.1");
        bareThread = std::thread([this] { bare.listen_after_bind(); });
        while (!bare.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Servers() {
        bare.stop();
        bareThread.join();
        game.Stop();
        std::filesystem::remove_all(dir);
    }
};

// A real change each time: the gender flips.
std::string WriteBody(const std::pair<std::string, std::int64_t>& writer, int k) {
    return nlohmann::json{{"requestProtocol", "protocolMemberDataNicknameGenderU"}, {"memberUID", writer.second},
                          {"deviceID", writer.first}, {"nickname", "벤치" + std::to_string(writer.second % 100000)},
                          {"gender", k % 2}, {"shirtsID", -1}, {"pantsID", -1}}
        .dump();
}

Servers& Get() {
    static Servers s;
    return s;
}

enum class Kind { Reads, Writes };

// N clients send for a fixed time; requests a second over all of them.
void Load(benchmark::State& state, int port, Kind kind) {
    Servers& s = Get();
    const int clients = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::atomic<int64_t> done{0}, failed{0};
        std::vector<std::thread> threads;
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < clients; ++i)
            threads.emplace_back([&, i] {
                httplib::Client c("127.0.0.1", port);
                c.set_keep_alive(true);
                c.set_tcp_nodelay(true);
                for (int k = 1; !stop.load(std::memory_order_relaxed); ++k) {
                    const std::string body =
                        kind == Kind::Reads ? s.readBody : WriteBody(s.writers[static_cast<std::size_t>(i)], k);
                    auto r = c.Post("/protocolTest.api", body, "application/x-www-form-urlencoded");
                    if (r && r->status == 200)
                        done.fetch_add(1, std::memory_order_relaxed);
                    else
                        failed.fetch_add(1, std::memory_order_relaxed);
                }
            });
        std::this_thread::sleep_for(std::chrono::seconds(2));
        stop = true;
        for (auto& t : threads)
            t.join();
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        state.counters["requests/s"] = static_cast<double>(done.load()) / seconds;
        state.counters["failed"] = static_cast<double>(failed.load());
        if (done.load() > 0)
            state.counters["ms/request"] = seconds * 1000.0 * clients / static_cast<double>(done.load());
    }
}

void BM_HeroServerProfileReads(benchmark::State& state) { Load(state, Get().game.Port(), Kind::Reads); }
void BM_BareHttplibSameAnswer(benchmark::State& state) { Load(state, Get().barePort, Kind::Reads); }
// Each write commits one SQLite transaction under the store's exclusive lock.
void BM_HeroServerProfileWrites(benchmark::State& state) { Load(state, Get().game.Port(), Kind::Writes); }
void BM_BareHttplibSameWriteAnswer(benchmark::State& state) { Load(state, Get().barePort, Kind::Writes); }
// The service alone (no HTTP): what one profile read costs the lock holder.
void BM_ServiceProfileRead(benchmark::State& state) {
    Servers& s = Get();
    char pattern[] = "/tmp/hero-bench-service-XXXXXX";
    std::string dir = mkdtemp(pattern);
    heroserver::RulesData rules;
    std::string error;
    if (!rules.Load(std::string(HERO_SOURCE_DIR) + "/server/data", &error)) std::abort();
    heroserver::GameService service;
    if (!service.Open(std::move(rules), {dir, "", false, 1}, &error) || !service.SeedDevAccount(DEVICE, "벤치", &error))
        std::abort();
    nlohmann::json login = {{"requestProtocol", "protocolLogin"}, {"accountType", 0}, {"accountID", DEVICE},
                            {"appVersion", "9.9.9"}, {"deviceID", DEVICE}};
    service.Handle(login.dump());
    if (nlohmann::json::parse(service.Handle(s.readBody).body).value("resultCode", 0) != 1) std::abort();
    const std::uint64_t parsedBefore = service.Store().ParseCount();
    for (auto _ : state) benchmark::DoNotOptimize(service.Handle(s.readBody));
    state.counters["stored text parsed"] = static_cast<double>(service.Store().ParseCount() - parsedBefore);
    service.Close();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ServiceProfileRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HeroServerProfileReads)->Arg(1)->Arg(8)->Arg(64)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareHttplibSameAnswer)->Arg(1)->Arg(8)->Arg(64)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeroServerProfileWrites)->Arg(1)->Arg(8)->Arg(64)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareHttplibSameWriteAnswer)->Arg(1)->Arg(8)->Arg(64)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace


BENCHMARK_MAIN();
