// Cold start: the ten rules tables loaded from cache files of 10,000 rows each, beside reading the
// same bytes alone; and the equipment table rebuilt from an answer of 10,000 rows. The load that
// counts is the one in a fresh process (a child of this program per iteration, timing itself), as
// a starting client meets it: fresh heap pages; the in-process reload runs on warm ones.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. RunChild passes it to posix_spawn, so a child runs
// with the parent's environment.
extern char** environ;
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/engine/Application.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "tables/CacheFile.h"
#include "tables/CacheWriter.h"
#include "tables/EquipDB.h"
#include "protocol/GameData.h"
#include "tables/mDB.h"

namespace {

using hero::JsonValue;
using Json = nlohmann::ordered_json;

// Rows per table. The load checks expect ten times this, 100000, so every table must be filled to
// the same count.
constexpr int ROWS = 10000;

// Builds the JSON text of one answer: the rows under `key`, from calls row(0) to row(9999), then
// the version list. ordered_json keeps keys in the order they are inserted, so the text is the
// same on every run.
std::string RowsAnswer(const char* key, const std::function<Json(int)>& row) {
    Json answer = Json::object();
    Json rows = Json::array();
    for (int i = 0; i < ROWS; ++i)
        rows.push_back(row(i));
    answer[key] = std::move(rows);
    Json versions = Json::array();
    // The list names dataNo 1 to 10 whatever `key` is, so one builder serves all ten tables.
    for (int n = 1; n <= 10; ++n)
        versions.push_back(Json{{"dataNo", n}, {"dataVersion", 7}});
    answer["dataVersion"] = versions;
    return answer.dump();
}

// The fields vary with i so that rows differ, while IDs stay unique and start at 1. Row 9 gets
// equipID 10, equipType 3 (9 % 7 + 1), equipGrade 5, equipZOrder -1 and isShopAllow 0; every
// fourth row, 2500 in all, has isShopAllow 1.
Json EquipRow(int i) {
    return Json{{"equipID", i + 1}, {"equipType", i % 7 + 1}, {"equipGrade", i % 5 + 1}, {"equipZOrder", i % 3 - 1},
                {"equipName", "전설의 장비 " + std::to_string(i)}, {"equipDesc", "아주 강한 장비입니다"},
                {"equipAttackPoint", 1000 + i}, {"equipDefencePoint", 1.5}, {"equipEvasionPoint", 0.25},
                {"equipCriticalRatePoint", 0.1}, {"equipCriticalAttackPoint", 50}, {"equipSuperPowerPoint", 20},
                {"addAttackPointPerLevel", 10}, {"addDefencePointPerLevel", 0.5}, {"addEvasionPointPerLevel", 0.1},
                {"addCriticalRatePointPerLevel", 0.01}, {"addCriticalAttackPointPerLevel", 5},
                {"addSuperPowerPointPerLevel", 2}, {"priceGold", 1000}, {"priceCash", 0},
                {"addPriceGoldPerLevel", 100}, {"addPriceCashPerLevel", 0}, {"priceEachType", 0},
                {"isShopAllow", i % 4 == 0 ? 1 : 0}};
}

// The text is built on the first call and kept; each call returns a copy, so callers take it
// outside their timed loops.
std::string EquipAnswer() {
    static const std::string text = RowsAnswer("equipDB", EquipRow);
    return text;
}

// A data folder holding the ten cache files.
struct CacheFolder {
    std::string dir;
    // Sum of the ten files' sizes on disk, the basis of bytes per second wherever cache files are
    // read.
    size_t bytes = 0;
    CacheFolder() {
        hero::Log::SetLevel(hero::LogLevel::Warn);
        char pattern[] = "/tmp/hero-bench-tables-XXXXXX";
        // mkdtemp writes the final name over the X characters, which is why `pattern` is a
        // writable array and not a pointer to a literal.
        dir = mkdtemp(pattern);
        hero::Application::SetPersistentDataPath(dir);
        hero::ResetGameData();
        // Paired by index with the tables GameDataTables() returns, so the entries must stay in
        // that order; the string is the key under which the rows stand in the answer. monsterUID
        // starts at 5000000000, beyond 32 bits, so that column needs 64-bit values.
        const std::pair<const char*, std::function<Json(int)>> tables[] = {
            {"configDB", [](int i) { return Json{{"configID", i}, {"configDesc", "설정 값 " + std::to_string(i)},
                                                 {"configInt", i}, {"configFloat", 1.5},
                                                 {"configString", Json{{"info", Json::array()}}}}; }},
            {"equipDB", EquipRow},
            {"shopDB", [](int i) { return Json{{"itemKey", "product_" + std::to_string(i)}, {"itemName", "보석 꾸러미"},
                                               {"priceKRW", 1100}, {"priceUSD", 0.99},
                                               {"aosBillCode", "hero.gem." + std::to_string(i)},
                                               {"iosBillCode", "ios.gem." + std::to_string(i)}, {"orderNo", i % 200}}; }},
            {"attendanceRewardDB", [](int i) { return Json{{"attendance", i}, {"giftType", 1}, {"amount", 100},
                                                           {"reserveInt", 0}, {"reserveLong", 0},
                                                           {"reserveString", "출석 선물"}}; }},
            {"questDB", [](int i) { return Json{{"questID", i}, {"questType", 3}, {"questSubType", 1}, {"questGoal", 10},
                                                {"questName", "훈련하기"}, {"questDesc1", "로봇을 때려라"},
                                                {"questDesc2", "열 번"}, {"questDesc3", ""}, {"rewardType", 0},
                                                {"rewardAmount", 500}, {"rewardReserveInt", 0},
                                                {"rewardReserveFloat", 0.0}}; }},
            {"monsterDB", [](int i) { return Json{{"monsterUID", int64_t(i) + 5000000000LL}, {"monsterType", "boss"},
                                                  {"monsterName", "거대 로봇"},
                                                  {"monsterSpeak", Json::array({"크하하", "덤벼라"})},
                                                  {"monsterDesc", "강한 적"}, {"monsterAttackDelay", 1.5}}; }},
            {"boxDB", [](int i) { return Json{{"boxType", i}, {"minGold", 10}, {"maxGold", 100}, {"minCash", 1},
                                              {"maxCash", 5}, {"openTime", 28800000}, {"minItemGrade", 1},
                                              {"maxItemGrade", 2}, {"minEquipGrade", 1}, {"maxEquipGrade", 3}}; }},
            {"itemDB", [](int i) { return Json{{"itemID", i}, {"itemType", i % 2}, {"itemGrade", 1},
                                               {"itemName", "강화권"}, {"itemDesc", "레벨을 올린다"},
                                               {"itemInt", i % 8}, {"itemLong", 3}, {"itemString", ""}}; }},
            {"upgradeDB", [](int i) { return Json{{"upgradeID", i}, {"upgradeName", "골드 로봇"},
                                                  {"upgradeDesc", "골드 {0}%"}, {"dataType", "Float"},
                                                  {"defInt", 0}, {"defFloat", 5.0}, {"defLong", 0}, {"defCost", 10},
                                                  {"addPerInt", 0}, {"addPerFloat", 0.5}, {"addPerLong", 0},
                                                  {"addPerCost", 5}}; }},
            {"rankRewardDB", [](int i) { return Json{{"idx", i}, {"rankMax", i + 10}, {"rankMin", i},
                                                     {"rewardAmount", 100}, {"rewardType", 1}}; }},
        };
        std::vector<hero::mDB*> instances = hero::GameDataTables();
        for (size_t t = 0; t < 10; ++t) {
            std::string text = RowsAnswer(tables[t].first, tables[t].second);
            std::optional<JsonValue> answer = JsonValue::Parse(text);
            // InitDB returns true on failure. The test of `answer` comes first because the second
            // operand dereferences it.
            if (!answer || instances[t]->InitDB(*answer))
                std::abort();
            // Waits for the writer thread, since file_size on the next line throws if the file is
            // not there yet and would count too little if it were half written.
            hero::CacheWriter::Instance().Flush();
            bytes += std::filesystem::file_size(instances[t]->FileSavePath);
        }
        // Drops the tables just built from the answers, so that later reads have to come from the
        // files.
        hero::ResetGameData();
    }
    // Runs when the static in Folder() is destroyed after main returns. A child never calls
    // Folder(), so it cannot remove the folder its parent is still using.
    ~CacheFolder() {
        // HERO_BENCH_KEEP=1 keeps the folder, to profile one child load by hand:
        //     bench_tables_load --hero-child=load FOLDER
        if (const char* keep = std::getenv("HERO_BENCH_KEEP"); keep && std::strcmp(keep, "1") == 0)
            std::fprintf(stderr, "cache folder kept: %s\n", dir.c_str());
        else
            std::filesystem::remove_all(dir);
    }
};

// The folder is made on the first call, so a run whose filter picks no benchmark that needs it
// writes no files. Later calls share the same one.
CacheFolder& Folder() {
    static CacheFolder folder;
    return folder;
}

// Only GameDataTables() and the RowCount() calls are timed, so the loading has to happen inside
// them.
void BM_LoadTenCachedTables(benchmark::State& state) {
    CacheFolder& folder = Folder();
    size_t rows = 0;
    for (auto _ : state) {
        // Freeing the previous tables is not part of a cold start.
        state.PauseTiming();
        hero::ResetGameData();
        state.ResumeTiming();
        // Starts again at zero each time, so the check after the loop sees the rows of one load
        // and not a running total.
        rows = 0;
        for (hero::mDB* table : hero::GameDataTables())
            rows += table->RowCount();
        benchmark::DoNotOptimize(rows);
    }
    if (rows != 10u * ROWS)
        state.SkipWithError("tables did not load");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(rows));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(folder.bytes));
    // The library multiplies this by the iterations and divides by the time: 100000 rows at 20 ms
    // an iteration show as 5,000,000 rows/s.
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LoadTenCachedTables)->Unit(benchmark::kMillisecond);

