// The cost of taking in one server answer: Base64 decode and AES decrypt of the body, JSON parse,
// (with the repair of bad UTF-8 the client applies), then applying "memberData" to the profile;
// beside decrypt alone and parse alone. Bytes are
// those of the body as it arrives (Base64 text), so the MB/s figures compare directly.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/crypto/Cipher.h"
#include "platform/json/Json.h"
#include "state/UserDatas.h"

namespace {

using namespace hero;

const std::string KEY = "Basket-Printer:9";

// A login-like answer of about `target` bytes of JSON: the profile, then equipment, mail and
// table rows until the size is reached.
std::string MakeAnswer(size_t target) {
    std::string json = R"({"memberData":{"memberUID":1000001,"memberGrade":2,"nickname":"용사킴","level":37,)"
                       R"("cash":12345,"gold":987654321,"actionPoint":4321,"gender":0,"attackPoint":150000,)"
                       R"("defencePoint":12.5,"evasionPoint":3.25,"criticalRatePoint":7.75,"criticalAttackPoint":2200,)"
                       R"("superPowerPoint":800,"skinID":101,"shirtsID":201,"pantsID":301,"hairID":401,"faceID":501,)"
                       R"("headID":601,"decoID":701,"attendance":3,"attendanceReward":1,"nextTrainingType":2,)"
                       R"("nextTrainingRobotType":1,"nextTrainingBigint":1200,"nextTrainingFloat":0.35,)"
                       R"("lastTrainingTime":1717000000000,"trainingHealthCurrent":45.5,"trainingHealthMax":100,)"
                       R"("reserveTime1":1717000000000,"reserveTime2":1717000000000,"reserveTime3":0,)"
                       R"("reserveTime4":0,"reserveTime5":0,"bossLevel":12,"fireType":2,"fireEndTime":1717003600000},)"
                       R"("listMemberEquip":[)";
    int i = 0;
    while (json.size() + 200 < target) {
        if (i > 0)
            json += ',';
        json += R"({"memberUID":1000001,"equipID":)" + std::to_string(1000 + i) + R"(,"level":)" +
                std::to_string(1 + i % 30) + R"(,"equipName":"전설의 셔츠 )" + std::to_string(i) +
                R"(","statValue":)" + std::to_string(12.5 + i) + "}";
        ++i;
    }
    json += R"(],"currentTimeAtServer":1717000000000,"resultCode":1,"resultMessage":""})";
    return json;
}

struct Answer {
    std::string plain;
    std::string body;
    explicit Answer(size_t size) : plain(MakeAnswer(size)), body(*Cipher::EncryptToBase64(KEY, plain)) {}
};

const Answer& Get(int64_t size) {
    static const Answer small(10 * 1024);
    static const Answer large(1024 * 1024);
    return size <= 10 * 1024 ? small : large;
}

void BM_AnswerPipeline(benchmark::State& state) {
    const Answer& a = Get(state.range(0));
    UserDatas profile;
    for (auto _ : state) {
        auto plain = Cipher::DecryptFromBase64(KEY, a.body);
        auto answer = JsonValue::ParseRepaired(*plain);
        profile.SetData((*answer)["memberData"]);
        benchmark::DoNotOptimize(profile.gold);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(a.body.size()));
}

void BM_DecryptOnly(benchmark::State& state) {
    const Answer& a = Get(state.range(0));
    for (auto _ : state) {
        auto plain = Cipher::DecryptFromBase64(KEY, a.body);
        benchmark::DoNotOptimize(plain);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(a.body.size()));
}

// The two halves of decrypting, to show which one bounds it.
void BM_Base64DecodeOnly(benchmark::State& state) {
    const Answer& a = Get(state.range(0));
    for (auto _ : state) {
        auto raw = Cipher::Base64Decode(a.body);
        benchmark::DoNotOptimize(raw);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(a.body.size()));
}

void BM_AesDecryptOnly(benchmark::State& state) {
    const Answer& a = Get(state.range(0));
    const std::string raw = *Cipher::Base64Decode(a.body);
    for (auto _ : state) {
        auto plain = Cipher::AesEcbDecrypt(KEY, raw);
        benchmark::DoNotOptimize(plain);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(raw.size()));
}

void BM_ParseOnly(benchmark::State& state) {
    const Answer& a = Get(state.range(0));
    for (auto _ : state) {
        auto answer = JsonValue::Parse(a.plain);
        benchmark::DoNotOptimize(answer);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(a.plain.size()));
}

// What the client runs on every answer: the check for bad UTF-8 on clean text, and the repair
// when one nickname in the answer was cut mid-character.
void BM_ParseRepaired(benchmark::State& state) {
    const Answer& a = Get(state.range(0));
    for (auto _ : state) {
        auto answer = JsonValue::ParseRepaired(a.plain);
        benchmark::DoNotOptimize(answer);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(a.plain.size()));
}

void BM_ParseRepairedOneBadName(benchmark::State& state) {
    std::string dirty = Get(state.range(0)).plain;
    const size_t name = dirty.find("용사킴");
    dirty.erase(name + 7, 2);  // the last syllable cut after its first byte
    for (auto _ : state) {
        auto answer = JsonValue::ParseRepaired(dirty);
        benchmark::DoNotOptimize(answer);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(dirty.size()));
}

void BM_ApplyMemberDataOnly(benchmark::State& state) {
    const Answer& a = Get(state.range(0));
    auto answer = JsonValue::Parse(a.plain);
    JsonValue memberData = (*answer)["memberData"];
    UserDatas profile;
    for (auto _ : state) {
        profile.SetData(memberData);
        benchmark::DoNotOptimize(profile.gold);
    }
}

BENCHMARK(BM_AnswerPipeline)->Arg(10 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecryptOnly)->Arg(10 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Base64DecodeOnly)->Arg(10 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AesDecryptOnly)->Arg(10 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseOnly)->Arg(10 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseRepaired)->Arg(10 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseRepairedOneBadName)->Arg(10 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ApplyMemberDataOnly)->Arg(10 * 1024)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
