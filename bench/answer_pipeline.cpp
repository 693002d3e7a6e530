// The cost of taking in one server answer as the client does: Base64 decode and AES decrypt of
// the body, the JSON parse (with the UTF-8 check), and the client's own apply of the whole answer
// (profile, all ten tables with their cache payloads queued, collections, clock). Two answers:
// the stand-in server's real first-start table answer, and a 1 MB answer of table rows as the
// server sends them (its field names, Hangul text). Beside them, in the same program, bare
// OpenSSL (Base64 + AES-128-ECB) and bare simdjson on the same bytes. Every figure counts JSON
// bytes (the decrypted answer), so the rates compare directly.
#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <simdjson.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "server/game/GameService.h"
#include "server/game/RulesData.h"
#include "platform/crypto/Cipher.h"
#include "platform/engine/Application.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "protocol/GameData.h"
#include "protocol/NetworkManager.h"
#include "tables/CacheWriter.h"

namespace {

using namespace hero;

const std::string KEY = "Basket-Printer:9";

// The answer the stand-in server gives a fresh install's first table request.
std::string ServerTableAnswer() {
    char pattern[] = "/tmp/hero-bench-server-XXXXXX";
    std::string dir = mkdtemp(pattern);
    heroserver::RulesData rules;
    std::string error;
    if (!rules.Load(std::string(HERO_SOURCE_DIR) + "/server/data", &error))
        std::abort();
    heroserver::GameService service;
    heroserver::GameService::Settings settings;
    settings.dataDir = dir;
    settings.storeKey = "bench-store-key";
    settings.randomSeed = 1;
    if (!service.Open(std::move(rules), settings, &error))
        std::abort();
    heroserver::GameService::Answer answer = service.Handle(R"({"requestProtocol":"protocolDBR"})");
    service.Close();
    std::filesystem::remove_all(dir);
    if (answer.httpStatus != 200 || answer.body.find("equipDB") == std::string::npos)
        std::abort();
    return answer.body;
}

// About 1 MB: the server's table answer with its equipment, quest and item rows repeated under
// fresh ids until the size is reached.
std::string LargeAnswer(const std::string& real) {
    auto json = nlohmann::ordered_json::parse(real);
    const struct { const char* key; const char* id; } grow[] = {
        {"equipDB", "equipID"}, {"questDB", "questID"}, {"itemDB", "itemID"}};
    int next = 1000000;
    size_t size = real.size();
    for (size_t i = 0; size < 1024 * 1024; ++i) {
        const auto& g = grow[i % 3];
        auto row = json[g.key][i / 3 % json[g.key].size()];
        row[g.id] = ++next;
        size += row.dump().size() + 1;
        json[g.key].push_back(std::move(row));
    }
    return json.dump();
}

struct Answer {
    std::string plain;  // the JSON text
    std::string body;   // as it arrives: Base64 of the AES ciphertext
    std::string raw;    // the ciphertext
    std::optional<JsonValue> parsed;
    explicit Answer(std::string text) : plain(std::move(text)) {
        body = *Cipher::EncryptToBase64(KEY, plain);
        raw = *Cipher::Base64Decode(body);
        parsed = JsonValue::Parse(plain);
    }
};

// The client state the apply writes into, in a data folder of its own.
struct Client {
    std::string dir;
    Client() {
        Log::SetLevel(LogLevel::Warn);
        char pattern[] = "/tmp/hero-bench-answer-XXXXXX";
        dir = mkdtemp(pattern);
        Application::SetPersistentDataPath(dir);
        InstallGameData();
        ResetGameData();
    }
    ~Client() {
        CacheWriter::Instance().Flush();
        std::filesystem::remove_all(dir);
    }
};

const Answer& Get(int64_t which) {
    static Client client;
    static const Answer real(ServerTableAnswer());
    static const Answer large(LargeAnswer(real.plain));
    return which == 0 ? real : large;
}

void Label(benchmark::State& state, const Answer& a) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(a.plain.size()));
    state.SetLabel((state.range(0) == 0 ? "server table answer " : "1 MB rows ") +
                   std::to_string(a.plain.size() / 1024) + " KB JSON");
}