// The same files' bytes read and unwrapped, without building rows.
void BM_ReadTenCacheFilesOnly(benchmark::State& state) {
    // Called before the paths are collected, because its constructor sets the data path and writes
    // the files.
    CacheFolder& folder = Folder();
    std::vector<std::string> paths;
    for (hero::mDB* table : hero::GameDataTables())
        paths.push_back(table->FileSavePath);
    for (auto _ : state) {
        size_t total = 0;
        for (const std::string& path : paths)
            total += hero::CacheFile::Load(path).payload.size();
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(folder.bytes));
    state.counters["rows/s"] = benchmark::Counter(10.0 * ROWS, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReadTenCacheFilesOnly)->Unit(benchmark::kMillisecond);

// Rebuild from a parsed answer, including the cache file write and the shop pools.
void BM_RebuildEquipFromAnswer(benchmark::State& state) {
    // Called for its side effects: it points the data path at the temporary folder, where InitDB
    // then writes its cache file. That file holds the same EquipRow rows as before, so the other
    // benchmarks still find 10000 of them.
    Folder();
    std::optional<JsonValue> answer = JsonValue::Parse(EquipAnswer());
    hero::EquipDB& table = hero::EquipDB::Instance();
    for (auto _ : state) {
        if (table.InitDB(*answer))
            state.SkipWithError("rebuild failed");
        // The file write runs on the writer thread, not the caller's.
        state.PauseTiming();
        // Letting the write finish here keeps it from overlapping the next timed rebuild.
        hero::CacheWriter::Instance().Flush();
        state.ResumeTiming();
    }
    // Counts the JSON text, not the cache file, so this rate compares with the parse benchmark
    // below and not with the cache loads.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(EquipAnswer().size()));
    state.counters["rows/s"] = benchmark::Counter(ROWS, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RebuildEquipFromAnswer)->Unit(benchmark::kMillisecond);

// Parsing the same answer alone.
void BM_ParseEquipAnswerOnly(benchmark::State& state) {
    const std::string text = EquipAnswer();
    for (auto _ : state) {
        // `answer` dies at the end of each iteration, so freeing the parsed tree is timed along
        // with building it.
        std::optional<JsonValue> answer = JsonValue::Parse(text);
        benchmark::DoNotOptimize(answer);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["rows/s"] = benchmark::Counter(ROWS, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ParseEquipAnswerOnly)->Unit(benchmark::kMillisecond);

// The child's side: one load (or one plain read) of the folder's files, its time in ns on stdout.
int ChildMain(const char* mode, const char* dir) {
    // A new process has none of the settings made by CacheFolder's constructor, so the log level
    // and data path are set again, before the first table is touched.
    hero::Log::SetLevel(hero::LogLevel::Warn);
    hero::Application::SetPersistentDataPath(dir);
    // Started only now, so process creation and library loading stay out of the figure.
    const auto start = std::chrono::steady_clock::now();
    // Rows in "load" mode, bytes in the other.
    size_t count = 0;
    if (std::strcmp(mode, "load") == 0) {
        for (hero::mDB* table : hero::GameDataTables())
            count += table->RowCount();
    } else {
        // An unreadable file adds 0 bytes.
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.path().extension() == ".dat")
                count += hero::CacheFile::ReadAll(entry.path().string()).value_or(hero::Bytes()).size();
    }
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
    // What the tables hold on the heap once loaded (the files' own pages are not heap).
    const struct mallinfo2 heap = mallinfo2();
    // RunChild reads these three numbers back with the same format and order. Large blocks that
    // malloc maps directly are counted in hblkhd and not in uordblks, hence the sum.
    std::printf("%lld %zu %zu\n", static_cast<long long>(ns.count()), count, heap.uordblks + heap.hblkhd);
    return 0;
}

// Runs this program as a child in `mode` on the cache folder; its own timing, count and heap.
bool RunChild(const char* mode, const std::string& dir, double* seconds, size_t* count, size_t* heap) {
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child the pipe's write end becomes descriptor 1, so its printf reaches the parent.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // The link names the running binary itself, so the child is found whatever the working
    // directory or argv[0].
    std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string flag = std::string("--hero-child=") + mode;
    // The array must end in a null pointer. With three entries before it, the child's main sees
    // argc == 3 and takes the child branch.
    char* argv[] = {exe.data(), flag.data(), const_cast<char*>(dir.c_str()), nullptr};
    pid_t pid = 0;
    // posix_spawn returns the error number itself, 0 meaning success; errno is not used.
    int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return false;
    }
    char buf[128] = {};
    // The parent's write end is closed by now, so a child that ends without printing gives end of
    // file, n == 0, instead of a read that waits forever. The byte held back keeps `buf`
    // zero-terminated for sscanf.
    ssize_t n = ::read(fds[0], buf, sizeof buf - 1);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    long long ns = 0;
    // Success needs output, all three numbers and a normal exit with code 0. `count` and `heap`
    // may already be overwritten on failure; `seconds` is set only on success.
    if (n <= 0 || std::sscanf(buf, "%lld %zu %zu", &ns, count, heap) != 3 || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return false;
    *seconds = static_cast<double>(ns) * 1e-9;
    return true;
}

// Each iteration is one child, and its own reported time is the iteration time. An `expected` of 0
// turns the count check off.
void FreshProcess(benchmark::State& state, const char* mode, size_t expected) {
    CacheFolder& folder = Folder();
    size_t heap = 0;
    for (auto _ : state) {
        double seconds = 0;
        size_t count = 0;
        if (!RunChild(mode, folder.dir, &seconds, &count, &heap) || (expected && count != expected)) {
            state.SkipWithError("the child did not load the tables");
            // SkipWithError only marks the run as failed; the break is what leaves the loop before
            // a time is set.
            break;
        }
        state.SetIterationTime(seconds);
    }
    // The heap of the last child, in units of 1048576 bytes: 31457280 shows as 30.
    state.counters["heap_MB"] = static_cast<double>(heap) / (1 << 20);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(folder.bytes));
    state.counters["rows/s"] = benchmark::Counter(10.0 * ROWS, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LoadTenCachedTablesFreshProcess(benchmark::State& state) { FreshProcess(state, "load", 10u * ROWS); }
// Manual time makes the library use the child's figure instead of the parent's clock. The fixed
// count bounds the processes started, whose start-up cost that figure does not show.
BENCHMARK(BM_LoadTenCachedTablesFreshProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Expects 0 because this mode counts bytes, not rows.
void BM_ReadTenCacheFilesFreshProcess(benchmark::State& state) { FreshProcess(state, "read", 0); }
BENCHMARK(BM_ReadTenCacheFilesFreshProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    // Tested before the benchmark library sees the arguments, as it would report this flag as
    // unrecognized. The prefix is 13 characters long, so argv[1] + 13 is the mode, "load" or
    // "read".
    if (argc == 3 && std::strncmp(argv[1], "--hero-child=", 13) == 0)
        return ChildMain(argv[1] + 13, argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
