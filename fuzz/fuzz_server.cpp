// hero-server's request handlers on one seeded account. The fuzzed request is made to speak for
// that account (its member number and device), so it reaches the rules. No balance of the account
// may ever go below zero, and a request that was not applied leaves the stored account as it was.
// Each run starts from the seeded account again, so a finding replays from its input alone.
// Most requests are refused and leave the stored account alone; only one that changed it pays for
// writing the seed back, and only a changed account is read back for the balance checks.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "platform/log/Log.h"
#include "server/game/GameService.h"
#include "server/store/SqliteDb.h"

using namespace heroserver;

namespace {

const char* const DEVICE = "fuzz-device-0001";
GameService* g_service = nullptr;
std::int64_t g_uid = 0;
Account g_seed;
std::string g_seedData;
bool g_dirty = false;
std::string g_dir;

std::string StoredData() {
    SqliteDb::Statement st(g_service->Store().Db(), "SELECT data FROM members WHERE memberUID = ?1");
    st.Bind(1, g_uid);
    return st.Step() ? st.ColumnText(0) : std::string();
}

void CheckBalances(const Account& a, const std::string& protocol) {
    const char* p = protocol.c_str();
    FUZZ_CHECK(a.member.gold >= 0, "%s: gold %lld", p, (long long)a.member.gold);
    FUZZ_CHECK(a.member.cash >= 0, "%s: cash %lld", p, (long long)a.member.cash);
    FUZZ_CHECK(a.member.actionPoint >= 0, "%s: actionPoint %d", p, a.member.actionPoint);
    FUZZ_CHECK(a.member.trainingHealthCurrent >= 0, "%s: health %f", p, a.member.trainingHealthCurrent);
    for (const Account::Item& item : a.items)
        FUZZ_CHECK(item.amount >= 0, "%s: item %d amount %d", p, item.itemID, item.amount);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    hero::Log::SetStderr(false);
    hero::Log::SetLevel(hero::LogLevel::Off);
    std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    g_dir = (base / ("hero-fuzz-server-" + std::to_string(getpid()))).string();
    const std::string& dir = g_dir;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // A finished run leaves no store behind (a crash keeps it, for a look).
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(g_dir, ec);
    });
    std::string error;
    RulesData rules;
    if (!rules.Load(std::string(HERO_SOURCE_DIR) + "/server/data", &error)) {
        std::fprintf(stderr, "fuzz_server: rules: %s\n", error.c_str());
        std::abort();
    }
    g_service = new GameService();
    GameService::Settings settings;
    settings.dataDir = dir;
    settings.storeKey = "fuzz-store-key";
    settings.randomSeed = 1;
    if (!g_service->Open(std::move(rules), settings, &error) || !g_service->SeedDevAccount(DEVICE, "퍼즈", &error)) {
        std::fprintf(stderr, "fuzz_server: %s\n", error.c_str());
        std::abort();
    }
    g_uid = g_service->Store().FindByAccount(0, DEVICE).value_or(0);
    // Something to spend, so the spending rules run rather than refuse at once.
    g_service->UpdateAccount(g_uid, [](Account& a) {
        a.member.gold = 100000;
        a.member.cash = 1000;
        a.member.actionPoint = 5;
        return true;
    });
    g_seed = *g_service->Store().Load(g_uid);
    g_seedData = StoredData();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    nlohmann::json req = nlohmann::json::parse(text, nullptr, false);
    if (!req.is_discarded() && req.is_object()) {
        req["memberUID"] = g_uid;
        req["deviceID"] = DEVICE;
        text = req.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    if (g_dirty) {
        AccountStore& store = g_service->Store();
        FUZZ_CHECK(store.Begin() && store.Save(g_seed) && store.Commit(), "the seeded account could not be restored");
        g_dirty = false;
    }
    const std::string before = StoredData();
    FUZZ_CHECK(before == g_seedData, "the run did not start from the seeded account");
    GameService::Answer answer = g_service->Handle(text);
    const std::string stored = StoredData();
    FUZZ_CHECK(!stored.empty(), "%s: the account is gone", answer.protocol.c_str());
    if (stored != before) {
        g_dirty = true;
        FUZZ_CHECK(answer.applied, "%s: a request that failed changed the account", answer.protocol.c_str());
        // An unchanged account is the seed, whose balances are known good.
        std::optional<Account> after = g_service->Store().Load(g_uid);
        FUZZ_CHECK(after.has_value(), "%s: the account no longer loads", answer.protocol.c_str());
        CheckBalances(*after, answer.protocol);
    }
    FUZZ_CHECK(!answer.body.empty(), "%s: an empty answer", answer.protocol.c_str());
    return 0;
}