bool Apply(const JsonValue& answer) {
    bool ok = false;
    NetworkManager::Instance().ApplyAnswer(
        answer, "protocolDBR", [&](const JsonValue&) { ok = true; }, [&](int, const std::string&) { ok = true; },
        [&](const std::string&) { ok = false; });
    return ok;
}

// The disk writes the apply queued run on the writer thread; they are let finish between
// iterations so each one starts from the same state, and are not counted (not main-thread time).
void SettleWrites(benchmark::State& state) {
    state.PauseTiming();
    CacheWriter::Instance().Flush();
    state.ResumeTiming();
}

void BM_ApplyWholeAnswer(benchmark::State& state) {
    const Answer& a = Get(state.range(0));
    for (auto _ : state) {
        if (!Apply(*a.parsed))
            state.SkipWithError("the answer did not apply");
        SettleWrites(state);
    }
    Label(state, a);
}

void BM_AnswerPipeline(benchmark::State& state) {
    const Answer& a = Get(state.range(0));
    for (auto _ : state) {
        auto plain = Cipher::DecryptFromBase64(KEY, a.body);
        auto answer = JsonValue::ParseRepaired(*plain);
        if (!answer || !Apply(*answer))
            state.SkipWithError("the answer did not apply");
        SettleWrites(state);
    }
    Label(state, a);
}

void BM_ClientDecrypt(benchmark::State& state) {
    const Answer& a = Get(state.range(0));
    for (auto _ : state) {
        auto plain = Cipher::DecryptFromBase64(KEY, a.body);
        benchmark::DoNotOptimize(plain);
    }
    Label(state, a);
}

void BM_BareOpenSsl(benchmark::State& state) {
    const Answer& a = Get(state.range(0));
    std::string raw(a.body.size(), '\0'), plain(a.body.size() + 32, '\0');
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    for (auto _ : state) {
        int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(raw.data()),
                                reinterpret_cast<const unsigned char*>(a.body.data()), static_cast<int>(a.body.size()));
        n -= static_cast<int>(std::count(a.body.end() - 2, a.body.end(), '='));
        int out = 0, tail = 0;
        EVP_DecryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, reinterpret_cast<const unsigned char*>(KEY.data()), nullptr);
        EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &out,
                          reinterpret_cast<const unsigned char*>(raw.data()), n);
        EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + out, &tail);
        if (static_cast<size_t>(out + tail) != a.plain.size())
            state.SkipWithError("bare decrypt disagrees with the client's");
        benchmark::DoNotOptimize(plain.data());
    }
    EVP_CIPHER_CTX_free(ctx);
    Label(state, a);
}

void BM_ClientParseRepaired(benchmark::State& state) {
    const Answer& a = Get(state.range(0));
    for (auto _ : state) {
        auto answer = JsonValue::ParseRepaired(a.plain);
        benchmark::DoNotOptimize(answer);
    }
    Label(state, a);
}

void BM_BareSimdjson(benchmark::State& state) {
    const Answer& a = Get(state.range(0));
    simdjson::dom::parser parser;
    simdjson::padded_string text(a.plain);
    for (auto _ : state) {
        auto doc = parser.parse(text);
        if (doc.error())
            state.SkipWithError("bare parse failed");
        benchmark::DoNotOptimize(doc.value_unsafe());
    }
    Label(state, a);
}

#define ANSWERS ->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_AnswerPipeline) ANSWERS;
BENCHMARK(BM_ApplyWholeAnswer) ANSWERS;
BENCHMARK(BM_ClientDecrypt) ANSWERS;
BENCHMARK(BM_BareOpenSsl) ANSWERS;
BENCHMARK(BM_ClientParseRepaired) ANSWERS;
BENCHMARK(BM_BareSimdjson) ANSWERS;

} // namespace

BENCHMARK_MAIN();
