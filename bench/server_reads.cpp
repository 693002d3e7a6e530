// hero-server under load: profile reads ("protocolMemberDataR") from 1 and 64 clients at once over
// loopback, through its front door (whole requests within a deadline, per-peer caps, kept
// connections), beside a bare cpp-httplib server answering the same bytes with keep-alive and
// TCP_NODELAY, in the same run. Each client is a thread of its own with its own kept connection;
// "ms/request" of one client is the round trip. The service alone (no HTTP) shows what a read
// costs the thread that runs it.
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

struct Servers {
    std::string dir;
    heroserver::GameServer game;
    std::string readBody;   // a profile read of the seeded account
    std::string answer;     // what the server answers it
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
        o.maxConnectionsPerPeer = 256;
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

        bare.set_tcp_nodelay(true);
        bare.Post("/protocolTest.api", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(answer, "application/json");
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

Servers& Get() {
    static Servers s;
    return s;
}

// 64 clients read for a fixed time; requests a second over all of them.
void Load(benchmark::State& state, int port) {
    Servers& s = Get();
    const int clients = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::atomic<int64_t> done{0}, failed{0};
        std::vector<std::thread> threads;
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < clients; ++i)
            threads.emplace_back([&] {
                httplib::Client c("127.0.0.1", port);
                c.set_keep_alive(true);
                c.set_tcp_nodelay(true);
                while (!stop.load(std::memory_order_relaxed)) {
                    auto r = c.Post("/protocolTest.api", s.readBody, "application/json");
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

void BM_HeroServerProfileReads(benchmark::State& state) { Load(state, Get().game.Port()); }
void BM_BareHttplibSameAnswer(benchmark::State& state) { Load(state, Get().barePort); }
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
BENCHMARK(BM_HeroServerProfileReads)->Arg(1)->Arg(64)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareHttplibSameAnswer)->Arg(1)->Arg(64)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
