// What remembering request ids costs a write: one gem bought (protocolShopBuyUTemp, one SQLite
// transaction on disk) through GameService::Handle, without an id, with a new id each time (the
// answer kept and the account's memory pruned to its bound in the same transaction), and with
// an id already answered (the kept answer given back, nothing written). No HTTP: the thread that
// runs the write. "kept bytes" is the size of the answer text kept for one id; "kept per
// account" is that times the bound (the table's rows, without SQLite's own overhead).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/log/Log.h"
#include "server/game/GameService.h"
#include "server/game/RulesData.h"
#include "server/store/AccountStore.h"

namespace {

constexpr const char* DEVICE = "bench-writer";

struct Service {
    std::string dir;
    heroserver::GameService service;
    nlohmann::json write;

    Service() {
        hero::Log::SetLevel(hero::LogLevel::Error);
        char pattern[] = "/tmp/hero-bench-writes-XXXXXX";
        dir = mkdtemp(pattern);
        heroserver::RulesData rules;
        std::string error;
        if (!rules.Load(std::string(HERO_SOURCE_DIR) + "/server/data", &error) ||
            !service.Open(std::move(rules), {dir, "", true, 1}, &error) || !service.SeedDevAccount(DEVICE, "벤치", &error))
            std::abort();
        auto login = nlohmann::json::parse(service.Handle(nlohmann::json{{"requestProtocol", "protocolLogin"}, {"accountType", 0},
                                                                          {"accountID", DEVICE}, {"appVersion", "9.9.9"},
                                                                          {"deviceID", DEVICE}}
                                                              .dump())
                                               .body);
        write = {{"requestProtocol", "protocolShopBuyUTemp"}, {"cashCount", 1}, {"deviceID", DEVICE},
                 {"memberUID", login["memberData"].value("memberUID", std::int64_t{0})}};
    }
    ~Service() {
        service.Close();
        std::filesystem::remove_all(dir);
    }
};

Service& Shared() {
    static Service s;
    return s;
}

std::string Id(std::uint64_t n) {
    char buf[33];
    std::snprintf(buf, sizeof buf, "%016llx%016llx", 0xbe1cULL, static_cast<unsigned long long>(n));
    return buf;
}

void BM_WriteWithoutId(benchmark::State& state) {
    Service& s = Shared();
    const std::string body = s.write.dump();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.service.Handle(body));
}
BENCHMARK(BM_WriteWithoutId)->Unit(benchmark::kMicrosecond);

void BM_WriteWithNewId(benchmark::State& state) {
    Service& s = Shared();
    static std::uint64_t n = 0;
    std::size_t kept = 0;
    for (auto _ : state) {
        nlohmann::json r = s.write;
        r["requestID"] = Id(++n);
        const auto answer = s.service.Handle(r.dump());
        kept = answer.body.size();
        benchmark::DoNotOptimize(answer);
    }
    state.counters["kept bytes"] = static_cast<double>(kept);
    state.counters["kept per account"] = static_cast<double>(kept * heroserver::AccountStore::ANSWERS_KEPT);
}
BENCHMARK(BM_WriteWithNewId)->Unit(benchmark::kMicrosecond);

void BM_WriteSentAgain(benchmark::State& state) {
    Service& s = Shared();
    nlohmann::json r = s.write;
    r["requestID"] = Id(0);
    const std::string body = r.dump();
    s.service.Handle(body);
    for (auto _ : state)
        benchmark::DoNotOptimize(s.service.Handle(body));
}
BENCHMARK(BM_WriteSentAgain)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
